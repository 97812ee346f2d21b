// Which object actions the client window offers, and which of its routines they run, while
// its navigator or object list has the focus.

#include "app/WClient.h"

#include "app/ActionEnabling.h"
#include "app/DialogRegistry.h"
#include "app/EditorPane.h"
#include "app/ExportDialog.h"
#include "app/ExportLauncher.h"
#include "app/ImportDialog.h"
#include "app/ImportLauncher.h"
#include "app/MainAction.h"
#include "app/NavigatorModel.h"
#include "app/NavigatorPane.h"
#include "app/ObjectCommands.h"
#include "app/ObjectKinds.h"
#include "app/ObjectListModel.h"
#include "app/SQLMemo.h"
#include "app/WMain.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Engines.h"
#include "model/Field.h"
#include "model/Fields.h"
#include "model/Hosts.h"
#include "model/Index.h"
#include "settings/forms/ImageList.h"
#include "model/Tables.h"
#include "settings/Preferences.h"
#include "settings/forms/UIFunctions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QToolBar>
#include <QTreeView>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// The window's own actions among the decided names; the rest are the main window's, but for
// the list's popup item "mlOpen".
bool IsClientActionName(const QString &name)
{
    // These four belong to the window itself, so the code below looks them up with ClientAction
    // and leaves them out wherever it binds or clears OnExecute. A window action missing from this
    // list would be looked up in the main window instead.
    return name == u"aPExpand"_s || name == u"aPCollapse"_s || name == u"aPOpenInNewWindow"_s
           || name == u"aEDelete"_s;
}

// The file actions and the kind each opens its wizard with.
const std::pair<const char *, int> ImportKinds[] = {
    {"aFImportSQL", TImportDialog::itSQL},       {"aFImportCSV", TImportDialog::itCSV},
    {"aFImportODBC", TImportDialog::itODBC},     {"aFImportAccess", TImportDialog::itAccess},
    {"aFImportExcel", TImportDialog::itExcel}};
// Printing has no entry here although it runs the export launcher too: etPrint is bound in
// BindFocusedObjectActions, because the editor and the log use the same action for their own text.
const std::pair<const char *, int> ExportKinds[] = {
    {"aFExportSQL", TExportDialog::etSQL},   {"aFExportCSV", TExportDialog::etCSV},
    {"aFExportHTML", TExportDialog::etHTML}, {"aFExportXML", TExportDialog::etXML},
    {"aFExportExcel", TExportDialog::etExcel}};

// The editor dialog an action opens: without it registered the action can do nothing.
QString DialogOfAction(const QString &name)
{
    // Built once, on the first call, and shared by all windows after that. "Table", for example,
    // yields the two keys "aDCreateTable" and "aDEditTable", both leading to "DTable".
    static const QHash<QString, QString> dialogs = [] {
        QHash<QString, QString> map;
        for (const char *object : {"Database", "Table", "View", "Routine", "Event", "Trigger", "Index", "Field",
                                   "Constraint", "Host", "User"}) {
            const QString form = u"D"_s + QLatin1String(object);
            map.insert(u"aDCreate"_s + QLatin1String(object), form);
            map.insert(u"aDEdit"_s + QLatin1String(object), form);
        }
        // These three can be edited but not created, so they stay out of the loop. The process
        // does not follow the naming pattern either: its action leads to "DStatement".
        map.insert(u"aDEditServer"_s, u"DServer"_s);
        map.insert(u"aDEditVariable"_s, u"DVariable"_s);
        map.insert(u"aDEditProcess"_s, u"DStatement"_s);
        for (const auto &[action, type] : ImportKinds)
            map.insert(QString::fromLatin1(action), u"DImport"_s);
        for (const auto &[action, type] : ExportKinds)
            map.insert(QString::fromLatin1(action), u"DExport"_s);
        // The objects print through the export wizard (the editor and the log on their own).
        map.insert(u"aFPrint"_s, u"DExport"_s);
        return map;
    }();
    // An action without an entry, such as "aERename", gives an empty string, which
    // ApplyActionStates reads as "needs no dialog".
    return dialogs.value(name);
}

// The actions that may carry Alt+Enter. ApplyActionStates clears the shortcut on all of them
// before it sets one, since Qt runs none of the actions when two share a key. An edit action that
// can be named as AltEnterAction has to be listed here, or it would keep the shortcut after the
// selection moves on.
const char *const EditShortcutActions[] = {"aDEditServer",  "aDEditDatabase",   "aDEditTable",   "aDEditView",
                                           "aDEditRoutine", "aDEditEvent",      "aDEditIndex",   "aDEditField",
                                           "aDEditConstraint", "aDEditTrigger", "aDEditHost",    "aDEditProcess",
                                           "aDEditUser",    "aDEditVariable"};

