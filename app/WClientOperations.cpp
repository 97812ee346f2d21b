// The object operations of the client window: create and edit through the editor dialogs,
// delete, empty and rename after the program's confirmations.

#include "app/WClient.h"

#include "access/MySQLDataSet.h"
#include "app/NavigatorModel.h"
#include "app/ObjectDialogs.h"
#include "app/ObjectKinds.h"
#include "app/ObjectListModel.h"
#include "app/ProcessStatement.h"
#include "app/WMain.h"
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

#include <QAbstractItemView>
#include <QModelIndex>
#include <QTreeView>

#include <algorithm>
#include <memory>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// Without a main window there are no preferences to load from, and the text is empty.
QString Text(int number, const QString &p1 = {})
{
    return MainWindow() ? MainWindow()->Preferences().LoadStr(number, p1) : QString();
}

// A yes-or-no question: only Yes goes on.
bool Confirm(int text, const QString &name, int caption = 101)
{
    // No, Cancel and closing the box all count as a refusal. The questions about emptying pass 47
    // as their caption instead of the default 101.
    return MsgBox(Text(text, name), Text(caption), MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES;
}

// Keys, columns and foreign keys change only on a copy, freed after each attempt.
std::unique_ptr<TCBaseTable> TableCopy(TCBaseTable &table)
{
    // The copy has the same database and name as the table, and changes to it leave the original
    // as it was until UpdateTable is called with both. The caller owns the copy.
    auto copy = std::make_unique<TCBaseTable>(table.Database, table.Name);
    copy->Assign(table, true);
    return copy;
}

// Runs the dialog until it is cancelled or the operation succeeds; once when not repeating.
// The working copy keeps the user's input between the attempts.
template <class Dialog, class Operation> bool Drive(Dialog &dialog, bool repeat, Operation operation)
{
    // True comes back only when the operation succeeded. False means that the user cancelled, or
    // that a single attempt failed; the callers do not tell these two apart. The operation runs
    // only after the dialog was accepted, so it may rely on what the dialog left in its fields.
    for (;;) {
        if (!dialog.Execute())
            return false;
        if (operation())
            return true;
        if (!repeat)
            return false;
    }
}

// The copy has no column left: only the user's explicit Yes to dropping the table drops it.
bool UpdateOrDrop(TCBaseTable &table, TCBaseTable &copy)
{
    // If one of three columns was deleted, two remain and the table is altered. If the only column
    // was deleted, none remains, the user is asked a second question, and a No leaves the table as
    // it was, including any other change made to the copy.
    TCDatabase *database = table.Database;
    if (copy.GetFields()->GetCount() > 0)
        return database->UpdateTable(&table, copy);
    if (!Confirm(113, table.Name))
        return false;
    return database->DeleteTable(&table);
}

// An invalid index yields 0 here and an empty caption below, so both may be called before the node
// is checked.
int NodeKind(const QModelIndex &node) { return node.data(Qt::UserRole).toInt(); }
QString NodeCaption(const QModelIndex &node) { return node.data(Qt::DisplayRole).toString(); }

// The kinds one list delete sends together, by the first selected item's kind.
bool SameDeleteGroup(int first, int other)
{
    // Indexes, columns and foreign keys are changed together on one copy of their table, so they
    // may be mixed.
    if (kind::IsTablePart(first))
        return kind::IsTablePart(other);
    // Tables and views go to the server through the same DeleteTables call.
    if (first == kind::Table || first == kind::View)
        return other == kind::Table || other == kind::View;
    // All other kinds stay among themselves. Procedures and functions are not mixed either, since
    // DeleteRoutines takes one routine type per call.
    return other == first;
}

} // namespace

// Hooks the renaming in place into the two models, so it has to run after they are created; a
// model that is missing is passed over. CanEdit decides whether an item may be edited, and
// OnEdited performs the rename and reports whether it worked. The flag passed to CanRename tells
// the list from the navigator.
void TWClient::ConnectOperations()
{
    if (navigatorModel_) {
        navigatorModel_->CanEdit = [this](const QModelIndex &node) { return CanRename(NodeKind(node), false); };
        navigatorModel_->OnEdited = [this](const QModelIndex &node, const QString &text) {
            return RenameNavigatorNode(node, text);
        };
    }
    if (listModel_) {
        listModel_->CanEdit = [this](int row) { return CanRename(listModel_->ItemKind(row), true); };
        listModel_->OnEdited = [this](int row, const QString &text) { return RenameListRow(row, text); };
    }
}

// ---------------------------------------------------------------------------------------------
// Targets

namespace {

// The selected rows together with the kind of the first one. A firstKind other than None implies
// that rows is not empty, which is why the callers test it before they use rows.first().
struct TListSelection {
    QList<int> rows;
    int firstKind = kind::None;
};

} // namespace

// Yields the list's selection only if the given widget is the object list. Otherwise it stays
// empty, and the create actions fall back on the navigator's focused node.
static TListSelection FocusedListSelection(const TWClient &window, QWidget *focused)
{
    TListSelection selection;
    if (!window.ListModel() || !window.IsObjectList(focused))
        return selection;
    selection.rows = window.SelectedListRows();
    if (!selection.rows.isEmpty())
        selection.firstKind = window.ListModel()->ItemKind(selection.rows.first());
    return selection;
}

// ---------------------------------------------------------------------------------------------
// Create

void TWClient::aDCreateDatabaseExecute()
{
    auto *dialog = DDatabase();
    if (!dialog || !connection_)
        return;
    // EditDatabase uses the same dialog with IsNew set to false, so the flag and the other fields
    // have to be set anew on each use.
    dialog->IsNew = true;
    dialog->Connection = connection_;
    dialog->NewObject = TCDatabase::CreateEmpty(connection_);
    dialog->NewObject->Clear();
    dialog->NewObject->Name.clear();
    // The new object stays in the dialog between the attempts. If the server refuses the database,
    // the dialog opens again with the user's input still in place.
    Drive(*dialog, true, [&] { return connection_->AddDatabase(*dialog->NewObject); });
}

namespace {

// Table, view, routine and event: the database an item of the server's list names while the
// list has the focus, else the focused database.
TCDatabase *CreateDatabaseTarget(TWClient &window, QWidget *focused)
{
    const TListSelection selection = FocusedListSelection(window, focused);
    // With several databases selected, the first one is the target. The connection is used without
    // a test here, so callers make sure there is one.
    if (selection.firstKind == kind::Database)
        return window.Connection()->DatabaseByName(window.ListModel()->Caption(selection.rows.first()));
    return window.Connection()->DatabaseByName(window.FocusedDatabase());
}

// Trigger, key, column and foreign key: the base table an item of the database's list names
// while the list has the focus, else the focused table.
TCBaseTable *CreateTableTarget(TWClient &window, QWidget *focused)
{
    // The database is the focused node's in either case; the list can only change which of its
    // tables is meant.
    TCDatabase *database = window.Connection()->DatabaseByName(window.FocusedDatabase());
    if (!database)
        return nullptr;
    const TListSelection selection = FocusedListSelection(window, focused);
    // Any other kind in the list, for example a view or a column, leaves the focused table as the
    // target.
    if (selection.firstKind == kind::Table)
        return database->BaseTableByName(window.ListModel()->Caption(selection.rows.first()));
    return database->BaseTableByName(window.FocusedTable());
}

} // namespace

