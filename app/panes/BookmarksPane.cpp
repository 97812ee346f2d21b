/*
 * Shows the session's bookmarks in a list and repeats them in the main window's Bookmarks menu.
 * Keys, double clicks, drops, popup entries and main actions end in a few handlers, which find the
 * selected bookmark in the session's list by its caption and work on that list, not on the view.
 * BookmarksLoad fills the view and the menu anew from the list. BindBookmarkActions and
 * UnbindBookmarkActions attach the pane to the main actions and detach it, and FBookmarksChange
 * keeps their enabled state in step with selection and focus.
 */
#include "app/panes/BookmarksPane.h"

#include "app/base/ActionBinder.h"
#include "app/base/EventHook.h"
#include "app/base/MainAction.h"
#include "app/navigator/ObjectDialogs.h"
#include "settings/Bookmarks.h"
#include "settings/Preferences.h"
#include "settings/forms/UIFunctions.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace vx {

using namespace Qt::StringLiterals;

TBookmarksPane::TBookmarksPane(QWidget *parent, TActionBinder &actions, TBookmarksSight sight)
    : QWidget(parent), actions_(actions), sight_(std::move(sight))
{
    setObjectName(u"PBookmarks"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    fBookmarks_ = new QListView(this);
    fBookmarks_->setObjectName(u"FBookmarks"_s);
    layout->addWidget(fBookmarks_);

    bookmarksModel_ = new QStandardItemModel(fBookmarks_);
    fBookmarks_->setModel(bookmarksModel_);
    fBookmarks_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fBookmarks_->setSelectionMode(QAbstractItemView::SingleSelection);
    fBookmarks_->setDragEnabled(true);
    fBookmarks_->setAcceptDrops(true);
    fBookmarks_->setDropIndicatorShown(true);
    fBookmarks_->setDragDropMode(QAbstractItemView::DragDrop);
    connect(fBookmarks_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { FBookmarksChange(); });
    connect(fBookmarks_, &QAbstractItemView::doubleClicked, this, [this] { mbBOpenClick(); });
    fBookmarks_->installEventFilter(new TEventHook(fBookmarks_, [this](QObject *, QEvent *event) {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter && key->key() != Qt::Key_Delete)
            return false;
        // Qt sends ShortcutOverride before the key press. Accepting it makes the key arrive here
        // once more as a KeyPress, which the lines below handle.
        if (event->type() == QEvent::ShortcutOverride) {
            // These keys are the pane's while it has the focus, not the window's shortcuts'.
            event->accept();
            return true;
        }
        if (key->key() == Qt::Key_Delete)
            aBDeleteExecute();
        else if (key->modifiers() & Qt::AltModifier)
            aBEditExecute();
        else
            mbBOpenClick();
        return true;
    }));
    // A drop moves the dragged bookmark in the list itself, never only in the pane.
    fBookmarks_->viewport()->installEventFilter(new TEventHook(fBookmarks_, [this](QObject *, QEvent *event) {
        if (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove && event->type() != QEvent::Drop)
            return false;
        // Drag enter and drag move events derive from QDropEvent, so one cast serves all three
        // types.
        auto *drop = static_cast<QDropEvent *>(event);
        const QModelIndex target = fBookmarks_->indexAt(drop->position().toPoint());
        const QModelIndex current = fBookmarks_->currentIndex();
        // Refuses drags from elsewhere and a bookmark held over itself. Returning true in every
        // case keeps the event from the list view, whose own drop handling would change the
        // model's rows.
        if (drop->source() != fBookmarks_ || !current.isValid() || target == current) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::MoveAction);
        drop->accept();
        // Below the last row there is no target index, which becomes -1.
        if (event->type() == QEvent::Drop)
            FBookmarksDragDrop(target.isValid() ? target.row() : -1);
        return true;
    }));

    popup_ = new QMenu(this);
    popup_->setObjectName(u"MBookmarks"_s);
    mbBOpen_ = new QAction(popup_);
    mbBOpen_->setObjectName(u"mbBOpen"_s);
    if (TPPreferences *prefs = actions_.Preferences())
        mbBOpen_->setText(prefs->LoadStr(115));
    connect(mbBOpen_, &QAction::triggered, this, [this] { mbBOpenClick(); });
    popup_->addAction(mbBOpen_);
    popup_->setDefaultAction(mbBOpen_);
    // "BAdd" gives the entry mbBAdd, tied to the action aBAdd.
    for (const char *item : {"BAdd", "BDelete", "BEdit"})
        popup_->addAction(new TMenuItem(u"mb"_s + QLatin1String(item), actions_.Listed(u"a"_s + QLatin1String(item)),
                                        popup_));
    // For a scroll area the requested position is in viewport coordinates, so it is mapped from
    // the viewport and not from the list.
    fBookmarks_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(fBookmarks_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { popup_->popup(fBookmarks_->viewport()->mapToGlobal(at)); });
}

