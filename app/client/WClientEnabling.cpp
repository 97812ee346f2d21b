// What the client window's navigator and object list have in focus and selected, for the
// enabling rules, and the routines the object actions run there.

#include "app/client/WClient.h"

#include "app/client/ActionEnabler.h"
#include "app/client/ActionEnabling.h"
#include "app/panes/DataBrowserPane.h"
#include "app/panes/EditorPane.h"
#include "app/launchers/ExportDialog.h"
#include "app/launchers/ExportLauncher.h"
#include "app/launchers/ImportLauncher.h"
#include "app/mainwindow/MainAction.h"
#include "app/navigator/NavigatorModel.h"
#include "app/panes/NavigatorPane.h"
#include "app/navigator/ObjectCommands.h"
#include "app/navigator/ObjectCopier.h"
#include "app/navigator/ObjectKinds.h"
#include "app/navigator/ObjectListModel.h"
#include "app/mainwindow/WMain.h"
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
#include <QTreeView>

namespace vx {

using namespace Qt::StringLiterals;

// Turns what the navigator and the object list have in focus and selected into enabled actions,
// menu entries and default items. Both sides work alike: they gather kinds and names, get the
// facts from enabler_, let NavigatorEnabling or ListEnabling decide the states and apply them.
// CreateObjectMenus has to run before the others, since it makes the submenu and entries they
// fill. On focus, the enter methods bind the handlers for their side and then refresh the states;
// the exit methods release them through FocusExitObjects.
void TWClient::CreateObjectMenus()
{
    QMenu *navigator = PopupMenu(u"MNavigator"_s);
    // Read before anything is added, so that expand, collapse and their separator land above the
    // existing entries. For an empty menu it is null, and Qt then appends.
    QAction *first = navigator->actions().value(0);
    auto *expand = new TMenuItem(u"miNExpand"_s, ClientAction(u"aPExpand"_s), navigator);
    auto *collapse = new TMenuItem(u"miNCollapse"_s, ClientAction(u"aPCollapse"_s), navigator);
    navigator->insertActions(first, {expand, collapse});
    navigator->insertSeparator(first);
    miNNameIntoPlainSQL_ = new QMenu(navigator);
    // The name goes on the menu's action, because that is the object found among the parent menu's
    // actions.
    miNNameIntoPlainSQL_->menuAction()->setObjectName(u"miNNameIntoPlainSQL"_s);
    navigator->addSeparator();
    navigator->addMenu(miNNameIntoPlainSQL_);
    navigator->addSeparator();
    enabler_->CreateMenuItems(navigator, PopupMenu(u"MList"_s), [this] { navigator_->mlOpenClick(); });
    // navigatorPopup_ makes the navigator the owner of the main actions in FNavigatorSetMenuItems;
    // that claim ends when the menu closes.
    connect(navigator, &QMenu::aboutToHide, this, [this] { navigatorPopup_ = false; });
}

void TWClient::CMChangeObjectMenuTexts()
{
    TWMain *main = MainWindow();
    if (!main)
        return;
    TPPreferences &prefs = main->Preferences();
    miNNameIntoPlainSQL_->setTitle(prefs.LoadStr(465) + u" -> "_s + prefs.LoadStr(20));
    enabler_->ApplyTexts();
}

void TWClient::FNavigatorSetMenuItems()
{
    if (!active_ || !MainWindow() || !NavigatorModel())
        return;
    // The main actions follow the navigator while it has the focus or its menu is open; the
    // popup's own entries always.
    const bool owner = navigatorPopup_ || focusWidget() == NavigatorView();

    const QModelIndex focused = FocusedNode();
    TNavigatorFocus focus;
    focus.Kind = FocusedImageIndex();
    if (focused.isValid()) {
        // Expand and collapse act on the node the menu is on.
        focus.Expanded = NavigatorView()->isExpanded(focused);
        focus.HasChildren = NavigatorModel()->hasChildren(focused);
    }
    const int k = focus.Kind;
    // A Field node passes its name and a true flag to the facts, a ViewField node its name and
    // false, and a Table node an empty name and false.
    const bool column = k == kind::Field || k == kind::ViewField || k == kind::SystemViewField;
    const TEnablingFacts facts = enabler_->Facts(FocusedDatabase(), FocusedTable(), column ? FocusedName() : QString(),
                                               k == kind::Field);
    TActionStates states = NavigatorEnabling(focus, facts);
    // Alt+Enter follows the selected node, moved by the selection change, not the focused one.
    states.AltEnterAction.reset();

    if (owner) {
        enabler_->ApplyActionStates(states, enabler_->NavigatorProperties());
    } else {
        // The main actions now belong to another control, so only expand and collapse, which are
        // this window's own, take their new states.
        for (const char *name : {"aPExpand", "aPCollapse"})
            ClientAction(QString::fromLatin1(name))->setEnabled(states.IsEnabled(QString::fromLatin1(name)));
        // No states were applied to the properties entry in this case, so it is hidden instead of
        // showing what an earlier node left in it.
        enabler_->NavigatorProperties()->SetAction(nullptr);
        enabler_->NavigatorProperties()->setVisible(false);
    }

    FillNameIntoPlainSQL(k);

    QMenu *popup = PopupMenu(u"MNavigator"_s);
    UpdateMenuItemVisibility(popup);
    // Needs the visibility set just above. The loop keeps its last match: with both entries
    // visible collapse becomes the default, with neither the menu has none.
    popup->setDefaultAction(nullptr);
    for (const char *name : {"miNExpand", "miNCollapse"})
        if (QAction *item = FindMenuItem(popup, QString::fromLatin1(name)); item && item->isVisible())
            popup->setDefaultAction(item);
}

// Offers the names that belong to the focused node, k being its kind. Outside the SQL editor the
// submenu is empty and disabled; without a live connection it is just empty.
void TWClient::FillNameIntoPlainSQL(int k)
{
    // Also deletes the old entries, which the menu owns, and their connections with them.
    miNNameIntoPlainSQL_->clear();
    const bool editor = GetView() == vwSQLEditor;
    miNNameIntoPlainSQL_->setEnabled(editor);
    if (!editor || !connection_ || !connection_->Connected())
        return;
    QStringList names;
    // Either pointer stays null when nothing is focused or found, and the cases below test for
    // that. A table is looked up only within a database that was found.
    TCDatabase *database = FocusedDatabase().isEmpty() ? nullptr : connection_->DatabaseByName(FocusedDatabase());
    TCTable *table = database && !FocusedTable().isEmpty() ? database->TableByName(FocusedTable()) : nullptr;
    // Marks the place of a dividing line in the list. A table Orders with the fields Id and Total
    // gives Orders, -, Id, Total: one entry, a line, two entries.
    const QString separator = u"-"_s;
    switch (k) {
    case kind::Server:
        for (int i = 0; i < NavigatorModel()->rowCount(NavigatorModel()->index(0, 0)); ++i) {
            const QModelIndex child = NavigatorModel()->index(i, 0, NavigatorModel()->index(0, 0));
            // The server node can have children of other kinds; they are passed over.
            if (child.data(Qt::UserRole).toInt() == kind::Database)
                names << child.data().toString();
        }
        break;
    case kind::Database:
        if (database) {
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
            if (TCFields *fields = table->GetFields())
                for (int i = 0; i < fields->GetCount(); ++i)
                    names << fields->GetField(i)->Name;
        }
        break;
    case kind::Index:
        // Only a base table is searched for indexes: for a view, or without a table, the cast
        // gives null and nothing is listed. The node is matched by its caption, but the index's
        // Name is what gets inserted.
        if (auto *base = dynamic_cast<TCBaseTable *>(table))
            if (TCIndex *index = base->IndexByCaption(FocusedName()))
                names << index->Name;
        break;
    case kind::Field:
    case kind::ViewField:
    case kind::SystemViewField:
    case kind::ForeignKey:
        names << FocusedName();
        break;
    default:
        break;
    }
    for (const QString &name : std::as_const(names)) {
        if (name == separator) {
            miNNameIntoPlainSQL_->addSeparator();
            continue;
        }
        // The text is escaped already, and a click hands this same text to the editor, so the name
        // arrives ready for use in a statement.
        auto *item = miNNameIntoPlainSQL_->addAction(connection_->EscapeIdentifier(name));
        connect(item, &QAction::triggered, this, [this, item] { InsertMenuCaption(item->text()); });
    }
}

void TWClient::InsertMenuCaption(const QString &caption)
{
    // The item's text is the name itself: Qt adds no accelerator marks to take off.
    editor_->InsertIntoEditor(caption);
}

// row is the item whose selection changed and selected its new state; a negative row means there
// was no event, as in the call from FListEnter. With fromPopup the status bar is left as it is.
void TWClient::FListSelectItem(int row, bool selected, bool fromPopup)
{
    if (!active_ || !MainWindow() || !ListModel())
        return;
    TListSelection selection;
    selection.Container = SelectedImageIndex();
    const QList<int> rows = SelectedListRows();
    for (int selectedRow : rows)
        selection.SelectedKinds.append(ListModel()->ItemKind(selectedRow));
    // Without an event the list's selected item is the current one.
    if (row < 0 && !rows.isEmpty()) {
        const QModelIndex current = ListView() ? ListView()->currentIndex() : QModelIndex();
        // With rows 2 and 5 selected and the current index on 5, row becomes 5; with the current
        // index on 3, outside the selection, the first entry of rows is taken.
        row = current.isValid() && rows.contains(current.row()) ? current.row() : rows.first();
        selected = true;
    }
    // A negative row, or one past the end of the model, counts as no current item, so Current is
    // None and the facts stay with the selected node.
    const bool hasCurrent = row >= 0 && row < ListModel()->rowCount();
    selection.Current = hasCurrent ? ListModel()->ItemKind(row) : kind::None;
    selection.CurrentSelected = hasCurrent && selected;

    // The facts are about the list's node, or about the current item where a rule asks for it.
    const int container = selection.Container;
    const int c = selection.Current;
    QString database = SelectedDatabase(), table = SelectedTable(), column;
    // With the Server node selected and a Database row current, the facts are about that row's
    // database. With a Table node and a Field row, database and table stay the node's and only
    // column comes from the row.
    if (container == kind::Server && c == kind::Database)
        database = ListModel()->Caption(row);
    else if (container == kind::Database && c == kind::Table)
        table = ListModel()->Caption(row);
    else if ((container == kind::Table || container == kind::View) && c != kind::None && kind::IsTablePart(c))
        column = c == kind::Field || c == kind::ViewField ? ListModel()->Caption(row) : QString();
    else if (container == kind::View && c == kind::ViewField)
        column = ListModel()->Caption(row);
    const TEnablingFacts facts = enabler_->Facts(database, table, column, container == kind::Table);
    const TActionStates states = ListEnabling(selection, facts);
    TMenuItem *open = enabler_->ListOpen();
    TMenuItem *properties = enabler_->ListProperties();
    enabler_->ApplyActionStates(states, properties);

    QMenu *popup = PopupMenu(u"MList"_s);
    UpdateMenuItemVisibility(popup);
    // Chosen after the visibility update, so a hidden entry cannot become the default. Open goes
    // before properties when both qualify.
    popup->setDefaultAction(states.OpenDefault && open->isVisible()                 ? open
                            : states.PropertiesDefault && properties->isVisible() ? properties
                                                                                  : nullptr);
    if (!fromPopup)
        UpdateStatusBar();
}

// ---------------------------------------------------------------------------------------------
// Binding on focus

void TWClient::BindObjectActions()
{
    // The members are filled by position. Import and export handlers take the same argument, so
    // swapping them would still compile.
    enabler_->BindObjectActions({ObjectCommands().CreateHandlers(), [this] { dataBrowser_->aFExportChartExecute(); },
                                 [this](int type) { LaunchImport(*this, type); },
                                 [this](int type) { LaunchExport(*this, type); }});
}

// list decides which side the shared actions work on: rename and the focus handlers take the list
// or the navigator, while print, copy and paste are bound the same way for both.
void TWClient::BindFocusedObjectActions(bool list)
{
    // Two lambdas have different types, so one branch is wrapped in std::function to give the
    // conditional a common type.
    enabler_->BindFocusedObjectActions(
        {list ? std::function<void()>([this] { navigator_->RenameListItem(); }) : [this] { navigator_->RenameNode(); },
         [this] { LaunchExport(*this, TExportDialog::etPrint); }, [this] { objectCopier_->CopyObjects(); },
         [this] { objectCopier_->PasteObjects(); },
         ObjectCommands().FocusHandlers(list ? TObjectSource::List : TObjectSource::Navigator)});
}

void TWClient::FNavigatorEnter()
{
    if (!active_ || !MainWindow())
        return;
    // Handlers first, then states: otherwise an action could be enabled for the navigator while it
    // still ran the list's handler.
    BindFocusedObjectActions(false);
    FNavigatorSetMenuItems();
}

// The first item is made current with NoUpdate, which shows the focus without selecting anything,
// so the states computed just before still hold.
void TWClient::FListEnter()
{
    if (!active_ || !MainWindow())
        return;
    BindFocusedObjectActions(true);
    FListSelectItem(-1, false);
    // Without a selection the first item shows the focus.
    if (QAbstractItemView *view = ListView(); view && ListModel() && SelectedListRows().isEmpty() && ListModel()->rowCount() > 0
                                              && !view->currentIndex().isValid())
        view->selectionModel()->setCurrentIndex(ListModel()->index(0, 0), QItemSelectionModel::NoUpdate);
}

// The flag names the side being left: true for the navigator, false for the list.
void TWClient::FNavigatorExit()
{
    enabler_->FocusExitObjects(true);
}

void TWClient::FListExit()
{
    enabler_->FocusExitObjects(false);
}

} // namespace vx
