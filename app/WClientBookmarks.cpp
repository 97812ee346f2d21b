// The client window's bookmarks: the side-bar pane and the Bookmarks menu over the session's
// list, and adding, editing, deleting and reordering through it. Every change goes through
// the list, which saves Bookmarks.xml and tells every window of the session to reload.

#include "app/WClient.h"

#include "app/EventHook.h"
#include "app/MainAction.h"
#include "app/ObjectDialogs.h"
#include "app/WMain.h"
#include "settings/Bookmarks.h"
#include "settings/Preferences.h"
#include "settings/Session.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QStandardItemModel>

namespace vx {

using namespace Qt::StringLiterals;

// Keeps two views of the session's bookmark list, the pane's rows and the entries in the main
// window's menu, and turns user input into calls on that list. BookmarksLoad rebuilds both views
// from the list; the editing methods do not touch the rows themselves. The menu and the actions
// belong to the main window, so a client window fills them only while active_ is set:
// BindBookmarkActions takes them over and UnbindBookmarkActions clears this window's entries
// again. Without a session or its window there is no list, and the methods then do nothing or show
// an empty pane.
TSBookmarks *TWClient::Bookmarks() const
{
    TSSession *session = Session();
    return session && session->Window ? session->Window->Bookmarks.get() : nullptr;
}

void TWClient::CreateBookmarks()
{
    bookmarksModel_ = new QStandardItemModel(fBookmarks_);
    fBookmarks_->setModel(bookmarksModel_);
    fBookmarks_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fBookmarks_->setSelectionMode(QAbstractItemView::SingleSelection);
    fBookmarks_->setDragEnabled(true);
    fBookmarks_->setAcceptDrops(true);
    fBookmarks_->setDropIndicatorShown(true);
    fBookmarks_->setDragDropMode(QAbstractItemView::DragDrop);
    // The selection model comes with setModel, so this connection has to follow it. BookmarksLoad
    // later clears the same model instead of replacing it, which keeps the connection alive.
    connect(fBookmarks_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { FBookmarksChange(); });
    connect(fBookmarks_, &QAbstractItemView::doubleClicked, this, [this] { mbBOpenClick(); });
    fBookmarks_->installEventFilter(new TEventHook(fBookmarks_, [this](QObject *, QEvent *event) {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter && key->key() != Qt::Key_Delete)
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // These keys are the pane's while it has the focus, not the window's shortcuts'.
            event->accept();
            return true;
        }
        // Delete removes, Alt with Return or Enter edits, and Return or Enter otherwise opens the
        // bookmark.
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
        // types. Their positions are relative to the viewport, as indexAt expects.
        auto *drop = static_cast<QDropEvent *>(event);
        const QModelIndex target = fBookmarks_->indexAt(drop->position().toPoint());
        const QModelIndex current = fBookmarks_->currentIndex();
        // Only drags that began in this pane count, and a bookmark cannot be dropped on itself.
        if (drop->source() != fBookmarks_ || !current.isValid() || target == current) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::MoveAction);
        drop->accept();
        // A drop on the third row passes 2; a drop on the empty space, where no index is valid,
        // passes -1.
        if (event->type() == QEvent::Drop)
            FBookmarksDragDrop(target.isValid() ? target.row() : -1);
        // Handled here in full: the view's own drop code would otherwise change the model's rows
        // behind the list's back.
        return true;
    }));
    auto *popup = findChild<QMenu *>(u"MBookmarks"_s);
    if (popup) {
        auto *open = new QAction(popup);
        open->setObjectName(u"mbBOpen"_s);
        if (TWMain *main = MainWindow())
            open->setText(main->Preferences().LoadStr(115));
        connect(open, &QAction::triggered, this, [this] { mbBOpenClick(); });
        // For an empty menu value(0) gives null, and insertAction then appends, so the new entry
        // comes first either way.
        popup->insertAction(popup->actions().value(0), open);
        popup->setDefaultAction(open);
        fBookmarks_->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(fBookmarks_, &QWidget::customContextMenuRequested, this,
                [this, popup](const QPoint &at) { popup->popup(fBookmarks_->viewport()->mapToGlobal(at)); });
    }
    BookmarksLoad();
}