QSet<int> ClipboardFormats()
{
    // The loop walks the format numbers from Databases to Users inclusive, so a new object format
    // has to lie between those two to be seen. Without clipboard data the set stays empty.
    QSet<int> formats;
    if (const QMimeData *data = QApplication::clipboard()->mimeData())
        for (int format = clipformat::Databases; format <= clipformat::Users; ++format)
            if (data->hasFormat(clipformat::MimeType(format)))
                formats.insert(format);
    return formats;
}

} // namespace

// Adds the object entries to the two popup menus, which have to exist already. It has to run
// before the text and state methods of this window, because they use the entries created here
// without testing them for null.
void TWClient::CreateObjectMenus()
{
    QMenu *navigator = PopupMenu(u"MNavigator"_s);
    // Taken before anything is inserted, so that both insertions below go in front of the same
    // entry: expand, collapse, separator, then the former first entry. For an empty menu it is
    // null and Qt appends instead.
    QAction *first = navigator->actions().value(0);
    auto *expand = new TMenuItem(u"miNExpand"_s, ClientAction(u"aPExpand"_s), navigator);
    auto *collapse = new TMenuItem(u"miNCollapse"_s, ClientAction(u"aPCollapse"_s), navigator);
    navigator->insertActions(first, {expand, collapse});
    navigator->insertSeparator(first);
    miNNameIntoPlainSQL_ = new QMenu(navigator);
    // The entry seen in the parent menu is the submenu's menuAction, not the QMenu, so the object
    // name goes there.
    miNNameIntoPlainSQL_->menuAction()->setObjectName(u"miNNameIntoPlainSQL"_s);
    navigator->addSeparator();
    navigator->addMenu(miNNameIntoPlainSQL_);
    navigator->addSeparator();
    // Starts without an action. ApplyActionStates attaches the edit action that fits the selection
    // and hides the entry when there is none.
    miNProperties_ = new TMenuItem(u"miNProperties"_s, nullptr, navigator);
    navigator->addAction(miNProperties_);
    // While the menu is open the tree may not be the focus widget, so this flag tells
    // FNavigatorSetMenuItems that the navigator still owns the main actions. It has to fall when
    // the menu hides, or the navigator would go on claiming them.
    connect(navigator, &QMenu::aboutToHide, this, [this] { navigatorPopup_ = false; });

    QMenu *list = PopupMenu(u"MList"_s);
    mlOpen_ = new TMenuItem(u"mlOpen"_s, nullptr, list);
    // ApplyActionStates enables this entry only if it has a click handler, so without this line it
    // would stay grey whatever the rules say.
    mlOpen_->SetOnClick([this] { navigator_->mlOpenClick(); });
    list->insertAction(list->actions().value(0), mlOpen_);
    // The new entry is now at position 0, so position 1 holds the former first entry and the
    // separator lands between the two.
    list->insertSeparator(list->actions().value(1));
    list->addSeparator();
    mlEProperties_ = new TMenuItem(u"mlEProperties"_s, nullptr, list);
    list->addAction(mlEProperties_);
}

void TWClient::CMChangeObjectMenuTexts()
{
    TWMain *main = MainWindow();
    if (!main)
        return;
    TPPreferences &prefs = main->Preferences();
    miNNameIntoPlainSQL_->setTitle(prefs.LoadStr(465) + u" -> "_s + prefs.LoadStr(20));
    mlOpen_->setText(prefs.LoadStr(115));
    // "Properties..." whatever edit action the entries run.
    for (TMenuItem *properties : {miNProperties_, mlEProperties_})
        properties->SetTextFormat(prefs.LoadStr(97) + u"..."_s);
}

// Finds the object behind a decided name in one of three places: the list's own popup entry, the
// window's actions or the main window's. Without a main window the result is null for the main
// window's names, and ApplyActionStates skips those.
QAction *TWClient::EnablingAction(const QString &name) const
{
    if (name == u"mlOpen"_s)
        return mlOpen_;
    if (IsClientActionName(name))
        return ClientAction(name);
    TWMain *main = MainWindow();
    return main ? main->Action(name) : nullptr;
}

