/*
 * Fills a flat table model with the objects under one navigator container (server, database, table
 * or view, processes, status, variables, users, hosts) and renders their cells on demand. Fill
 * resets the model, builds the columns of the container's kind and stores one item per object: its
 * kind, its caption and an untyped pointer to the model object. Views then ask data(), which goes
 * through ItemText to the cell method of the container's kind, and that method casts the pointer
 * back by the item's kind. Sorting permutes only the row order and leaves the items in place.
 * Cells wanted while the connection is executing stay blank and are announced again by a timer.
 */
#include "app/navigator/ObjectListModel.h"

#include "access/MySQLConnection.h"
#include "access/MySQLValues.h"
#include "access/SQLUtils.h"
#include "app/navigator/ObjectDrag.h"
#include "app/base/ObjectKinds.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Databases.h"
#include "model/Engines.h"
#include "model/Event.h"
#include "model/Events.h"
#include "model/ForeignKey.h"
#include "model/Host.h"
#include "model/Hosts.h"
#include "model/Index.h"
#include "model/IndexColumn.h"
#include "model/IndexColumns.h"
#include "model/Processes.h"
#include "model/Routine.h"
#include "model/Routines.h"
#include "model/Stati.h"
#include "model/Tables.h"
#include "model/Trigger.h"
#include "model/Triggers.h"
#include "model/User.h"
#include "model/Users.h"
#include "model/Variables.h"
#include "model/View.h"
#include "settings/Preferences.h"
#include "settings/forms/ImageList.h"

#include <QMimeData>
#include <QTimer>

#include <algorithm>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// Language text numbers of the captions and cells.
enum : int {
    // These numbers go to LoadStr through Text(). The names ending in Entry caption the tool rows
    // of the server list; TextHosts serves both as such a row and as a column heading.
    TextDatabase = 38,
    TextItems = 76,
    TextSize = 67,
    TextCreated = 77,
    TextName = 35,
    TextType = 69,
    TextRecords = 66,
    TextLastUpdate = 68,
    TextComment = 111,
    TextNull = 71,
    TextDefault = 72,
    TextExtras = 73,
    TextYes = 74,
    TextNo = 75,
    TextId = 269,
    TextUser = 561,
    TextHost = 271,
    TextCommand = 273,
    TextInfo = 274,
    TextTime = 661,
    TextStatus = 276,
    TextVariable = 267,
    TextValue = 268,
    TextHosts = 335,
    TextProcessesEntry = 24,
    TextStatusEntry = 23,
    TextUsersEntry = 266,
    TextVariablesEntry = 22,
    TextView = 738,
};

// The column comments came with 4.1.0.
bool HasColumnComments(int serverVersion) { return serverVersion > 40099; }
// Server versions are one number of major, minor and patch, two digits each for the last two:
// 50004 is 5.0.4. These gates keep FillDatabase and FillTable from touching the routine, event and
// trigger lists on older servers.
bool HasRoutines(int serverVersion) { return serverVersion >= 50004; }
bool HasEvents(int serverVersion) { return serverVersion >= 50106; }
bool HasTriggers(int serverVersion) { return serverVersion >= 50002; }

// "#,##0": the integer with the thousand separator, when the formats have one.
QString Grouped(qint64 value, const TFormatSettings &formats)
{
    // The sign is taken off first so that the separators count digits only, and is put back at the
    // end. For 1234567 the separator goes in at 4 and then at 1, giving 1,234,567; working from
    // the right keeps the earlier positions valid.
    QString digits = QString::number(value < 0 ? -value : value);
    if (!formats.ThousandSeparator.isNull())
        for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
            digits.insert(at, formats.ThousandSeparator);
    return value < 0 ? u'-' + digits : digits;
}