void TWClient::aDCreateTableExecute()
{
    TTableDialog *dialog = DTable();
    // The dialog and the connection are tested first, because CreateDatabaseTarget needs a
    // connection. A single null test then covers a missing dialog, connection or database.
    TCDatabase *database = dialog && connection_ ? CreateDatabaseTarget(*this, focusWidget()) : nullptr;
    if (!database)
        return;
    dialog->IsNew = true;
    dialog->Database = database;
    // ListEditTable fills these names to change several tables at once, so they are cleared to
    // make this a dialog for one table.
    dialog->TableNames.clear();
    dialog->NewObject = std::make_unique<TCBaseTable>(database, QString());
    dialog->NewObject->Clear(database);
    dialog->NewObject->Name.clear();
    dialog->NewObject->SkipRead = true;
    // The lambda reads NewObject each time it runs, so every attempt sends what the dialog holds
    // at that moment.
    Drive(*dialog, true, [&] { return database->AddTable(*dialog->NewObject); });
}

void TWClient::aDCreateViewExecute()
{
    auto *dialog = DView();
    TCDatabase *database = dialog && connection_ ? CreateDatabaseTarget(*this, focusWidget()) : nullptr;
    if (!database)
        return;
    dialog->IsNew = true;
    dialog->Database = database;
    // The view is created without a name, which the user gives in the dialog. AddView is reached
    // only after the dialog was accepted.
    dialog->NewObject = std::make_unique<TCView>(database, QString());
    dialog->NewObject->Clear(database);
    dialog->NewObject->Name.clear();
    Drive(*dialog, true, [&] { return database->AddView(*dialog->NewObject); });
}

void TWClient::aDCreateRoutineExecute()
{
    auto *dialog = DRoutine();
    TCDatabase *database = dialog && connection_ ? CreateDatabaseTarget(*this, focusWidget()) : nullptr;
    if (!database)
        return;
    dialog->IsNew = true;
    dialog->Database = database;
    // Unlike a table or a view, a routine is built from its database alone. This method passes on
    // no choice between procedure and function.
    dialog->NewObject = std::make_unique<TCRoutine>(database);
    dialog->NewObject->Clear(database);
    dialog->NewObject->Name.clear();
    Drive(*dialog, true, [&] { return database->AddRoutine(*dialog->NewObject); });
}

void TWClient::aDCreateEventExecute()
{
    auto *dialog = DEvent();
    TCDatabase *database = dialog && connection_ ? CreateDatabaseTarget(*this, focusWidget()) : nullptr;
    if (!database)
        return;
    dialog->IsNew = true;
    dialog->Database = database;
    dialog->NewObject = std::make_unique<TCEvent>(database);
    dialog->NewObject->Clear(database);
    dialog->NewObject->Name.clear();
    // A refused event brings the dialog back with its input, as for tables, views and routines.
    Drive(*dialog, true, [&] { return database->AddEvent(*dialog->NewObject); });
}

void TWClient::aDCreateTriggerExecute()
{
    auto *dialog = DTrigger();
    // A trigger needs a base table, so the target is found with CreateTableTarget, and nothing
    // happens if there is none.
    TCBaseTable *table = dialog && connection_ ? CreateTableTarget(*this, focusWidget()) : nullptr;
    if (!table)
        return;
    // Taken from the table rather than looked up again, so the trigger is certain to be added to
    // the database its table belongs to.
    TCDatabase *database = table->Database;
    dialog->IsNew = true;
    dialog->Table = table;
    dialog->NewObject = std::make_unique<TCTrigger>(database);
    dialog->NewObject->Clear(database);
    dialog->NewObject->Name.clear();
    Drive(*dialog, true, [&] { return database->AddTrigger(*dialog->NewObject); });
}

void TWClient::aDCreateIndexExecute()
{
    auto *dialog = DIndex();
    TCBaseTable *table = dialog && connection_ ? CreateTableTarget(*this, focusWidget()) : nullptr;
    if (!table)
        return;
    dialog->IsNew = true;
    dialog->Table = table;
    // The key is built for the table's own index collection, while the change itself is made on a
    // copy in the operation below.
    dialog->NewObject = std::make_unique<TCIndex>(table->Indices.get());
    dialog->NewObject->Clear();
    dialog->NewObject->Name.clear();
    // Its columns bind to the table's.
    dialog->NewObject->Indices = table->Indices.get();
    // A refused key is not asked for again.
    Drive(*dialog, false, [&] {
        // The table keeps its present keys if the server refuses the change, because the new one
        // was added to the copy only.
        auto copy = TableCopy(*table);
        copy->Indices->AddIndex(*dialog->NewObject);
        return table->Database->UpdateTable(table, *copy);
    });
}

void TWClient::aDCreateFieldExecute()
{
    auto *dialog = DField();
    TCBaseTable *table = dialog && connection_ ? CreateTableTarget(*this, focusWidget()) : nullptr;
    if (!table)
        return;
    dialog->IsNew = true;
    dialog->Table = table;
    // The new column belongs to the real table's columns while the dialog is open; the operation
    // below then adds it to a fresh copy.
    dialog->NewObject = std::make_unique<TCBaseTableField>(table->GetFields());
    dialog->NewObject->Clear();
    dialog->NewObject->Name.clear();
    // Names and the place behind FieldBefore resolve against the table's columns.
    dialog->NewObject->Fields = table->GetFields();
    Drive(*dialog, true, [&] {
        // A new copy for each attempt: on a copy kept from a refused attempt the column would be
        // there already and would be added twice.
        auto copy = TableCopy(*table);
        copy->GetFields()->AddField(*dialog->NewObject);
        return table->Database->UpdateTable(table, *copy);
    });
}

void TWClient::aDCreateConstraintExecute()
{
    auto *dialog = DConstraint();
    TCBaseTable *table = dialog && connection_ ? CreateTableTarget(*this, focusWidget()) : nullptr;
    if (!table)
        return;
    dialog->IsNew = true;
    dialog->Table = table;
    dialog->NewObject = std::make_unique<TCForeignKey>(table->GetForeignKeys());
    dialog->NewObject->Clear();
    dialog->NewObject->Name.clear();
    // A refused foreign key is asked for again, unlike a refused index, where the dialog runs only
    // once.
    Drive(*dialog, true, [&] {
        auto copy = TableCopy(*table);
        copy->GetForeignKeys()->AddForeignKey(*dialog->NewObject);
        return table->Database->UpdateTable(table, *copy);
    });
}

void TWClient::aDCreateHostExecute()
{
    auto *dialog = DHost();
    // Hosts can be managed only where the connection makes them available; elsewhere the action
    // does nothing.
    if (!dialog || !connection_ || !connection_->Hosts->Available())
        return;
    dialog->IsNew = true;
    dialog->Connection = connection_;
    // The dialog prepares its working copy itself.
    Drive(*dialog, false, [&] { return dialog->NewObject && connection_->AddHost(*dialog->NewObject); });
}

