/*
 * Represents one row of the server's mysql.host table, giving its caption and the INSERT statement
 * that would recreate it. GetSource checks that the row can be read and hands over to
 * HostRowSource, which queries it afresh, so the statement reflects the server and not the
 * Privileges held in memory.
 */
#include "model/Host.h"

#include "access/MySQLQuery.h"
#include "model/Connection.h"
#include "model/Hosts.h"
#include "model/ServerStatements.h"
#include "settings/Language.h"
#include "settings/Preferences.h"

namespace vx {

namespace {

// Indexed by TCHostPrivilege, so the order must follow that enumeration.
constexpr const char *PrivilegeColumns[hpCount] = {
    "Alter_priv",  "Create_priv",     "Create_tmp_table_priv", "Create_view_priv", "Delete_priv",
    "Drop_priv",   "Grant_priv",      "Index_priv",            "Insert_priv",      "Lock_tables_priv",
    "References_priv", "Select_priv", "Show_view_priv",        "Update_priv",
};

constexpr int AllHostsText = 327;

} // namespace

TCHost::TCHost(TCHosts *hosts) : Hosts(hosts) {}
TCHost::~TCHost() = default;

QString TCHost::PrivilegeColumn(TCHostPrivilege privilege)
{
    // The bound check also makes hpCount itself give an empty name.
    return privilege < hpCount ? QString::fromLatin1(PrivilegeColumns[privilege]) : QString();
}

void TCHost::Assign(const TCHost &source)
{
    Hosts = source.Hosts;
    Host = source.Host;
    Db = source.Db;
    Privileges = source.Privileges;
}

QString TCHost::GetCaption() const
{
    // An empty Host stands for all hosts and is shown as a text in angle brackets.
    return Host.isEmpty() ? AllHostsCaption(Hosts ? Hosts->Connection() : nullptr) : Host;
}

QString AllHostsCaption(TCConnection *connection)
{
    TSSession *session = connection ? connection->Session() : nullptr;
    // Without a session and its owner the text is loaded with a null first argument instead of
    // that owner's preferences.
    const QString text = session && session->Owner() ? session->Owner()->Preferences().LoadStr(AllHostsText)
                                                     : LoadStr(nullptr, AllHostsText);
    return u'<' + text + u'>';
}

QString TCHost::GetSource() const
{
    TCConnection *connection = Hosts ? Hosts->Connection() : nullptr;
    if (Host.isEmpty() || !connection || !Hosts->Available())
        return {};
    return HostRowSource(*connection, Host, Db, nullptr);
}

QString HostRowSource(TCConnection &connection, const QString &host, const QString &db, const QString *newHost)
{
    const auto identifier = [&connection](const QString &name) { return connection.EscapeIdentifier(name); };
    const auto value = [&connection](const QString &text) { return connection.EscapeValue(text); };
    TMySQLQuery query;
    // Eof is asked only after the query succeeded; a failed query and a missing row both give an
    // empty result.
    if (!connection.RunSQL(&query, QStringLiteral("SELECT * FROM ") + identifier(QStringLiteral("mysql")) + u'.' +
                                       identifier(QStringLiteral("host")) + QStringLiteral(" WHERE ") +
                                       identifier(QStringLiteral("Host")) + u'=' + value(host) +
                                       QStringLiteral(" AND ") + identifier(QStringLiteral("Db")) + u'=' +
                                       value(db) + u';') ||
        query.Eof())
        return {};
    std::vector<std::pair<QString, std::optional<QString>>> columns;
    for (const auto &field : query.Fields()) {
        // An unset optional carries NULL, which keeps it distinct from an empty text.
        std::optional<QString> text;
        // A given newHost replaces only the Host column, so the row can be written out for another
        // host with its other values kept.
        if (newHost && field->FieldName.compare(QLatin1String("Host"), Qt::CaseInsensitive) == 0)
            text = *newHost;
        else if (!field->IsNull())
            text = field->AsString();
        columns.emplace_back(field->FieldName, text);
    }
    return InsertHostRowSQL({identifier, value}, columns);
}

} // namespace vx