// A size in units of 1024: below 10240 in the first unit, then in the next ones.
QString SizeText(qint64 value, const TFormatSettings &formats, const char16_t *units[3])
{
    // The limit is ten units of the next size, so a rounded figure keeps at least two digits. With
    // units starting at KB, 10239 stays 10,239 KB and 10240 becomes 10 MB.
    if (value < 10240)
        return Grouped(value, formats) + u' ' + QString::fromUtf16(units[0]);
    // 10485760 is 10240 times 1024, the same limit one unit higher. The divisions cut off the
    // remainder: 11263 / 1024 shows as 10.
    if (value < 10485760)
        return Grouped(value / 1024, formats) + u' ' + QString::fromUtf16(units[1]);
    return Grouped(value / 1024 / 1024, formats) + u' ' + QString::fromUtf16(units[2]);
}

// Gives the wording of one foreign key action for the extras cell. Restrict yields an empty
// string, which TablePartCell leaves out of its list.
QString ActionText(TCForeignKeyAction action, bool onDelete)
{
    const QString on = onDelete ? u" on delete"_s : u" on update"_s;
    switch (action) {
    case faNoAction:
        return u"no action"_s + on;
    case faCascade:
        return u"cascade"_s + on;
    case faSetNull:
        return u"set null"_s + on;
    case faSetDefault:
        return u"set default"_s + on;
    case faRestrict:
        break;
    }
    return {};
}

} // namespace

TObjectListModel::TObjectListModel(TCConnection *connection, TPPreferences *preferences, QObject *parent)
    : QAbstractTableModel(parent), Formats(connection->LocaleFormat), connection_(connection),
      preferences_(preferences)
{
    // A single shot that ItemText arms when a cell is wanted during a running request. The model
    // is the parent, so the timer goes away with it.
    deferredCells_ = new QTimer(this);
    deferredCells_->setSingleShot(true);
    deferredCells_->setInterval(100);
    connect(deferredCells_, &QTimer::timeout, this, [this] { ShowDeferredCells(); });
}

