/*
 * Represents one database on a connection: it makes the object lists the server version supports,
 * reads the database's defaults on demand and sends statements through the connection. RunSQL,
 * ExecuteSQL and ExecuteSQLs first call SwitchCharset, which may need the default character set.
 * That value comes from ParseCreateDatabase, which works on the text that GetSource fetches and
 * keeps in Source. An empty string means "not known yet" for the text, character set and collation
 * alike, so clearing them is enough to have them read again.
 */
#include "model/Database.h"

#include "access/MySQLQuery.h"
#include "access/SQLUtils.h"
#include "model/Connection.h"
#include "model/Databases.h"
#include "model/Events.h"
#include "model/ObjectSettings.h"
#include "model/ObjectVersions.h"
#include "model/Routines.h"
#include "model/SQLCursor.h"
#include "model/Tables.h"
#include "model/Triggers.h"

#include <QDomDocument>

namespace vx {

TCConnection *ConnectionOf(const TCDatabase *database) { return database ? database->Connection() : nullptr; }

TCDatabase::TCDatabase(TCConnection *connection, const QString &name)
    : Name(name), connection_(connection)
{
    // Made once the connection is set: the lists look at it.
    const int version = connection ? connection->ServerVersion : 0;
    // A list the server's version does not support stays null, so the pointer has to be tested
    // before use. Without a connection the version counts as 0.
    if (TCObjectVersions::Routines(version))
        Routines = std::make_unique<TCRoutines>(this);
    Tables = std::make_unique<TCTables>(this);
    if (TCObjectVersions::Triggers(version))
        Triggers = std::make_unique<TCTriggers>(this);
    if (TCObjectVersions::Events(version))
        Events = std::make_unique<TCEvents>(this);
}

// Defined here because the unique_ptr members need the complete list classes, which the header
// only declares.
TCDatabase::~TCDatabase() = default;

std::unique_ptr<TCDatabase> TCDatabase::CreateEmpty(TCConnection *connection)
{
    auto database = std::make_unique<TCDatabase>(connection, QString());
    // The constructor has already made the lists for this version; a working copy gives them up
    // again.
    database->Tables.reset();
    database->Routines.reset();
    database->Triggers.reset();
    database->Events.reset();
    return database;
}

QString TCDatabase::GetDefaultCharset()
{
    if (defaultCharset_.isEmpty())
        ParseCreateDatabase();
    return defaultCharset_;
}

QString TCDatabase::GetDefaultCollation()
{
    // Parsing replaces the character set as well as the collation. The collation stays empty when
    // the text names none, and the next call then parses again.
    if (DefaultCollation.isEmpty())
        ParseCreateDatabase();
    return DefaultCollation;
}

void TCDatabase::Assign(TCDatabase &source)
{
    Clear();
    // The connection must be taken over before SetDefaultCharset, which looks up the code page
    // through it.
    connection_ = source.connection_;
    Name = source.Name;
    SetDefaultCharset(source.GetDefaultCharset());
    DefaultCollation = source.GetDefaultCollation();
}

void TCDatabase::Clear()
{
    defaultCharset_.clear();
    // The code page is derived from the character set and must be forgotten with it.
    codePage_ = 0;
    DefaultCollation.clear();
    Source.clear();
    if (Tables)
        Tables->Clear();
    if (Routines)
        Routines->Clear();
    if (Triggers)
        Triggers->Clear();
}

bool TCDatabase::UseDatabase() { return connection_ && connection_->SelectDatabase(Name); }

namespace {

// "utf8" is the older name of utf8mb3.
bool SameCharset(const QString &a, const QString &b)
{
    // Both names are brought to one form before comparing: "UTF8" becomes "utf8" and then
    // "utf8mb3", so it equals "utf8mb3", while "utf8mb4" stays different.
    const auto normal = [](const QString &name) {
        const QString lower = name.toLower();
        return lower == QLatin1String("utf8") ? QStringLiteral("utf8mb3") : lower;
    };
    return normal(a) == normal(b);
}

} // namespace

bool TCDatabase::RunSQLUnder(const TCObjectSettings &settings, const QString &sql)
{
    if (!connection_)
        return false;
    if (!settings.Known || connection_->ServerVersion < 50000)
        return RunSQL(nullptr, sql);
    SwitchCharset();
    TCConnection &connection = *connection_;
    QString oldMode, oldCollation, oldZone;
    {
        TMySQLQuery query;
        // When the current values cannot be read, sql is not sent at all, because the session
        // could not be set back afterwards.
        if (!connection.RunSQL(&query, QStringLiteral("SELECT @@SESSION.sql_mode, @@SESSION.collation_connection, "
                                                      "@@SESSION.time_zone;")) ||
            query.Eof())
            return false;
        oldMode = query.Fields().at(0)->AsString();
        oldCollation = query.Fields().at(1)->AsString();
        oldZone = query.Fields().at(2)->AsString();
    }
    const QString oldCharset = connection.Charset();
    // Serves both for setting and for restoring. An empty SQL mode is a real value, so ModeKnown
    // decides whether it is written; an empty collation or time zone is left out. With the mode
    // known but empty, collation latin1_bin and no zone, the statement sets sql_mode to an empty
    // string and collation_connection to latin1_bin.
    const auto assignments = [&connection, &settings](const QString &mode, const QString &collation,
                                                      const QString &zone) {
        QStringList list;
        if (settings.ModeKnown)
            list.append(QStringLiteral("sql_mode=") + connection.EscapeString(mode));
        if (!collation.isEmpty())
            list.append(QStringLiteral("collation_connection=") + connection.EscapeString(collation));
        if (!zone.isEmpty())
            list.append(QStringLiteral("time_zone=") + connection.EscapeString(zone));
        return list.isEmpty() ? QString() : QStringLiteral("SET SESSION ") + list.join(QStringLiteral(", ")) + u';';
    };
    const auto set = [&connection](const QString &assignment) {
        return assignment.isEmpty() || connection.RunSQL(nullptr, assignment);
    };
    // The text is sent in the object's character set: its literals mean what they meant.
    const bool charset = !settings.CharsetClient.isEmpty() && !SameCharset(settings.CharsetClient, oldCharset);
    bool success = false;
    try {
        if (charset)
            connection.SetCharset(settings.CharsetClient);
        // The collation is set after the character set, since changing a connection's character
        // set also changes its collation; restoring keeps the same order. If the settings are
        // refused, sql is not run.
        success = set(assignments(settings.SqlMode, settings.CollationConnection, settings.TimeZone)) &&
                  connection.RunSQL(nullptr, sql);
    } catch (...) {
        if (charset)
            connection.SetCharset(oldCharset);
        set(assignments(oldMode, oldCollation, oldZone));
        // The session is set back before the exception goes on, so the caller's later statements
        // run under the old settings.
        throw;
    }
    // The statement's own error is what the caller reads.
    const int error = connection.LastError;
    const QString message = connection.LastErrorMessage;
    if (charset)
        connection.SetCharset(oldCharset);
    set(assignments(oldMode, oldCollation, oldZone));
    connection.LastError = error;
    connection.LastErrorMessage = message;
    return success;
}

bool TCDatabase::ReadSchemaRows(TMySQLQuery &query, const QString &table, const QString &schemaColumn,
                                const QString &condition)
{
    if (!connection_)
        return false;
    TCConnection &connection = *connection_;
    connection.Databases->Count(); // finds information_schema
    TCDatabase *schema = connection.InformationSchema;
    const QString schemaName = schema ? schema->Name : QStringLiteral("information_schema");
    // The value is escaped by the same object that sends the statement below, so that it matches
    // the code page used for sending.
    const QString literal = schema ? schema->EscapeValue(Name) : connection.EscapeString(Name);
    QString sql = QStringLiteral("SELECT * FROM ") + connection.EscapeIdentifier(schemaName) + u'.' +
                  connection.EscapeIdentifier(table) + QStringLiteral(" WHERE ") +
                  connection.EscapeIdentifier(schemaColumn) + u'=' + literal;
    // The condition goes into the statement as it is, so the caller must have quoted its names and
    // values. For table EVENTS, column EVENT_SCHEMA and database shop, the query reads the EVENTS
    // rows whose EVENT_SCHEMA equals shop, narrowed by the condition.
    if (!condition.isEmpty())
        sql += QStringLiteral(" AND ") + condition;
    sql += u';';
    return schema ? schema->RunSQL(&query, sql) : connection.RunSQL(&query, sql);
}

QString TCDatabase::GetSource(bool dropBeforeCreate)
{
    // Text with a DROP is built anew each time and never stored, so Source holds only the CREATE
    // statement.
    if (!Source.isEmpty() && !dropBeforeCreate)
        return Source;
    QString source;
    const int version = connection_ ? connection_->ServerVersion : 0;
    // The first servers with information_schema cannot show how it was made.
    // An empty name (a fixed list's) has no CREATE text to ask for.
    if (connection_ && !Name.isEmpty() &&
        !(version >= 50000 && version <= 50007 && connection_->InformationSchema == this)) {
        const QString quoted = connection_->EscapeIdentifier(Name);
        if (dropBeforeCreate)
            source = QStringLiteral("DROP DATABASE IF EXISTS ") + quoted + QStringLiteral(";\r\n");
        if (version >= 40101) {
            connection_->ResetCharset();
            // This goes straight to the connection: the class's own RunSQL would call
            // SwitchCharset, which can ask for the default character set and so lead back here.
            TMySQLQuery query;
            if (connection_->RunSQL(&query, QStringLiteral("SHOW CREATE DATABASE ") + quoted + u';') && !query.Eof())
                source += query.FieldByName(QStringLiteral("Create Database")).AsString() + u';';
        } else {
            source += QStringLiteral("CREATE DATABASE ") + quoted + QStringLiteral(";\r\n");
        }
    }
    // A failed read stores an empty text, which counts as unread, so the next call asks the server
    // again.
    if (!dropBeforeCreate)
        Source = source;
    return source;
}

QString TCDatabase::GetSourceText()
{
    if (Source.isEmpty())
        GetSource(false);
    return Source;
}

bool TCDatabase::ParseCreateDatabase()
{
    // The old values go first, so a failed read leaves them unknown instead of outdated.
    defaultCharset_.clear();
    DefaultCollation.clear();
    codePage_ = 0;
    if (!connection_)
        return false;
    const QString text = GetSourceText();
    if (text.isEmpty())
        return false;
    // For these servers GetSource writes a bare CREATE DATABASE that names no character set, so
    // the one in use at connect stands in and the collation stays empty.
    if (connection_->ServerVersion < 40101) {
        SetDefaultCharset(connection_->CharsetAtConnect);
        return true;
    }
    TSQLCursor sql(SQLTrimStmt(connection_->ResolveVersionComments(text)));
    sql.Trim();
    sql.SkipKeyword(u"CREATE");
    sql.SkipKeyword(u"DATABASE");
    ReadIdentifier(sql);
    // The cursor only moves forward, so the clauses are looked for in the order the server writes
    // them: character set, then collation. Either may be absent.
    sql.Trim();
    if (sql.SkipKeyword(u"DEFAULT CHARACTER SET") || sql.SkipKeyword(u"CHARACTER SET"))
        SetDefaultCharset(ReadWord(sql));
    sql.Trim();
    // Whatever follows (a COMMENT on newer servers) says nothing about the defaults.
    if (sql.SkipKeyword(u"DEFAULT COLLATE") || sql.SkipKeyword(u"COLLATE"))
        DefaultCollation = ReadWord(sql);
    return true;
}

void TCDatabase::SetDefaultCharset(const QString &name)
{
    defaultCharset_ = name;
    // Without a name or a connection the code page is 0, and StatementCodePage then falls back to
    // the connection's.
    codePage_ = connection_ && !name.isEmpty() ? connection_->CharsetToCodePage(name) : 0;
}

void TCDatabase::SwitchCharset()
{
    // GetDefaultCharset is reached only when the connection switches character sets and the
    // session does not fix one; otherwise no CREATE text is read for this.
    if (connection_ && connection_->SwitchesCharsets() && !connection_->SessionFixesCharset())
        connection_->SetCharset(GetDefaultCharset());
}

// Needs a connection, as do the escape methods and the three methods that run statements. It does
// not load the character set: while that is unread, the connection's code page is used.
unsigned int TCDatabase::StatementCodePage() const
{
    // From 4.1.1 on the connection keeps its one character set whatever the database.
    if (!connection_->SwitchesCharsets() || !codePage_)
        return connection_->CodePage();
    return codePage_;
}

bool TCDatabase::RunSQL(TMySQLQuery *dataSet, const QString &sql)
{
    SwitchCharset();
    return connection_->RunSQL(dataSet, sql);
}

bool TCDatabase::ExecuteSQL(const QString &sql, TMySQLResultReceiver *query)
{
    SwitchCharset();
    return connection_->ExecuteSQL(sql, query);
}

bool TCDatabase::ExecuteSQLs(const QString &sql, TMySQLQueries &queries, TMySQLCreatedDataSets *createdDataSets)
{
    SwitchCharset();
    return connection_->ExecuteSQLs(sql, queries, createdDataSets);
}

QString TCDatabase::EscapeIdentifier(const QString &name) const
{
    return connection_->EscapeIdentifierCP(name, StatementCodePage());
}

QString TCDatabase::QuoteName(const TCDatabase *database, const QString &name)
{
    if (database && database->Connection())
        return database->EscapeIdentifier(name);
    // A backquote inside the name is doubled so that it does not end the quoting: a`b becomes
    // `a``b`.
    QString doubled = name;
    return u'`' + doubled.replace(u'`', QStringLiteral("``")) + u'`';
}

QString TCDatabase::EscapeValue(const QString &value) const
{
    return connection_->EscapeStringCP(value, StatementCodePage());
}

QDomElement TCDatabase::GetXMLNode()
{
    if (!connection_ || !connection_->Session())
        return {};
    if (!xmlSearched_) {
        // The flag is set even when nothing is found, so the desktop file is searched once per
        // object and later calls go straight to the node kept here.
        xmlSearched_ = true;
        const QDomElement databases = connection_->Databases->GetXMLNode();
        const QString upper = Name.toUpper();
        for (QDomElement child = databases.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
            if (child.attribute(QStringLiteral("name")).toUpper() == upper)
                xmlNode_ = child; // the last match wins
    }
    // While the parent element is missing nothing is made and the next call tries again. The new
    // element belongs to the parent's document, and the kept copy refers to that same node, so
    // changes through it reach the document.
    if (xmlNode_.isNull()) {
        QDomElement databases = connection_->Databases->GetXMLNode();
        if (databases.isNull())
            return {};
        xmlNode_ = databases.ownerDocument().createElement(QStringLiteral("database"));
        xmlNode_.setAttribute(QStringLiteral("name"), Name);
        databases.appendChild(xmlNode_);
    }
    return xmlNode_;
}

} // namespace vx