void TWClient::aDCreateUserExecute()
{
    auto *dialog = DUser();
    if (!dialog || !connection_)
        return;
    dialog->IsNew = true;
    dialog->Connection = connection_;
    // Drive's result is not used, so the line after it is reached whether the user cancelled, the
    // server refused or the user was created. NewObject is tested because it is the dialog that
    // creates it.
    Drive(*dialog, false, [&] { return dialog->NewObject && connection_->AddUser(*dialog->NewObject); });
    // Typed passwords do not outlive the operation.
    dialog->NewObject.reset();
}

// ---------------------------------------------------------------------------------------------
// Edit

bool TWClient::EditDatabase(TCDatabase *database)
{
    // Callers pass the result of their lookup straight in, so a null database is an ordinary case
    // here and means the object was not found. The other edit methods treat their objects the same
    // way.
    auto *dialog = DDatabase();
    if (!dialog || !database)
        return false;
    dialog->IsNew = false;
    dialog->Connection = connection_;
    dialog->NewObject = TCDatabase::CreateEmpty(connection_);
    // The dialog works on a copy, and UpdateDatabase gets both the existing database and the
    // changed one. Cancelling therefore leaves the original untouched.
    dialog->NewObject->Assign(*database);
    return Drive(*dialog, true, [&] { return connection_->UpdateDatabase(database, *dialog->NewObject); });
}

// Edits a whole table. Here the copy in the dialog is itself the changed table, so no TableCopy is
// made for each attempt as it is for a single key or column.
bool TWClient::EditTable(TCBaseTable *table)
{
    TTableDialog *dialog = DTable();
    if (!dialog || !table)
        return false;
    dialog->IsNew = false;
    dialog->Database = table->Database;
    // Empty names mark the edit of one table; ListEditTable fills them for several.
    dialog->TableNames.clear();
    dialog->NewObject = std::make_unique<TCBaseTable>(table->Database, table->Name);
    dialog->NewObject->Assign(*table, true);
    return Drive(*dialog, true, [&] { return table->Database->UpdateTable(table, *dialog->NewObject); });
}

bool TWClient::EditView(TCView *view)
{
    auto *dialog = DView();
    if (!dialog || !view)
        return false;
    // A view whose columns cannot be read cannot be edited either.
    TCFields *fields = view->GetFields();
    if (!fields || fields->GetCount() == 0)
        return false;
    dialog->IsNew = false;
    dialog->Database = view->Database;
    dialog->NewObject = std::make_unique<TCView>(view->Database, view->Name);
    // The copy is filled after the columns were read above, and UpdateView compares nothing else
    // than this copy with the view passed along.
    dialog->NewObject->Assign(*view, true);
    return Drive(*dialog, true, [&] { return view->Database->UpdateView(view, *dialog->NewObject); });
}

bool TWClient::EditRoutine(TCRoutine *routine)
{
    auto *dialog = DRoutine();
    if (!dialog || !routine)
        return false;
    dialog->IsNew = false;
    dialog->Database = routine->Database;
    dialog->NewObject = std::make_unique<TCRoutine>(routine->Database);
    // The copy takes everything from the existing routine, so procedures and functions share this
    // method. The callers pick the right one by its kind.
    dialog->NewObject->Assign(*routine);
    return Drive(*dialog, true, [&] { return routine->Database->UpdateRoutine(routine, *dialog->NewObject); });
}

bool TWClient::EditTrigger(TCTrigger *trigger)
{
    auto *dialog = DTrigger();
    if (!dialog || !trigger)
        return false;
    TCDatabase *database = trigger->Database;
    dialog->IsNew = false;
    // A trigger holds its table by name, so the table object the dialog wants is looked up in the
    // trigger's database.
    dialog->Table = database->BaseTableByName(trigger->TableName);
    dialog->NewObject = std::make_unique<TCTrigger>(database);
    dialog->NewObject->Assign(*trigger);
    return Drive(*dialog, true, [&] { return database->UpdateTrigger(trigger, *dialog->NewObject); });
}

bool TWClient::EditEvent(TCEvent *event)
{
    auto *dialog = DEvent();
    if (!dialog || !event)
        return false;
    dialog->IsNew = false;
    dialog->Database = event->Database;
    dialog->NewObject = std::make_unique<TCEvent>(event->Database);
    // The copy starts out equal to the event, so whatever the user does not touch goes back
    // unchanged.
    dialog->NewObject->Assign(*event);
    return Drive(*dialog, true, [&] { return event->Database->UpdateEvent(event, *dialog->NewObject); });
}

bool TWClient::EditIndex(TCBaseTable *table, TCIndex *index)
{
    auto *dialog = DIndex();
    if (!dialog || !table || !index)
        return false;
    // Kept by value because the user may rename the index in the dialog. The copy made for each
    // attempt still has it under the old name, and the search there has to use that one.
    const QString name = index->Name;
    dialog->IsNew = false;
    dialog->Table = table;
    dialog->NewObject = std::make_unique<TCIndex>(table->Indices.get());
    dialog->NewObject->Assign(*index);
    return Drive(*dialog, true, [&] {
        auto copy = TableCopy(*table);
        // The index passed in belongs to the real table, so its counterpart in the copy has to be
        // found before it can be changed. If it is missing, the attempt counts as failed and the
        // dialog opens again.
        TCIndex *target = copy->IndexByName(name);
        if (!target)
            return false;
        target->Assign(*dialog->NewObject);
        return table->Database->UpdateTable(table, *copy);
    });
}

bool TWClient::EditField(TCBaseTable *table, TCField *field)
{
    auto *dialog = DField();
    if (!dialog || !table || !field)
        return false;
    // The old name finds the column in each new copy, even after the user has typed another one.
    const QString name = field->Name;
    dialog->IsNew = false;
    dialog->Table = table;
    dialog->NewObject = std::make_unique<TCBaseTableField>(field->Fields);
    dialog->NewObject->Assign(*field);
    return Drive(*dialog, true, [&] {
        auto copy = TableCopy(*table);
        TCField *target = copy->FieldByName(name);
        if (!target)
            return false;
        // Overwrites the existing column instead of adding one, so it is changed within the copy's
        // columns and not duplicated.
        target->Assign(*dialog->NewObject);
        return table->Database->UpdateTable(table, *copy);
    });
}

bool TWClient::EditForeignKey(TCBaseTable *table, TCForeignKey *foreignKey)
{
    auto *dialog = DConstraint();
    if (!dialog || !table || !foreignKey)
        return false;
    // As for columns and indexes, the old name is kept, since NewObject may carry a new one by the
    // time the copy is searched.
    const QString name = foreignKey->Name;
    dialog->IsNew = false;
    dialog->Table = table;
    dialog->NewObject = std::make_unique<TCForeignKey>(foreignKey->ForeignKeys);
    dialog->NewObject->Assign(*foreignKey);
    return Drive(*dialog, true, [&] {
        auto copy = TableCopy(*table);
        TCForeignKey *target = copy->ForeignKeyByName(name);
        if (!target)
            return false;
        target->Assign(*dialog->NewObject);
        return table->Database->UpdateTable(table, *copy);
    });
}