void TObjectListModel::ShowDeferredCells()
{
    // The request may outlast the interval; repainting now would only blank the cells again, so
    // the timer is armed for another round.
    if (connection_->GetExecuting()) {
        deferredCells_->start();
        return;
    }
    // Column 0 is left out because captions come from the item itself and are never deferred. The
    // test also avoids building indexes for an empty list, where the last row would be -1.
    if (rowCount() > 0 && columnCount() > 1)
        emit dataChanged(index(0, 1), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

// Blanks every cell but the captions until the next Fill. From then on ItemText returns before it
// follows an item's object pointer, so the rows can stay on show without the model being read. A
// second call, or a call on an empty list, does nothing.
void TObjectListModel::Forget()
{
    if (stale_ || items_.empty())
        return;
    stale_ = true;
    if (columnCount() > 1)
        emit dataChanged(index(0, 1), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

// Takes a count of KiB, so the units start at KB; BytesText takes plain bytes and starts at B.
// Mixing the two up shifts the result by a factor of 1024.
QString TObjectListModel::KiloBytesText(qint64 kiB, const TFormatSettings &formats)
{
    const char16_t *units[3] = {u"KB", u"MB", u"GB"};
    return SizeText(kiB, formats, units);
}

QString TObjectListModel::BytesText(qint64 bytes, const TFormatSettings &formats)
{
    const char16_t *units[3] = {u"B", u"KB", u"MB"};
    return SizeText(bytes, formats, units);
}

// The language texts may carry an ampersand as keyboard shortcut marker, which must not show in
// headings and cells.
QString TObjectListModel::Text(int column) const { return preferences_->LoadStr(column).remove(u'&'); }

void TObjectListModel::AddColumn(int text, bool right) { columns_.push_back({Text(text), right}); }

// The pointer is kept untyped and unowned. It must be passed as exactly the type the cell methods
// cast back to, since a void pointer loses any base class adjustment; a new kind needs its cast
// there to match. The server list's tool rows pass nullptr.
void TObjectListModel::AddItem(int kind, const QString &caption, void *object)
{
    items_.push_back({kind, caption, object});
}

// The order of the AddColumn calls fixes the column numbers that the cell methods switch on, so
// moving or inserting a column here means changing the matching cell method too. hasUserInfo_ and
// containerKind_ must be set before the call.
void TObjectListModel::BuildColumns()
{
    switch (containerKind_) {
    case kind::Server:
        AddColumn(TextDatabase);
        AddColumn(TextItems, true);
        AddColumn(TextSize, true);
        AddColumn(TextCreated);
        break;
    case kind::Database:
        AddColumn(TextName);
        AddColumn(TextType);
        AddColumn(TextRecords, true);
        AddColumn(TextSize, true);
        AddColumn(TextLastUpdate);
        AddColumn(TextComment);
        break;
    case kind::Table:
    case kind::SystemView:
    case kind::View:
        AddColumn(TextName);
        AddColumn(TextType);
        AddColumn(TextNull);
        AddColumn(TextDefault);
        AddColumn(TextExtras);
        // The comment is the last column, so leaving it out for views and old servers does not
        // shift the numbers of the others.
        if (containerKind_ != kind::View && HasColumnComments(connection_->ServerVersion))
            AddColumn(TextComment);
        break;
    case kind::Processes:
        for (int text : {TextId, TextUser, TextHost, TextDatabase, TextCommand, TextInfo, TextTime, TextStatus})
            AddColumn(text);
        break;
    case kind::Stati:
    case kind::Variables:
        AddColumn(TextVariable);
        AddColumn(TextValue);
        break;
    case kind::Users:
        AddColumn(TextUser);
        // Without the user information the list has the caption column alone, and ServerListCell
        // is not asked for columns 1 and 2.
        if (hasUserInfo_) {
            AddColumn(TextName);
            AddColumn(TextComment);
        }
        break;
    case kind::Hosts:
        AddColumn(TextHosts);
        break;
    default:
        break;
    }
}

// Replaces the whole content with that of another container. The names matter only for databases
// and for tables or views; a name that is not found leaves the headings with no rows. Any sorting
// is dropped and the cells are live again after Forget.
void TObjectListModel::Fill(int containerKind, const QString &databaseName, const QString &tableName)
{
    beginResetModel();
    // The reset ends also when reading the model raises: the list is then empty.
    struct End {
        TObjectListModel &model;
        ~End() { model.endResetModel(); }
    } end{*this};

    columns_.clear();
    items_.clear();
    order_.clear();
    sortColumn_ = -1;
    // A new fill may ask for the routine sources once more; DatabaseCell sets both flags on the
    // first size cell it renders.
    routineSourcesTried_ = routineSourcesRead_ = false;
    stale_ = false;
    containerKind_ = containerKind;
    database_ = nullptr;
    hasUserInfo_ = false;

    try {
        // Asked before BuildColumns, which depends on the answer, and inside the try because
        // reading the model may raise.
        if (containerKind == kind::Users)
            hasUserInfo_ = connection_->Users->HasUserInfo();
        BuildColumns();

        TCTable *table = nullptr;
        if (containerKind == kind::Database || kind::IsTableLike(containerKind)) {
            // Kept beyond the fill: DatabaseCell needs the database later to read the routine
            // sources.
            database_ = connection_->DatabaseByName(databaseName);
            if (database_ && kind::IsTableLike(containerKind))
                table = database_->TableByName(tableName);
        }

        switch (containerKind) {
        case kind::Server:
            FillServer();
            break;
        case kind::Database:
            if (database_)
                FillDatabase(database_);
            break;
        case kind::Table:
        case kind::SystemView:
        case kind::View:
            if (table)
                FillTable(table);
            break;
        case kind::Processes:
            connection_->Processes->Count();
            for (const auto &process : connection_->Processes->Items())
                AddItem(kind::ProcessItem, QString::number(process->Id), process.get());
            break;
        case kind::Stati:
            connection_->Stati->Count();
            for (const auto &status : connection_->Stati->Items())
                AddItem(kind::StatusItem, status->Name, status.get());
            break;
        case kind::Variables:
            connection_->Variables->Count();
            for (const auto &variable : connection_->Variables->Items())
                AddItem(kind::VariableItem, variable->Name, variable.get());
            break;
        case kind::Users: {
            TCUsers &users = *connection_->Users;
            for (int i = 0; i < users.GetCount(); ++i)
                AddItem(kind::UserItem, users.GetUser(i)->GetCaption(), users.GetUser(i));
            break;
        }
        case kind::Hosts: {
            TCHosts &hosts = *connection_->Hosts;
            for (int i = 0; i < hosts.GetCount(); ++i)
                AddItem(kind::HostItem, hosts.GetHost(i)->GetCaption(), hosts.GetHost(i));
            break;
        }
        default:
            break;
        }
    } catch (...) {
        // The reset guard was made outside the try, so its destructor runs after this handler and
        // views see the emptied list, not a half-filled one.
        items_.clear();
        order_.clear();
        throw;
    }
    // order_ maps a shown row to its place in items_ and starts as the identity, which shows the
    // items in the order they were added. rowCount counts order_, so it stays 0 until this point.
    order_.resize(items_.size());
    for (size_t i = 0; i < order_.size(); ++i)
        order_[i] = int(i);
}

// Sorts only the items from the given place on, so the blocks added earlier keep their positions.
// The comparison is case-sensitive by character code, which puts Zeta before alpha.
void TObjectListModel::SortByCaption(size_t from)
{
    std::stable_sort(items_.begin() + qsizetype(from), items_.end(), [](const TItem &a, const TItem &b) {
        return QString::compare(a.Caption, b.Caption, Qt::CaseSensitive) < 0;
    });
}

void TObjectListModel::FillServer()
{
    TCDatabases &databases = *connection_->Databases;
    for (int i = 0; i < databases.Count(); ++i)
        AddItem(kind::Database, databases.GetDatabase(i)->Name, databases.GetDatabase(i));
    // Done before the tool rows are added, so these stay below the databases in their fixed order.
    SortByCaption(0);
    if (!ToolsInNavigator)
        return;
    if (connection_->Hosts->Available())
        AddItem(kind::Hosts, Text(TextHosts), nullptr);
    AddItem(kind::Processes, Text(TextProcessesEntry), nullptr);
    AddItem(kind::Stati, Text(TextStatusEntry), nullptr);
    AddItem(kind::Users, Text(TextUsersEntry), nullptr);
    AddItem(kind::Variables, Text(TextVariablesEntry), nullptr);
}

void TObjectListModel::FillDatabase(TCDatabase *database)
{
    // The figures come from the table list itself: no table's definition is read here.
    // Tables and views, then routines, then events, each by caption.
    TCTables &tables = *database->Tables;
    for (int i = 0; i < tables.GetCount(); ++i) {
        TCTable *table = tables.GetTable(i);
        // Anything that is neither a system view nor a view counts as a table, and DatabaseCell
        // casts it to TCBaseTable without a further check.
        const int itemKind = dynamic_cast<TCSystemView *>(table) ? kind::SystemView
                             : dynamic_cast<TCView *>(table)     ? kind::View
                                                                 : kind::Table;
        AddItem(itemKind, table->Name, table);
    }
    SortByCaption(0);
    if (HasRoutines(connection_->ServerVersion)) {
        // Marks where the routines begin. Sorting from here leaves the tables and views above them
        // alone.
        const size_t from = items_.size();
        TCRoutines &routines = *database->Routines;
        for (int i = 0; i < routines.Count(); ++i) {
            TCRoutine *routine = routines.GetRoutine(i);
            AddItem(routine->RoutineType == rtFunction ? kind::Function : kind::Procedure, routine->Name, routine);
        }
        SortByCaption(from);
    }
    if (HasEvents(connection_->ServerVersion)) {
        const size_t from = items_.size();
        TCEvents &events = *database->Events;
        for (int i = 0; i < events.Count(); ++i)
            AddItem(kind::Event, events.GetEvent(i)->Name, events.GetEvent(i));
        SortByCaption(from);
    }
}

// Lists the parts in groups: indexes, columns, foreign keys, triggers. Nothing is sorted here, so
// each group keeps the order of the model. A view that is not a base table gets its columns only.
void TObjectListModel::FillTable(TCTable *table)
{
    auto *base = dynamic_cast<TCBaseTable *>(table);
    if (base) {
        if (TCIndices *indices = base->GetIndices())
            for (int i = 0; i < indices->GetCount(); ++i)
                AddItem(kind::Index, indices->GetIndex(i)->GetCaption(), indices->GetIndex(i));
    }
    // The missing base is tested first, as it marks a plain view; a system view is a base table
    // too and needs its own kind.
    const int fieldKind = !base ? kind::ViewField : dynamic_cast<TCSystemView *>(table) ? kind::SystemViewField
                                                                                         : kind::Field;
    if (TCFields *fields = table->GetFields())
        for (int i = 0; i < fields->GetCount(); ++i)
            AddItem(fieldKind, fields->GetField(i)->Name, fields->GetField(i));
    if (!base)
        return;
    if (TCForeignKeys *foreignKeys = base->GetForeignKeys())
        for (int i = 0; i < foreignKeys->GetCount(); ++i)
            AddItem(kind::ForeignKey, foreignKeys->GetForeignKey(i)->Name, foreignKeys->GetForeignKey(i));
    if (HasTriggers(connection_->ServerVersion) && table->Database->Triggers) {
        TCTriggers &triggers = *table->Database->Triggers;
        // Triggers hang on the database, not on the table, so the whole list is searched for those
        // naming this table. The names must match exactly, case included.
        for (int i = 0; i < triggers.Count(); ++i)
            if (triggers.GetTrigger(i)->TableName == table->Name)
                AddItem(kind::Trigger, triggers.GetTrigger(i)->Name, triggers.GetTrigger(i));
    }
}

QString TObjectListModel::DateTimeText(const QDateTime &value) const
{
    if (!value.isValid())
        return {};
    TMySQLDateTime dateTime;
    dateTime.Date = value.date();
    dateTime.Microseconds = qint64(value.time().msecsSinceStartOfDay()) * 1000;
    return MySQLDateTimeToStr(Formats, dateTime);
}

QString TObjectListModel::ServerCell(const TItem &item, int column) const
{
    if (item.Kind == kind::Database) {
        auto *database = static_cast<TCDatabase *>(item.Object);
        switch (column) {
        case 1:
            return QString::number(database->Tables->GetCount());
        case 2:
            return KiloBytesText(database->GetSize(), Formats);
        case 3: {
            const QDateTime created = database->GetCreated();
            if (!created.isValid())
                return u"???"_s;
            TMySQLDate date;
            date.Date = created.date();
            return MySQLDateToStr(Formats, date);
        }
        default:
            return {};
        }
    }
    // The tool rows have only a count to show. They carry no object, so nothing from here on may
    // use item.Object.
    if (column != 1)
        return {};
    switch (item.Kind) {
    case kind::Hosts:
        return QString::number(connection_->Hosts->GetCount());
    case kind::Processes:
        return QString::number(connection_->Processes->Count());
    case kind::Stati:
        return QString::number(connection_->Stati->Count());
    case kind::Users:
        return QString::number(connection_->Users->GetCount());
    case kind::Variables:
        return QString::number(connection_->Variables->Count());
    default:
        return {};
    }
}

QString TObjectListModel::DatabaseCell(const TItem &item, int column) const
{
    switch (item.Kind) {
    case kind::View:
        return column == 1 ? Text(TextView) : QString();
    case kind::Table:
    case kind::SystemView: {
        auto *table = static_cast<TCTable *>(item.Object);
        // The cast goes through TCTable because FillDatabase stored a TCTable pointer; casting the
        // void pointer straight to TCBaseTable would skip any adjustment between the two classes.
        auto *base = static_cast<TCBaseTable *>(table);
        switch (column) {
        case 1:
            return base->Engine ? base->Engine->Name : u"???"_s;
        case 2:
            // A negative count stands for an unknown one.
            if (base->Rows < 0)
                return u"???"_s;
            // InnoDB gives only an estimate of its rows, hence the tilde: 1500 shows as ~1500.
            if (base->Engine && base->Engine->Name.compare(u"InnoDB"_s, Qt::CaseInsensitive) == 0)
                return u'~' + QString::number(base->Rows);
            return QString::number(base->Rows);
        case 3:
            // The added 1 keeps the figure from being zero: with both sizes 0 the cell reads 1 KB.
            return KiloBytesText(base->DataSize + base->IndexSize + 1, Formats);
        case 4:
            return base->Updated.isValid() ? DateTimeText(base->Updated) : u"???"_s;
        case 5:
            return base->Comment;
        default:
            return {};
        }
    }
    case kind::Procedure:
    case kind::Function: {
        auto *routine = static_cast<TCRoutine *>(item.Object);
        switch (column) {
        case 1:
            return routine->RoutineType == rtProcedure  ? u"Procedure"_s
                   : routine->RoutineType == rtFunction ? u"Function"_s
                                                        : u"???"_s;
        case 3:
            // One batch for every routine of the list, asked once per fill.
            if (!routineSourcesTried_) {
                // Set before the read, so that a read that raises is not repeated by each repaint;
                // the size cells then stay blank until the next Fill.
                routineSourcesTried_ = true;
                routineSourcesRead_ = database_->Routines->ReadSources();
            }
            return routineSourcesRead_ ? BytesText(routine->Source.size(), Formats) : QString();
        case 4:
            return routine->Updated.isValid() ? DateTimeText(routine->Updated) : u"???"_s;
        case 5:
            return routine->Comment;
        default:
            return {};
        }
    }
    case kind::Event: {
        auto *event = static_cast<TCEvent *>(item.Object);
        switch (column) {
        // Unlike tables and routines, an event without a valid time shows a blank cell, since
        // DateTimeText returns an empty text. The type, records and size columns have no case and
        // stay blank as well.
        case 4:
            return DateTimeText(event->Updated);
        case 5:
            return event->Comment;
        default:
            return {};
        }
    }
    default:
        return {};
    }
}

QString TObjectListModel::TablePartCell(const TItem &item, int column) const
{
    switch (item.Kind) {
    case kind::Index: {
        auto *index = static_cast<TCIndex *>(item.Object);
        if (column == 1) {
            QStringList columns;
            for (int i = 0; i < index->Columns->GetCount(); ++i) {
                const TCIndexColumn *indexColumn = index->Columns->GetColumn(i);
                // A positive length marks an index on the column's first characters only: a prefix
                // of 10 on name, followed by id, reads name(10),id.
                columns << indexColumn->FieldName()
                               + (indexColumn->Length > 0 ? u'(' + QString::number(indexColumn->Length) + u')'
                                                          : QString());
            }
            return columns.join(u',');
        }
        if (column == 4)
            return index->Unique ? u"unique"_s : index->Fulltext ? u"fulltext"_s : QString();
        return {};
    }
    case kind::Field:
    case kind::SystemViewField:
    case kind::ViewField: {
        auto *field = static_cast<TCField *>(item.Object);
        switch (column) {
        case 1:
            return field->DBTypeStr();
        case 2:
            return Text(field->NullAllowed ? TextYes : TextNo);
        case 3:
            // The extras column already says auto_increment, so no default is shown.
            if (field->AutoIncrement)
                return {};
            // Compared before unescaping, on the text as the model holds it. The angle brackets
            // set the null mark apart from an ordinary default text.
            if (field->Default == u"NULL")
                return u'<' + Text(TextNull) + u'>';
            return field->UnescapeValue(field->Default);
        case 4:
            return field->AutoIncrement ? u"auto_increment"_s : field->Charset();
        case 5:
            return item.Kind == kind::ViewField ? QString() : field->Comment;
        default:
            return {};
        }
    }
    case kind::ForeignKey: {
        auto *foreignKey = static_cast<TCForeignKey *>(item.Object);
        if (column == 1)
            return foreignKey->GetCaption();
        if (column == 4) {
            QStringList actions;
            // Delete comes before update, and empty texts drop out so that no stray comma is left.
            // Cascade with restrict gives "cascade on delete"; cascade with set null gives
            // "cascade on delete, set null on update".
            for (const QString &text :
                 {ActionText(foreignKey->OnDelete, true), ActionText(foreignKey->OnUpdate, false)})
                if (!text.isEmpty())
                    actions << text;
            return actions.join(u", "_s);
        }
        return {};
    }
    case kind::Trigger: {
        auto *trigger = static_cast<TCTrigger *>(item.Object);
        switch (column) {
        case 1:
            // Reads like "before insert orders". The last branch of each choice catches the rest:
            // any other timing is "after", any other event "delete".
            return (trigger->Timing == tmBefore ? u"before "_s : u"after "_s)
                   + (trigger->Event == teInsert   ? u"insert "_s
                      : trigger->Event == teUpdate ? u"update "_s
                                                   : u"delete "_s)
                   + trigger->TableName;
        default:
            return {}; // no column: no default and no extras
        }
    }
    default:
        return {};
    }
}

// Serves the containers that ItemText does not name: processes, status, variables, users and
// hosts. Host items fall to the default, as their list has only the caption column.
QString TObjectListModel::ServerListCell(const TItem &item, int column) const
{
    switch (item.Kind) {
    case kind::ProcessItem: {
        auto *process = static_cast<TCProcess *>(item.Object);
        switch (column) {
        case 1:
            return process->UserName;
        case 2:
            return process->Host;
        case 3:
            return process->DatabaseName;
        case 4:
            return process->Command;
        case 5: {
            QString info;
            SQLShorten(process->SQL, 30, info);
            return info;
        }
        case 6:
            return ExecutionTimeToStr(2, double(process->Time));
        case 7:
            return process->State;
        default:
            return {};
        }
    }
    case kind::StatusItem:
        return column == 1 ? static_cast<TCStatus *>(item.Object)->Value : QString();
    case kind::VariableItem:
        return column == 1 ? static_cast<TCVariable *>(item.Object)->Value : QString();
    case kind::UserItem: {
        auto *user = static_cast<TCUser *>(item.Object);
        return column == 1 ? user->FullName : column == 2 ? user->Description : QString();
    }
    default:
        return {};
    }
}

// Every cell text passes here, for painting and for sorting. The order of the tests matters: the
// caption needs no model and always shows, a stale list must not follow its object pointers, and a
// busy connection must not be asked.
QString TObjectListModel::ItemText(const TItem &item, int column) const
{
    if (column == 0)
        return item.Caption;
    if (stale_)
        return {};
    // A view paints also in the wait loop of another request: a cell read now would give that
    // request up.
    if (connection_->GetExecuting()) {
        // Starting a running timer would begin its interval anew, so a stream of paints could put
        // the refresh off again and again.
        if (!deferredCells_->isActive())
            deferredCells_->start();
        return {};
    }
    // A report cell may read the model while the view paints: its statements run here and now,
    // never through the wait loop, which would paint again in the middle of the request.
    connection_->BeginSynchron();
    // Ends the synchronous mode on every way out, also when a cell's read raises.
    struct End {
        TCConnection &connection;
        ~End() { connection.EndSynchron(); }
    } end{*connection_};
    // The container decides, not the item's kind, because the same kind can be a row in one list
    // and the container of another: a database is a row of the server list.
    switch (containerKind_) {
    case kind::Server:
        return ServerCell(item, column);
    case kind::Database:
        return DatabaseCell(item, column);
    case kind::Table:
    case kind::SystemView:
    case kind::View:
        return TablePartCell(item, column);
    default:
        return ServerListCell(item, column);
    }
}

QString TObjectListModel::CellText(int row, int column) const { return ItemText(Item(row), column); }

bool TObjectListModel::RightAligned(int column) const
{
    return column >= 0 && size_t(column) < columns_.size() && columns_[size_t(column)].Right;
}

// The list is flat, so a valid parent has no children; columnCount follows the same Qt rule.
int TObjectListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(order_.size());
}

int TObjectListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant TObjectListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return CellText(index.row(), index.column());
    case Qt::EditRole:
        return index.column() == 0 ? Caption(index.row()) : QVariant();
    case Qt::UserRole:
        // The item's kind, in every column: the current index of the report may be any cell.
        return ItemKind(index.row());
    case Qt::DecorationRole:
        return index.column() == 0 ? QVariant(SmallImages().Icon(ItemKind(index.row()))) : QVariant();
    case Qt::TextAlignmentRole:
        return RightAligned(index.column()) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags TObjectListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // CanEdit is an optional hook: without it no caption is editable. Only the caption column is
    // offered, which matches the test in setData.
    if (index.isValid() && index.column() == 0 && index.row() < rowCount() && CanEdit && CanEdit(index.row()))
        flags |= Qt::ItemIsEditable;
    // Tables, columns and routines are copied by a drop.
    if (DragData && index.isValid() && index.column() == 0 && index.row() < rowCount()) {
        const int k = ItemKind(index.row());
        if (k == kind::Table || k == kind::Field || k == kind::Procedure || k == kind::Function)
            flags |= Qt::ItemIsDragEnabled;
    }
    return flags;
}

QStringList TObjectListModel::mimeTypes() const
{
    return {TObjectDrag::MimeType()};
}

QMimeData *TObjectListModel::mimeData(const QModelIndexList &indexes) const
{
    QList<int> rows;
    // A selected row may arrive with several indexes, one for each column, but must go into the
    // drag data once.
    for (const QModelIndex &index : indexes)
        if (index.isValid() && !rows.contains(index.row()))
            rows.append(index.row());
    if (!DragData || rows.isEmpty())
        return nullptr;
    // Qt takes ownership of the returned object. The nullptr above means there is nothing to drag.
    auto *mime = new QMimeData;
    mime->setData(TObjectDrag::MimeType(), DragData(rows));
    return mime;
}

bool TObjectListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != 0 || index.row() >= rowCount() || !OnEdited)
        return false;
    // Hands the new caption to the hook and passes on its answer. The item's own caption is not
    // changed and no signal is sent here.
    return OnEdited(index.row(), value.toString());
}

