/*
 * Works out the enabled action names from object kinds, a selection and a set of facts, without
 * touching a widget or the connection. NavigatorEnabling() judges the focused node, while
 * ListEnabling() picks a rule set by the container's kind and then adds paste, rename and
 * Alt+Enter for whatever container it is. Both fill a TStates that starts empty, so an action that
 * no rule mentions ends up disabled. Some rules read the outcome of earlier ones through On() and
 * must stay below them. The name lists at the top feed EnablingActionNames() and
 * FocusExitDisabledActions(), so a new action belongs there as well.
 */
#include "app/base/ActionEnabling.h"

#include "model/MySQLFieldType.h"

#include <algorithm>
#include <initializer_list>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

const QStringList ImportActions = {u"aFImportSQL"_s, u"aFImportCSV"_s, u"aFImportODBC"_s,
                                   u"aFImportAccess"_s, u"aFImportExcel"_s};
const QStringList ExportActions = {u"aFExportSQL"_s, u"aFExportCSV"_s, u"aFExportHTML"_s,
                                   u"aFExportXML"_s, u"aFExportExcel"_s, u"aFExportChart"_s};
const QStringList CreateActions = {u"aDCreateDatabase"_s, u"aDCreateTable"_s, u"aDCreateView"_s,
                                   u"aDCreateRoutine"_s, u"aDCreateEvent"_s, u"aDCreateIndex"_s,
                                   u"aDCreateField"_s, u"aDCreateConstraint"_s, u"aDCreateTrigger"_s,
                                   u"aDCreateHost"_s, u"aDCreateUser"_s};
// The deletes a focus exit disables: all but the process one.
const QStringList ObjectDeleteActions = {u"aDDeleteDatabase"_s, u"aDDeleteTable"_s, u"aDDeleteView"_s,
                                         u"aDDeleteRoutine"_s, u"aDDeleteEvent"_s, u"aDDeleteIndex"_s,
                                         u"aDDeleteField"_s, u"aDDeleteConstraint"_s, u"aDDeleteTrigger"_s,
                                         u"aDDeleteHost"_s, u"aDDeleteUser"_s};
// Also a filter: NavigatorEnabling() turns on an edit action only if it is listed here. Adding a
// name therefore changes what a focused node offers, not just what a focus exit disables.
const QStringList ObjectEditActions = {u"aDEditServer"_s, u"aDEditDatabase"_s, u"aDEditTable"_s,
                                       u"aDEditView"_s, u"aDEditRoutine"_s, u"aDEditEvent"_s,
                                       u"aDEditIndex"_s, u"aDEditField"_s, u"aDEditConstraint"_s,
                                       u"aDEditTrigger"_s};
// Kept apart from the object actions because FocusExitDisabledActions() leaves these alone;
// EnablingActionNames() still includes them.
const QStringList ServerListActions = {u"aDDeleteProcess"_s, u"aDEditHost"_s, u"aDEditProcess"_s,
                                       u"aDEditUser"_s, u"aDEditVariable"_s};

bool In(int k, std::initializer_list<int> kinds)
{
    return std::find(kinds.begin(), kinds.end(), k) != kinds.end();
}

// True for an empty selection, so rules that need at least one item have to test n > 0 themselves.
bool AllIn(const QList<int> &selected, std::initializer_list<int> kinds)
{
    return std::all_of(selected.begin(), selected.end(), [&](int k) { return In(k, kinds); });
}

// RENAME DATABASE existed only in MySQL 5.1.7 to 5.1.22; later servers and MariaDB refuse it.
bool CanRenameDatabase(const TEnablingFacts &facts)
{
    // The upper bound is exclusive: 50122 (5.1.22) still passes, 50123 does not.
    return !facts.MariaDB && facts.ServerVersion >= 50107 && facts.ServerVersion < 50123;
}

bool CanHandleForeignKeys(const TEnablingFacts &facts)
{
    // 40013 stands for 4.0.13, in the encoding of ServerVersion.
    return facts.ServerVersion >= 40013;
}