// Rebuilds everything and makes the first row current, so an earlier selection does not survive a
// reload. Before CreateBookmarks has made the model it does nothing.
void TWClient::BookmarksLoad()
{
    if (!bookmarksModel_)
        return;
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
    // Called outright, so the actions are also right for an empty list, where no row becomes
    // current.
    FBookmarksChange();
}

QMenu *TWClient::BookmarksMenu() const
{
    TWMain *main = MainWindow();
    return main ? main->Menu(u"miBookmarks"_s) : nullptr;
}

void TWClient::BookmarksMenuClear()
{
    QMenu *menu = BookmarksMenu();
    if (!menu)
        return;
    bool behind = false;
    // The loop runs over a copy of the action list, so deleting an action, which also takes it out
    // of the menu, does not disturb it. Entries up to and including the separator stay; without a
    // separator nothing is deleted.
    for (QAction *item : menu->actions()) {
        if (behind)
            delete item;
        else if (item->objectName() == u"miBSeparator"_s)
            behind = true;
    }
}

void TWClient::BookmarksMenuBuild()
{
    QMenu *menu = BookmarksMenu();
    // The menu is shared by the client windows, so a window that is not active must not put its
    // entries there.
    if (!menu || !active_)
        return;
    BookmarksMenuClear();
    QAction *separator = nullptr;
    for (QAction *item : menu->actions())
        if (item->objectName() == u"miBSeparator"_s)
            separator = item;
    // Made on the first build and found by its name on later ones; it marks where the bookmark
    // entries begin.
    if (!separator) {
        separator = menu->addSeparator();
        separator->setObjectName(u"miBSeparator"_s);
    }
    TSBookmarks *bookmarks = Bookmarks();
    for (int i = 0; bookmarks && i < bookmarks->GetCount(); ++i) {
        QAction *item = menu->addAction((*bookmarks)[i]->Caption);
        item->setObjectName(u"miBookmark%1"_s.arg(i));
        // The entry keeps the position, not a pointer to the bookmark, which may be gone by the
        // time of the click. BookmarkMenuClick checks the position against the current count.
        connect(item, &QAction::triggered, this, [this, i] { BookmarkMenuClick(i); });
    }
}

void TWClient::BookmarkMenuClick(int index)
{
    TSBookmarks *bookmarks = Bookmarks();
    if (bookmarks && index < bookmarks->GetCount())
        SetAddress((*bookmarks)[index]->GetURI());
}

// Finds the bookmark by the current row's caption, not by its row number, so it relies on captions
// being distinct within the list.
TSBookmark *TWClient::SelectedBookmark() const
{
    const QModelIndex current = fBookmarks_->currentIndex();
    TSBookmarks *bookmarks = Bookmarks();
    return current.isValid() && bookmarks ? bookmarks->BookmarkByCaption(current.data().toString()) : nullptr;
}

void TWClient::FBookmarksChange()
{
    TWMain *main = MainWindow();
    if (!main || !active_)
        return;
    // Edit and Delete need both a selected bookmark and the focus in the pane, and Add is enabled
    // in exactly the opposite case. The pane's own open entry needs only the selection.
    const bool selected = fBookmarks_->hasFocus() && SelectedBookmark();
    main->Action(u"aBAdd"_s)->setEnabled(!selected);
    main->Action(u"aBDelete"_s)->setEnabled(selected);
    main->Action(u"aBEdit"_s)->setEnabled(selected);
    if (auto *open = findChild<QAction *>(u"mbBOpen"_s))
        open->setEnabled(SelectedBookmark() != nullptr);
}