QVariant TObjectListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || size_t(section) >= columns_.size())
        return {};
    if (role == Qt::DisplayRole)
        return columns_[size_t(section)].Caption;
    if (role == Qt::TextAlignmentRole)
        return RightAligned(section) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    return {};
}

// Orders the rows by their cell texts, not by the figures behind them, and carries the views'
// selections and current index along through the persistent indexes. A column out of range changes
// nothing and sends no signal.
void TObjectListModel::Sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> oldRows(size_t(before.size()));
    // Notes for each persistent index the item it stands on, not its row. This must come before
    // the sort, which overwrites order_.
    for (qsizetype i = 0; i < before.size(); ++i)
        oldRows[size_t(i)] = order_[size_t(before[i].row())];

    // The texts once per row: report cells may read the model.
    std::vector<QString> keys(items_.size());
    for (size_t i = 0; i < items_.size(); ++i)
        keys[i] = ItemText(items_[i], column);
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        const int c = QString::compare(keys[size_t(a)], keys[size_t(b)], Qt::CaseSensitive);
        // Descending swaps the comparison instead of negating it: equal texts then compare false
        // both ways, as stable_sort requires, and keep their present order.
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    sortColumn_ = column;

    // The inverse of order_, from item to shown row. If the sort leaves order_ as 2, 0, 1, then
    // shownAt is 1, 2, 0, and an index that stood on item 0 moves to row 1.
    std::vector<int> shownAt(items_.size());
    for (size_t row = 0; row < order_.size(); ++row)
        shownAt[size_t(order_[row])] = int(row);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after << index(shownAt[size_t(oldRows[size_t(i)])], before[i].column());
    // Must happen between the two layout signals; without it the views' selections would stay on
    // the old row numbers and so point at other objects.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace vx