namespace {

// Needs a valid connection, which ListEditHost checks beforehand. The dialog runs once, so a
// refused change is not offered again.
bool EditHost(TCConnection *connection, TCHost *host)
{
    auto *dialog = DHost();
    if (!dialog || !host)
        return false;
    dialog->IsNew = false;
    dialog->Connection = connection;
    dialog->NewObject = std::make_unique<TCHost>(connection->Hosts.get());
    dialog->NewObject->Assign(*host);
    return Drive(*dialog, false, [&] { return connection->UpdateHost(host, *dialog->NewObject); });
}

bool EditUser(TCConnection *connection, TCUser *user)
{
    auto *dialog = DUser();
    if (!dialog || !user)
        return false;
    dialog->IsNew = false;
    dialog->Connection = connection;
    dialog->NewObject = std::make_unique<TCUser>(connection->Users.get());
    dialog->NewObject->Assign(user);
    // The result is held back so that the working copy with its passwords is released before
    // returning, on success as well as on failure.
    const bool done = Drive(*dialog, false, [&] { return connection->UpdateUser(user, *dialog->NewObject); });
    // Typed passwords do not outlive the operation.
    dialog->NewObject.reset();
    return done;
}

void EditServer(TCConnection *connection, TWClient *window)
{
    // The server's dialog gets no working copy, and its result is not used; this function only
    // hands over the connection and the window and opens it.
    TServerDialog *dialog = DServer();
    if (!dialog)
        return;
    dialog->Connection = connection;
    dialog->ClientWindow = window;
    dialog->Execute();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Properties of the focused node

void TWClient::NodeEditServer() { EditServer(connection_, this); }

// The methods of this group resolve the navigator's focused node by name and pass the object to
// the matching edit method. A name that no longer resolves arrives there as null and ends the edit
// quietly.
void TWClient::NodeEditDatabase()
{
    if (connection_)
        EditDatabase(connection_->DatabaseByName(FocusedDatabase()));
}

void TWClient::NodeEditTable()
{
    if (TCDatabase *database = connection_ ? connection_->DatabaseByName(FocusedDatabase()) : nullptr)
        EditTable(database->BaseTableByName(FocusedTable()));
}

void TWClient::NodeEditView()
{
    // The tree keeps a view's name where it keeps a table's, so FocusedTable gives the view here.
    if (TCDatabase *database = connection_ ? connection_->DatabaseByName(FocusedDatabase()) : nullptr)
        EditView(database->ViewByName(FocusedTable()));
}

void TWClient::NodeEditRoutine()
{
    TCDatabase *database = connection_ ? connection_->DatabaseByName(FocusedDatabase()) : nullptr;
    if (!database)
        return;
    // MySQL lets a procedure and a function in one database share a name, so the node's kind has
    // to decide which of them is meant.
    if (FocusedImageIndex() == kind::Procedure)
        EditRoutine(database->ProcedureByName(FocusedName()));
    else if (FocusedImageIndex() == kind::Function)
        EditRoutine(database->FunctionByName(FocusedName()));
}

void TWClient::NodeEditTrigger()
{
    // The trigger is looked up in the database directly, so the name of its table is not needed.
    if (TCDatabase *database = connection_ ? connection_->DatabaseByName(FocusedDatabase()) : nullptr)
        EditTrigger(database->TriggerByName(FocusedName()));
}

void TWClient::NodeEditEvent()
{
    if (TCDatabase *database = connection_ ? connection_->DatabaseByName(FocusedDatabase()) : nullptr)
        EditEvent(database->EventByName(FocusedName()));
}

namespace {

// The base table of the focused node, or null without a connection, database or table. The methods
// for parts of a table below rest on that one test.
TCBaseTable *FocusedBaseTable(const TWClient &window)
{
    TCDatabase *database = window.Connection() ? window.Connection()->DatabaseByName(window.FocusedDatabase()) : nullptr;
    return database ? database->BaseTableByName(window.FocusedTable()) : nullptr;
}

} // namespace

void TWClient::NodeEditIndex()
{
    // Indexes are found by the caption the tree shows, columns and foreign keys by their name.
    if (TCBaseTable *table = FocusedBaseTable(*this))
        EditIndex(table, table->IndexByCaption(FocusedName()));
}

void TWClient::NodeEditField()
{
    if (TCBaseTable *table = FocusedBaseTable(*this))
        EditField(table, table->FieldByName(FocusedName()));
}

void TWClient::NodeEditConstraint()
{
    if (TCBaseTable *table = FocusedBaseTable(*this))
        EditForeignKey(table, table->ForeignKeyByName(FocusedName()));
}

// ---------------------------------------------------------------------------------------------
// Properties of the list's selected item

namespace {

// The model's account a row of the users list holds: a caption never stands for a name. None
// when the model no longer lists it (read again since).
TCUser *ListedUser(TCConnection &connection, const TObjectListModel &list, int row)
{
    // Rejects a row outside the model or of another kind, so the callers may pass a row from a
    // selection without checking it.
    if (row < 0 || row >= list.rowCount() || list.ItemKind(row) != kind::UserItem)
        return nullptr;
    // The stored pointer is only compared with the accounts the connection lists now, and it is
    // not followed. If the accounts were read again meanwhile and the old object is gone, no entry
    // matches and the result is null.
    const void *object = list.Object(row);
    TCUsers &users = *connection.Users;
    for (int i = 0; object && i < users.GetCount(); ++i)
        if (users.GetUser(i) == object)
            return users.GetUser(i);
    return nullptr;
}

QStringList ListedUserNames(TCConnection &connection, const TObjectListModel &list, const QList<int> &rows)
{
    // Rows without a listed account are left out, so the result can be shorter than the rows
    // passed in.
    QStringList names;
    for (int row : rows)
        if (const TCUser *user = ListedUser(connection, list, row))
            names.append(user->Name);
    return names;
}

// The only selected item's caption when its kind is one of those asked for; '' otherwise.
QString SelectedCaption(const TWClient &window, std::initializer_list<int> kinds, int *itemKind = nullptr)
{
    // Of several selected rows the first one counts.
    const QList<int> rows = window.SelectedListRows();
    if (rows.isEmpty() || !window.ListModel())
        return {};
    const int row = rows.first();
    const int k = window.ListModel()->ItemKind(row);
    // On a mismatch itemKind is left unwritten, so a caller has to give it a starting value, as
    // ListEditRoutine does.
    if (std::find(kinds.begin(), kinds.end(), k) == kinds.end())
        return {};
    if (itemKind)
        *itemKind = k;
    return window.ListModel()->Caption(row);
}

// The list shows the contents of the navigator's selected node, so its database is the selected
// one. The focused node, which the methods above use, can be another one.
TCDatabase *ListDatabase(const TWClient &window)
{
    return window.Connection() ? window.Connection()->DatabaseByName(window.SelectedDatabase()) : nullptr;
}

TCBaseTable *ListTable(const TWClient &window)
{
    TCDatabase *database = ListDatabase(window);
    return database ? database->BaseTableByName(window.SelectedTable()) : nullptr;
}

} // namespace

void TWClient::ListEditServer()
{
    // With nothing selected the list stands for its container, here the server. A selected item
    // has its own edit action, so nothing happens then.
    if (SelectedListRows().isEmpty())
        EditServer(connection_, this);
}

void TWClient::ListEditDatabase()
{
    if (!connection_)
        return;
    // With no selection the database whose contents are listed is edited, with exactly one
    // database selected that one. Several rows, or a row of another kind, do nothing.
    const QList<int> rows = SelectedListRows();
    if (rows.isEmpty())
        EditDatabase(connection_->DatabaseByName(SelectedDatabase()));
    else if (rows.size() == 1 && ListModel()->ItemKind(rows.first()) == kind::Database)
        EditDatabase(connection_->DatabaseByName(ListModel()->Caption(rows.first())));
}

// Three cases: no selection edits the listed table itself, one selected table opens the ordinary
// dialog, and several open the dialog for their common settings.
void TWClient::ListEditTable()
{
    TCDatabase *database = ListDatabase(*this);
    if (!database)
        return;
    const QList<int> rows = SelectedListRows();
    if (rows.isEmpty()) {
        EditTable(database->BaseTableByName(SelectedTable()));
        return;
    }
    // Only tables are counted. With one table and one view selected there is one name left, and
    // the table is edited on its own.
    QStringList names;
    for (int row : rows)
        if (ListModel()->ItemKind(row) == kind::Table)
            names.append(ListModel()->Caption(row));
    if (names.size() == 1) {
        EditTable(database->BaseTableByName(names.first()));
        return;
    }
    TTableDialog *dialog = DTable();
    if (!dialog || names.isEmpty())
        return;
    // Filled names tell the dialog that several tables are meant. No working copy is set up, as
    // only the character set, collation, engine and row type are taken from it.
    dialog->TableNames = names;
    dialog->IsNew = false;
    dialog->Database = database;
    // UpdateTables runs only if the dialog was accepted, and there is a single attempt.
    const bool updated = dialog->Execute()
                         && database->UpdateTables(names, dialog->Charset, dialog->Collation, dialog->Engine,
                                                   dialog->RowType);
    // Cleared whatever the outcome, so that the next use of this dialog does not start with these
    // names.
    dialog->TableNames.clear();
    if (updated)
        ListViewRefresh(nullptr);
}

void TWClient::ListEditView()
{
    // An item of another kind gives an empty name, and the method ends without a lookup. The
    // methods below for triggers, events and parts of a table work in the same way.
    const QString name = SelectedCaption(*this, {kind::View});
    if (TCDatabase *database = ListDatabase(*this); database && !name.isEmpty())
        EditView(database->ViewByName(name));
}

void TWClient::ListEditRoutine()
{
    // Filled by SelectedCaption along with the name, because the name alone does not tell a
    // procedure from a function.
    int itemKind = kind::None;
    const QString name = SelectedCaption(*this, {kind::Procedure, kind::Function}, &itemKind);
    TCDatabase *database = ListDatabase(*this);
    if (!database || name.isEmpty())
        return;
    if (itemKind == kind::Procedure)
        EditRoutine(database->ProcedureByName(name));
    else
        EditRoutine(database->FunctionByName(name));
}

void TWClient::ListEditTrigger()
{
    const QString name = SelectedCaption(*this, {kind::Trigger});
    if (TCDatabase *database = ListDatabase(*this); database && !name.isEmpty())
        EditTrigger(database->TriggerByName(name));
}

void TWClient::ListEditEvent()
{
    const QString name = SelectedCaption(*this, {kind::Event});
    if (TCDatabase *database = ListDatabase(*this); database && !name.isEmpty())
        EditEvent(database->EventByName(name));
}

void TWClient::ListEditIndex()
{
    // The caption is passed on as it is, since IndexByCaption is the lookup that understands it.
    const QString caption = SelectedCaption(*this, {kind::Index});
    if (TCBaseTable *table = ListTable(*this); table && !caption.isEmpty())
        EditIndex(table, table->IndexByCaption(caption));
}

void TWClient::ListEditField()
{
    const QString name = SelectedCaption(*this, {kind::Field});
    if (TCBaseTable *table = ListTable(*this); table && !name.isEmpty())
        EditField(table, table->FieldByName(name));
}

void TWClient::ListEditConstraint()
{
    const QString name = SelectedCaption(*this, {kind::ForeignKey});
    // Here the table is the one whose parts the list shows, the navigator's selected one.
    if (TCBaseTable *table = ListTable(*this); table && !name.isEmpty())
        EditForeignKey(table, table->ForeignKeyByName(name));
}

void TWClient::ListEditHost()
{
    // The row's caption identifies the host, and HostByCaption turns it back into the object.
    const QString caption = SelectedCaption(*this, {kind::HostItem});
    if (connection_ && !caption.isEmpty() && connection_->Hosts->Available())
        EditHost(connection_, connection_->HostByCaption(caption));
}

void TWClient::ListEditProcess()
{
    const QString caption = SelectedCaption(*this, {kind::ProcessItem});
    bool ok = false;
    // The caption of a process is its number: "42" gives the id 42. Without a fitting selection
    // the caption is empty, the conversion fails, and nothing is shown.
    const quint64 id = caption.toULongLong(&ok);
    if (connection_ && ok)
        ShowProcessStatement(*connection_, id);
}

// Goes by the account behind the row and not by its caption, because an account without a name is
// shown under a substitute text.
void TWClient::ListEditUser()
{
    const QList<int> rows = SelectedListRows();
    if (connection_ && ListModel() && !rows.isEmpty())
        if (TCUser *user = ListedUser(*connection_, *ListModel(), rows.first()))
            EditUser(connection_, user);
}

void TWClient::ListEditVariable()
{
    const QString name = SelectedCaption(*this, {kind::VariableItem});
    TCVariable *variable = connection_ && !name.isEmpty() ? connection_->VariableByName(name) : nullptr;
    // The dialog is asked for only once the variable is found, so one null test covers both.
    TVariableDialog *dialog = variable ? DVariable() : nullptr;
    if (!dialog)
        return;
    dialog->IsNew = false;
    dialog->Connection = connection_;
    dialog->NewObject = std::make_unique<TCVariable>();
    dialog->NewObject->Assign(*variable);
    // The flags are read after the dialog was accepted, since the operation runs only then. A
    // refused value is not asked for again.
    Drive(*dialog, false, [&] { return connection_->UpdateVariable(*variable, *dialog->NewObject, dialog->Flags); });
}

// ---------------------------------------------------------------------------------------------
// Delete from the navigator

void TWClient::aDDeleteDatabaseExecute()
{
    TCDatabase *database = connection_ ? connection_->DatabaseByName(FocusedDatabase()) : nullptr;
    // The methods of this group first resolve the object and then ask, so no question appears for
    // an object that is gone.
    if (database && Confirm(146, database->Name))
        connection_->DeleteDatabase(database);
}

void TWClient::aDDeleteTableExecute()
{
    TCDatabase *database = connection_ ? connection_->DatabaseByName(FocusedDatabase()) : nullptr;
    TCTable *table = database ? database->TableByName(FocusedTable()) : nullptr;
    if (!table)
        return;
    // The name is copied because the table object is not to be relied on after DeleteTable, and
    // the name is still compared with LastTable then.
    const QString name = table->Name;
    // TableByName finds views as well as base tables, so the cast chooses the question that fits.
    if (!Confirm(dynamic_cast<TCView *>(table) ? 748 : 113, name))
        return;
    // A remembered table that was just deleted is forgotten; after a refused delete it stays
    // remembered.
    if (database->DeleteTable(table) && LastTable == name)
        LastTable.clear();
}

void TWClient::aDDeleteRoutineExecute()
{
    TCDatabase *database = connection_ ? connection_->DatabaseByName(FocusedDatabase()) : nullptr;
    if (!database)
        return;
    const bool procedure = FocusedImageIndex() == kind::Procedure;
    // The casts bring both lookups to their common base type, so that the conditional has one type
    // and the rest needs no distinction.
    TCRoutine *routine = procedure ? static_cast<TCRoutine *>(database->ProcedureByName(FocusedName()))
                                   : static_cast<TCRoutine *>(database->FunctionByName(FocusedName()));
    // The question is different for a procedure and a function, while the delete call is the same
    // for both.
    if (routine && Confirm(procedure ? 772 : 773, routine->Name))
        database->DeleteRoutine(routine);
}

void TWClient::aDDeleteTriggerExecute()
{
    TCDatabase *database = connection_ ? connection_->DatabaseByName(FocusedDatabase()) : nullptr;
    TCTrigger *trigger = database ? database->TriggerByName(FocusedName()) : nullptr;
    // The name in the question is the object's own, and the null test before it keeps a vanished
    // trigger from being asked about.
    if (trigger && Confirm(787, trigger->Name))
        database->DeleteTrigger(trigger);
}

void TWClient::aDDeleteEventExecute()
{
    TCDatabase *database = connection_ ? connection_->DatabaseByName(FocusedDatabase()) : nullptr;
    TCEvent *event = database ? database->EventByName(FocusedName()) : nullptr;
    if (event && Confirm(813, event->Name))
        database->DeleteEvent(event);
}

void TWClient::aDDeleteIndexExecute()
{
    TCBaseTable *table = FocusedBaseTable(*this);
    // Tested in this order so that the user is asked only if the index exists.
    if (!table || !table->IndexByCaption(FocusedName()) || !Confirm(162, FocusedName()))
        return;
    auto copy = TableCopy(*table);
    // The index has to be found again in the copy, since an index object of the real table is not
    // part of it.
    if (TCIndex *index = copy->IndexByCaption(FocusedName()))
        copy->Indices->DeleteIndex(index);
    table->Database->UpdateTable(table, *copy);
}

void TWClient::aDDeleteFieldExecute()
{
    TCBaseTable *table = FocusedBaseTable(*this);
    TCField *field = table ? table->FieldByName(FocusedName()) : nullptr;
    if (!field || !Confirm(100, field->Name))
        return;
    // The column is taken out of the copy only. If it was the last one, UpdateOrDrop asks
    // separately before the whole table goes.
    auto copy = TableCopy(*table);
    if (TCField *target = copy->FieldByName(field->Name))
        copy->GetFields()->DeleteField(target);
    UpdateOrDrop(*table, *copy);
}

void TWClient::aDDeleteConstraintExecute()
{
    TCBaseTable *table = FocusedBaseTable(*this);
    TCForeignKey *key = table ? table->ForeignKeyByName(FocusedName()) : nullptr;
    if (!key || !Confirm(692, key->Name))
        return;
    // As with an index, the key is searched again in the copy, this time by its name, and the real
    // table changes only through UpdateTable.
    auto copy = TableCopy(*table);
    if (TCForeignKey *target = copy->ForeignKeyByName(key->Name))
        copy->GetForeignKeys()->DeleteForeignKey(target);
    table->Database->UpdateTable(table, *copy);
}

// ---------------------------------------------------------------------------------------------
// Delete from the list

namespace {

// The number of the question for deleting one item of a kind, with 0 for a kind that cannot be
// deleted from the list. DeleteSelectedObjects stops at 0, so a new kind needs an entry here as
// well as a case in its switch.
int DeleteText(int itemKind)
{
    switch (itemKind) {
    case kind::Database: return 146;
    case kind::Table: return 113;
    case kind::Index: return 162;
    case kind::Field: return 100;
    case kind::ForeignKey: return 692;
    case kind::UserItem: return 428;
    case kind::ProcessItem: return 534;
    case kind::HostItem: return 429;
    case kind::View: return 748;
    case kind::Procedure: return 772;
    case kind::Function: return 773;
    case kind::Trigger: return 787;
    case kind::Event: return 813;
    default: return 0;
    }
}

} // namespace

void TWClient::DeleteSelectedObjects()
{
    // Deletes what is selected in the list. One question covers all items, after which the rows
    // that fit the first one's kind are sent in a single call.
    TObjectListModel *list = ListModel();
    const QList<int> selected = list ? SelectedListRows() : QList<int>();
    if (!connection_ || selected.isEmpty())
        return;
    const int first = list->ItemKind(selected.first());
    // The first item's kind decides; a kind without a delete asks nothing.
    if (!DeleteText(first) || (first == kind::HostItem && !connection_->Hosts->Available()))
        return;
    // One item is asked about with the text for its kind, several with the common text 413.
    const int text = selected.size() == 1 ? DeleteText(first) : 413;
    QString question = Text(text, list->Caption(selected.first()));
    if (first == kind::UserItem) {
        // Views, routines, triggers and events of a dropped definer fail from then on: say which.
        if (const QStringList orphans = connection_->ObjectsDefinedBy(ListedUserNames(*connection_, *list, selected));
            !orphans.isEmpty())
            question += u"\n\n"_s + Text(799).remove(u'&') + u":\n"_s + orphans.join(u'\n');
    }
    // Nothing has been changed up to here, so any other answer leaves the server and the window as
    // they were.
    if (MsgBox(question, Text(101), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;

    if (const QModelIndex node = SelectedNode(); fNavigator_ && node.isValid())
        fNavigator_->collapse(node);

    // Items of other kinds are not sent: a list entry named like an object must not drop it.
    QList<int> rows;
    // Both lists describe the same rows: names serves the calls that take names, rows the kinds
    // that have to look behind the caption. If the first item is an index and the others are a
    // column and a foreign key, all three stay. If it is a procedure, a selected function is left
    // out.
    QStringList names;
    for (int row : selected)
        if (SameDeleteGroup(first, list->ItemKind(row))) {
            rows.append(row);
            names.append(list->Caption(row));
        }

    // Stays false if the database or the table can no longer be found, so a delete that did not
    // take place causes no refresh.
    bool done = false;
    switch (first) {
    case kind::Database:
        done = connection_->DeleteDatabases(names);
        break;
    case kind::Table:
    case kind::View:
        // Tables and views share this call, in line with SameDeleteGroup.
        if (TCDatabase *database = ListDatabase(*this))
            done = database->DeleteTables(names);
        break;
    case kind::Index:
    case kind::Field:
    case kind::ForeignKey: {
        TCBaseTable *table = ListTable(*this);
        if (!table)
            break;
        // One copy collects all the removals, so the table is altered in a single step instead of
        // once for each part.
        auto copy = TableCopy(*table);
        for (int row : rows) {
            const QString caption = list->Caption(row);
            // Each row is treated by its own kind, since the first one only decided that parts of
            // a table are deleted. A part that the copy no longer has is skipped.
            switch (list->ItemKind(row)) {
            case kind::Index:
                if (TCIndex *index = copy->IndexByCaption(caption))
                    copy->Indices->DeleteIndex(index);
                break;
            case kind::Field:
                if (TCField *field = copy->FieldByName(caption))
                    copy->GetFields()->DeleteField(field);
                break;
            default:
                // Foreign keys arrive here. 40013 stands for server version 4.0.13; on an older
                // server they are left in the copy and so are not dropped. CanRename draws the
                // same line with its test for more than 40012.
                if (connection_->ServerVersion >= 40013)
                    if (TCForeignKey *key = copy->ForeignKeyByName(caption))
                        copy->GetForeignKeys()->DeleteForeignKey(key);
                break;
            }
        }
        // With every column selected the copy ends up empty, and UpdateOrDrop then asks whether
        // the table itself may go.
        done = UpdateOrDrop(*table, *copy);
        break;
    }
    case kind::UserItem:
        // The accounts' real names are sent instead of the captions, because the row of an account
        // without a name shows a substitute text.
        done = connection_->DeleteUsers(ListedUserNames(*connection_, *list, rows));
        break;
    case kind::ProcessItem:
        done = connection_->DeleteProcesses(names);
        break;
    case kind::HostItem: {
        std::vector<TCHost *> hosts;
        // DeleteHosts takes objects, so each caption is resolved first, and a host that is no
        // longer known is left out.
        for (const QString &caption : names)
            if (TCHost *host = connection_->HostByCaption(caption))
                hosts.push_back(host);
        done = connection_->DeleteHosts(hosts);
        break;
    }
    case kind::Procedure:
    case kind::Function:
        if (TCDatabase *database = ListDatabase(*this))
            done = database->DeleteRoutines(first == kind::Procedure ? rtProcedure : rtFunction, names);
        // The first item's kind holds for all names here, because the grouping above kept the
        // other routine type out.
        break;
    case kind::Trigger:
        if (TCDatabase *database = ListDatabase(*this))
            done = database->DeleteTriggers(names);
        break;
    case kind::Event:
        if (TCDatabase *database = ListDatabase(*this))
            done = database->DeleteEvents(names);
        break;
    default:
        break;
    }
    // The lists of a database or a table follow the model's change events; the server's lists
    // of accounts and processes are read again here.
    if (done && !(first >= kind::Database && first <= kind::ForeignKey))
        ListViewRefresh(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Empty

void TWClient::EmptyNode()
{
    // Empties the focused database, table or column after a question. The view is refreshed only
    // if something was emptied.
    TCDatabase *database = connection_ ? connection_->DatabaseByName(FocusedDatabase()) : nullptr;
    if (!database)
        return;
    bool done = false;
    switch (FocusedImageIndex()) {
    case kind::Database:
        // The question is the first operand, so EmptyTables is not even called without a Yes.
        done = Confirm(374, database->Name, 47) && database->EmptyTables();
        break;
    case kind::Table:
        if (TCBaseTable *table = database->BaseTableByName(FocusedTable()))
            done = Confirm(375, table->Name, 47) && table->EmptyTable();
        break;
    case kind::Field:
        // Table and column are looked up before the question, so a vanished column raises none.
        if (TCBaseTable *table = database->BaseTableByName(FocusedTable()))
            if (TCField *field = table->BaseFieldByName(FocusedName()))
                done = Confirm(376, field->Name, 47) && table->EmptyField(field);
        break;
    default:
        break;
    }
    if (done)
        RefreshContent(nullptr);
}

void TWClient::EmptyListItems()
{
    TObjectListModel *list = ListModel();
    const QList<int> rows = list ? SelectedListRows() : QList<int>();
    if (!connection_ || rows.isEmpty())
        return;
    // The object an item names, emptied; false when it failed.
    const auto empty = [&](int row, bool *found) {
        // There are two results to tell apart: the return value says whether emptying failed, and
        // found says whether there was an object at all. An object that is gone gives true with
        // found set to false, which is no failure.
        const QString caption = list->Caption(row);
        *found = true;
        switch (list->ItemKind(row)) {
        case kind::Database:
            if (TCDatabase *database = connection_->DatabaseByName(caption))
                return database->EmptyTables();
            break;
        case kind::Table:
            if (TCDatabase *database = ListDatabase(*this))
                if (TCBaseTable *table = database->BaseTableByName(caption))
                    return table->EmptyTable();
            break;
        case kind::Field:
            if (TCBaseTable *table = ListTable(*this))
                if (TCField *field = table->BaseFieldByName(caption))
                    return table->EmptyField(field);
            break;
        default:
            break;
        }
        *found = false;
        // Reached when the lookup found nothing or the kind cannot be emptied. The loop over
        // several items simply goes on to the next one.
        return true;
    };
    bool found = false;
    bool done = false;
    if (rows.size() == 1) {
        const int itemKind = list->ItemKind(rows.first());
        // The question names the single item by its kind. 0 stands for a kind that cannot be
        // emptied and ends the method without a question.
        const int text = itemKind == kind::Database ? 374 : itemKind == kind::Table ? 375 : itemKind == kind::Field ? 376 : 0;
        if (!text || !Confirm(text, list->Caption(rows.first()), 47))
            return;
        // The call comes first and sets found, which is read after it. An item that was not found
        // therefore does not count as emptied.
        done = empty(rows.first(), &found) && found;
    } else {
        const int container = list->ContainerKind();
        // With several items the container chooses the question: databases in a server's list,
        // tables in a database's and columns in a table's. It takes no name.
        const int text = container == kind::Server ? 405 : container == kind::Database ? 406 : container == kind::Table ? 407 : 0;
        if (!text || !Confirm(text, {}, 47))
            return;
        done = true;
        for (int row : rows)
            if (!empty(row, &found)) {
                // The first failure ends the run. Items emptied before it stay empty, and those
                // after it are not touched.
                done = false;
                break;
            }
    }
    if (done)
        RefreshContent(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Rename in place

void TWClient::RenameNode()
{
    const QModelIndex node = FocusedNode();
    if (fNavigator_ && node.isValid()) {
        // The focused node need not be the tree's current one, so it is made current before its
        // editor opens. The text the user enters comes back through OnEdited, which
        // ConnectOperations has set.
        fNavigator_->setCurrentIndex(node);
        fNavigator_->edit(node);
    }
}

void TWClient::RenameListItem()
{
    // Editing opens in the first column, whichever column of the row is current.
    QAbstractItemView *view = ListView();
    if (view && view->currentIndex().isValid())
        view->edit(view->currentIndex().siblingAtColumn(0));
}

bool TWClient::CanRename(int itemKind, bool list) const
{
    // Without a connection the version is 0, so the two kinds that depend on the version are
    // refused.
    const int version = connection_ ? connection_->ServerVersion : 0;
    switch (itemKind) {
    // The numbers stand for 5.1.7, which is included, and 5.1.23, which is not: 50122 may rename,
    // 50123 may not.
    case kind::Database:
        // RENAME DATABASE existed in these versions only; later servers refuse the statement.
        return version >= 50107 && version < 50123;
    case kind::ForeignKey:
        return version > 40012;
    case kind::Table:
    case kind::Field:
    case kind::View:
    case kind::Trigger:
    case kind::Event:
        return true;
    // Accounts and hosts can be renamed in the list only. RenameListRow handles them itself, and
    // RenameObject has no case for them.
    case kind::UserItem:
        return list;
    case kind::HostItem:
        return list && connection_ && connection_->Hosts->Available();
    default:
        return false;
    }
}

namespace {

// The rename of an object in a database (and a table for its parts) by kind.
bool RenameObject(TCConnection &connection, int itemKind, const QString &databaseName, const QString &tableName,
                  const QString &oldName, const QString &newName)
{
    // The database is its own container, so it is found by its old name, and databaseName is not
    // used; RenameNavigatorNode leaves it empty.
    if (itemKind == kind::Database) {
        TCDatabase *database = connection.DatabaseByName(oldName);
        return database && connection.RenameDatabase(*database, newName);
    }
    TCDatabase *database = connection.DatabaseByName(databaseName);
    if (!database)
        return false;
    switch (itemKind) {
    case kind::Table:
    // Tables and views share one lookup and one rename call.
    case kind::View: {
        TCTable *table = database->TableByName(oldName);
        return table && database->RenameTable(table, newName);
    }
    case kind::Field: {
        TCBaseTable *table = database->BaseTableByName(tableName);
        // Tested on the real table, which is what allows the copy's column to be used below
        // without another test.
        if (!table || !table->FieldByName(oldName))
            return false;
        auto copy = TableCopy(*table);
        // Only the name differs between the copy and the table, and the column keeps its place.
        copy->FieldByName(oldName)->Name = newName;
        return database->UpdateTable(table, *copy);
    }
    case kind::ForeignKey: {
        TCBaseTable *table = database->BaseTableByName(tableName);
        if (!table || !table->ForeignKeyByName(oldName))
            return false;
        auto copy = TableCopy(*table);
        // Relies on the test above in the same way as the column's rename.
        copy->ForeignKeyByName(oldName)->Name = newName;
        return database->UpdateTable(table, *copy);
    }
    case kind::Trigger: {
        TCTrigger *trigger = database->TriggerByName(oldName);
        if (!trigger)
            return false;
        // A trigger is not part of a table copy, so it gets a copy of its own. It lives only for
        // this call, and UpdateTrigger receives it along with the existing trigger.
        TCTrigger copy(database);
        copy.Assign(*trigger);
        copy.Name = newName;
        return database->UpdateTrigger(trigger, copy);
    }
    case kind::Event: {
        TCEvent *event = database->EventByName(oldName);
        if (!event)
            return false;
        // Handled like the trigger: the existing event finds the object, and the copy carries the
        // new name.
        TCEvent copy(database);
        copy.Assign(*event);
        copy.Name = newName;
        return database->UpdateEvent(event, copy);
    }
    default:
        return false;
    }
}

} // namespace

bool TWClient::RenameNavigatorNode(const QModelIndex &node, const QString &newName)
{
    const int itemKind = NodeKind(node);
    const QString oldName = NodeCaption(node);
    // An empty or unchanged name is reported as not done, without a statement being sent. The kind
    // is checked again here, although CanEdit already asked for it before editing.
    if (!connection_ || !node.isValid() || !CanRename(itemKind, false) || newName.isEmpty() || newName == oldName)
        return false;
    QString databaseName, tableName;
    // The names of the containers come from the parent nodes. For a column "id" below the table
    // "orders" in the database "shop", the parent gives "orders" and the parent's parent "shop";
    // for the table itself, the parent already is the database.
    switch (itemKind) {
    case kind::Table:
    case kind::View:
    case kind::Event:
        databaseName = NodeCaption(node.parent());
        break;
    case kind::Field:
    case kind::ForeignKey:
    case kind::Trigger:
        tableName = NodeCaption(node.parent());
        databaseName = NodeCaption(node.parent().parent());
        break;
    default:
        break;
    }
    return RenameObject(*connection_, itemKind, databaseName, tableName, oldName, newName);
}

bool TWClient::RenameListRow(int row, const QString &newName)
{
    TObjectListModel *list = ListModel();
    if (!connection_ || !list || row < 0 || row >= list->rowCount())
        return false;
    const int itemKind = list->ItemKind(row);
    const QString oldName = list->Caption(row);
    // An empty name is not refused yet, because for an account or a host it has a meaning of its
    // own. The other kinds refuse it further down.
    if (!CanRename(itemKind, true) || newName == oldName)
        return false;
    bool done = false;
    if (itemKind == kind::UserItem) {
        // The account is found through the row's object, since its caption may be a substitute for
        // an empty name.
        TCUser *user = ListedUser(*connection_, *list, row);
        if (!user)
            return false;
        TCUser copy(connection_->Users.get());
        copy.Assign(user);
        // Reverses the substitute text: a user who types the caption for anonymous accounts gets
        // an account with an empty name, not one called by that text.
        copy.Name = newName == TCUsers::AnonymousCaption(connection_) ? QString() : newName;
        // The account statements take the name from the copy's parsed grants.
        if (TCUserData *data = copy.GetUserData())
            data->Name = copy.Name;
        done = connection_->UpdateUser(user, copy);
    } else if (itemKind == kind::HostItem) {
        TCHost *host = connection_->HostByCaption(oldName);
        if (!host)
            return false;
        TCHost copy(connection_->Hosts.get());
        copy.Assign(*host);
        // The caption for all hosts likewise becomes an empty host. The existing host was found
        // above by its old caption.
        copy.Host = newName == AllHostsCaption(connection_) ? QString() : newName;
        done = connection_->UpdateHost(host, copy);
    } else {
        if (newName.isEmpty())
            return false;
        // The list's rows belong to the navigator's selected node, so the selected database and
        // table are passed on, not the focused ones.
        done = RenameObject(*connection_, itemKind, SelectedDatabase(), SelectedTable(), oldName, newName);
    }
    // The grid shows the object under its old name.
    if (done && gridDataSet_ && gridDataSet_->Active())
        gridDataSet_->Close();
    // The model gets the outcome as its answer from OnEdited. Every early return above answers
    // false before anything was sent.
    return done;
}

} // namespace vx
