// What the client window's navigator and object list have in focus and selected, for the
// enabling rules, and the routines the object actions run there.

#include "app/client/ClientObjectActions.h"

#include "app/base/ActionBinder.h"
#include "app/client/ActionEnabler.h"
#include "app/base/ActionEnabling.h"
#include "app/base/ClientLayout.h"
#include "app/base/ExportDialog.h"
#include "app/base/MainAction.h"
#include "app/navigator/NavigatorModel.h"
#include "app/panes/NavigatorPane.h"
#include "app/navigator/ObjectCommands.h"
#include "app/navigator/ObjectCopier.h"
#include "app/base/ObjectKinds.h"
#include "app/navigator/ObjectListModel.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Fields.h"
#include "model/Index.h"
#include "model/Tables.h"
#include "settings/Preferences.h"
#include "settings/forms/UIFunctions.h"

#include <QAbstractItemView>
#include <QMenu>
#include <QTimer>
#include <QTreeView>

namespace vx {

using namespace Qt::StringLiterals;

// The enabler asks the pane for its connection at each call instead of keeping one, so a changed
// connection is picked up. The pane and the binder are held by reference and must outlive this
// object. The object menus are not made here but in CreateObjectMenus.
TClientObjectActions::TClientObjectActions(TActionBinder &actions, TNavigatorPane &navigator,
                                           TObjectActionsSight sight)
    : actions_(actions), navigator_(navigator), sight_(std::move(sight)),
      enabler_(std::make_unique<TActionEnabler>(actions, [&navigator] { return navigator.Connection(); }))
{
    CreateObjectCopier();
}

// Stands in this file because the enabler and the copier are complete types here, which deleting
// them through their smart pointers requires.
TClientObjectActions::~TClientObjectActions() = default;

// Gives the copier callbacks instead of values: each reads the navigator pane when it is called,
// so the copier sees the focus and selection of that moment.
void TClientObjectActions::CreateObjectCopier()
{
    TObjectCopySight sight;
    sight.Connection = [this] { return navigator_.Connection(); };
    sight.Session = [this] { return navigator_.Connection() ? navigator_.Connection()->Session() : nullptr; };
    // Decides from the focus widget which side a copy or paste is about; nullopt when the focus is
    // in neither the tree nor an object list.
    sight.FocusedSource = [this]() -> std::optional<TObjectSource> {
        QWidget *control = sight_.FocusWidget();
        if (control && control == navigator_.Tree())
            return TObjectSource::Navigator;
        if (navigator_.IsObjectList(control))
            return TObjectSource::List;
        return std::nullopt;
    };
    sight.FocusedNode = [this] {
        return TObjectPlace{navigator_.FocusedImageIndex(), navigator_.FocusedDatabase(), navigator_.FocusedTable(),
                            navigator_.FocusedName()};
    };
    // Focused and selected node are passed separately, as they can differ: the object list belongs
    // to the selected node, while the navigator's own commands go by the focused one.
    sight.SelectedNode = [this] {
        return TObjectPlace{navigator_.SelectedImageIndex(), navigator_.SelectedDatabase(),
                            navigator_.SelectedTable(), navigator_.SelectedNodeName()};
    };
    sight.List = [this] { return navigator_.ListModel(); };
    sight.SelectedListRows = [this] { return navigator_.SelectedListRows(); };
    sight.ListKind = [this] { return navigator_.ListKind(); };
    // A changed clipboard can change what may be pasted, so the enabling of that side is worked
    // out again. For the list, -1 means that no particular row caused it.
    sight.ClipboardChanged = [this](TObjectSource source) {
        if (source == TObjectSource::Navigator)
            FNavigatorSetMenuItems();
        else
            FListSelectItem(-1, false);
    };
    objectCopier_ = std::make_unique<TObjectCopier>(actions_, std::move(sight));
}

// Extends the menus "MNavigator" and "MList", which must already exist with their entries, since
// new items are placed relative to the ones found there.
void TClientObjectActions::CreateObjectMenus()
{
    QMenu *navigator = sight_.PopupMenu(u"MNavigator"_s);
    QAction *first = navigator->actions().value(0);
    auto *expand = new TMenuItem(u"miNExpand"_s, actions_.Client(u"aPExpand"_s), navigator);
    auto *collapse = new TMenuItem(u"miNCollapse"_s, actions_.Client(u"aPCollapse"_s), navigator);
    auto *newWindow = new TMenuItem(u"miNOpenInNewWindow"_s, actions_.Client(u"aPOpenInNewWindow"_s), navigator);
    // Both inserts go directly before the former first entry, so the menu begins with expand,
    // collapse, new window and a separator, followed by what it had before.
    navigator->insertActions(first, {expand, collapse, newWindow});
    navigator->insertSeparator(first);
    // Stays empty here; FillNameIntoPlainSQL fills it anew with each update of the navigator's
    // menu.
    miNNameIntoPlainSQL_ = new QMenu(navigator);
    miNNameIntoPlainSQL_->menuAction()->setObjectName(u"miNNameIntoPlainSQL"_s);
    navigator->addSeparator();
    navigator->addMenu(miNNameIntoPlainSQL_);
    navigator->addSeparator();
    QMenu *list = sight_.PopupMenu(u"MList"_s);
    // Has to come before the insertion below, which counts on "Open" being the list menu's first
    // entry.
    enabler_->CreateMenuItems(navigator, list, [this] { navigator_.mlOpenClick(); });
    // Behind "Open", before the separator that follows it.
    list->insertAction(list->actions().value(1),
                       new TMenuItem(u"mlOpenInNewWindow"_s, actions_.Client(u"aPOpenInNewWindow"_s), list));
}

// Passes as much of the place as the focused node has: nothing for the server, the database for a
// database node, database and table for a table or view. Other kinds of node open nothing.
void TClientObjectActions::NavigatorOpenInNewWindow()
{
    const int k = navigator_.FocusedImageIndex();
    if (k == kind::Server)
        sight_.OpenInNewWindow({}, {});
    else if (k == kind::Database)
        sight_.OpenInNewWindow(navigator_.FocusedDatabase(), {});
    else if (k == kind::Table || k == kind::View || k == kind::SystemView)
        sight_.OpenInNewWindow(navigator_.FocusedDatabase(), navigator_.FocusedTable());
}

void TClientObjectActions::ListOpenInNewWindow()
{
    TObjectListModel *list = navigator_.ListModel();
    QAbstractItemView *view = navigator_.ListView();
    const QList<int> rows = navigator_.SelectedListRows();
    if (!list || !view || rows.isEmpty())
        return;
    // The selected item: the current one when selected, else the first selected.
    const QModelIndex current = view->currentIndex();
    // With rows 2 and 5 selected and row 5 current, 5 is taken; if row 7 is current but not
    // selected, the first of the selected rows is.
    const int row = current.isValid() && rows.contains(current.row()) ? current.row() : rows.first();
    // The caption's meaning depends on the node whose content the list shows. With the database
    // "shop" selected, the row "orders" opens table "orders" of "shop"; with the server selected,
    // the row "shop" opens that database without a table.
    if (navigator_.SelectedImageIndex() == kind::Database)
        sight_.OpenInNewWindow(navigator_.SelectedDatabase(), list->Caption(row));
    else
        sight_.OpenInNewWindow(list->Caption(row), {});
}

void TClientObjectActions::CMChangeObjectMenuTexts()
{
    TPPreferences *prefs = actions_.Preferences();
    if (!prefs)
        return;
    miNNameIntoPlainSQL_->setTitle(prefs->LoadStr(465) + u" -> "_s + prefs->LoadStr(20));
    enabler_->ApplyTexts();
}

// Returns true while the connection is busy, and the caller must then return without touching the
// session's lists. The repeated call comes through here again, so this polls every 50 ms until the
// connection is idle.
bool TClientObjectActions::WaitForIdle(bool &queued, std::function<void()> again)
{
    if (!enabler_->ConnectionBusy())
        return false;
    // However many calls arrive while busy, only one repeat is pending for each flag.
    if (!queued) {
        queued = true;
        // The flag is captured by reference and must live as long as the timer, so callers pass a
        // member and not a local variable. With idle_ as the context, a pending repeat is dropped
        // when idle_ is destroyed.
        QTimer::singleShot(50, &idle_, [&queued, again = std::move(again)] {
            // Cleared before the repeat: if the connection is still busy, the repeat has to be
            // able to queue the next one, and with the flag still set the polling would stop.
            queued = false;
            again();
        });
    }
    return true;
}

void TClientObjectActions::FNavigatorSetMenuItems()
{
    if (!actions_.Active() || !actions_.HasMain() || !navigator_.Model())
        return;
    // A window activated inside a request's wait reads no lists on its session.
    if (WaitForIdle(navigatorQueued_, [this] { FNavigatorSetMenuItems(); }))
        return;
    // The main actions follow the navigator while it has the focus (a right click gives it the
    // focus before its menu opens); the popup's own entries always.
    const bool owner = sight_.FocusWidget() == navigator_.Tree();

    const QModelIndex focused = navigator_.FocusedNode();
    TNavigatorFocus focus;
    focus.Kind = navigator_.FocusedImageIndex();
    if (focused.isValid()) {
        // Expand and collapse act on the node the menu is on.
        focus.Expanded = navigator_.Tree()->isExpanded(focused);
        focus.HasChildren = navigator_.Model()->hasChildren(focused);
    }
    const int k = focus.Kind;
    const bool column = k == kind::Field || k == kind::ViewField || k == kind::SystemViewField;
    // A column name is passed only when the focused node is a column of some kind, and the last
    // argument is true only for kind::Field, not for the fields of views.
    const TEnablingFacts facts = enabler_->Facts(navigator_.FocusedDatabase(), navigator_.FocusedTable(),
                                                 column ? navigator_.FocusedName() : QString(), k == kind::Field);
    TActionStates states = NavigatorEnabling(focus, facts);
    // Alt+Enter follows the selected node, moved by the selection change, not the focused one.
    states.AltEnterAction.reset();

    // With the focus elsewhere the main actions belong to another pane. Then only the window's own
    // expand and collapse actions are updated, and the popup's properties entry is detached from
    // its action and hidden.
    if (owner) {
        enabler_->ApplyActionStates(states, enabler_->NavigatorProperties());
    } else {
        for (const char *name : {"aPExpand", "aPCollapse"})
            actions_.Client(QString::fromLatin1(name))->setEnabled(states.IsEnabled(QString::fromLatin1(name)));
        enabler_->NavigatorProperties()->SetAction(nullptr);
        enabler_->NavigatorProperties()->setVisible(false);
    }

    FillNameIntoPlainSQL(k);

    QMenu *popup = sight_.PopupMenu(u"MNavigator"_s);
    // Must come before the default is chosen, which asks whether the items are visible.
    UpdateMenuItemVisibility(popup);
    // Cleared first, so a node with neither entry visible has no default. If both were visible,
    // the later one, collapse, would win.
    popup->setDefaultAction(nullptr);
    for (const char *name : {"miNExpand", "miNCollapse"})
        if (QAction *item = FindMenuItem(popup, QString::fromLatin1(name)); item && item->isVisible())
            popup->setDefaultAction(item);
}

// Rebuilds the sub-menu of names that can be inserted into the SQL editor, for the focused node of
// kind k. It is disabled outside the SQL editor view, and stays empty there or without an open
// connection.
void TClientObjectActions::FillNameIntoPlainSQL(int k)
{
    // Deletes the earlier items along with their connections, as the menu owns the actions it
    // created.
    miNNameIntoPlainSQL_->clear();
    const bool editor = sight_.View() == vwSQLEditor;
    miNNameIntoPlainSQL_->setEnabled(editor);
    TCConnection *connection = navigator_.Connection();
    if (!editor || !connection || !connection->Connected())
        return;
    QStringList names;
    const QString focusedDatabase = navigator_.FocusedDatabase(), focusedTable = navigator_.FocusedTable();
    // Each lookup is made only when the focused node has that name, so database and table may be
    // null, and the cases below test for it.
    TCDatabase *database = focusedDatabase.isEmpty() ? nullptr : connection->DatabaseByName(focusedDatabase);
    TCTable *table = database && !focusedTable.isEmpty() ? database->TableByName(focusedTable) : nullptr;
    const QString separator = u"-"_s;
    switch (k) {
    case kind::Server: {
        // The databases are read from the tree, as children of its root. Other children of the
        // server are left out by their kind, which the model gives under Qt::UserRole.
        const TNavigatorModel *model = navigator_.Model();
        const QModelIndex root = model->index(0, 0);
        for (int i = 0; i < model->rowCount(root); ++i) {
            const QModelIndex child = model->index(i, 0, root);
            if (child.data(Qt::UserRole).toInt() == kind::Database)
                names << child.data().toString();
        }
        break;
    }
    case kind::Database:
        if (database) {
            // The object's own name comes first, then a separator and the names it contains:
            // "shop" with the tables "orders" and "items" gives "shop", a line, "orders", "items".
            // A null table list leaves just the first two.
            names << database->Name << separator;
            if (database->Tables)
                for (int i = 0; i < database->Tables->GetCount(); ++i)
                    names << database->Tables->GetTable(i)->Name;
        }
        break;
    case kind::Table:
    case kind::View:
    case kind::SystemView:
        if (table) {
            names << table->Name << separator;
            // A null field list leaves only the table's name and the separator.
            if (TCFields *fields = table->GetFields())
                for (int i = 0; i < fields->GetCount(); ++i)
                    names << fields->GetField(i)->Name;
        }
        break;
    case kind::Index:
        // Only base tables are searched for indexes. The tree shows a caption, so the index is
        // looked up by it and its real name is inserted.
        if (auto *base = dynamic_cast<TCBaseTable *>(table))
            if (TCIndex *index = base->IndexByCaption(navigator_.FocusedName()))
                names << index->Name;
        break;
    case kind::Field:
    case kind::ViewField:
    case kind::SystemViewField:
    case kind::ForeignKey:
        names << navigator_.FocusedName();
        break;
    default:
        break;
    }
    for (const QString &name : std::as_const(names)) {
        if (name == separator) {
            miNNameIntoPlainSQL_->addSeparator();
            continue;
        }
        // The name is escaped here, so the menu shows exactly the text that a click inserts.
        auto *item = miNNameIntoPlainSQL_->addAction(connection->EscapeIdentifier(name));
        // The item is also the connection's context, so the handler cannot outlive the item it
        // captures.
        QObject::connect(item, &QAction::triggered, item, [this, item] { InsertMenuCaption(item->text()); });
    }
}

void TClientObjectActions::InsertMenuCaption(const QString &caption)
{
    // The item's text is the name itself: Qt adds no accelerator marks to take off.
    sight_.InsertIntoEditor(caption);
}

// Works out the enabling for the object list and its popup. The row and its selected state come
// from a selection event; a negative row means there was none, and the row is taken from the
// current selection.
void TClientObjectActions::FListSelectItem(int row, bool selected, bool fromPopup)
{
    TObjectListModel *list = navigator_.ListModel();
    if (!actions_.Active() || !actions_.HasMain() || !list)
        return;
    // The repeat passes -1 instead of this row, since the list may have changed by the time the
    // connection is idle.
    if (WaitForIdle(listQueued_, [this] { FListSelectItem(-1, false); }))
        return;
    TListSelection selection;
    selection.Container = navigator_.SelectedImageIndex();
    const QList<int> rows = navigator_.SelectedListRows();
    for (int selectedRow : rows)
        selection.SelectedKinds.append(list->ItemKind(selectedRow));
    // Without an event the list's selected item is the current one.
    if (row < 0 && !rows.isEmpty()) {
        QAbstractItemView *view = navigator_.ListView();
        const QModelIndex current = view ? view->currentIndex() : QModelIndex();
        // Same choice as in ListOpenInNewWindow, so the popup's enabling and the new window refer
        // to the same item.
        row = current.isValid() && rows.contains(current.row()) ? current.row() : rows.first();
        selected = true;
    }
    // Guards against a row outside the model, including the -1 left when nothing is selected. The
    // current kind is then kind::None, and no caption is read below.
    const bool hasCurrent = row >= 0 && row < list->rowCount();
    selection.Current = hasCurrent ? list->ItemKind(row) : kind::None;
    selection.CurrentSelected = hasCurrent && selected;

    // The facts are about the list's node, or about the current item where a rule asks for it.
    const int container = selection.Container;
    const int c = selection.Current;
    QString database = navigator_.SelectedDatabase(), table = navigator_.SelectedTable(), column;
    // The caption fills in the level below the selected node. With the server selected and the
    // database "shop" current, database becomes "shop"; with "shop" selected and the table
    // "orders" current, table becomes "orders". In a table or view, a part that is not a field,
    // such as an index, leaves column empty.
    if (container == kind::Server && c == kind::Database)
        database = list->Caption(row);
    else if (container == kind::Database && c == kind::Table)
        table = list->Caption(row);
    else if ((container == kind::Table || container == kind::View) && c != kind::None && kind::IsTablePart(c))
        column = c == kind::Field || c == kind::ViewField ? list->Caption(row) : QString();
    else if (container == kind::View && c == kind::ViewField)
        column = list->Caption(row);
    const TEnablingFacts facts = enabler_->Facts(database, table, column, container == kind::Table);
    const TActionStates states = ListEnabling(selection, facts);
    TMenuItem *open = enabler_->ListOpen();
    TMenuItem *properties = enabler_->ListProperties();
    enabler_->ApplyActionStates(states, properties);

    QMenu *popup = sight_.PopupMenu(u"MList"_s);
    UpdateMenuItemVisibility(popup);
    // Read after the visibility update, because a hidden item must not become the default. "Open"
    // goes before properties, and null removes a default from an earlier selection.
    popup->setDefaultAction(states.OpenDefault && open->isVisible()                 ? open
                            : states.PropertiesDefault && properties->isVisible() ? properties
                                                                                  : nullptr);
    // An update for the popup alone does not report a new status.
    if (!fromPopup)
        sight_.StatusChanged();
}

// ---------------------------------------------------------------------------------------------
// Binding on focus

void TClientObjectActions::BindObjectActions()
{
    // The initializers are matched by position, so their order must follow the fields of the
    // structure that the enabler takes.
    enabler_->BindObjectActions(
        {navigator_.ObjectCommands().CreateHandlers(), sight_.ExportChart, sight_.Import, sight_.Export});
}

void TClientObjectActions::BindFocusedObjectActions(bool list)
{
    // Also matched by position: rename, print, copy, paste, then the command handlers. The first
    // rename lambda is wrapped in std::function because two different lambda types have no common
    // type for the conditional operator. Print goes through the export callback with its own type.
    enabler_->BindFocusedObjectActions(
        {list ? std::function<void()>([this] { navigator_.RenameListItem(); }) : [this] { navigator_.RenameNode(); },
         [this] { sight_.Export(TExportDialog::etPrint); }, [this] { objectCopier_->CopyObjects(); },
         [this] { objectCopier_->PasteObjects(); },
         navigator_.ObjectCommands().FocusHandlers(list ? TObjectSource::List : TObjectSource::Navigator)});
}

void TClientObjectActions::FNavigatorEnter()
{
    if (!actions_.Active() || !actions_.HasMain())
        return;
    // Handlers are bound before the enabling is worked out. "aPOpenInNewWindow" is a single action
    // that both panes share, so each pane puts in its own handler on entry.
    BindFocusedObjectActions(false);
    actions_.Client(u"aPOpenInNewWindow"_s)->OnExecute = [this] { NavigatorOpenInNewWindow(); };
    FNavigatorSetMenuItems();
}

void TClientObjectActions::FListEnter()
{
    if (!actions_.Active() || !actions_.HasMain())
        return;
    BindFocusedObjectActions(true);
    actions_.Client(u"aPOpenInNewWindow"_s)->OnExecute = [this] { ListOpenInNewWindow(); };
    FListSelectItem(-1, false);
    // Without a selection the first item shows the focus.
    QAbstractItemView *view = navigator_.ListView();
    TObjectListModel *list = navigator_.ListModel();
    // NoUpdate makes the first row current without selecting it, so the focus is visible but no
    // object becomes the target of an action. A current row that is already valid is left where it
    // is.
    if (view && list && navigator_.SelectedListRows().isEmpty() && list->rowCount() > 0
        && !view->currentIndex().isValid())
        view->selectionModel()->setCurrentIndex(list->index(0, 0), QItemSelectionModel::NoUpdate);
}

void TClientObjectActions::FNavigatorExit()
{
    // The handler is taken off the shared action, so when the focus moves between tree and list,
    // the exit of one has to run before the entry of the other; otherwise the newly set handler
    // would be lost.
    ReleaseOpenInNewWindow();
    enabler_->FocusExitObjects(true);
}

void TClientObjectActions::FListExit()
{
    ReleaseOpenInNewWindow();
    enabler_->FocusExitObjects(false);
}

void TClientObjectActions::ReleaseOpenInNewWindow()
{
    // Ctrl+N names what the navigator or the list has: elsewhere there is nothing to open.
    TMainAction *action = actions_.Client(u"aPOpenInNewWindow"_s);
    // Removes the callback and not just the enabled state; FNavigatorEnter or FListEnter puts one
    // in again.
    action->OnExecute = nullptr;
    action->setEnabled(false);
}

} // namespace vx