// Collects what the rules need to know, from the connection inwards to the database, the table and
// the column. Each level that is not named or not found ends the collection, and the facts below
// it keep their defaults. Without a live connection all of them do.
TEnablingFacts TWClient::EnablingFacts(const QString &databaseName, const QString &tableName,
                                       const QString &columnName, bool needColumns) const
{
    TEnablingFacts facts;
    if (!connection_ || !connection_->Connected())
        return facts;
    facts.ServerVersion = connection_->ServerVersion;
    facts.MariaDB = connection_->IsMariaDB();
    facts.ClipboardFormats = ClipboardFormats();
    facts.HostsAvailable = connection_->Hosts && connection_->Hosts->Available();
    TCDatabase *database = databaseName.isEmpty() ? nullptr : connection_->DatabaseByName(databaseName);
    if (!database)
        return facts;
    // A null collection means that the database offers no such objects, and that is all the rules
    // learn about it.
    facts.DatabaseHasEvents = database->Events != nullptr;
    facts.DatabaseHasTriggers = database->Triggers != nullptr;
    TCTable *table = tableName.isEmpty() ? nullptr : database->TableByName(tableName);
    if (!table)
        return facts;
    // The cast fails for a view, which leaves the flag at its default. A base table whose engine
    // is not known counts as not InnoDB.
    if (auto *base = dynamic_cast<TCBaseTable *>(table))
        facts.TableIsInnoDB = base->Engine && base->Engine->IsInnoDB();
    // The columns are read only where a rule is about them: a list of tables stays cheap.
    if (needColumns || !columnName.isEmpty()) {
        // A caller that passes needColumns without a column name gets the count alone. Type and
        // nullability are filled in only when the named column is found as well.
        TCFields *fields = table->GetFields();
        facts.TableColumnCount = fields ? fields->GetCount() : 0;
        if (TCField *field = columnName.isEmpty() || !fields ? nullptr : table->FieldByName(columnName)) {
            facts.ColumnType = field->FieldType;
            facts.ColumnAllowsNull = field->NullAllowed;
        }
    }
    return facts;
}

// Puts the decided states on the actions, for the navigator and the list alike; each passes its
// own Properties entry. The main window's actions are shared by both, so the last call wins, and
// FNavigatorSetMenuItems therefore calls it only while the navigator owns them.
void TWClient::ApplyActionStates(const TActionStates &states, TMenuItem *properties)
{
    TWMain *main = MainWindow();
    // Every decided name is written on each call, whether on or off, so no state is left over from
    // the previous selection.
    for (const QString &name : EnablingActionNames()) {
        QAction *action = EnablingAction(name);
        if (!action)
            continue;
        // The rules have the first word. The tests that follow can only take an action away, never
        // switch on one the rules refused.
        bool enabled = states.IsEnabled(name);
        // An action no routine serves, or whose dialog no library brought, can do nothing.
        if (auto *mainAction = dynamic_cast<TMainAction *>(action); mainAction && !IsClientActionName(name))
            enabled = enabled && mainAction->OnExecute;
        if (const QString dialog = DialogOfAction(name); !dialog.isEmpty())
            enabled = enabled && DialogRegistered(dialog);
        if (name == u"mlOpen"_s)
            enabled = enabled && mlOpen_->HasClickHandler();
        action->setEnabled(enabled);
    }

    // The rules name at most one edit action for the Properties entry, and an empty name means
    // none. In that case the entry loses its old action, disappears and is disabled, so it cannot
    // run the edit of an earlier selection.
    QAction *edit = states.PropertiesAction.isEmpty() || !main ? nullptr : main->Action(states.PropertiesAction);
    properties->SetAction(edit);
    properties->setVisible(edit != nullptr);
    if (!edit)
        properties->setEnabled(false);
    // The toolbar button is optional and runs the same edit action as the menu entry.
    if (tbProperties_) {
        tbProperties_->SetAction(edit);
        if (!edit)
            tbProperties_->setEnabled(false);
        if (main && edit)
            tbProperties_->setIcon(SmallImages().Icon(11));
    }

    // Three cases: an unset value leaves all shortcuts as they are, an empty string takes
    // Alt+Enter away from every edit action, and a name such as "aDEditTable" moves it to that
    // action.
    if (main && states.AltEnterAction) {
        for (const char *name : EditShortcutActions)
            main->Action(QString::fromLatin1(name))->setShortcut(QKeySequence());
        if (!states.AltEnterAction->isEmpty())
            main->Action(*states.AltEnterAction)->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Return));
    }
}

