/*
 * Carries out create, edit, delete, empty and rename for the kinds of object in the navigator and
 * the object list. The Kinds table gives a kind one row of functions, rules and text numbers,
 * which callers reach through TObjectKind::Of or All. A row's function resolves the site's focus,
 * a place or list rows to model objects, and create and edit then mostly run a registered dialog
 * on a working copy through Drive. The connection or database receives the copy and makes the
 * change. Keys, columns and foreign keys instead change inside a copy of their whole table, which
 * goes to UpdateTable.
 */
#include "app/navigator/ObjectKind.h"

#include "app/navigator/ObjectDialogs.h"
#include "app/navigator/ObjectListModel.h"
#include "app/navigator/ObjectSite.h"
#include "app/navigator/ProcessStatement.h"
#include "app/base/ProgramServices.h"
#include "settings/forms/UIFunctions.h"
#include "model/BaseTable.h"
#include "model/BaseTableField.h"
#include "model/BaseTableFields.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Event.h"
#include "model/Field.h"
#include "model/Fields.h"
#include "model/ForeignKey.h"
#include "model/ForeignKeys.h"
#include "model/Function.h"
#include "model/Host.h"
#include "model/Hosts.h"
#include "model/Index.h"
#include "model/Indices.h"
#include "model/Procedure.h"
#include "model/Processes.h"
#include "model/Routine.h"
#include "model/Trigger.h"
#include "model/User.h"
#include "model/UserData.h"
#include "model/Users.h"
#include "model/Variables.h"
#include "model/View.h"
#include "settings/Preferences.h"
#include "settings/forms/Dialogs_Ext.h"

#include <memory>
#include <optional>
#include <vector>