void TWClient::mbBOpenClick()
{
    if (TSBookmark *bookmark = SelectedBookmark())
        SetAddress(bookmark->GetURI());
}

void TWClient::aBAddExecute()
{
    TBookmarkDialog *dialog = DBookmark();
    TSBookmarks *bookmarks = Bookmarks();
    if (!dialog || !bookmarks)
        return;
    const QString address = GetAddress();
    dialog->Bookmarks = bookmarks;
    // The dialog works on a bookmark of its own, which reaches the list only through AddBookmark
    // below; cancelling leaves the list as it was.
    dialog->NewBookmark = std::make_unique<TSBookmark>(bookmarks);
    dialog->NewBookmark->Caption = AddressCaption(address);
    dialog->NewBookmark->SetURI(address);
    dialog->IsNew = true;
    if (!dialog->Execute())
        return;
    // The pane has to be shown before the new row can take the focus below.
    if (pBookmarks_->isHidden())
        MainWindow()->Action(u"aVBookmarks"_s)->trigger();
    // The last row is taken for the new bookmark, which relies on the pane having been reloaded by
    // the time AddBookmark returns.
    if (bookmarks->AddBookmark(*dialog->NewBookmark) && bookmarksModel_->rowCount() > 0) {
        fBookmarks_->setCurrentIndex(bookmarksModel_->index(bookmarksModel_->rowCount() - 1, 0));
        fBookmarks_->setFocus();
    }
}

void TWClient::aBEditExecute()
{
    TBookmarkDialog *dialog = DBookmark();
    TSBookmarks *bookmarks = Bookmarks();
    TSBookmark *selected = SelectedBookmark();
    if (!dialog || !bookmarks || !selected)
        return;
    dialog->Bookmarks = bookmarks;
    dialog->NewBookmark = std::make_unique<TSBookmark>(bookmarks);
    // The dialog edits a copy, so the listed bookmark keeps its values until the dialog is
    // confirmed and UpdateBookmark carries them over.
    dialog->NewBookmark->Assign(*selected);
    dialog->IsNew = false;
    if (dialog->Execute())
        bookmarks->UpdateBookmark(*selected, *dialog->NewBookmark);
}

// Deletes at once, without a question of its own; with nothing selected it does nothing.
void TWClient::aBDeleteExecute()
{
    TSBookmarks *bookmarks = Bookmarks();
    if (TSBookmark *selected = SelectedBookmark(); bookmarks && selected)
        bookmarks->DeleteBookmark(*selected);
}

void TWClient::FBookmarksDragDrop(int targetRow)
{
    TSBookmarks *bookmarks = Bookmarks();
    // The dragged bookmark is the pane's current one, so only the target has to be passed in.
    if (TSBookmark *selected = SelectedBookmark(); bookmarks && selected)
        bookmarks->MoveBookmark(*selected, targetRow);
}

// Needs a main window, and active_ set beforehand: the two closing calls return early without it,
// leaving the menu and the action states unfilled.
void TWClient::BindBookmarkActions()
{
    TWMain *main = MainWindow();
    main->Action(u"aBAdd"_s)->OnExecute = [this] { aBAddExecute(); };
    main->Action(u"aBEdit"_s)->OnExecute = [this] { aBEditExecute(); };
    main->Action(u"aBDelete"_s)->OnExecute = [this] { aBDeleteExecute(); };
    BookmarksMenuBuild();
    FBookmarksChange();
}

void TWClient::UnbindBookmarkActions()
{
    TWMain *main = MainWindow();
    for (const char *name : {"aBEdit", "aBDelete"}) {
        main->Action(QString::fromLatin1(name))->OnExecute = nullptr;
        main->Action(QString::fromLatin1(name))->setEnabled(false);
    }
    // The entries call into this window, so they leave the shared menu when it gives up the
    // actions; the separator stays for the next window's build.
    BookmarksMenuClear();
}

} // namespace vx