void TWClient::FNavigatorSetMenuItems()
{
    if (!active_ || !MainWindow() || !NavigatorModel())
        return;
    // The main actions follow the navigator while it has the focus or its menu is open; the
    // popup's own entries always.
    const bool owner = navigatorPopup_ || focusWidget() == NavigatorView();

    // The node may be invalid while a kind is still reported. Expanded and HasChildren then keep
    // their defaults.
    const QModelIndex focused = FocusedNode();
    TNavigatorFocus focus;
    focus.Kind = FocusedImageIndex();
    if (focused.isValid()) {
        // Expand and collapse act on the node the menu is on.
        focus.Expanded = NavigatorView()->isExpanded(focused);
        focus.HasChildren = NavigatorModel()->hasChildren(focused);
    }
    const int k = focus.Kind;
    // Only for a column is the focused name passed on as a column name. For an index or a trigger
    // it stays empty, so EnablingFacts does not read the table's columns on their account.
    const bool column = k == kind::Field || k == kind::ViewField || k == kind::SystemViewField;
    const TEnablingFacts facts = EnablingFacts(FocusedDatabase(), FocusedTable(), column ? FocusedName() : QString(),
                                               k == kind::Field);
    // The rules also choose an Alt+Enter action, which is dropped below before the states are
    // applied, so ApplyActionStates leaves the shortcuts alone on this path.
    TActionStates states = NavigatorEnabling(focus, facts);
    // Alt+Enter follows the selected node, moved by the selection change, not the focused one.
    states.AltEnterAction.reset();

    if (owner) {
        ApplyActionStates(states, miNProperties_);
    } else {
        // Some other control has the focus and the main window's actions are its business. Only
        // the window's own two actions are updated, and the Properties entry gives up its action,
        // which may be left from the last time the navigator was in charge.
        for (const char *name : {"aPExpand", "aPCollapse"})
            ClientAction(QString::fromLatin1(name))->setEnabled(states.IsEnabled(QString::fromLatin1(name)));
        miNProperties_->SetAction(nullptr);
        miNProperties_->setVisible(false);
    }

    FillNameIntoPlainSQL(k);

    // The visibility has to be brought up to date first, because the choice of the default entry
    // asks isVisible. Clearing the default beforehand keeps an entry that is now hidden from
    // staying the default. Should both entries be visible, collapse wins as the later one.
    QMenu *popup = PopupMenu(u"MNavigator"_s);
    UpdateMenuItemVisibility(popup);
    popup->setDefaultAction(nullptr);
    for (const char *name : {"miNExpand", "miNCollapse"})
        if (QAction *item = FindMenuItem(popup, QString::fromLatin1(name)); item && item->isVisible())
            popup->setDefaultAction(item);
}

// Rebuilds the submenu of names that can be put into the SQL editor, for the kind of the focused
// node. Outside the SQL editor view the submenu is emptied and disabled.
void TWClient::FillNameIntoPlainSQL(int k)
{
    miNNameIntoPlainSQL_->clear();
    const bool editor = GetView() == vwSQLEditor;
    miNNameIntoPlainSQL_->setEnabled(editor);
    if (!editor || !connection_ || !connection_->Connected())
        return;
    QStringList names;
    // Both lookups are skipped for empty names, so database and table may be null, and the cases
    // below test for that.
    TCDatabase *database = FocusedDatabase().isEmpty() ? nullptr : connection_->DatabaseByName(FocusedDatabase());
    TCTable *table = database && !FocusedTable().isEmpty() ? database->TableByName(FocusedTable()) : nullptr;
    // A marker within the list of names; the loop at the end turns it into a separator line.
    const QString separator = u"-"_s;
    switch (k) {
    case kind::Server:
        // Row 0 at the top of the tree is the server. The names come from its child nodes, and
        // children of another kind than a database are passed over.
        for (int i = 0; i < NavigatorModel()->rowCount(NavigatorModel()->index(0, 0)); ++i) {
            const QModelIndex child = NavigatorModel()->index(i, 0, NavigatorModel()->index(0, 0));
            if (child.data(Qt::UserRole).toInt() == kind::Database)
                names << child.data().toString();
        }
        break;
    case kind::Database:
        // A database "shop" with the tables "a" and "b" gives shop, a separator, a and b. Without
        // a table collection only the first two are added.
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
            // The table's own name comes first, then its columns. If the columns cannot be had,
            // the name and the separator remain.
            names << table->Name << separator;
            if (TCFields *fields = table->GetFields())
                for (int i = 0; i < fields->GetCount(); ++i)
                    names << fields->GetField(i)->Name;
        }
        break;
    case kind::Index:
        // The tree shows a caption, which need not be the index's name, so the index is looked up
        // and its real name offered. A null table and a view both fail the cast and add nothing.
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
        // The entry carries the escaped identifier as its text, and InsertMenuCaption passes that
        // text on, so what the user sees is what arrives in the editor.
        auto *item = miNNameIntoPlainSQL_->addAction(connection_->EscapeIdentifier(name));
        connect(item, &QAction::triggered, this, [this, item] { InsertMenuCaption(item->text()); });
    }
}