// Only databases and foreign keys depend on the server here. The kinds in the last line can be
// renamed on any server, and whatever is left, such as routines and indexes, cannot be renamed at
// all.
bool CanRename(int k, const TEnablingFacts &facts)
{
    if (k == kind::Database)
        return CanRenameDatabase(facts);
    if (k == kind::ForeignKey)
        return CanHandleForeignKeys(facts);
    return In(k, {kind::Table, kind::Field, kind::View, kind::Trigger, kind::Event});
}

// Paste follows the node the objects go into, never the selected list item.
bool CanPaste(int target, const TEnablingFacts &facts)
{
    // One matching format is enough, whatever else the clipboard holds: with Tables and Fields on
    // it, a database takes the paste because of Tables and a table because of Fields.
    const auto has = [&](int format) { return facts.ClipboardFormats.contains(format); };
    switch (target) {
    case kind::Server:
        return has(clipformat::Databases);
    case kind::Database:
        return has(clipformat::Tables) || has(clipformat::Procedures) || has(clipformat::Functions);
    case kind::Table:
        return has(clipformat::Fields);
    case kind::Hosts:
        return facts.HostsAvailable && has(clipformat::Hosts);
    case kind::Users:
        return has(clipformat::Users);
    default:
        return false;
    }
}

// Collects the result while the rules run. Setting a name again overrides the earlier decision,
// and disabling a name that was never enabled changes nothing.
class TStates {
public:
    TActionStates Result;

    void Set(const QString &name, bool enabled)
    {
        if (enabled)
            Result.Enabled.insert(name);
        else
            Result.Enabled.remove(name);
    }
    void Set(std::initializer_list<QString> names, bool enabled)
    {
        for (const QString &name : names)
            Set(name, enabled);
    }
    // Tells only what has been decided so far: a name whose rule comes later still reads as
    // disabled.
    bool On(const QString &name) const { return Result.Enabled.contains(name); }
};

} // namespace

QString clipformat::MimeType(int format)
{
    // The order has to match the clipformat constants, which must stay consecutive, because the
    // index is the distance from Databases. Fields, for example, gives 516 - 512 = 4, hence
    // "fields". The range check below keeps other values from reading outside the array.
    static const char *const names[] = {"databases", "tables", "procedures", "functions", "fields", "hosts", "users"};
    if (format < Databases || format > Users)
        return {};
    return u"application/x-vellomarix-"_s + QLatin1String(names[format - Databases]);
}

bool IsChartableType(int fieldType)
{
    // Relies on the order of the field type enumeration: a type placed between these two bounds
    // becomes chartable without any change here.
    return fieldType >= mfTinyInt && fieldType <= mfYear;
}

const QStringList &EnablingActionNames()
{
    // Built once, on the first call, and handed out by reference afterwards. A name missing here
    // is not among those a window is told to disable, so each name the rules below can set has to
    // be included.
    static const QStringList names = [] {
        QStringList all = {u"aPExpand"_s, u"aPCollapse"_s, u"aPOpenInNewWindow"_s, u"aFPrint"_s,
                           u"aECopy"_s, u"aEPaste"_s, u"aERename"_s, u"aEDelete"_s, u"aDEmpty"_s,
                           u"mlOpen"_s};
        all << ImportActions << ExportActions << CreateActions << ObjectDeleteActions
            << ObjectEditActions << ServerListActions;
        return all;
    }();
    return names;
}

// Depends on the kind alone and says nothing about whether the action is enabled; callers that
// care check that with On(). Procedures and functions share one edit action.
QString EditActionOfKind(int k)
{
    switch (k) {
    case kind::Server: return u"aDEditServer"_s;
    case kind::Database: return u"aDEditDatabase"_s;
    case kind::Table: return u"aDEditTable"_s;
    case kind::Index: return u"aDEditIndex"_s;
    case kind::Field: return u"aDEditField"_s;
    case kind::ForeignKey: return u"aDEditConstraint"_s;
    case kind::UserItem: return u"aDEditUser"_s;
    case kind::VariableItem: return u"aDEditVariable"_s;
    case kind::ProcessItem: return u"aDEditProcess"_s;
    case kind::HostItem: return u"aDEditHost"_s;
    case kind::View: return u"aDEditView"_s;
    case kind::Procedure:
    case kind::Function: return u"aDEditRoutine"_s;
    case kind::Trigger: return u"aDEditTrigger"_s;
    case kind::Event: return u"aDEditEvent"_s;
    default: return {};
    }
}

