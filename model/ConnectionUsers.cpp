#include "access/Errors.h"
#include "access/MySQLQuery.h"
#include "access/SQLSecrets.h"
#include "model/Connection.h"
#include "model/UserStatements.h"
#include "model/Users.h"

#include <algorithm>

namespace vx {

namespace {

TCAccountServer AccountServer(TCConnection &connection)
{
    TCAccountServer server;
    server.Version = connection.ServerVersion;
    server.MariaDB = connection.IsMariaDB();
    server.Quoting = {[&connection](const QString &name) { return connection.EscapeIdentifier(name); },
                      [&connection](const QString &value) { return connection.EscapeValue(value); }};
    server.HasUserInfo = connection.Users->HasUserInfo();
    return server;
}

// The hosts at which an account of exactly that name is on the server now.
QStringList TakenHosts(TCConnection &connection, const QString &name)
{
    TCSilentSection silent(connection, false);
    TCUnicodeSection unicode(connection);
    TMySQLQuery query;
    QStringList hosts;
    if (!connection.RunSQL(&query, QStringLiteral("SELECT ") + connection.EscapeIdentifier(QStringLiteral("Host")) +
                                       QStringLiteral(" FROM ") + connection.EscapeIdentifier(QStringLiteral("mysql")) +
                                       u'.' + connection.EscapeIdentifier(QStringLiteral("user")) +
                                       QStringLiteral(" WHERE BINARY ") +
                                       connection.EscapeIdentifier(QStringLiteral("User")) + u'=' +
                                       connection.EscapeValue(name) + u';') ||
        query.Fields().empty())
        return hosts;
    for (; !query.Eof(); query.Next()) {
        const QString host = query.Fields().front()->AsString();
        hosts.append(host == u"%" ? QString() : host);
    }
    return hosts;
}

// Refuses with a message what cannot be made whole; true when the change may go.
bool CheckAccountChange(TCConnection &connection, const QString &conflict)
{
    if (conflict.isEmpty())
        return true;
    connection.ShowError(EDatabaseError(conflict + QStringLiteral(" Nothing was changed.")));
    return false;
}

// The first failing statement ends the script; the list stays as it was read then. Its error
// names the statements that had run, which stay: a partial change is never left unsaid.
bool RunAccountScript(TCConnection &connection, const QString &script)
{
    if (script.isEmpty())
        return true;
    TCUnicodeSection unicode(connection);
    bool ran = false;
    {
        TCSilentSection silent(connection, false);
        ran = connection.RunSQL(nullptr, script);
    }
    if (!ran) {
        const QString done = connection.LastExecution().ExecutedSQL.trimmed();
        // A cancel before anything ran stays as quiet as any cancel.
        constexpr int Cancelled = 1;
        if (done.isEmpty() && connection.LastError == Cancelled)
            return false;
        QString message = connection.LastErrorMessage;
        if (!done.isEmpty())
            message += QStringLiteral("\n\nThe account change stopped there. These statements had run and stay in "
                                      "effect:\n") +
                       MaskPasswords(done);
        connection.ShowError(EMySQLError(message, connection.LastError, &connection));
        return false;
    }
    // Account statements take effect at once; only the grant tables written directly (servers
    // before RENAME USER) need a reload, which would also forget every account at a named host
    // on a server that resolves no names.
    if (connection.ServerVersion < 50002)
        connection.RunSQL(nullptr, QStringLiteral("FLUSH PRIVILEGES;\r\n"));
    connection.Users->Clear();
    return true;
}

} // namespace

bool TCConnection::AddUser(TCUser &user) { return UpdateUser(nullptr, user); }

bool TCConnection::UpdateUser(TCUser *oldUser, TCUser &newUser)
{
    // Names and passwords are quoted in the character set they are sent in.
    TCUnicodeSection unicode(*this);
    const TCAccountServer server = AccountServer(*this);
    const QString script = UpdateUserSQL(server, oldUser, newUser);
    if (script.isEmpty())
        return true;
    return CheckAccountChange(*this, AccountChangeConflict(server, oldUser, newUser,
                                                           TakenHosts(*this, newUser.GetUserData()->Name))) &&
           RunAccountScript(*this, script);
}

bool TCConnection::CloneUser(TCUser &user, const QString &newName)
{
    TCUnicodeSection unicode(*this);
    const QString script = CloneUserSQL(AccountServer(*this), user, newName);
    if (script.isEmpty()) {
        ShowError(
            EDatabaseError(QStringLiteral("The grants of the account \"%1\" could not be read: no account was created.")
                               .arg(user.GetCaption())));
        return false;
    }
    // The copy is a new account of the new name with the hosts of the source.
    TCUser copy(Users.get());
    copy.Assign(&user);
    copy.GetUserData()->Name = newName;
    return CheckAccountChange(*this,
                              AccountChangeConflict(AccountServer(*this), nullptr, copy, TakenHosts(*this, newName))) &&
           RunAccountScript(*this, script);
}

bool TCConnection::DeleteUser(TCUser *user) { return user && DeleteUsers({user->Name}); }

bool TCConnection::DeleteUsers(const QStringList &names)
{
    TCUnicodeSection unicode(*this);
    std::vector<TCUser *> users;
    for (const QString &name : names)
        if (TCUser *user = UserByName(name); user && std::find(users.begin(), users.end(), user) == users.end())
            users.push_back(user);
    return RunAccountScript(*this, DeleteUsersSQL(AccountServer(*this), users));
}

QStringList TCConnection::ObjectsDefinedBy(const QStringList &names)
{
    TCUnicodeSection unicode(*this);
    QStringList definers;
    for (const QString &name : names)
        if (TCUser *user = UserByName(name))
            for (const QString &host : user->Hosts.isEmpty() ? QStringList{QString()} : user->Hosts)
                definers.append(EscapeValue(user->Name + u'@' + (host.isEmpty() ? QStringLiteral("%") : host)));
    QStringList objects;
    if (definers.isEmpty() || ServerVersion < 50001)
        return objects;
    const QString in = QStringLiteral(" WHERE BINARY ") + EscapeIdentifier(QStringLiteral("DEFINER")) +
                       QStringLiteral(" IN (") + definers.join(u',') + u')';
    const auto from = [&](const char *table, const char *schema, const char *name) {
        return QStringLiteral("SELECT ") + EscapeIdentifier(QString::fromLatin1(schema)) + u',' +
               EscapeIdentifier(QString::fromLatin1(name)) + QStringLiteral(" FROM ") +
               EscapeIdentifier(QStringLiteral("information_schema")) + u'.' +
               EscapeIdentifier(QString::fromLatin1(table)) + in;
    };
    QString sql = from("VIEWS", "TABLE_SCHEMA", "TABLE_NAME") + QStringLiteral(" UNION ALL ") +
                  from("ROUTINES", "ROUTINE_SCHEMA", "ROUTINE_NAME");
    if (ServerVersion >= 50106)
        sql += QStringLiteral(" UNION ALL ") + from("TRIGGERS", "TRIGGER_SCHEMA", "TRIGGER_NAME") +
               QStringLiteral(" UNION ALL ") + from("EVENTS", "EVENT_SCHEMA", "EVENT_NAME");
    TCSilentSection silent(*this, false);
    TMySQLQuery query;
    if (!RunSQL(&query, sql + QStringLiteral(" ORDER BY 1, 2;")) || query.Fields().size() < 2)
        return objects;
    for (; !query.Eof(); query.Next())
        objects.append(query.Fields()[0]->AsString() + u'.' + query.Fields()[1]->AsString());
    return objects;
}

} // namespace vx