void TWClient::InsertMenuCaption(const QString &caption)
{
    // The item's text is the name itself: Qt adds no accelerator marks to take off.
    editor_->InsertIntoEditor(caption);
}

void TWClient::FListSelectItem(int row, bool selected, bool fromPopup)
{
    if (!active_ || !MainWindow() || !ListModel())
        return;
    // The selection is described to the rules in two ways: the kinds of all selected rows, and one
    // current item with its own selected flag. The container is the kind of the navigator's
    // selected node.
    TListSelection selection;
    selection.Container = SelectedImageIndex();
    const QList<int> rows = SelectedListRows();
    for (int selectedRow : rows)
        selection.SelectedKinds.append(ListModel()->ItemKind(selectedRow));
    // Without an event the list's selected item is the current one.
    if (row < 0 && !rows.isEmpty()) {
        // The current index can lie outside the selection, since a view may have a current item
        // that is not selected. With rows 2 and 5 selected, a current row 5 is taken, while a
        // current row 7 gives way to row 2.
        const QModelIndex current = ListView() ? ListView()->currentIndex() : QModelIndex();
        row = current.isValid() && rows.contains(current.row()) ? current.row() : rows.first();
        selected = true;
    }
    // A row past the end of the model, or no row at all, counts as no current item, so its kind is
    // not asked for.
    const bool hasCurrent = row >= 0 && row < ListModel()->rowCount();
    selection.Current = hasCurrent ? ListModel()->ItemKind(row) : kind::None;
    selection.CurrentSelected = hasCurrent && selected;

    // The facts are about the list's node, or about the current item where a rule asks for it.
    const int container = selection.Container;
    const int c = selection.Current;
    // Starts from the navigator's selected node and narrows to the current row. In a server's list
    // with the database "shop" current, the facts describe "shop"; in a database's list with a
    // table current, they describe that table.
    QString database = SelectedDatabase(), table = SelectedTable(), column;
    if (container == kind::Server && c == kind::Database)
        database = ListModel()->Caption(row);
    else if (container == kind::Database && c == kind::Table)
        table = ListModel()->Caption(row);
    else if ((container == kind::Table || container == kind::View) && c != kind::None && kind::IsTablePart(c))
        column = c == kind::Field || c == kind::ViewField ? ListModel()->Caption(row) : QString();
    else if (container == kind::View && c == kind::ViewField)
        column = ListModel()->Caption(row);
    // For a table's list the number of columns is wanted even if no column is current, hence the
    // last argument.
    const TEnablingFacts facts = EnablingFacts(database, table, column, container == kind::Table);
    const TActionStates states = ListEnabling(selection, facts);
    ApplyActionStates(states, mlEProperties_);

    QMenu *popup = PopupMenu(u"MList"_s);
    UpdateMenuItemVisibility(popup);
    // Open takes precedence over Properties, and a hidden entry is never the default. This is why
    // the visibility is updated just before.
    popup->setDefaultAction(states.OpenDefault && mlOpen_->isVisible() ? mlOpen_
                            : states.PropertiesDefault && mlEProperties_->isVisible()
                                ? static_cast<QAction *>(mlEProperties_)
                                : nullptr);
    if (!fromPopup)
        UpdateStatusBar();
}

// ---------------------------------------------------------------------------------------------
// Binding on focus