void TBookmarksPane::BookmarksLoad()
{
    bookmarksModel_->clear();
    if (TSBookmarks *bookmarks = Bookmarks())
        for (int i = 0; i < bookmarks->GetCount(); ++i) {
            auto *item = new QStandardItem((*bookmarks)[i]->Caption);
            item->setDropEnabled(false);
            bookmarksModel_->appendRow(item);
        }
    if (bookmarksModel_->rowCount() > 0)
        fBookmarks_->setCurrentIndex(bookmarksModel_->index(0, 0));
    BookmarksMenuBuild();
    // An empty list sets no current index above, so the actions are brought up to date directly.
    FBookmarksChange();
}

QMenu *TBookmarksPane::BookmarksMenu() const
{
    return actions_.MainMenu(u"miBookmarks"_s);
}

void TBookmarksPane::BookmarksMenuClear()
{
    QMenu *menu = BookmarksMenu();
    if (!menu)
        return;
    bool behind = false;
    // actions() returns a copy of the list, so entries can be deleted during the loop; a deleted
    // action leaves its menu by itself. Whatever stands up to and including the separator stays.
    for (QAction *item : menu->actions()) {
        if (behind)
            delete item;
        else if (item->objectName() == u"miBSeparator"_s)
            behind = true;
    }
}

void TBookmarksPane::BookmarksMenuBuild()
{
    QMenu *menu = BookmarksMenu();
    if (!menu || !actions_.Active())
        return;
    // Without this a second build would list each bookmark twice.
    BookmarksMenuClear();
    QAction *separator = nullptr;
    for (QAction *item : menu->actions())
        if (item->objectName() == u"miBSeparator"_s)
            separator = item;
    // Made at the first build and found by its name afterwards, since clearing leaves it in place.
    if (!separator) {
        separator = menu->addSeparator();
        separator->setObjectName(u"miBSeparator"_s);
    }
    TSBookmarks *bookmarks = Bookmarks();
    for (int i = 0; bookmarks && i < bookmarks->GetCount(); ++i) {
        QAction *item = menu->addAction((*bookmarks)[i]->Caption);
        item->setObjectName(u"miBookmark%1"_s.arg(i));
        connect(item, &QAction::triggered, this, [this, i] { BookmarkMenuClick(i); });
    }
}

void TBookmarksPane::BookmarkMenuClick(int index)
{
    TSBookmarks *bookmarks = Bookmarks();
    // The menu entry carries a position and not a bookmark, so it is checked against the list as
    // it is now.
    if (bookmarks && index < bookmarks->GetCount())
        Q_EMIT OpenAddressRequested((*bookmarks)[index]->GetURI());
}

TSBookmark *TBookmarksPane::SelectedBookmark() const
{
    const QModelIndex current = fBookmarks_->currentIndex();
    TSBookmarks *bookmarks = Bookmarks();
    // The caption shown in the row is the only link from the view to the list.
    return current.isValid() && bookmarks ? bookmarks->BookmarkByCaption(current.data().toString()) : nullptr;
}

