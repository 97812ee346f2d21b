/*
 * Fills a database's list of tables and views, either from information_schema.TABLES or, for older
 * servers, from the table status, and appends one object per usable row. Name look-ups load the
 * list first and rebuild their index when it is stale. CREATE texts come later in a batch whose
 * statements and results are matched by position, and the columns of views follow once that batch
 * has succeeded. Two side tables, types_ and columnsAsked_, are keyed by object address and so
 * must be emptied together with the list. The last part finds or makes the list's desktop XML
 * elements and keeps an index of them that repairs itself.
 */
#include "model/Tables.h"

#include "access/Errors.h"
#include "access/MySQLQuery.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Databases.h"
#include "model/Engines.h"
#include "model/RowValues.h"
#include "model/View.h"
#include "model/ViewField.h"
#include "settings/XMLNodeByPath.h"

#include <array>
#include <typeindex>

namespace vx {

namespace {

// Upper case, because KindOf compares them with the upper-cased server text; TableType hands out
// the same spellings.
const QString BaseTableType = QStringLiteral("BASE TABLE");
const QString SystemViewType = QStringLiteral("SYSTEM VIEW");
const QString ViewType = QStringLiteral("VIEW");

// A column the statement did not return counts as NULL, so optional columns need no check of their
// own.
bool IsNull(const TField *field) { return !field || field->IsNull(); }

// A byte count as KiB; NULL counts as 0.
qint64 KiB(const TField *field)
{
    if (IsNull(field))
        return 0;
    const QString text = field->AsString();
    // Empty text counts as 0 like NULL, while any other text that is no integer raises
    // EConvertError.
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const qint64 bytes = text.toLongLong(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    // Whole KiB, the remainder dropped: 16384 bytes give 16, 1023 bytes give 0.
    return bytes / 1024;
}

// The caller chooses what a missing, NULL or empty figure becomes. Read passes -1, so an unknown
// row count stays distinct from the 0 of an empty table.
qint64 Integer(const TField *field, qint64 null)
{
    if (IsNull(field))
        return null;
    const QString text = field->AsString();
    if (text.isEmpty())
        return null;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

// Engines by the exact text the rows give, resolved once per load.
class TEngineCache {
public:
    explicit TEngineCache(TCConnection &connection) : connection_(connection) {}
    TCEngine *operator()(const QString &name)
    {
        if (name.isEmpty())
            return nullptr;
        const auto found = engines_.constFind(name);
        if (found != engines_.cend())
            return *found;
        TCEngine *engine = connection_.EngineByName(name);
        // Whatever the look-up gave is kept, a null result included, so a name without an engine
        // is not searched again for the next row.
        engines_.insert(name, engine);
        return engine;
    }

private:
    TCConnection &connection_;
    QHash<QString, TCEngine *> engines_;
};

// The figures of a status row, by the column names of the statement that gave it.
struct TStatusColumns {
    TStatusColumns(const TMySQLQuery &query, const std::array<const char *, 10> &names)
    {
        // The order must match that of the names passed in: names[i] fills fields[i]. Swapping two
        // entries on one side only would, for instance, file index sizes as data sizes.
        const TField **fields[] = {&engine, &rowFormat,     &rows,    &data,    &index,
                                   &free,   &autoIncrement, &created, &updated, &checked};
        // Looked up once per statement. The pointers then give the values of the row the query
        // stands on, so the query has to outlive this object.
        for (size_t i = 0; i < names.size(); ++i)
            *fields[i] = query.FindField(QString::fromLatin1(names[i]));
    }
    void Read(TCBaseTable &table, TEngineCache &engines, bool systemView) const
    {
        table.Engine = engines(FieldText(engine));
        table.RowType = StrToRowType(FieldText(rowFormat));
        // A system view gets -1, the same value as an unknown count, whatever the server reports.
        table.Rows = systemView ? -1 : Integer(rows, -1);
        table.DataSize = KiB(data);
        table.IndexSize = KiB(index);
        table.DataFree = KiB(free);
        // Read as unsigned 64 bit, since a BIGINT UNSIGNED counter can exceed the qint64 range
        // that Integer covers. Text that is no number gives 0 here instead of raising.
        table.AutoIncrement = IsNull(autoIncrement) ? 0 : FieldText(autoIncrement).toULongLong();
        table.Created = FieldDateTime(created);
        table.Updated = FieldDateTime(updated);
        table.Checked = FieldDateTime(checked);
    }
    const TField *engine = nullptr, *rowFormat = nullptr, *rows = nullptr, *data = nullptr, *index = nullptr,
                 *free = nullptr, *autoIncrement = nullptr, *created = nullptr, *updated = nullptr, *checked = nullptr;
};

} // namespace

TCTables::TCTables(TCDatabase *database) : TCServerList(database, cnWhenLoaded), Database(database)
{
    // The database is still being built here: its desktop element is looked for on first use.
}

TCTables::~TCTables()
{
    // Comes before Clear, because clearing a loaded list tells the windows and this list is about
    // to vanish. Within a destructor the call reaches this class's Clear, even for an object of a
    // derived class.
    Silence();
    Clear();
}

TCTables::TKind TCTables::KindOf(const QString &tableType, int serverVersion, bool informationSchema)
{
    // Tested before the text is looked at: version 50003 with informationSchema set gives
    // tkSystemView even for a type that would otherwise be unknown.
    if (informationSchema && serverVersion >= 50000 && serverVersion <= 50011)
        return tkSystemView;
    const QString type = tableType.toUpper();
    if (type == BaseTableType || type == QLatin1String("SEQUENCE") || type == QLatin1String("SYSTEM VERSIONED"))
        return tkBaseTable;
    if (type == SystemViewType)
        return tkSystemView;
    if (type == ViewType)
        return tkView;
    // An empty type ends here too, and the loader then leaves the row out.
    return tkUnknown;
}

QString TCTables::StatusComment(const QString &comment)
{
    const qsizetype note = comment.indexOf(QLatin1String("InnoDB free: "));
    if (note < 0)
        return comment;
    // Trimmed before the semicolon test, as the blank behind it would hide it: "my note; InnoDB
    // free: 4096 kB" is cut to "my note; ", trimmed to "my note;" and ends as "my note". A comment
    // that is nothing but the free space note becomes empty.
    QString own = comment.left(note).trimmed();
    if (own.endsWith(u';'))
        own.chop(1);
    return own;
}

TCBaseTable *TCTables::GetBaseTable(int index) const { return dynamic_cast<TCBaseTable *>(GetTable(index)); }

QString TCTables::TableType(const TCTable *table) const
{
    // A recorded text goes before the class, since a SEQUENCE is held as a plain base table and
    // its class would answer "BASE TABLE".
    const auto found = types_.constFind(table);
    if (found != types_.cend())
        return *found;
    if (dynamic_cast<const TCView *>(table))
        return ViewType;
    // Must be asked before the fallback: a system view is a base table by inheritance, so testing
    // for the base class first would hide it.
    if (dynamic_cast<const TCSystemView *>(table))
        return SystemViewType;
    return BaseTableType;
}

TCTable *TCTables::Append(std::unique_ptr<TCTable> table, const QString &type)
{
    // Taken before the move, which leaves the unique_ptr empty; the list owns the table from then
    // on.
    TCTable *added = table.get();
    items_.push_back(std::move(table));
    // Only what the class cannot tell is stored: "SEQUENCE" for a base table gets an entry, "BASE
    // TABLE" or an empty type gets none.
    if (!type.isEmpty() && type != TableType(added))
        types_.insert(added, type);
    byNameValid_ = false;
    return added;
}

TCTable *TCTables::Add(TCTable &table)
{
    // The type has to come from the list the table belongs to, as this list has no entry for it. A
    // table without a list gives an empty type, and the copy then answers by its class.
    const QString type =
        table.Database && table.Database->Tables ? table.Database->Tables->TableType(&table) : QString();
    if (dynamic_cast<TCView *>(&table)) {
        auto view = std::make_unique<TCView>(Database, table.Name);
        view->Assign(table, false);
        return Append(std::move(view), type);
    }
    if (dynamic_cast<TCBaseTable *>(&table)) {
        auto copy = std::make_unique<TCBaseTable>(Database, table.Name);
        copy->Assign(table, false);
        // The copy of a system view is a plain base table, so its old type is dropped and
        // TableType reports "BASE TABLE" for it.
        return Append(std::move(copy), type == SystemViewType ? QString() : type);
    }
    // Neither view nor base table: nothing was appended, and callers have to expect null.
    return nullptr;
}

void TCTables::Assign(TCTables &source)
{
    Clear();
    // Goes through items_ rather than GetCount, so copying does not make an unloaded source load.
    // The copy then takes over the unloaded state and reads for itself on first use.
    for (const auto &table : source.items_)
        Add(*table);
    // The copy holds what the source read: loading it again would add the server's tables twice.
    loaded_ = source.loaded_;
}

void TCTables::Clear()
{
    // Both are keyed by the addresses of tables about to be freed. A later table could be given
    // the same address and would then inherit a foreign type or be passed over when view columns
    // are read.
    types_.clear();
    columnsAsked_.clear();
    TCServerList::Clear();
}

int TCTables::IndexOf(const TCTable *table) const
{
    // Compares addresses, not names, and does not load the list. The walk starts at the end, so a
    // table just appended is found at once.
    for (int i = int(items_.size()) - 1; i >= 0; --i)
        if (items_[size_t(i)].get() == table)
            return i;
    return -1;
}

void TCTables::Read()
{
    // Without a connection nothing is read and nothing is reported.
    if (!Database || !Database->Connection())
        return;
    TCConnection &connection = *Database->Connection();
    // Names and comments come in the database's character set where the session sets none.
    if (connection.Session() && !connection.SessionFixesCharset() && Database->GetDefaultCharset().isEmpty())
        return;
    TReadAnyway loaded(*this);
    // Called for its effect, the number is dropped: the engines should be there before the rows
    // are walked, because each row's engine name is resolved in that loop.
    connection.Engines->Count();
    // Version 50001 still takes the status, 50002 is the first to take information_schema.
    if (ListsFromInformationSchema(connection.ServerVersion))
        LoadInformationSchema();
    else
        LoadStatus();
}

void TCTables::LoadInformationSchema()
{
    TCConnection &connection = *Database->Connection();
    TMySQLQuery query;
    if (!Database->ReadSchemaRows(query, QStringLiteral("TABLES"), QStringLiteral("TABLE_SCHEMA")))
        return;

    const TField *nameField = query.FindField(QStringLiteral("TABLE_NAME"));
    const TField *typeField = query.FindField(QStringLiteral("TABLE_TYPE"));
    // The lists show the comment without reading each table's definition.
    const TField *commentField = query.FindField(QStringLiteral("TABLE_COMMENT"));
    const TStatusColumns figures(query, {"ENGINE", "ROW_FORMAT", "TABLE_ROWS", "DATA_LENGTH", "INDEX_LENGTH",
                                         "DATA_FREE", "AUTO_INCREMENT", "CREATE_TIME", "UPDATE_TIME", "CHECK_TIME"});
    // No table can be made without its name and type; the remaining columns are optional.
    if (!nameField || !typeField)
        return;

    // Compares the objects, not their names, and is false as long as the connection knows no
    // information_schema.
    const bool informationSchema = connection.InformationSchema && Database == connection.InformationSchema;
    TEngineCache engineByName(connection);
    QStringList skipped;
    // A negative count must not reach the cast, where it would turn into a huge reservation.
    // Skipped rows only leave some room unused.
    items_.reserve(size_t(query.RecordCount() > 0 ? query.RecordCount() : 0));
    for (; !query.Eof(); query.Next()) {
        const QString name = nameField->AsString();
        const QString type = typeField->AsString();
        const TKind kind = KindOf(type, connection.ServerVersion, informationSchema);
        if (kind == tkUnknown) {
            // Skipped with one report after the list; the rows behind it still count.
            skipped.append(
                QStringLiteral("Unknown TABLE_TYPE \"%1\" for Table \"%2\". Table will be ignored.").arg(type, name));
            continue;
        }
        if (kind == tkView) {
            auto view = std::make_unique<TCView>(Database, name);
            view->Read = true;
            Append(std::move(view), QString());
            continue;
        }
        std::unique_ptr<TCBaseTable> table = kind == tkSystemView ? std::make_unique<TCSystemView>(Database, name)
                                                                  : std::make_unique<TCBaseTable>(Database, name);
        figures.Read(*table, engineByName, kind == tkSystemView);
        if (commentField)
            table->Comment = StatusComment(FieldText(commentField));
        // Upper-cased to match the spellings TableType returns. A system view passes no type, so
        // the odd texts of early servers are not recorded and its class answers "SYSTEM VIEW".
        Append(std::move(table), kind == tkBaseTable ? type.toUpper() : QString());
    }
    if (!skipped.isEmpty())
        connection.ShowError(EDatabaseError(skipped.join(u'\n')));
}

// The status is read without any table type, so each row becomes a plain base table and TableType
// answers by class.
void TCTables::LoadStatus()
{
    TCConnection &connection = *Database->Connection();
    TMySQLQuery query;
    if (!Database->RunSQL(&query, QStringLiteral("SHOW TABLE STATUS FROM ") +
                                      Database->EscapeIdentifier(Database->Name) + u';'))
        return;
    const TField *nameField = query.FindField(QStringLiteral("Name"));
    TStatusColumns figures(query, {"Type", "Row_format", "Rows", "Data_length", "Index_length", "Data_free",
                                   "Auto_increment", "Create_time", "Update_time", "Check_time"});
    // The engine column is called Type by some servers and Engine by others. The second name is
    // tried before the first row is read, as Read goes through this pointer.
    if (!figures.engine)
        figures.engine = query.FindField(QStringLiteral("Engine"));
    const TField *commentField = query.FindField(QStringLiteral("Comment"));
    if (!nameField)
        return;
    TEngineCache engineByName(connection);
    for (; !query.Eof(); query.Next()) {
        auto table = std::make_unique<TCBaseTable>(Database, nameField->AsString());
        figures.Read(*table, engineByName, false);
        table->Comment = StatusComment(FieldText(commentField));
        Append(std::move(table), QString());
    }
}

bool TCTables::LowerNames() const
{
    const TCConnection *connection = Database ? Database->Connection() : nullptr;
    return connection && connection->LowerCaseTableNames;
}

QString TCTables::Key(const QString &name) const { return LowerNames() ? name.toLower() : name; }

void TCTables::Reindexed()
{
    byNameValid_ = true;
    // The case rule the index keys were built under; TableByName compares it with the current one.
    byNameLower_ = LowerNames();
}

TCTable *TCTables::TableByName(const QString &name)
{
    // The empty name is tested first, so it does not trigger a load; GetCount loads the list and
    // is negative if that could not start.
    if (name.isEmpty() || GetCount() < 0)
        return nullptr;
    // A changed case rule makes the index useless even if no table changed: "Orders" is filed as
    // "orders" under one rule and as "Orders" under the other.
    if (!byNameValid_ || byNameLower_ != LowerNames())
        Reindex();
    return Find(name);
}

void TCTables::ViewCleared(const TCView *view) { columnsAsked_.remove(view); }

// With a null table and prefetching on, all missing texts are read; with prefetching off, only the
// view columns are.
bool TCTables::ReadSources(TCTable *table)
{
    if (GetCount() < 0)
        return false;
    // A view asked for its columns while its own text is being read.
    if (readingSources_)
        return false;
    readingSources_ = true;
    // Resets the flag on every way out, exceptions included. If it stayed set, each later call
    // would return false at once.
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{readingSources_};

    TCConnection &connection = *Database->Connection();
    const bool prefetch = connection.PrefetchSources();
    const QString quotedDatabase = Database->EscapeIdentifier(Database->Name) + u'.';
    QString script;
    // Runs parallel to the statements in script: targets[i] receives the text from results[i], so
    // both must grow together in the loop.
    std::vector<TCTable *> targets;
    // Stored results, made by the batch: each is read after all have come.
    TMySQLQueries receivers;
    TMySQLCreatedDataSets results;
    bool views = false;
    for (const auto &entry : items_) {
        TCTable *candidate = entry.get();
        // A text already read is kept and not asked for again; other tables than the requested one
        // join only when the connection prefetches.
        if (!candidate->SourceText.isEmpty() || (candidate != table && !prefetch))
            continue;
        const bool view = dynamic_cast<TCView *>(candidate) != nullptr;
        views = views || view;
        script += (view ? QStringLiteral("SHOW CREATE VIEW ") : QStringLiteral("SHOW CREATE TABLE ")) + quotedDatabase +
                  Database->EscapeIdentifier(candidate->Name) + QStringLiteral(";\r\n");
        targets.push_back(candidate);
    }

    bool result = true;
    if (!targets.empty()) {
        const bool single = SourcesOneByOne(connection.ServerVersion, views);
        if (single)
            connection.BeginSingleStatements();
        // Pairs the Begin above with its End even when an exception passes. It closes with this
        // block, so ReadViewColumns already runs in the normal mode.
        struct End {
            TCConnection &connection;
            bool single;
            ~End()
            {
                if (single)
                    connection.EndSingleStatements();
            }
        } end{connection, single};
        result = Database->ExecuteSQLs(script, receivers, &results);
        // One retry only, and only if the locks could be released. The containers are emptied
        // first, so that the second run's results start at index 0 again and line up with targets.
        if (!result && connection.LastError == 1100 && Database->UnlockTables()) {
            receivers.clear();
            results.clear();
            result = Database->ExecuteSQLs(script, receivers, &results);
        }
        if (result)
            for (size_t i = 0; i < targets.size() && i < results.size(); ++i) {
                auto *query = dynamic_cast<TMySQLQuery *>(results[i].get());
                if (!query)
                    continue;
                query->Open();
                // A statement without a row leaves SourceText empty, so the table is asked for
                // again by a later call.
                if (query->Eof())
                    continue;
                const bool view = dynamic_cast<TCView *>(targets[i]) != nullptr;
                if (const TField *text =
                        query->FindField(view ? QStringLiteral("Create View") : QStringLiteral("Create Table")))
                    targets[i]->SourceText = text->AsString() + u';';
                // Taken from the same row as the text, while the query still stands on it.
                if (view)
                    static_cast<TCView *>(targets[i])->Settings.Read(*query);
            }
    }

    if (connection.ServerVersion >= 50000 && result)
        result = ReadViewColumns();
    return result;
}

bool TCTables::ReadViewColumns()
{
    TCConnection &connection = *Database->Connection();
    // Called for its effect before InformationSchema is fetched in the next line. If that is still
    // null, the connection itself escapes the values and runs the query.
    connection.Databases->Count();
    TCDatabase *schema = connection.InformationSchema;
    const auto literal = [&](const QString &text) {
        return schema ? schema->EscapeValue(text) : connection.EscapeString(text);
    };
    QString names;
    QHash<QString, TCView *> views;
    for (const auto &entry : items_) {
        auto *view = dynamic_cast<TCView *>(entry.get());
        if (!view || view->FieldList()->GetCount() > 0 || columnsAsked_.contains(view))
            continue;
        // Marked before the query runs, so a view for which the server returns no columns is not
        // asked about on each call.
        columnsAsked_.insert(view);
        // Filed under the same key rule as the rows are looked up with: where the server lowers
        // names, "MyView" is filed as "myview" and a row saying "MYVIEW" still finds it.
        views.insert(Key(view->Name), view);
        if (!names.isEmpty())
            names += u',';
        names += literal(view->Name);
    }
    // Also keeps an empty "IN ()" out of the statement, which the server would reject as a syntax
    // error.
    if (views.isEmpty())
        return true;

    const QString schemaName = schema ? schema->Name : QStringLiteral("information_schema");
    const QString tableName = connection.EscapeIdentifier(QStringLiteral("TABLE_NAME"));
    const QString sql = QStringLiteral("SELECT * FROM ") + connection.EscapeIdentifier(schemaName) + u'.' +
                        connection.EscapeIdentifier(QStringLiteral("COLUMNS")) + QStringLiteral(" WHERE ") +
                        connection.EscapeIdentifier(QStringLiteral("TABLE_SCHEMA")) + u'=' + literal(Database->Name) +
                        QStringLiteral(" AND ") + tableName + QStringLiteral(" IN (") + names +
                        QStringLiteral(") ORDER BY ") + tableName + u',' +
                        connection.EscapeIdentifier(QStringLiteral("ORDINAL_POSITION")) + u';';
    TMySQLQuery query;
    if (!(schema ? schema->RunSQL(&query, sql) : connection.RunSQL(&query, sql))) {
        // Asked again on the next use.
        for (TCView *view : std::as_const(views))
            columnsAsked_.remove(view);
        return false;
    }

    const TField *viewField = query.FindField(QStringLiteral("TABLE_NAME"));
    const TField *nameField = query.FindField(QStringLiteral("COLUMN_NAME"));
    const TField *typeField = query.FindField(QStringLiteral("COLUMN_TYPE"));
    const TField *charsetField = query.FindField(QStringLiteral("CHARACTER_SET_NAME"));
    const TField *collationField = query.FindField(QStringLiteral("COLLATION_NAME"));
    const TField *nullableField = query.FindField(QStringLiteral("IS_NULLABLE"));
    const TField *defaultField = query.FindField(QStringLiteral("COLUMN_DEFAULT"));
    const TField *extraField = query.FindField(QStringLiteral("EXTRA"));
    const TField *commentField = query.FindField(QStringLiteral("COLUMN_COMMENT"));
    // The query itself worked, so this counts as success and the views stay marked as asked.
    if (!viewField || !nameField || !typeField)
        return true;
    for (; !query.Eof(); query.Next()) {
        TCView *view = views.value(Key(viewField->AsString()), nullptr);
        if (!view)
            continue;
        TCFields &fields = *view->FieldList();
        TCViewField field(&fields);
        field.Name = nameField->AsString();
        // "text /*M!100301 COMPRESSED*/" leaves "COMPRESSED" behind the type.
        field.Extra = ParseColumnType(typeField->AsString(), field);
        // Columns without a character set, such as numbers, give NULL here and are left as they
        // are.
        if (!IsNull(charsetField))
            field.SetCharset(charsetField->AsString());
        field.Collation = FieldText(collationField);
        field.NullAllowed = FieldText(nullableField).compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
        // The server's literal; NULL on a column that refuses NULL means no default at all.
        field.Default = FieldText(defaultField);
        // Needs NullAllowed from above: a column that accepts NULL keeps the text "NULL" as its
        // default.
        if (!field.NullAllowed && field.Default.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
            field.Default.clear();
        field.AutoIncrement = FieldText(extraField).contains(QLatin1String("AUTO_INCREMENT"), Qt::CaseInsensitive);
        field.Comment = FieldText(commentField);
        // The last field so far, null for the first. Must be set before the field is added, and
        // relies on the ORDINAL_POSITION order of the query to chain the columns as the view has
        // them.
        field.FieldBefore = fields.GetCount() > 0 ? fields.GetField(fields.GetCount() - 1) : nullptr;
        fields.AddField(field);
    }
    return true;
}

QDomElement TCTables::XMLNode() const
{
    // The search runs at most once, even if it finds nothing. A call made before there is a
    // session does not use it up.
    if (!xmlSearched_ && xmlNode_.isNull() && Database && Database->Connection() && Database->Connection()->Session()) {
        xmlSearched_ = true;
        // Only looked for: the desktop file gets no database element by a mere look-up.
        const QDomElement databases = XMLNodeByPath(Database->Connection()->Session()->GetDesktopNode(),
                                                    QStringLiteral("databrowser\\databases"), false)
                                          .toElement();
        QDomElement own;
        const QString upper = Database->Name.toUpper();
        for (QDomElement child = databases.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
            if (child.attribute(QStringLiteral("name")).toUpper() == upper)
                own = child; // the last match wins, as for the database itself
        if (!own.isNull())
            xmlNode_ = own.firstChildElement(QStringLiteral("tables"));
    }
    return xmlNode_;
}

QDomElement TCTables::GetXMLNode()
{
    if (XMLNode().isNull() && Database) {
        QDomElement parent = Database->GetXMLNode();
        if (parent.isNull())
            return {};
        // Looked for again before one is made, since XMLNode searches only once and the element
        // may have appeared since; creating it blindly could leave two.
        xmlNode_ = parent.firstChildElement(QStringLiteral("tables"));
        if (xmlNode_.isNull()) {
            xmlNode_ = parent.ownerDocument().createElement(QStringLiteral("tables"));
            parent.appendChild(xmlNode_);
        }
        // The index described another "tables" element or none, so it starts afresh with this one.
        nodes_.clear();
        lastNode_.clear();
    }
    return xmlNode_;
}

QDomElement TCTables::TableNode(const QString &name) const
{
    const QDomElement tables = XMLNode();
    if (tables.isNull() || name.isEmpty())
        return {};
    const QString key = name.toLower();
    const QString tag = QStringLiteral("table");
    const QString attribute = QStringLiteral("name");
    // Elements taken out since the index was built: start again.
    if (!lastNode_.isNull() && lastNode_.parentNode() != tables) {
        nodes_.clear();
        lastNode_.clear();
    }
    // Elements are appended: only those behind the last one seen are new.
    QDomElement next = lastNode_.isNull() ? tables.firstChildElement(tag) : lastNode_.nextSiblingElement(tag);
    for (; !next.isNull(); next = next.nextSiblingElement(tag)) {
        nodes_.insert(next.attribute(attribute).toLower(), next); // the last match wins
        lastNode_ = next;
    }
    const QDomElement found = nodes_.value(key);
    // A miss is returned as a null element. A hit counts only if it still sits below "tables" and
    // still bears the name, as the index is not told of changes in the document.
    if (found.isNull() || (found.parentNode() == tables && found.attribute(attribute).toLower() == key))
        return found;
    // Renamed or taken out since it was indexed: index all again.
    nodes_.clear();
    lastNode_.clear();
    // Goes one level deep at most: the index is now rebuilt from the present children, so whatever
    // it finds passes the test above.
    return TableNode(name);
}

} // namespace vx