bool IsClientActionName(const QString &name)
{
    // aEDelete counts as the window's own, although the aDDelete actions it follows in the rules
    // below belong to the main window.
    return name == u"aPExpand"_s || name == u"aPCollapse"_s || name == u"aPOpenInNewWindow"_s
           || name == u"aEDelete"_s;
}

TActionStates NavigatorEnabling(const TNavigatorFocus &focus, const TEnablingFacts &facts)
{
    using namespace kind;
    const int k = focus.Kind;
    const bool focused = k != None;
    TStates s;

    // A node without children gets neither expand nor collapse unless it is marked as expanded.
    // The server node can be expanded but is never offered collapse.
    s.Set(u"aPExpand"_s, focused && !focus.Expanded && focus.HasChildren);
    s.Set(u"aPCollapse"_s, focused && focus.Expanded && k != Server);
    s.Set(u"aPOpenInNewWindow"_s, In(k, {Database, Table, View}));

    s.Set(u"aFImportSQL"_s, In(k, {Server, Database}));
    // CSV and Excel need a table as their target, while ODBC and Access on the next line also
    // accept a whole database.
    s.Set({u"aFImportCSV"_s, u"aFImportExcel"_s}, k == Table);
    s.Set({u"aFImportODBC"_s, u"aFImportAccess"_s}, In(k, {Database, Table}));
    s.Set(u"aFExportSQL"_s, In(k, {Server, Database, Table, View, Procedure, Function, Trigger, Event}));
    s.Set({u"aFExportCSV"_s, u"aFExportExcel"_s}, In(k, {Database, Table, View}));
    s.Set({u"aFExportHTML"_s, u"aFExportXML"_s, u"aFPrint"_s}, In(k, {Server, Database, Table, View}));
    // Being a column is not enough: the type must be chartable too, so ColumnType has to describe
    // the focused column.
    s.Set(u"aFExportChart"_s, In(k, {Field, ViewField, SystemViewField}) && IsChartableType(facts.ColumnType));

    s.Set(u"aECopy"_s, In(k, {Database, Table, Field, View, ViewField, Procedure, Function, Trigger,
                              SystemView, SystemViewField, Event}));
    s.Set(u"aEPaste"_s, CanPaste(k, facts));
    s.Set(u"aERename"_s, CanRename(k, facts));

    s.Set(u"aDCreateDatabase"_s, k == Server);
    s.Set(u"aDCreateTable"_s, k == Database);
    // Views need server 5.0.1 and routines 5.0.4, so on 50003 a database offers the view but not
    // the routine.
    s.Set(u"aDCreateView"_s, k == Database && facts.ServerVersion >= 50001);
    s.Set(u"aDCreateRoutine"_s, k == Database && facts.ServerVersion >= 50004);
    s.Set(u"aDCreateEvent"_s, k == Database && facts.DatabaseHasEvents);
    s.Set(u"aDCreateTrigger"_s, k == Table && facts.DatabaseHasTriggers);
    s.Set({u"aDCreateIndex"_s, u"aDCreateField"_s}, k == Table);
    s.Set(u"aDCreateConstraint"_s, k == Table && facts.TableIsInnoDB);
    s.Set(u"aDCreateHost"_s, k == Hosts && facts.HostsAvailable);
    s.Set(u"aDCreateUser"_s, k == Users);

    s.Set(u"aDDeleteDatabase"_s, k == Database);
    s.Set(u"aDDeleteTable"_s, k == Table);
    s.Set(u"aDDeleteView"_s, k == View);
    s.Set(u"aDDeleteEvent"_s, k == Event);
    s.Set(u"aDDeleteIndex"_s, k == Index);
    s.Set(u"aDDeleteTrigger"_s, k == Trigger);
    s.Set(u"aDDeleteRoutine"_s, In(k, {Procedure, Function}));
    // A table must keep at least one column, so its last one cannot be deleted.
    s.Set(u"aDDeleteField"_s, k == Field && facts.TableColumnCount > 1);
    s.Set(u"aDDeleteConstraint"_s, k == ForeignKey && CanHandleForeignKeys(facts));
    // Hosts, users and processes are deleted and edited from their lists only.

    const QString edit = EditActionOfKind(k);
    // For kinds such as UserItem an edit name exists but is not in ObjectEditActions, so it stays
    // off. With no focus the name is empty and fails the same test.
    if (ObjectEditActions.contains(edit))
        s.Set(edit, true);
    // A column can only be emptied where it may hold NULL; databases and tables have no such
    // condition.
    s.Set(u"aDEmpty"_s, In(k, {Database, Table}) || (k == Field && facts.ColumnAllowsNull));

    // The Delete key runs the delete action of the focused kind, so it follows that action.
    s.Set(u"aEDelete"_s, In(k, {Database, Table, Index, View, Procedure, Function, Trigger, Event})
                             || (k == Field && s.On(u"aDDeleteField"_s))
                             || (k == ForeignKey && s.On(u"aDDeleteConstraint"_s)));

    // Only an enabled edit action is named. A focused UserItem gives aDEditUser, which is off, so
    // the properties item gets no action.
    s.Result.PropertiesAction = s.On(edit) ? edit : QString();
    // Always assigned, even if empty, so a focus change in the navigator clears the edit shortcuts
    // where a list without a current item leaves them alone.
    s.Result.AltEnterAction = s.Result.PropertiesAction;
    return s.Result;
}