void TBookmarksPane::FBookmarksChange()
{
    if (!actions_.HasMain() || !actions_.Active())
        return;
    const bool selected = fBookmarks_->hasFocus() && SelectedBookmark();
    // Adding is offered exactly when deleting and editing are not. With a bookmark selected but
    // the focus elsewhere, aBAdd is on and the other two are off, while the popup's open entry
    // asks for the selection alone.
    actions_.Main(u"aBAdd"_s)->setEnabled(!selected);
    actions_.Main(u"aBDelete"_s)->setEnabled(selected);
    actions_.Main(u"aBEdit"_s)->setEnabled(selected);
    mbBOpen_->setEnabled(SelectedBookmark() != nullptr);
}

void TBookmarksPane::mbBOpenClick()
{
    if (TSBookmark *bookmark = SelectedBookmark())
        Q_EMIT OpenAddressRequested(bookmark->GetURI());
}

void TBookmarksPane::aBAddExecute()
{
    TBookmarkDialog *dialog = DBookmark();
    TSBookmarks *bookmarks = Bookmarks();
    if (!dialog || !bookmarks)
        return;
    const QString address = sight_.Address();
    dialog->Bookmarks = bookmarks;
    // The dialog owns this draft. The session's list is touched only after the dialog was
    // confirmed, so cancelling leaves nothing behind.
    dialog->NewBookmark = std::make_unique<TSBookmark>(bookmarks);
    dialog->NewBookmark->Caption = sight_.AddressCaption(address);
    dialog->NewBookmark->SetURI(address);
    dialog->IsNew = true;
    if (!dialog->Execute())
        return;
    // A hidden pane is brought up through its own view action, so that the new bookmark can be
    // shown.
    if (isHidden())
        actions_.Main(u"aVBookmarks"_s)->trigger();
    // The new bookmark is taken to be the last row, which relies on the pane having been refilled
    // by the time AddBookmark returns.
    if (bookmarks->AddBookmark(*dialog->NewBookmark) && bookmarksModel_->rowCount() > 0) {
        fBookmarks_->setCurrentIndex(bookmarksModel_->index(bookmarksModel_->rowCount() - 1, 0));
        fBookmarks_->setFocus();
    }
}

void TBookmarksPane::aBEditExecute()
{
    TBookmarkDialog *dialog = DBookmark();
    TSBookmarks *bookmarks = Bookmarks();
    TSBookmark *selected = SelectedBookmark();
    if (!dialog || !bookmarks || !selected)
        return;
    dialog->Bookmarks = bookmarks;
    dialog->NewBookmark = std::make_unique<TSBookmark>(bookmarks);
    // The dialog edits a copy. The original stays as it was on cancel, and UpdateBookmark gets
    // both the old and the new state.
    dialog->NewBookmark->Assign(*selected);
    dialog->IsNew = false;
    if (dialog->Execute())
        bookmarks->UpdateBookmark(*selected, *dialog->NewBookmark);
}

void TBookmarksPane::aBDeleteExecute()
{
    TSBookmarks *bookmarks = Bookmarks();
    if (TSBookmark *selected = SelectedBookmark(); bookmarks && selected)
        bookmarks->DeleteBookmark(*selected);
}

void TBookmarksPane::FBookmarksDragDrop(int targetRow)
{
    TSBookmarks *bookmarks = Bookmarks();
    if (TSBookmark *selected = SelectedBookmark(); bookmarks && selected)
        bookmarks->MoveBookmark(*selected, targetRow);
}

void TBookmarksPane::BindBookmarkActions()
{
    actions_.Main(u"aBAdd"_s)->OnExecute = [this] { aBAddExecute(); };
    actions_.Main(u"aBEdit"_s)->OnExecute = [this] { aBEditExecute(); };
    actions_.Main(u"aBDelete"_s)->OnExecute = [this] { aBDeleteExecute(); };
    // Unbinding removed the entries from the menu, so they are built again before the enabled
    // states are set.
    BookmarksMenuBuild();
    FBookmarksChange();
}

void TBookmarksPane::UnbindBookmarkActions()
{
    for (const char *name : {"aBEdit", "aBDelete"}) {
        actions_.Main(QString::fromLatin1(name))->OnExecute = nullptr;
        actions_.Main(QString::fromLatin1(name))->setEnabled(false);
    }
    BookmarksMenuClear();
}

} // namespace vx
