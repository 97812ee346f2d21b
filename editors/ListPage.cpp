/*
 * Shows sub-objects in a list and keeps its five actions in step with the selection. A selection
 * change stores the caption of a single selected row, runs UpdateActions and then tells the owner
 * through OnSelect. UpdateActions gathers the selection, the row count and the owner's flags and
 * lets ListActionsEnabled decide. Triggered actions reach the owner through callbacks, which may
 * be left unset. The constructor sets no texts, so Retranslate must run before the page is shown;
 * UpdateActions must run after KeepOne or EditorAvailable changes.
 */
#include "editors/ListPage.h"

#include "settings/Preferences.h"
#include "settings/forms/ListDelegate.h"
#include "settings/forms/TextTableModel.h"
#include "settings/forms/ToolBarButtons.h"
#include "settings/forms/UIFunctions.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace vx {

using namespace Qt::StringLiterals;

TListActions ListActionsEnabled(const TListState &state)
{
    TListActions actions;
    const bool one = state.selectedCount == 1 && state.selectedRow >= 0;
    // New needs an empty selection, so selecting a row turns it off.
    actions.create = state.selectedCount == 0 && state.editorAvailable;
    actions.remove = state.selectedCount >= 1 && (!state.keepOne || state.rowCount > 1);
    actions.edit = one && state.editorAvailable;
    // Of three rows, row 0 can only go down, row 2 only up and row 1 both ways.
    actions.up = state.movable && one && state.selectedRow > 0;
    actions.down = state.movable && one && state.selectedRow < state.rowCount - 1;
    return actions;
}

TListPage::TListPage(TPPreferences &preferences, int oneQuestion, bool movable, QWidget *parent)
    : QWidget(parent), preferences_(preferences), oneQuestion_(oneQuestion), movable_(movable)
{
    List = new QTreeView(this);
    Rows = new TTextTableModel(List);
    List->setModel(Rows);
    List->setRootIsDecorated(false);
    // Every row is one line with a small image: a list of thousands is laid out without
    // measuring them.
    List->setUniformRowHeights(true);
    List->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List->setAllColumnsShowFocus(true);
    TListDelegate::Install(List);
    List->setContextMenuPolicy(Qt::CustomContextMenu);
    ToolBar = new QToolBar(this);
    TToolBarButtons::Install(ToolBar);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto action = [this](const QString &name, QKeySequence key) {
        auto *a = new QAction(this);
        a->setObjectName(name);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            // The keys work only while the list or a child of it has the focus, so Insert and
            // Delete keep their meaning in other fields of the dialog.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        // A shortcut belongs to the widgets its action is added to; without this the keys would
        // not reach the list.
        List->addAction(a);
        return a;
    };
    ACreate = action(u"aPCreate"_s, QKeySequence(Qt::Key_Insert));
    ARemove = action(u"aPDelete"_s, QKeySequence(Qt::Key_Delete));
    AEdit = action(u"aPEdit"_s, QKeySequence(Qt::CTRL | Qt::Key_Return));
    AUp = action(u"aPUp"_s, {});
    ADown = action(u"aPDown"_s, {});
    ToolBar->addActions({ACreate, ARemove, AEdit});
    Menu = new QMenu(this);
    Menu->addActions({ACreate, ARemove, AEdit});
    if (movable_) {
        ToolBar->addSeparator();
        ToolBar->addActions({AUp, ADown});
        Menu->addSeparator();
        Menu->addActions({AUp, ADown});
    }
    connect(ACreate, &QAction::triggered, this, [this] {
        if (OnCreate)
            OnCreate();
    });
    connect(AEdit, &QAction::triggered, this, [this] {
        if (OnEdit && SelectedRows().size() == 1)
            OnEdit(SelectedRows().first());
    });
    connect(ARemove, &QAction::triggered, this, &TListPage::Remove);
    connect(AUp, &QAction::triggered, this, [this] {
        if (OnUp && SelectedRows().size() == 1)
            OnUp(SelectedRows().first());
    });
    connect(ADown, &QAction::triggered, this, [this] {
        if (OnDown && SelectedRows().size() == 1)
            OnDown(SelectedRows().first());
    });
    // The selection model exists only once the view has its model, so this must follow setModel;
    // another model would bring a new selection model without this connection.
    connect(List->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QList<int> rows = SelectedRows();
        selectedCaption_ = rows.size() == 1 ? Rows->Text(rows.first(), 0) : QString();
        UpdateActions();
        if (OnSelect)
            OnSelect();
    });
    // A model reset drops the selection without selectionChanged, so the caption is cleared here.
    // An owner that wants to restore the selection reads SelectedCaption before it resets the rows
    // and passes it to SelectCaption afterwards.
    connect(Rows, &QAbstractItemModel::modelReset, this, [this] { selectedCaption_.clear(); });
    connect(List, &QAbstractItemView::doubleClicked, this, [this] {
        if (AEdit->isEnabled())
            AEdit->trigger();
    });
    connect(List, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // Rows may have been reset since the last selection signal, so the states are worked out
        // anew before they decide what is visible.
        UpdateActions();
        // The menu offers only what can be done; the tool bar keeps every button.
        for (QAction *a : {ACreate, ARemove, AEdit, AUp, ADown})
            a->setVisible(a->isEnabled());
        Menu->popup(List->viewport()->mapToGlobal(at));
    });
    // The tool bar shares these actions, and a hidden action also loses its shortcut; all are
    // shown again as the menu closes.
    connect(Menu, &QMenu::aboutToHide, this, [this] {
        for (QAction *a : {ACreate, ARemove, AEdit, AUp, ADown})
            a->setVisible(true);
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ToolBar);
    layout->addWidget(List);
    UpdateActions();
}