void TWClient::BindObjectActions()
{
    // The main window is used without a test here, so this may be called only while there is one.
    TWMain *main = MainWindow();
    // The create actions serve the window as long as it is active.
    for (auto &[name, handler] : ObjectCommands().CreateHandlers())
        main->Action(name)->OnExecute = std::move(handler);
    // Exporting a chart has a routine of its own in this window and takes no kind, so it is not in
    // ExportKinds.
    main->Action(u"aFExportChart"_s)->OnExecute = [this] { aFExportChartExecute(); };
    // The file actions serve the navigator, the list and the grid alike: each launcher looks
    // at the focus itself.
    for (const auto &[action, type] : ImportKinds)
        main->Action(QString::fromLatin1(action))->OnExecute = [this, type] { LaunchImport(*this, type); };
    // The handler keeps a bare pointer to this window, so it has to be cleared before the window
    // goes away; UnbindObjectActions does that for the decided names.
    for (const auto &[action, type] : ExportKinds)
        main->Action(QString::fromLatin1(action))->OnExecute = [this, type] { LaunchExport(*this, type); };
}

// Takes back the handlers of all the main window's decided actions, whichever control bound them,
// and disables the actions. Afterwards none of these calls into this window. The window's own
// actions and the popup entry are left alone.
void TWClient::UnbindObjectActions()
{
    TWMain *main = MainWindow();
    if (!main)
        return;
    for (const QString &name : EnablingActionNames())
        if (!IsClientActionName(name) && name != u"mlOpen"_s) {
            main->Action(name)->OnExecute = nullptr;
            main->Action(name)->setEnabled(false);
        }
}

// Points the shared main actions at the navigator or at the list. Each call replaces what the
// other control had bound, and FocusExitObjects undoes most of it when the focus leaves.
void TWClient::BindFocusedObjectActions(bool list)
{
    TWMain *main = MainWindow();
    // The two lambdas have different types, so one is wrapped in std::function to give the
    // conditional a common type.
    main->Action(u"aERename"_s)->OnExecute = list ? std::function<void()>([this] { navigator_->RenameListItem(); })
                                                  : [this] { navigator_->RenameNode(); };
    // The editor and the log print their text; here the objects print.
    main->Action(u"aFPrint"_s)->OnExecute = [this] { LaunchExport(*this, TExportDialog::etPrint); };
    main->Action(u"aECopy"_s)->OnExecute = [this] { CopyObjects(); };
    main->Action(u"aEPaste"_s)->OnExecute = [this] { PasteObjects(); };
    // Hosts, users and processes are edited and deleted from their lists only.
    for (auto &[name, handler] :
         ObjectCommands().FocusHandlers(list ? TObjectSource::List : TObjectSource::Navigator))
        main->Action(name)->OnExecute = std::move(handler);
}

void TWClient::FNavigatorEnter()
{
    if (!active_ || !MainWindow())
        return;
    // Binding has to come before the states: ApplyActionStates disables a main action that has no
    // OnExecute, so the other order would leave the actions grey.
    BindFocusedObjectActions(false);
    FNavigatorSetMenuItems();
}

void TWClient::FListEnter()
{
    if (!active_ || !MainWindow())
        return;
    BindFocusedObjectActions(true);
    // With -1 the row is chosen from the selection by FListSelectItem itself. As in
    // FNavigatorEnter, the handlers have to be bound by now.
    FListSelectItem(-1, false);
    // Without a selection the first item shows the focus.
    if (QAbstractItemView *view = ListView(); view && ListModel() && SelectedListRows().isEmpty() && ListModel()->rowCount() > 0
                                              && !view->currentIndex().isValid())
        view->selectionModel()->setCurrentIndex(ListModel()->index(0, 0), QItemSelectionModel::NoUpdate);
}

// Runs when the navigator or the list loses the focus: first the actions that cannot be used
// elsewhere are disabled, then the handlers tied to the focus are cleared.
void TWClient::FocusExitObjects(bool navigator)
{
    TWMain *main = MainWindow();
    if (!active_ || !main)
        return;
    for (const QString &name : FocusExitDisabledActions(navigator))
        main->Action(name)->setEnabled(false);
    // The create actions stay bound; the others serve only the control that has the focus.
    for (const QString &name : EnablingActionNames()) {
        // The name's prefix decides: "aDCreateTable" and "aFImportSQL" keep their handlers, while
        // "aERename" and "aDEditTable" lose theirs. A new action that has to outlive the focus
        // needs one of these prefixes or a test of its own.
        if (IsClientActionName(name) || name == u"mlOpen"_s || name.startsWith(u"aDCreate"_s)
            || name.startsWith(u"aF"_s))
            continue;
        main->Action(name)->OnExecute = nullptr;
    }
}

void TWClient::FNavigatorExit()
{
    FocusExitObjects(true);
}

void TWClient::FListExit()
{
    FocusExitObjects(false);
}

} // namespace vx