namespace {

// The selection count n and the current kind c are tested separately because c may be an item that
// was just deselected: c can be Database while n is 0. Rules with n == 0 concern the server
// itself.
void ServerList(TStates &s, const TListSelection &sel, int n, const TEnablingFacts &facts)
{
    using namespace kind;
    const int c = sel.Current;
    const bool allDatabases = n > 0 && AllIn(sel.SelectedKinds, {Database});

    // These work on exactly one database, whereas the exports on the next line also take several,
    // or the whole server when nothing is selected.
    s.Set({u"aPOpenInNewWindow"_s, u"aFExportCSV"_s, u"aFExportExcel"_s, u"aDCreateTable"_s}, n == 1 && c == Database);
    s.Set({u"aFImportSQL"_s, u"aFExportSQL"_s, u"aFExportHTML"_s, u"aFExportXML"_s, u"aFPrint"_s}, n == 0 || c == Database);
    s.Set({u"aFImportODBC"_s, u"aFImportAccess"_s}, c == Database);
    s.Set(u"aECopy"_s, allDatabases);
    s.Set({u"aDCreateDatabase"_s, u"aDEditServer"_s}, n == 0);
    s.Set(u"aDCreateView"_s, n == 1 && c == Database && facts.ServerVersion >= 50001);
    s.Set(u"aDCreateRoutine"_s, n == 1 && c == Database && facts.ServerVersion >= 50004);
    s.Set(u"aDCreateEvent"_s, n == 1 && c == Database && facts.DatabaseHasEvents);
    s.Set(u"aDCreateHost"_s, n == 1 && c == Hosts && facts.HostsAvailable);
    s.Set(u"aDCreateUser"_s, n == 1 && c == Users);
    // Dropping and emptying go by the item captions as database names, so the entries of the
    // server's own lists must not be among them.
    s.Set(u"aDEditDatabase"_s, n > 0 && c == Database);
    // Both tests are needed: a database as the current item does not rule out another kind
    // elsewhere in the selection, and allDatabases alone says nothing about the current item.
    s.Set({u"aDDeleteDatabase"_s, u"aDEmpty"_s}, c == Database && allDatabases);
    s.Set(u"mlOpen"_s, n == 1);
    s.Set(u"aEDelete"_s, s.On(u"aDDeleteDatabase"_s));

    // Chosen by whether there is a current item, not by what is enabled: with Hosts current,
    // aDEditDatabase is named although its rule above leaves it off.
    s.Result.PropertiesAction = c != None ? u"aDEditDatabase"_s : u"aDEditServer"_s;
    s.Result.OpenDefault = c != None;
    s.Result.PropertiesDefault = c == None;
}

// With n == 0 the rules speak for the database itself, otherwise for the selected items. The facts
// about a table must then describe the current item, since oneTable rules read TableIsInnoDB.
void DatabaseList(TStates &s, const TListSelection &sel, int n, const TEnablingFacts &facts)
{
    using namespace kind;
    const int c = sel.Current;
    const QList<int> &all = sel.SelectedKinds;
    const bool oneTable = n == 1 && c == Table;

    s.Set({u"aPOpenInNewWindow"_s, u"mlOpen"_s}, n == 1 && In(c, {Table, View, SystemView}));
    s.Set({u"aFImportSQL"_s, u"aDCreateTable"_s, u"aDEditDatabase"_s}, n == 0);
    s.Set({u"aFImportCSV"_s, u"aFImportExcel"_s, u"aDCreateIndex"_s, u"aDCreateField"_s}, oneTable);
    s.Set({u"aFImportODBC"_s, u"aFImportAccess"_s}, n == 0 || oneTable);
    // Current and selection are both checked because the current item may just have been
    // deselected. With two tables still selected and a system view just deselected, AllIn() holds
    // but c fails, so the export is off.
    s.Set(u"aFExportSQL"_s, n == 0 || (In(c, {Table, View, Procedure, Function, Trigger, Event})
                                       && AllIn(all, {Table, View, Procedure, Function, Trigger, Event})));
    s.Set({u"aFExportCSV"_s, u"aFExportHTML"_s, u"aFExportXML"_s, u"aFExportExcel"_s},
          n == 0 || (In(c, {Table, View}) && AllIn(all, {Table, View})));
    // No n > 0 here: AllIn() is true for an empty selection, so print stays on with nothing
    // selected, like the exports above.
    s.Set(u"aFPrint"_s, AllIn(all, {Table, View}));
    s.Set(u"aECopy"_s, n > 0 && AllIn(all, {Table, View, Procedure, Function, Event}));
    s.Set(u"aDCreateView"_s, n == 0 && facts.ServerVersion >= 50001);
    s.Set(u"aDCreateRoutine"_s, n == 0 && facts.ServerVersion >= 50004);
    s.Set(u"aDCreateEvent"_s, n == 0 && facts.DatabaseHasEvents);
    s.Set(u"aDCreateConstraint"_s, oneTable && facts.TableIsInnoDB);
    s.Set(u"aDCreateTrigger"_s, oneTable && facts.DatabaseHasTriggers);
    s.Set({u"aDDeleteTable"_s, u"aDEditTable"_s, u"aDEmpty"_s}, n > 0 && c == Table && AllIn(all, {Table}));
    s.Set(u"aDDeleteView"_s, n > 0 && c == View && AllIn(all, {View}));
    // Passing c as the only allowed kind keeps procedures and functions apart: with a procedure
    // current, the selection {Procedure, Function} fails.
    s.Set(u"aDDeleteRoutine"_s, n > 0 && In(c, {Procedure, Function}) && AllIn(all, {c}));
    s.Set(u"aDEditRoutine"_s, n == 1 && In(c, {Procedure, Function}));
    s.Set({u"aDDeleteEvent"_s, u"aDEditEvent"_s}, n == 1 && c == Event);
    s.Set(u"aDEditView"_s, n == 1 && c == View);
    // Has to follow the four delete rules it reads; moved above them it would always come out
    // disabled.
    s.Set(u"aEDelete"_s, s.On(u"aDDeleteTable"_s) || s.On(u"aDDeleteView"_s) || s.On(u"aDDeleteRoutine"_s)
                             || s.On(u"aDDeleteEvent"_s));

    // A system view gets the table's edit action by name, because EditActionOfKind() has none for
    // it; aDEditTable itself stays off, as its rule wants c to be Table. Kinds not covered here,
    // such as triggers, leave the properties item without an action.
    if (c == None)
        s.Result.PropertiesAction = u"aDEditDatabase"_s;
    else if (c == SystemView)
        s.Result.PropertiesAction = u"aDEditTable"_s;
    else if (In(c, {Table, View, Procedure, Function, Event}))
        s.Result.PropertiesAction = EditActionOfKind(c);
    s.Result.OpenDefault = In(c, {Table, View, SystemView});
    s.Result.PropertiesDefault = c == None;
}

void TableList(TStates &s, const TListSelection &sel, int n, const TEnablingFacts &facts)
{
    using namespace kind;
    const int c = sel.Current;
    const QList<int> &all = sel.SelectedKinds;
    // One table copy loses the selected keys, columns and foreign keys together; anything else
    // among them would be left behind, and foreign keys only go on servers that know them.
    const bool partsOnly = AllIn(all, {Index, Field, ForeignKey})
                           && (CanHandleForeignKeys(facts) || !all.contains(ForeignKey));

    // All of these act on the table itself, so selecting any part of it turns them off.
    s.Set({u"aFImportCSV"_s, u"aFImportODBC"_s, u"aFImportAccess"_s, u"aFImportExcel"_s, u"aFExportCSV"_s,
           u"aFExportHTML"_s, u"aFExportXML"_s, u"aFExportExcel"_s, u"aDCreateIndex"_s, u"aDCreateField"_s,
           u"aDEditTable"_s},
          n == 0);
    s.Set(u"aFExportSQL"_s, n == 0 || c == Trigger);
    s.Set(u"aFExportChart"_s, n == 1 && c == Field && IsChartableType(facts.ColumnType));
    s.Set(u"aECopy"_s, n > 0 && AllIn(all, {Field, Trigger}));
    s.Set(u"aDCreateConstraint"_s, n == 0 && facts.TableIsInnoDB);
    s.Set(u"aDCreateTrigger"_s, n == 0 && facts.DatabaseHasTriggers);
    // The current kind picks which one of the part deletes is on. With an index and a column
    // selected and the index current, aDDeleteIndex is on and aDDeleteField is off. Add a foreign
    // key on server 40012 and partsOnly fails, so both are off.
    s.Set(u"aDDeleteIndex"_s, n > 0 && c == Index && partsOnly);
    s.Set(u"aDDeleteField"_s, n > 0 && c == Field && partsOnly && facts.TableColumnCount >= 2);
    s.Set(u"aDDeleteConstraint"_s, n > 0 && c == ForeignKey && partsOnly);
    // Triggers are not among the parts that partsOnly accepts, so they can only be deleted in a
    // selection of their own.
    s.Set(u"aDDeleteTrigger"_s, n > 0 && c == Trigger && AllIn(all, {Trigger}));
    s.Set(u"aDEditIndex"_s, n == 1 && c == Index);
    s.Set(u"aDEditField"_s, n == 1 && c == Field);
    s.Set(u"aDEditConstraint"_s, n == 1 && c == ForeignKey);
    s.Set(u"aDEditTrigger"_s, n == 1 && c == Trigger);
    // ColumnAllowsNull describes the current column, so that column has to be selected still;
    // after a deselection it would say nothing about the remaining ones.
    s.Set(u"aDEmpty"_s, n > 0 && c == Field && sel.CurrentSelected && facts.ColumnAllowsNull);
    s.Set(u"aEDelete"_s, c != None
                             && (s.On(u"aDDeleteIndex"_s) || s.On(u"aDDeleteField"_s)
                                 || s.On(u"aDDeleteConstraint"_s) || s.On(u"aDDeleteTrigger"_s)));

    if (c == None)
        s.Result.PropertiesAction = u"aDEditTable"_s;
    else if (In(c, {Index, Field, ForeignKey, Trigger}))
        s.Result.PropertiesAction = EditActionOfKind(c);
    s.Result.PropertiesDefault = true;
}

// The lists of processes, users and hosts: the property routine of the one selected item.
void ItemList(TStates &s, const TListSelection &sel, int n, const QString &del, const QString &edit,
              const QString &create)
{
    // Deleting takes any number of items, editing exactly one.
    s.Set(del, n > 0);
    s.Set(edit, n == 1);
    // An empty create name marks a list whose items can be neither created nor copied, as for
    // processes.
    if (!create.isEmpty()) {
        s.Set(u"aECopy"_s, n > 0);
        s.Set(create, n == 0);
    }
    s.Set(u"aEDelete"_s, sel.Current != kind::None);
    // With none or several items selected the edit action is off, and the properties item stays
    // without an action unless the caller sets one.
    if (s.On(edit)) {
        s.Result.PropertiesAction = edit;
        s.Result.PropertiesDefault = true;
    }
}

} // namespace