void TListPage::Retranslate()
{
    ACreate->setText(preferences_.LoadStr(26) + u"..."_s);
    ARemove->setText(preferences_.LoadStr(559));
    AEdit->setText(preferences_.LoadStr(97) + u"..."_s);
    AUp->setText(preferences_.LoadStr(563));
    ADown->setText(preferences_.LoadStr(564));
}

QList<int> TListPage::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : List->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model gives rows in the order of its ranges, not of the list; the callbacks
    // are promised list order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QString TListPage::SelectedCaption() const { return selectedCaption_; }

void TListPage::SelectCaption(const QString &caption)
{
    if (caption.isEmpty())
        return;
    // Making the row current also selects it, which runs the selection handler. A caption that is
    // not found leaves the selection as it is.
    if (const int row = Rows->Find(caption); row >= 0)
        List->setCurrentIndex(Rows->index(row, 0));
}

void TListPage::UpdateActions()
{
    const QList<int> rows = SelectedRows();
    TListState state;
    state.selectedCount = int(rows.size());
    state.selectedRow = rows.size() == 1 ? rows.first() : -1;
    state.rowCount = Rows->rowCount();
    state.movable = movable_;
    state.keepOne = KeepOne;
    state.editorAvailable = EditorAvailable;
    const TListActions enabled = ListActionsEnabled(state);
    ACreate->setEnabled(enabled.create);
    ARemove->setEnabled(enabled.remove);
    AEdit->setEnabled(enabled.edit);
    AUp->setEnabled(enabled.up);
    ADown->setEnabled(enabled.down);
    // The default entry mirrors the double click, which also runs Properties only when it is
    // enabled.
    Menu->setDefaultAction(AEdit->isEnabled() ? AEdit : nullptr);
}

void TListPage::Remove()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty() || !ARemove->isEnabled() || !OnRemove)
        return;
    // One row is named by its caption in the question; several share a general text.
    const QString text = rows.size() == 1 ? preferences_.LoadStr(oneQuestion_, Rows->Text(rows.first(), 0))
                                          : preferences_.LoadStr(413);
    // No, Cancel and closing the box all leave the rows alone.
    if (MsgBox(text, preferences_.LoadStr(101), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    OnRemove(rows);
}

} // namespace vx