namespace vx {

using namespace Qt::StringLiterals;

namespace objectkind {

// Without program services the result is an empty string, so callers can build messages without
// testing for them.
QString Text(int number, const QString &p1)
{
    return ProgramServices() ? ProgramServices()->Preferences().LoadStr(number, p1) : QString();
}

// No, Cancel and a closed question all come back as false; only Yes is true.
bool Confirm(int text, const QString &name, int caption)
{
    return MsgBox(Text(text, name), Text(caption), MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES;
}

// Needs a list and a valid row, neither of which is tested here. The place starts as the list's
// own node, so it keeps the database and table the list belongs to.
TObjectPlace ListPlace(TObjectSite &site, int row)
{
    TObjectPlace place = site.ListNode();
    const TObjectListModel &list = *site.List();
    place.Kind = list.ItemKind(row);
    place.Name = list.Caption(row);
    place.Row = row;
    // A database, table or view item also names its own level. A column "id" in the list of table
    // "orders" changes neither field: Table stays "orders" and Name is "id", which is what
    // BaseTableAt and FieldByName need.
    if (place.Kind == kind::Database)
        place.Database = place.Name;
    else if (place.Kind == kind::Table || place.Kind == kind::View)
        place.Table = place.Name;
    return place;
}

// Also false without a connection, which is why CreateHost and EditHost use the connection after
// this test alone.
bool HostsAvailable(TObjectSite &site) { return site.Connection() && site.Connection()->Hosts->Available(); }

} // namespace objectkind

using namespace objectkind;

namespace {

// Keys, columns and foreign keys change only on a copy, freed after each attempt.
std::unique_ptr<TCBaseTable> TableCopy(TCBaseTable &table)
{
    auto copy = std::make_unique<TCBaseTable>(table.Database, table.Name);
    copy->Assign(table, true);
    return copy;
}

// Runs the dialog until it is cancelled or the operation succeeds; once when not repeating.
// The working copy keeps the user's input between the attempts.
template <class Dialog, class Operation> bool Drive(Dialog &dialog, bool repeat, Operation operation)
{
    for (;;) {
        // False from Drive can mean a cancelled dialog or a failed operation; callers cannot tell
        // which.
        if (!dialog.Execute())
            return false;
        if (operation())
            return true;
        // With repeat, a failed operation leads back to Execute, so the user can correct the
        // input; the loop then ends only by success or cancel.
        if (!repeat)
            return false;
    }
}

// The copy has no column left: only the user's explicit Yes to dropping the table drops it.
bool UpdateOrDrop(TCBaseTable &table, TCBaseTable &copy)
{
    TCDatabase *database = table.Database;
    // At least one column is left, so this is an ordinary change of the table.
    if (copy.GetFields()->GetCount() > 0)
        return database->UpdateTable(&table, copy);
    // Text 113 is the question the Kinds table also holds for deleting a table, here asked about
    // the original, since the copy is only a draft.
    if (!Confirm(113, table.Name))
        return false;
    return database->DeleteTable(&table);
}

// ---------------------------------------------------------------------------------------------
// Finding the objects

TCDatabase *DatabaseAt(TObjectSite &site, const TObjectPlace &place)
{
    // A database found here proves that there is a connection, so callers that test the database
    // may use site.Connection() without another test.
    return site.Connection() ? site.Connection()->DatabaseByName(place.Database) : nullptr;
}

// Looks at place.Table and not place.Name, so it works for a table's place and for the place of a
// column, key or foreign key below it. As with DatabaseAt, a result other than null proves the
// connection.
TCBaseTable *BaseTableAt(TObjectSite &site, const TObjectPlace &place)
{
    TCDatabase *database = DatabaseAt(site, place);
    return database ? database->BaseTableByName(place.Table) : nullptr;
}

// The model's account a row of the users list holds: a caption never stands for a name. None
// when the model no longer lists it (read again since).
TCUser *ListedUser(TObjectSite &site, int row)
{
    const TObjectListModel *list = site.List();
    // A row out of range or of another kind finds no account, so a place that carries no valid
    // list row ends here too.
    if (!site.Connection() || !list || row < 0 || row >= list->rowCount() || list->ItemKind(row) != kind::UserItem)
        return nullptr;
    // The pointer may be out of date after the accounts were read again, so it is only compared
    // and not followed; what is returned comes from the model's own list. A null pointer skips the
    // loop.
    const void *object = list->Object(row);
    TCUsers &users = *site.Connection()->Users;
    for (int i = 0; object && i < users.GetCount(); ++i)
        if (users.GetUser(i) == object)
            return users.GetUser(i);
    return nullptr;
}

// Rows whose account is no longer in the model are left out, so the result can be shorter than
// rows, or empty.
QStringList ListedUserNames(TObjectSite &site, const QList<int> &rows)
{
    QStringList names;
    for (int row : rows)
        if (const TCUser *user = ListedUser(site, row))
            names.append(user->Name);
    return names;
}

// The first selected item of the list while the list has the focus; kind None otherwise.
TObjectPlace FocusedListItem(TObjectSite &site)
{
    if (!site.List() || !site.ListHasFocus())
        return {};
    // The selection can be empty although the list has the focus; the default place stands for
    // that case as well.
    const QList<int> rows = site.SelectedListRows();
    return rows.isEmpty() ? TObjectPlace() : ListPlace(site, rows.first());
}

// Table, view, routine and event: the database an item of the server's list names while the
// list has the focus, else the focused database.
TCDatabase *CreateDatabaseTarget(TObjectSite &site)
{
    // An item of any other kind, such as a table in a database's list, does not count as a target,
    // and the focused place decides.
    const TObjectPlace item = FocusedListItem(site);
    return DatabaseAt(site, item.Kind == kind::Database ? item : site.FocusedPlace());
}

// Trigger, key, column and foreign key: the base table an item of the database's list names
// while the list has the focus, else the focused table.
TCBaseTable *CreateTableTarget(TObjectSite &site)
{
    // Starts from the focused place, since the list item only replaces the table name; the
    // database stays the focused one.
    TObjectPlace place = site.FocusedPlace();
    if (!DatabaseAt(site, place))
        return nullptr;
    // Only a base table replaces the name. With a view selected in the list, the focused place's
    // own table is still the one used.
    if (const TObjectPlace item = FocusedListItem(site); item.Kind == kind::Table)
        place.Table = item.Name;
    return BaseTableAt(site, place);
}

// ---------------------------------------------------------------------------------------------
// Create

void CreateDatabase(TObjectSite &site)
{
    // The dialog and the connection are both tested before any dialog field is written, so nothing
    // is left half set up.
    auto *dialog = DDatabase();
    TCConnection *connection = site.Connection();
    if (!dialog || !connection)
        return;
    dialog->IsNew = true;
    dialog->Connection = connection;
    dialog->NewObject = TCDatabase::CreateEmpty(connection);
    dialog->NewObject->Clear();
    // Emptied after Clear, so the dialog opens without a name whatever Clear puts there. The other
    // create functions keep this order.
    dialog->NewObject->Name.clear();
    // AddDatabase runs again with the same NewObject after a refusal, so the user's entries are
    // still there when the dialog reopens.
    Drive(*dialog, true, [&] { return connection->AddDatabase(*dialog->NewObject); });
}

void CreateTable(TObjectSite &site)
{
    TTableDialog *dialog = DTable();
    // The target is looked for only when there is a dialog to show; a missing dialog and a missing
    // target both end at the next test.
    TCDatabase *database = dialog ? CreateDatabaseTarget(site) : nullptr;
    if (!database)
        return;
    dialog->IsNew = true;
    dialog->Database = database;
    // The names belong to the common edit of several tables in EditSelectedTables; a new table is
    // edited alone.
    dialog->TableNames.clear();
    dialog->NewObject = std::make_unique<TCBaseTable>(database, QString());
    dialog->NewObject->Clear(database);
    dialog->NewObject->Name.clear();
    dialog->NewObject->SkipRead = true;
    Drive(*dialog, true, [&] { return database->AddTable(*dialog->NewObject); });
}

// A view, routine or event: a new object of the target database.
template <class Dialog, class Make, class Add>
void CreateInDatabase(TObjectSite &site, Dialog *dialog, Make make, Add add)
{
    // The caller supplies what differs by kind: make builds the empty object for the database, and
    // add is the TCDatabase member that takes it. The rest of the steps must suit all three kinds.
    TCDatabase *database = dialog ? CreateDatabaseTarget(site) : nullptr;
    if (!database)
        return;
    dialog->IsNew = true;
    dialog->Database = database;
    dialog->NewObject = make(database);
    dialog->NewObject->Clear(database);
    dialog->NewObject->Name.clear();
    // The member pointer is called on the database that was the target when the dialog opened,
    // even if the focus has moved since.
    Drive(*dialog, true, [&] { return (database->*add)(*dialog->NewObject); });
}

void CreateView(TObjectSite &site)
{
    CreateInDatabase(site, DView(), [](TCDatabase *d) { return std::make_unique<TCView>(d, QString()); },
                             &TCDatabase::AddView);
}

void CreateRoutine(TObjectSite &site)
{
    CreateInDatabase(site, DRoutine(), [](TCDatabase *d) { return std::make_unique<TCRoutine>(d); },
                                &TCDatabase::AddRoutine);
}

void CreateEvent(TObjectSite &site)
{
    CreateInDatabase(site, DEvent(), [](TCDatabase *d) { return std::make_unique<TCEvent>(d); },
                              &TCDatabase::AddEvent);
}

void CreateTrigger(TObjectSite &site)
{
    // Stands apart from CreateInDatabase because the target is a table and the dialog is given
    // that table, while the trigger itself is added to the table's database.
    auto *dialog = DTrigger();
    TCBaseTable *table = dialog ? CreateTableTarget(site) : nullptr;
    if (!table)
        return;
    TCDatabase *database = table->Database;
    dialog->IsNew = true;
    dialog->Table = table;
    dialog->NewObject = std::make_unique<TCTrigger>(database);
    dialog->NewObject->Clear(database);
    dialog->NewObject->Name.clear();
    Drive(*dialog, true, [&] { return database->AddTrigger(*dialog->NewObject); });
}

// A key, column or foreign key: added to a copy of the target table, which then replaces it.
template <class Dialog, class Make, class Add> void CreateTablePart(TObjectSite &site, Dialog *dialog, bool repeat, Make make, Add add)
{
    // make builds the part for the dialog from the real table, and add puts it into a copy. A
    // cancelled dialog therefore leaves the table as it was.
    TCBaseTable *table = dialog ? CreateTableTarget(site) : nullptr;
    if (!table)
        return;
    dialog->IsNew = true;
    dialog->Table = table;
    dialog->NewObject = make(*table);
    Drive(*dialog, repeat, [&] {
        // Copied anew for each attempt. If one copy served them all, a column refused once and
        // sent again would be in it twice.
        auto copy = TableCopy(*table);
        add(*copy, *dialog->NewObject);
        // The original tells UpdateTable what to change, the copy what it should become; the copy
        // is freed when the attempt ends.
        return table->Database->UpdateTable(table, *copy);
    });
}

void CreateIndex(TObjectSite &site)
{
    // A refused key is not asked for again.
    CreateTablePart(
        site, DIndex(), false,
        [](TCBaseTable &table) {
            auto index = std::make_unique<TCIndex>(table.Indices.get());
            index->Clear();
            index->Name.clear();
            // Its columns bind to the table's.
            index->Indices = table.Indices.get();
            return index;
        },
        [](TCBaseTable &copy, TCIndex &index) { copy.Indices->AddIndex(index); });
}

void CreateField(TObjectSite &site)
{
    CreateTablePart(
        site, DField(), true,
        [](TCBaseTable &table) {
            // Built as a base table's column but held as TCField, the type the dialog's NewObject
            // and the add step below work with.
            std::unique_ptr<TCField> field = std::make_unique<TCBaseTableField>(table.GetFields());
            field->Clear();
            field->Name.clear();
            // Names and the place behind FieldBefore resolve against the table's columns.
            field->Fields = table.GetFields();
            return field;
        },
        [](TCBaseTable &copy, TCField &field) { copy.GetFields()->AddField(field); });
}

// Unlike a key, a refused foreign key brings the dialog back with the input kept.
void CreateForeignKey(TObjectSite &site)
{
    CreateTablePart(
        site, DConstraint(), true,
        [](TCBaseTable &table) {
            auto key = std::make_unique<TCForeignKey>(table.GetForeignKeys());
            key->Clear();
            key->Name.clear();
            return key;
        },
        [](TCBaseTable &copy, TCForeignKey &key) { copy.GetForeignKeys()->AddForeignKey(key); });
}

// One attempt only. NewObject is tested inside the operation, since the dialog makes it while it
// runs; without one the attempt counts as failed and AddHost is not called.
void CreateHost(TObjectSite &site)
{
    auto *dialog = DHost();
    TCConnection *connection = site.Connection();
    if (!dialog || !HostsAvailable(site))
        return;
    dialog->IsNew = true;
    dialog->Connection = connection;
    // The dialog prepares its working copy itself.
    Drive(*dialog, false, [&] { return dialog->NewObject && connection->AddHost(*dialog->NewObject); });
}

void CreateUser(TObjectSite &site)
{
    auto *dialog = DUser();
    TCConnection *connection = site.Connection();
    if (!dialog || !connection)
        return;
    dialog->IsNew = true;
    dialog->Connection = connection;
    // As with a host, the working copy is the dialog's, so it is tested before use. The dialog is
    // not shown again after a refusal.
    Drive(*dialog, false, [&] { return dialog->NewObject && connection->AddUser(*dialog->NewObject); });
    // Typed passwords do not outlive the operation.
    dialog->NewObject.reset();
}

// ---------------------------------------------------------------------------------------------
// Edit

bool EditServer(TObjectSite &site, const TObjectPlace &)
{
    // The place is not needed, as the server is that of the window's connection. There is no
    // operation to run afterwards, so the dialog's own answer is the result.
    TServerDialog *dialog = DServer();
    if (!dialog)
        return false;
    dialog->Connection = site.Connection();
    dialog->ClientWindow = site.Window();
    return dialog->Execute();
}

bool EditDatabase(TObjectSite &site, const TObjectPlace &place)
{
    auto *dialog = DDatabase();
    TCConnection *connection = site.Connection();
    TCDatabase *database = DatabaseAt(site, place);
    // The database stands for the connection as well: without a connection DatabaseAt found none,
    // and the lines below are not reached.
    if (!dialog || !database)
        return false;
    dialog->IsNew = false;
    dialog->Connection = connection;
    dialog->NewObject = TCDatabase::CreateEmpty(connection);
    // The dialog changes only this copy. UpdateDatabase gets the original and the copy together,
    // so a cancelled edit needs no undoing.
    dialog->NewObject->Assign(*database);
    return Drive(*dialog, true, [&] { return connection->UpdateDatabase(database, *dialog->NewObject); });
}

bool EditTable(TObjectSite &site, const TObjectPlace &place)
{
    TTableDialog *dialog = DTable();
    // Found by place.Table, so a caller that builds a place itself, as EditSelectedTables does,
    // must fill that field and not only Name.
    TCBaseTable *table = BaseTableAt(site, place);
    if (!dialog || !table)
        return false;
    dialog->IsNew = false;
    dialog->Database = table->Database;
    // An empty list marks the edit of a single table, as opposed to the common options of several.
    dialog->TableNames.clear();
    dialog->NewObject = std::make_unique<TCBaseTable>(table->Database, table->Name);
    dialog->NewObject->Assign(*table, true);
    // A refused change reopens the dialog on the same NewObject, so what the user entered is kept.
    return Drive(*dialog, true, [&] { return table->Database->UpdateTable(table, *dialog->NewObject); });
}

bool EditView(TObjectSite &site, const TObjectPlace &place)
{
    auto *dialog = DView();
    TCDatabase *database = DatabaseAt(site, place);
    // A view's name is in place.Table, where ListPlace puts it for tables and views alike.
    TCView *view = database ? database->ViewByName(place.Table) : nullptr;
    if (!dialog || !view)
        return false;
    // A view whose columns cannot be read cannot be edited either.
    TCFields *fields = view->GetFields();
    if (!fields || fields->GetCount() == 0)
        return false;
    dialog->IsNew = false;
    dialog->Database = database;
    dialog->NewObject = std::make_unique<TCView>(database, view->Name);
    dialog->NewObject->Assign(*view, true);
    return Drive(*dialog, true, [&] { return database->UpdateView(view, *dialog->NewObject); });
}

// A routine, trigger or event: edited on a copy that the database's update then takes.
template <class Object, class Dialog, class Update>
bool EditInDatabase(TCDatabase *database, Object *object, Dialog *dialog, Update update)
{
    // A null object is allowed and ends the edit here, so callers pass their lookup on untested.
    // EditEvent can even pass a null database, because its object is then null too and the
    // database is not used.
    if (!dialog || !object)
        return false;
    dialog->IsNew = false;
    dialog->Database = database;
    dialog->NewObject = std::make_unique<Object>(database);
    dialog->NewObject->Assign(*object);
    // The update member gets the original first and the edited copy second.
    return Drive(*dialog, true, [&] { return (database->*update)(object, *dialog->NewObject); });
}

bool EditRoutine(TObjectSite &site, const TObjectPlace &place)
{
    TCDatabase *database = DatabaseAt(site, place);
    if (!database)
        return false;
    // Procedures and functions are looked up apart, since the place's kind and not the name alone
    // tells which is meant. The casts give both branches one type; any other kind gives null,
    // which EditInDatabase turns into false.
    TCRoutine *routine = place.Kind == kind::Procedure  ? static_cast<TCRoutine *>(database->ProcedureByName(place.Name))
                         : place.Kind == kind::Function ? static_cast<TCRoutine *>(database->FunctionByName(place.Name))
                                                        : nullptr;
    return EditInDatabase(database, routine, DRoutine(), &TCDatabase::UpdateRoutine);
}

bool EditTrigger(TObjectSite &site, const TObjectPlace &place)
{
    auto *dialog = DTrigger();
    TCDatabase *database = DatabaseAt(site, place);
    TCTrigger *trigger = database ? database->TriggerByName(place.Name) : nullptr;
    // Tested here although EditInDatabase tests them again, because both are used before that
    // call.
    if (!dialog || !trigger)
        return false;
    // The trigger's dialog knows its table rather than its database.
    dialog->Table = database->BaseTableByName(trigger->TableName);
    return EditInDatabase(database, trigger, dialog, &TCDatabase::UpdateTrigger);
}

bool EditEvent(TObjectSite &site, const TObjectPlace &place)
{
    TCDatabase *database = DatabaseAt(site, place);
    return EditInDatabase(database, database ? database->EventByName(place.Name) : nullptr, DEvent(),
                          &TCDatabase::UpdateEvent);
}

// A key, column or foreign key: the working copy replaces the part of that name in a copy of
// the table.
template <class Part, class Dialog, class Find, class Make>
bool EditTablePart(TCBaseTable *table, Part *part, Dialog *dialog, Find find, Make make)
{
    if (!dialog || !table || !part)
        return false;
    // Kept from before the dialog runs, because the user may change the name. For a column renamed
    // from "a" to "b", the copy of the table still holds "a"; it is found by that name and then
    // takes "b" from the working copy.
    const QString name = part->Name;
    dialog->IsNew = false;
    dialog->Table = table;
    dialog->NewObject = make(*part);
    dialog->NewObject->Assign(*part);
    return Drive(*dialog, true, [&] {
        auto copy = TableCopy(*table);
        Part *target = find(*copy, name);
        // A part that is not in the copy counts as a failed attempt, so the dialog opens again
        // until the user cancels.
        if (!target)
            return false;
        // Assigned to the existing part rather than added, so the copy keeps the same number of
        // parts.
        target->Assign(*dialog->NewObject);
        return table->Database->UpdateTable(table, *copy);
    });
}

bool EditIndex(TObjectSite &site, const TObjectPlace &place)
{
    // The place holds the key's caption, so the original is found by caption; the copy is then
    // searched by the key's name, which EditTablePart takes from the original. The two lookups
    // must not be exchanged.
    TCBaseTable *table = BaseTableAt(site, place);
    return EditTablePart(
        table, table ? table->IndexByCaption(place.Name) : nullptr, DIndex(),
        [](TCBaseTable &copy, const QString &name) { return copy.IndexByName(name); },
        [table](TCIndex &) { return std::make_unique<TCIndex>(table->Indices.get()); });
}

bool EditField(TObjectSite &site, const TObjectPlace &place)
{
    // The table may be null here: the lookup is then skipped and EditTablePart returns false
    // before it calls find or make.
    TCBaseTable *table = BaseTableAt(site, place);
    return EditTablePart(
        table, table ? table->FieldByName(place.Name) : nullptr, DField(),
        [](TCBaseTable &copy, const QString &name) { return copy.FieldByName(name); },
        [](TCField &field) -> std::unique_ptr<TCField> { return std::make_unique<TCBaseTableField>(field.Fields); });
}

bool EditForeignKey(TObjectSite &site, const TObjectPlace &place)
{
    TCBaseTable *table = BaseTableAt(site, place);
    return EditTablePart(
        table, table ? table->ForeignKeyByName(place.Name) : nullptr, DConstraint(),
        [](TCBaseTable &copy, const QString &name) { return copy.ForeignKeyByName(name); },
        [](TCForeignKey &key) { return std::make_unique<TCForeignKey>(key.ForeignKeys); });
}

bool EditHost(TObjectSite &site, const TObjectPlace &place)
{
    auto *dialog = DHost();
    TCConnection *connection = site.Connection();
    // HostsAvailable comes first because it tests the connection that the lookup then uses. An
    // empty name is not looked up.
    TCHost *host = HostsAvailable(site) && !place.Name.isEmpty() ? connection->HostByCaption(place.Name) : nullptr;
    if (!dialog || !host)
        return false;
    dialog->IsNew = false;
    dialog->Connection = connection;
    dialog->NewObject = std::make_unique<TCHost>(connection->Hosts.get());
    dialog->NewObject->Assign(*host);
    // One attempt only: a refused change closes the edit, and the caller gets false.
    return Drive(*dialog, false, [&] { return connection->UpdateHost(host, *dialog->NewObject); });
}

bool EditUser(TObjectSite &site, const TObjectPlace &place)
{
    auto *dialog = DUser();
    TCConnection *connection = site.Connection();
    // Found by the list row and not by the place's name, so this works only for a place that
    // ListPlace made from a users list.
    TCUser *user = ListedUser(site, place.Row);
    if (!dialog || !user)
        return false;
    dialog->IsNew = false;
    dialog->Connection = connection;
    dialog->NewObject = std::make_unique<TCUser>(connection->Users.get());
    dialog->NewObject->Assign(user);
    // The result is kept in a variable because the working copy has to be cleared before
    // returning, whether the change was made, refused or cancelled.
    const bool done = Drive(*dialog, false, [&] { return connection->UpdateUser(user, *dialog->NewObject); });
    // Typed passwords do not outlive the operation.
    dialog->NewObject.reset();
    return done;
}

// A process shows its statement; nothing changes.
bool EditProcess(TObjectSite &site, const TObjectPlace &place)
{
    TCConnection *connection = site.Connection();
    bool ok = false;
    // The item's caption is the process id as text. Text that is no number, or one too large for
    // 64 bits, clears ok and nothing is shown.
    const quint64 id = place.Name.toULongLong(&ok);
    if (connection && ok)
        ShowProcessStatement(*connection, id);
    return false;
}

bool EditVariable(TObjectSite &site, const TObjectPlace &place)
{
    TCConnection *connection = site.Connection();
    TCVariable *variable = connection && !place.Name.isEmpty() ? connection->VariableByName(place.Name) : nullptr;
    // The dialog is asked for only when the variable exists, so the one test below covers the
    // connection, the variable and the dialog.
    TVariableDialog *dialog = variable ? DVariable() : nullptr;
    if (!dialog)
        return false;
    dialog->IsNew = false;
    dialog->Connection = connection;
    dialog->NewObject = std::make_unique<TCVariable>();
    dialog->NewObject->Assign(*variable);
    // The flags are read when the operation runs, after the user has left the dialog, so they are
    // the ones chosen there.
    return Drive(*dialog, false,
                 [&] { return connection->UpdateVariable(*variable, *dialog->NewObject, dialog->Flags); });
}

// The list's selection for the database's properties: its one database item.
void EditSelectedDatabase(TObjectSite &site, const QList<int> &rows)
{
    // Several selected items, or one of another kind, do nothing. The place is built from the row
    // because the list's node is the server and names no database.
    if (rows.size() == 1 && site.List()->ItemKind(rows.first()) == kind::Database)
        EditDatabase(site, ListPlace(site, rows.first()));
}

// The list's selection for the table's properties: one table, or the common options of the
// selected base tables in one dialog.
void EditSelectedTables(TObjectSite &site, const QList<int> &rows)
{
    TCDatabase *database = DatabaseAt(site, site.ListNode());
    if (!database)
        return;
    QStringList names;
    // Other kinds are passed over without a message. One table and one view selected give one
    // name, and so the table's own dialog; two tables and a view give two names, and so the common
    // one.
    for (int row : rows)
        if (site.List()->ItemKind(row) == kind::Table)
            names.append(site.List()->Caption(row));
    if (names.size() == 1) {
        TObjectPlace place = site.ListNode();
        place.Table = names.first();
        EditTable(site, place);
        return;
    }
    TTableDialog *dialog = DTable();
    if (!dialog || names.isEmpty())
        return;
    // The names tell the dialog that it edits several tables, so NewObject is not prepared here as
    // it is for one table.
    dialog->TableNames = names;
    dialog->IsNew = false;
    dialog->Database = database;
    // UpdateTables runs only after the dialog was accepted, and only once; after a failure the
    // dialog is not shown again.
    const bool updated = dialog->Execute()
                         && database->UpdateTables(names, dialog->Charset, dialog->Collation, dialog->Engine,
                                                   dialog->RowType);
    // Cleared whatever the outcome, so the names do not carry over to the dialog's next use.
    dialog->TableNames.clear();
    // The list is told only when the tables did change.
    if (updated)
        site.ListChanged();
}

// ---------------------------------------------------------------------------------------------
// Delete one from the navigator; the question's text is the kind's

int DeleteText(int itemKind);

void DeleteDatabase(TObjectSite &site, const TObjectPlace &place)
{
    TCDatabase *database = DatabaseAt(site, place);
    // The question shows the name the model holds, not the one in the place. Yes is needed before
    // anything is sent.
    if (database && Confirm(DeleteText(kind::Database), database->Name))
        site.Connection()->DeleteDatabase(database);
}

// A table or a view, as the object of that name is.
void DeleteTable(TObjectSite &site, const TObjectPlace &place)
{
    TCDatabase *database = DatabaseAt(site, place);
    TCTable *table = database ? database->TableByName(place.Table) : nullptr;
    if (!table)
        return;
    // Copied before the drop, as the table object may be gone afterwards while TableDropped still
    // needs the name.
    const QString name = table->Name;
    // The lookup returns tables and views alike, so the object's real type picks the question:
    // text 748 for a view, 113 for a table, whatever kind the place gives.
    if (!Confirm(DeleteText(dynamic_cast<TCView *>(table) ? kind::View : kind::Table), name))
        return;
    if (database->DeleteTable(table))
        site.TableDropped(name);
}

void DeleteRoutine(TObjectSite &site, const TObjectPlace &place)
{
    TCDatabase *database = DatabaseAt(site, place);
    if (!database)
        return;
    // Any kind but a procedure is looked up as a function; the Kinds table names this function for
    // just those two kinds.
    const bool procedure = place.Kind == kind::Procedure;
    TCRoutine *routine = procedure ? static_cast<TCRoutine *>(database->ProcedureByName(place.Name))
                                   : static_cast<TCRoutine *>(database->FunctionByName(place.Name));
    if (routine && Confirm(DeleteText(procedure ? kind::Procedure : kind::Function), routine->Name))
        database->DeleteRoutine(routine);
}

void DeleteTrigger(TObjectSite &site, const TObjectPlace &place)
{
    TCDatabase *database = DatabaseAt(site, place);
    TCTrigger *trigger = database ? database->TriggerByName(place.Name) : nullptr;
    if (trigger && Confirm(DeleteText(kind::Trigger), trigger->Name))
        database->DeleteTrigger(trigger);
}

void DeleteEvent(TObjectSite &site, const TObjectPlace &place)
{
    TCDatabase *database = DatabaseAt(site, place);
    TCEvent *event = database ? database->EventByName(place.Name) : nullptr;
    if (event && Confirm(DeleteText(kind::Event), event->Name))
        database->DeleteEvent(event);
}

// Keys, columns and foreign keys leave a copy of the table, one part of that caption each.
void RemoveIndex(TCBaseTable &copy, const QString &caption, const TCConnection &)
{
    // A caption the copy does not have is passed over, so the other selected parts are still
    // removed. The unnamed connection is there because the three Remove functions share one
    // signature, that of the table's part column.
    if (TCIndex *index = copy.IndexByCaption(caption))
        copy.Indices->DeleteIndex(index);
}

void RemoveField(TCBaseTable &copy, const QString &caption, const TCConnection &)
{
    if (TCField *field = copy.FieldByName(caption))
        copy.GetFields()->DeleteField(field);
}

void RemoveForeignKey(TCBaseTable &copy, const QString &caption, const TCConnection &connection)
{
    // Version numbers are major, minor and patch run together: 4.0.13 is 40013. On 4.0.12 (40012)
    // the foreign key stays in the copy, so the update does not try to drop it.
    if (connection.ServerVersion >= 40013)
        if (TCForeignKey *key = copy.ForeignKeyByName(caption))
            copy.GetForeignKeys()->DeleteForeignKey(key);
}

// The key's question names the focused caption, the column's and foreign key's their name.
void DeleteIndex(TObjectSite &site, const TObjectPlace &place)
{
    TCBaseTable *table = BaseTableAt(site, place);
    // The key is looked up before the question, so the user is not asked about one that no longer
    // exists.
    if (!table || !table->IndexByCaption(place.Name) || !Confirm(DeleteText(kind::Index), place.Name))
        return;
    auto copy = TableCopy(*table);
    // The connection can be used untested, because BaseTableAt found the table through it.
    RemoveIndex(*copy, place.Name, *site.Connection());
    table->Database->UpdateTable(table, *copy);
}

void DeleteField(TObjectSite &site, const TObjectPlace &place)
{
    TCBaseTable *table = BaseTableAt(site, place);
    TCField *field = table ? table->FieldByName(place.Name) : nullptr;
    if (!field || !Confirm(DeleteText(kind::Field), field->Name))
        return;
    auto copy = TableCopy(*table);
    RemoveField(*copy, field->Name, *site.Connection());
    // Deleting the only column of a table asks twice: first text 100 for the column, then, as the
    // copy has none left, text 113 for the table.
    UpdateOrDrop(*table, *copy);
}

void DeleteForeignKey(TObjectSite &site, const TObjectPlace &place)
{
    TCBaseTable *table = BaseTableAt(site, place);
    TCForeignKey *key = table ? table->ForeignKeyByName(place.Name) : nullptr;
    if (!key || !Confirm(DeleteText(kind::ForeignKey), key->Name))
        return;
    auto copy = TableCopy(*table);
    // The key found above belongs to the original table. The copy has its own object of that name,
    // and only that one may be removed from the copy's list.
    if (TCForeignKey *target = copy->ForeignKeyByName(key->Name))
        copy->GetForeignKeys()->DeleteForeignKey(target);
    table->Database->UpdateTable(table, *copy);
}

// ---------------------------------------------------------------------------------------------
// Delete the list's items of one kind (or of one group of kinds) together

bool DeleteDatabases(TObjectSite &site, const TListItems &items) { return site.Connection()->DeleteDatabases(items.Names); }

bool DeleteTables(TObjectSite &site, const TListItems &items)
{
    // Tables and views arrive here together, since both have the group kind::Table in the Kinds
    // table; one call then deletes them by name.
    TCDatabase *database = DatabaseAt(site, site.ListNode());
    return database && database->DeleteTables(items.Names);
}

bool DeleteRoutines(TObjectSite &site, const TListItems &items)
{
    TCDatabase *database = DatabaseAt(site, site.ListNode());
    // Procedures and functions are separate groups, so all the names in one call are of the type
    // chosen here.
    return database && database->DeleteRoutines(items.Kind == kind::Procedure ? rtProcedure : rtFunction, items.Names);
}

bool DeleteTriggers(TObjectSite &site, const TListItems &items)
{
    TCDatabase *database = DatabaseAt(site, site.ListNode());
    return database && database->DeleteTriggers(items.Names);
}

bool DeleteEvents(TObjectSite &site, const TListItems &items)
{
    TCDatabase *database = DatabaseAt(site, site.ListNode());
    return database && database->DeleteEvents(items.Names);
}

// Declared ahead because the Kinds table refers to it, while its body needs KindOf, which reads
// that table.
bool DeleteTableParts(TObjectSite &site, const TListItems &items);

bool DeleteUsers(TObjectSite &site, const TListItems &items)
{
    // Works from the rows and not from items.Names, because a caption in the users list may differ
    // from the account's name.
    return site.Connection()->DeleteUsers(ListedUserNames(site, items.Rows));
}

bool DeleteProcesses(TObjectSite &site, const TListItems &items) { return site.Connection()->DeleteProcesses(items.Names); }

bool DeleteHosts(TObjectSite &site, const TListItems &items)
{
    std::vector<TCHost *> hosts;
    // A caption without a host any more is left out; the others are still deleted together.
    for (const QString &caption : items.Names)
        if (TCHost *host = site.Connection()->HostByCaption(caption))
            hosts.push_back(host);
    return site.Connection()->DeleteHosts(hosts);
}

// Views, routines, triggers and events of a dropped definer fail from then on: say which.
QString UsersDeleteNote(TObjectSite &site, const QList<int> &rows)
{
    const QStringList orphans = site.Connection()->ObjectsDefinedBy(ListedUserNames(site, rows));
    // The ampersand marks a shortcut letter in a caption and would show up in running text. For
    // objects a and b, the note is a blank line, the text with a colon, then a and b on lines of
    // their own.
    return orphans.isEmpty() ? QString() : u"\n\n"_s + Text(799).remove(u'&') + u":\n"_s + orphans.join(u'\n');
}

// ---------------------------------------------------------------------------------------------
// Empty: the object at the place, after the question; none when there is no such object

std::optional<bool> EmptyDatabase(TObjectSite &site, const TObjectPlace &place, const TAsk &ask)
{
    TCDatabase *database = DatabaseAt(site, place);
    // No value means there was nothing to empty and no question was asked, while false means the
    // user declined or the operation failed.
    if (!database)
        return std::nullopt;
    return ask(database->Name) && database->EmptyTables();
}

std::optional<bool> EmptyTable(TObjectSite &site, const TObjectPlace &place, const TAsk &ask)
{
    TCBaseTable *table = BaseTableAt(site, place);
    if (!table)
        return std::nullopt;
    // The question is asked first; a refusal stops the expression before EmptyTable runs.
    return ask(table->Name) && table->EmptyTable();
}

std::optional<bool> EmptyField(TObjectSite &site, const TObjectPlace &place, const TAsk &ask)
{
    TCBaseTable *table = BaseTableAt(site, place);
    // Looked up as a base table's column. Without a table the lookup is skipped, and a missing
    // table and a missing column give the same answer.
    TCField *field = table ? table->BaseFieldByName(place.Name) : nullptr;
    if (!field)
        return std::nullopt;
    return ask(field->Name) && table->EmptyField(field);
}

// ---------------------------------------------------------------------------------------------
// Rename

bool RenameAlways(const TCConnection *, bool) { return true; }
// RenameUser finds the account by its list row, so the rename is offered in the list and not in
// the navigator.
bool RenameInList(const TCConnection *, bool list) { return list; }

// RENAME DATABASE existed in these versions only; later servers refuse the statement.
bool RenameDatabaseRule(const TCConnection *connection, bool)
{
    // Without a connection the version is 0, which fails the lower bound. 50107 and 50122 pass;
    // 50106 and 50123 do not.
    const int version = connection ? connection->ServerVersion : 0;
    return version >= 50107 && version < 50123;
}

bool RenameForeignKeyRule(const TCConnection *connection, bool)
{
    // More than 40012 is the same limit as the 40013 in RemoveForeignKey: the change has to drop
    // the old foreign key, so both must agree.
    return (connection ? connection->ServerVersion : 0) > 40012;
}

bool RenameHostRule(const TCConnection *connection, bool list)
{
    // The null test has to stand before the hosts are read; like users, hosts are renamed only in
    // the list.
    return list && connection && connection->Hosts->Available();
}

bool RenameDatabase(TObjectSite &site, const TObjectPlace &place, const QString &newName)
{
    // Uses the connection untested, because RenameDatabaseRule already refuses without one; the
    // rule has to be asked first. The database is found by place.Name.
    TCDatabase *database = site.Connection()->DatabaseByName(place.Name);
    return !newName.isEmpty() && database && site.Connection()->RenameDatabase(*database, newName);
}

bool RenameTable(TObjectSite &site, const TObjectPlace &place, const QString &newName)
{
    TCDatabase *database = DatabaseAt(site, place);
    // An empty new name is refused before the lookup. The name is taken from place.Name, and
    // tables and views are both found.
    TCTable *table = database && !newName.isEmpty() ? database->TableByName(place.Name) : nullptr;
    return table && database->RenameTable(table, newName);
}

// A column or foreign key: renamed in a copy of its table.
template <class Find> bool RenameTablePart(TObjectSite &site, const TObjectPlace &place, const QString &newName, Find find)
{
    TCBaseTable *table = BaseTableAt(site, place);
    // Looked up in the original first, so that a missing part is refused before the table is
    // copied.
    if (newName.isEmpty() || !table || !find(*table, place.Name))
        return false;
    auto copy = TableCopy(*table);
    // Not tested for null: the part was just found in the table, and the copy was made from it.
    find(*copy, place.Name)->Name = newName;
    return table->Database->UpdateTable(table, *copy);
}

bool RenameField(TObjectSite &site, const TObjectPlace &place, const QString &newName)
{
    return RenameTablePart(site, place, newName, [](TCBaseTable &t, const QString &n) { return t.FieldByName(n); });
}

bool RenameForeignKey(TObjectSite &site, const TObjectPlace &place, const QString &newName)
{
    return RenameTablePart(site, place, newName, [](TCBaseTable &t, const QString &n) { return t.ForeignKeyByName(n); });
}

// A trigger or event: renamed through a copy that the database's update takes.
template <class Object, class Find, class Update>
bool RenameInDatabase(TObjectSite &site, const TObjectPlace &place, const QString &newName, Find find, Update update)
{
    TCDatabase *database = DatabaseAt(site, place);
    // The object type cannot be deduced from the arguments, so callers name it; find and update
    // are members of TCDatabase for that type.
    Object *object = database && !newName.isEmpty() ? (database->*find)(place.Name) : nullptr;
    if (!object)
        return false;
    // Lives only for this call. The original keeps its old name here, as the update needs both to
    // know what is renamed to what.
    Object copy(database);
    copy.Assign(*object);
    copy.Name = newName;
    return (database->*update)(object, copy);
}

bool RenameTrigger(TObjectSite &site, const TObjectPlace &place, const QString &newName)
{
    return RenameInDatabase<TCTrigger>(site, place, newName, &TCDatabase::TriggerByName, &TCDatabase::UpdateTrigger);
}

bool RenameEvent(TObjectSite &site, const TObjectPlace &place, const QString &newName)
{
    return RenameInDatabase<TCEvent>(site, place, newName, &TCDatabase::EventByName, &TCDatabase::UpdateEvent);
}

bool RenameUser(TObjectSite &site, const TObjectPlace &place, const QString &newName)
{
    TCConnection *connection = site.Connection();
    TCUser *user = ListedUser(site, place.Row);
    // The account comes from the list row, so this also covers a missing connection, before the
    // lines below use it.
    if (!user)
        return false;
    TCUser copy(connection->Users.get());
    copy.Assign(user);
    // The list shows a caption for the account without a name. Typing that caption means the empty
    // name; kept as typed, it would create an account really called that.
    copy.Name = newName == TCUsers::AnonymousCaption(connection) ? QString() : newName;
    // The account statements take the name from the copy's parsed grants.
    if (TCUserData *data = copy.GetUserData())
        data->Name = copy.Name;
    return connection->UpdateUser(user, copy);
}

bool RenameHost(TObjectSite &site, const TObjectPlace &place, const QString &newName)
{
    TCConnection *connection = site.Connection();
    // Uses the connection untested: RenameHostRule has to have allowed the rename, and it refuses
    // without a connection.
    TCHost *host = connection->HostByCaption(place.Name);
    if (!host)
        return false;
    TCHost copy(connection->Hosts.get());
    copy.Assign(*host);
    // The caption for all hosts stands for an empty host, as the anonymous caption does for a
    // user, so it is turned back before the update.
    copy.Host = newName == AllHostsCaption(connection) ? QString() : newName;
    return connection->UpdateHost(host, copy);
}

// ---------------------------------------------------------------------------------------------
// The table

// clang-format off
const TObjectKind Kinds[] = {
//   kind                noun          create             edit            list   node   selection             delete text one                 group             many              part              note             model  empty  empty              many  rename rule            rename            hosts
    {kind::Server,       "Server",     nullptr,           EditServer,     false, true,  nullptr,              0,   nullptr,           kind::Server,       nullptr,          nullptr,          nullptr,         false, 0,   nullptr,           405, nullptr,               nullptr,          false},
    {kind::Database,     "Database",   CreateDatabase,    EditDatabase,   false, true,  EditSelectedDatabase, 146, DeleteDatabase,    kind::Database,     DeleteDatabases,  nullptr,          nullptr,         true,  374, EmptyDatabase,     406, RenameDatabaseRule,    RenameDatabase,   false},
    {kind::Table,        "Table",      CreateTable,       EditTable,      false, true,  EditSelectedTables,   113, DeleteTable,       kind::Table,        DeleteTables,     nullptr,          nullptr,         true,  375, EmptyTable,        407, RenameAlways,          RenameTable,      false},
    {kind::View,         "View",       CreateView,        EditView,       false, false, nullptr,              748, DeleteTable,       kind::Table,        DeleteTables,     nullptr,          nullptr,         false, 0,   nullptr,           0,   RenameAlways,          RenameTable,      false},
    {kind::Procedure,    "Routine",    CreateRoutine,     EditRoutine,    false, false, nullptr,              772, DeleteRoutine,     kind::Procedure,    DeleteRoutines,   nullptr,          nullptr,         false, 0,   nullptr,           0,   nullptr,               nullptr,          false},
    {kind::Function,     "Routine",    CreateRoutine,     EditRoutine,    false, false, nullptr,              773, DeleteRoutine,     kind::Function,     DeleteRoutines,   nullptr,          nullptr,         false, 0,   nullptr,           0,   nullptr,               nullptr,          false},
    {kind::Event,        "Event",      CreateEvent,       EditEvent,      false, false, nullptr,              813, DeleteEvent,       kind::Event,        DeleteEvents,     nullptr,          nullptr,         false, 0,   nullptr,           0,   RenameAlways,          RenameEvent,      false},
    {kind::Trigger,      "Trigger",    CreateTrigger,     EditTrigger,    false, false, nullptr,              787, DeleteTrigger,     kind::Trigger,      DeleteTriggers,   nullptr,          nullptr,         false, 0,   nullptr,           0,   RenameAlways,          RenameTrigger,    false},
    {kind::Index,        "Index",      CreateIndex,       EditIndex,      false, false, nullptr,              162, DeleteIndex,       kind::Index,        DeleteTableParts, RemoveIndex,      nullptr,         true,  0,   nullptr,           0,   nullptr,               nullptr,          false},
    {kind::Field,        "Field",      CreateField,       EditField,      false, false, nullptr,              100, DeleteField,       kind::Index,        DeleteTableParts, RemoveField,      nullptr,         true,  376, EmptyField,        0,   RenameAlways,          RenameField,      false},
    {kind::ForeignKey,   "Constraint", CreateForeignKey,  EditForeignKey, false, false, nullptr,              692, DeleteForeignKey,  kind::Index,        DeleteTableParts, RemoveForeignKey, nullptr,         true,  0,   nullptr,           0,   RenameForeignKeyRule,  RenameForeignKey, false},
    {kind::HostItem,     "Host",       CreateHost,        EditHost,       true,  false, nullptr,              429, nullptr,           kind::HostItem,     DeleteHosts,      nullptr,          nullptr,         false, 0,   nullptr,           0,   RenameHostRule,        RenameHost,       true},
    {kind::UserItem,     "User",       CreateUser,        EditUser,       true,  false, nullptr,              428, nullptr,           kind::UserItem,     DeleteUsers,      nullptr,          UsersDeleteNote, false, 0,   nullptr,           0,   RenameInList,          RenameUser,       false},
    {kind::ProcessItem,  "Process",    nullptr,           EditProcess,    true,  false, nullptr,              534, nullptr,           kind::ProcessItem,  DeleteProcesses,  nullptr,          nullptr,         false, 0,   nullptr,           0,   nullptr,               nullptr,          false},
    {kind::VariableItem, "Variable",   nullptr,           EditVariable,   true,  false, nullptr,              0,   nullptr,           kind::VariableItem, nullptr,          nullptr,          nullptr,         false, 0,   nullptr,           0,   nullptr,               nullptr,          false},
};
// clang-format on

const TObjectKind *KindOf(int itemKind)
{
    // Returns the first row of that kind, so a second row for the same kind would go unused. A
    // kind without a row gives null, which callers have to test.
    for (const TObjectKind &k : Kinds)
        if (k.Kind == itemKind)
            return &k;
    return nullptr;
}

int DeleteText(int itemKind)
{
    const TObjectKind *k = KindOf(itemKind);
    // 0 means there is no question text, both for a kind without a row and for rows such as the
    // server's that cannot be deleted.
    return k ? k->DeleteText : 0;
}

bool DeleteTableParts(TObjectSite &site, const TListItems &items)
{
    // The parts belong to the table whose children the list shows, not to the focused place.
    TCBaseTable *table = BaseTableAt(site, site.ListNode());
    if (!table)
        return false;
    auto copy = TableCopy(*table);
    // Columns, keys and foreign keys share the group kind::Index, so a mixed selection comes here
    // in one call. Each row's own kind picks its Remove function, rows without one are skipped,
    // and the table is changed just once, after the loop.
    for (int row : items.Rows)
        if (const TObjectKind *k = KindOf(site.List()->ItemKind(row)); k && k->RemovePart)
            k->RemovePart(*copy, site.List()->Caption(row), *site.Connection());
    // With every column selected the copy ends up empty, and the user is asked about dropping the
    // table. With only keys selected the columns are still there, and it is a plain update.
    return UpdateOrDrop(*table, *copy);
}

} // namespace

// The rows live as long as the program, so the span and the pointers from Of may be kept. They
// come in the order of the table.
std::span<const TObjectKind> TObjectKind::All() { return Kinds; }

const TObjectKind *TObjectKind::Of(int itemKind) { return KindOf(itemKind); }

} // namespace vx