TActionStates ListEnabling(const TListSelection &sel, const TEnablingFacts &facts)
{
    using namespace kind;
    // Counts the selected items only; Current may name an item outside them.
    const int n = int(sel.SelectedKinds.size());
    const int c = sel.Current;
    TStates s;

    switch (sel.Container) {
    case Server:
        ServerList(s, sel, n, facts);
        break;
    case Database:
        DatabaseList(s, sel, n, facts);
        break;
    case Table:
        TableList(s, sel, n, facts);
        break;
    case View:
        // The items of a view's list can only be copied or charted, so no properties action is
        // set.
        s.Set(u"aECopy"_s, n > 0);
        s.Set(u"aFExportChart"_s, n == 1 && IsChartableType(facts.ColumnType));
        break;
    case Processes:
        ItemList(s, sel, n, u"aDDeleteProcess"_s, u"aDEditProcess"_s, {});
        break;
    case Users:
        ItemList(s, sel, n, u"aDDeleteUser"_s, u"aDEditUser"_s, u"aDCreateUser"_s);
        break;
    case Variables:
        s.Set(u"aDEditVariable"_s, n == 1);
        // Named whatever the selection, while the action itself is enabled for a single variable
        // only.
        s.Result.PropertiesAction = u"aDEditVariable"_s;
        s.Result.PropertiesDefault = true;
        break;
    case Hosts:
        // Without the host privilege rows this list offers nothing; CanPaste() makes the same
        // check for pasting.
        if (facts.HostsAvailable) {
            ItemList(s, sel, n, u"aDDeleteHost"_s, u"aDEditHost"_s, u"aDCreateHost"_s);
            // Overrides the choice ItemList() made, so the edit action is named even when none or
            // several hosts are selected. The order matters only in that this must come after the
            // call.
            s.Result.PropertiesAction = u"aDEditHost"_s;
            s.Result.PropertiesDefault = true;
        }
        break;
    default: // system views, the status list: nothing
        break;
    }

    // Without a current item the value stays nullopt and the shortcuts are left as they are. A
    // current kind with no edit action, such as a system view, gives an empty name, which clears
    // them.
    if (c != None)
        s.Result.AltEnterAction = EditActionOfKind(c);
    s.Set(u"aEPaste"_s, CanPaste(sel.Container, facts));
    // Rename needs a single selected item and judges it by the current kind, whereas paste above
    // goes by the container.
    s.Set(u"aERename"_s, c != None && n == 1 && CanRename(c, facts));
    return s.Result;
}

QStringList FocusExitDisabledActions(bool navigator)
{
    // Starts from a copy, so appending leaves the shared list untouched. The expand, collapse and
    // open items, aEDelete and ServerListActions are not included and keep their state when the
    // focus leaves.
    QStringList names = ImportActions;
    names << ExportActions << u"aFPrint"_s << u"aERename"_s << CreateActions << ObjectDeleteActions
          << ObjectEditActions << u"aDEmpty"_s;
    if (navigator)
        names << u"aECopy"_s << u"aEPaste"_s;
    return names;
}

} // namespace vx
