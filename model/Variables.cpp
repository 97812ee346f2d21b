/*
 * Loads the server's variables into the list and derives connection settings from them. Read runs
 * SHOW VARIABLES and the clock query together, fills the list, stores the clock difference, and
 * asks for session values the list lacks through AddSessionValues. ApplyToConnection comes after
 * that, since it looks its variables up in the filled list, and SetLoaded comes last, so a reading
 * that throws does not reach it. Names are kept and looked up in lower case.
 */
#include "model/Variables.h"

#include "access/MySQLQuery.h"
#include "model/Connection.h"

#include <QRegularExpression>

#include <algorithm>

namespace vx {

namespace {

// The session values an old server's SHOW VARIABLES lacks, with the version they appeared in
// and the version whose server dropped them (0: never).
struct TSessionValue {
    const char *Name;
    int Since;
    int Until;
};
// Since is inclusive and Until exclusive: SQL_LOG_UPDATE is asked for from 40003 up to 50499.
constexpr TSessionValue SessionValues[] = {
    {"AUTOCOMMIT", 40003, 0},
    {"FOREIGN_KEY_CHECKS", 40014, 0},
    {"SQL_AUTO_IS_NULL", 40003, 0},
    {"SQL_BUFFER_RESULT", 40003, 0},
    {"SQL_LOG_UPDATE", 40003, 50500},
    {"SQL_LOW_PRIORITY_UPDATES", 40003, 0},
    {"SQL_MAX_JOIN_SIZE", 40003, 0},
    {"SQL_QUOTE_SHOW_CREATE", 40003, 0},
    {"SQL_SAFE_UPDATES", 40003, 0},
    {"UNIQUE_CHECKS", 40014, 0},
    {"BIG_TABLES", 40015, 0},
    {"SQL_BIG_SELECTS", 40015, 0},
    {"SQL_BIG_TABLES", 40015, 0},
    {"SQL_LOG_OFF", 40015, 0},
    {"SQL_SELECT_LIMIT", 40015, 0},
};

// The one server error after which AddSessionValues drops a name and tries again.
constexpr int UnknownSystemVariable = 1193;

QDateTime ParseServerDateTime(const QString &text)
{
    // Nineteen characters cut off a fraction of a second. Other forms give an invalid QDateTime,
    // which Read tests before using it.
    QDateTime value = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return value;
}

} // namespace

bool TCVariable::GetAsBoolean() const
{
    // "2" is not true here, which is why ApplyToConnection tests for it separately.
    const QString upper = Value.toUpper();
    return Value == QLatin1String("1") || upper == QLatin1String("TRUE") || upper == QLatin1String("ON");
}

QStringList TCVariables::SessionValueNames(int serverVersion)
{
    QStringList names;
    if (serverVersion < 40003)
        return names;
    for (const TSessionValue &value : SessionValues)
        if (serverVersion >= value.Since && (!value.Until || serverVersion < value.Until))
            names.append(QString::fromLatin1(value.Name).toLower());
    return names;
}

void TCVariables::Read()
{
    TCConnection &connection = *connection_;
    TCSilentSection silent(connection, false);
    TMySQLQueries queries;
    TMySQLCreatedDataSets created;
    connection.ExecuteSQLs(QStringLiteral("SHOW VARIABLES;\r\nSELECT SYSDATE();\r\n"), queries, &created);
    // Both results are needed. A LastError of 1 is reported as a cancel and not as a server error.
    // Throwing before items_ is cleared keeps the previous list.
    if (created.size() < 2 || connection.LastError != 0) {
        if (connection.LastError == 1)
            throw EMySQLCancel(connection.LastErrorMessage);
        throw EMySQLError(connection.LastErrorMessage.isEmpty() ? QStringLiteral("The server variables could not be read")
                                                                : connection.LastErrorMessage,
                          connection.LastError, &connection);
    }

    auto *variables = dynamic_cast<TMySQLQuery *>(created[0].get());
    auto *clock = dynamic_cast<TMySQLQuery *>(created[1].get());
    items_.clear();
    if (variables) {
        variables->Open();
        if (variables->FindField(QStringLiteral("Variable_name")) && variables->FindField(QStringLiteral("Value"))) {
            TField &name = variables->FieldByName(QStringLiteral("Variable_name"));
            TField &value = variables->FieldByName(QStringLiteral("Value"));
            for (; !variables->Eof(); variables->Next())
                items_.push_back(std::make_unique<TCVariable>(TCVariable{name.AsString(), value.AsString()}));
        }
    }
    if (clock) {
        clock->Open();
        if (!clock->Eof() && clock->FieldCount() > 0) {
            const QDateTime server = ParseServerDateTime(clock->Fields().front()->AsString());
            // Both times count as local time of this machine, so the offset holds any time zone
            // difference too: server 12:00:05 against 10:00:00 here gives 7205000 ms.
            if (server.isValid())
                connection.ServerTimeOffsetMs = QDateTime::currentDateTime().msecsTo(server);
        }
    }
    // The Find() calls below need the entries just read. Insert likewise calls Reindex() after
    // changing items_.
    Reindex();

    // What the list lacks of the session values, asked apart: a failing name must not cost
    // the whole reading. Aliases ("sql_big_tables") of listed names ("big_tables") are known.
    if (connection.Capabilities().Session) {
        QStringList missing;
        for (const QString &name : SessionValueNames(connection.ServerVersion)) {
            // mid(4) cuts off "sql_". Nothing is added while this loop runs, so an alias counts as
            // known only if the server itself listed the other name.
            const bool alias = name.startsWith(QLatin1String("sql_")) && Find(name.mid(4));
            if (!Find(name) && !alias)
                missing.append(name);
        }
        AddSessionValues(missing);
    }

    // With an empty list the connection keeps the settings it has.
    if (!items_.empty())
        ApplyToConnection();
    SetLoaded();
}

void TCVariables::AddSessionValues(QStringList names)
{
    TCConnection &connection = *connection_;
    TCSilentSection silent(connection, false);
    static const QRegularExpression unknownName(QStringLiteral("'([^']*)'"));
    // Asks for all names in one SELECT, as in "SELECT @@AUTOCOMMIT,@@UNIQUE_CHECKS". One unknown
    // name fails the whole statement, so it is taken out and the rest is sent again. Every further
    // round has fewer names, so the loop ends.
    while (!names.isEmpty()) {
        QString sql = QStringLiteral("SELECT ");
        for (int i = 0; i < names.size(); ++i)
            sql += (i ? QStringLiteral(",@@") : QStringLiteral("@@")) + names[i].toUpper();
        sql += QStringLiteral(";\r\n");
        TMySQLQuery query;
        if (connection.RunSQL(&query, sql)) {
            if (!query.Eof())
                for (const auto &field : query.Fields()) {
                    // The column is named after the expression: "@@AUTOCOMMIT" loses two
                    // characters and becomes "autocommit".
                    const QString name = field->FieldName.mid(2).toLower();
                    if (!Find(name))
                        Insert(name, field->AsString());
                }
            break;
        }
        // Other errors have no name to drop, and asking again would only repeat them.
        if (connection.LastError != UnknownSystemVariable)
            break;
        // Without a quoted name in the message the capture is empty, no name matches and the size
        // test below ends the loop.
        const QString unknown = unknownName.match(connection.LastErrorMessage).captured(1);
        const qsizetype before = names.size();
        names.removeIf([&](const QString &name) { return name.compare(unknown, Qt::CaseInsensitive) == 0; });
        if (names.size() == before)
            break; // the message names nothing we asked for
    }
}

void TCVariables::Insert(const QString &name, const QString &value)
{
    // After the last variable whose name is smaller.
    auto position = items_.begin();
    // Goes through the whole list instead of stopping at the first larger name, so it does not
    // rely on the list being sorted. If no name is smaller, the new entry goes to the front.
    // Duplicates are not checked here; the caller does that with Find().
    for (auto it = items_.begin(); it != items_.end(); ++it)
        if ((*it)->Name < name)
            position = it + 1;
    items_.insert(position, std::make_unique<TCVariable>(TCVariable{name, value}));
    Reindex();
}

void TCVariables::ApplyToConnection()
{
    TCConnection &connection = *connection_;
    const TCVariable *lowerCase = Find(QStringLiteral("lower_case_table_names"));
    // 2: stored as given, compared in lower case.
    connection.LowerCaseTableNames = lowerCase && (lowerCase->GetAsBoolean() || lowerCase->Value == QLatin1String("2"));
    // Without sql_mode the quoter stays as it is, whereas the two other settings fall back to
    // false and 0.
    if (const TCVariable *sqlMode = Find(QStringLiteral("sql_mode")))
        connection.IdentifierQuoter = sqlMode->Value.contains(QLatin1String("ANSI_QUOTES"), Qt::CaseInsensitive)
                                          ? QLatin1Char('"')
                                          : QLatin1Char('`');
    bool ok = false;
    const TCVariable *packet = Find(QStringLiteral("max_allowed_packet"));
    const qint64 maxAllowedPacket = packet ? packet->Value.toLongLong(&ok) : 0;
    // 0 stands for a limit that is missing, unreadable or not positive.
    connection.MaxAllowedPacket = ok && maxAllowedPacket > 0 ? maxAllowedPacket : 0;
}

} // namespace vx
