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

// The first failing statement ends the script; the list stays as it was read then.
bool RunAccountScript(TCConnection &connection, const QString &script)
{
    if (script.isEmpty())
        return true;
    if (!connection.RunSQL(nullptr, script))
        return false;
    connection.RunSQL(nullptr, QStringLiteral("FLUSH PRIVILEGES;\r\n"));
    connection.Users->Clear();
    return true;
}

} // namespace

bool TCConnection::AddUser(TCUser &user) { return UpdateUser(nullptr, user); }

bool TCConnection::UpdateUser(TCUser *oldUser, TCUser &newUser)
{
    return RunAccountScript(*this, UpdateUserSQL(AccountServer(*this), oldUser, newUser));
}

bool TCConnection::CloneUser(TCUser &user, const QString &newName)
{
    const QString script = CloneUserSQL(AccountServer(*this), user, newName);
    if (script.isEmpty()) {
        ShowError(EDatabaseError(
            QStringLiteral("The grants of the account \"%1\" could not be read: no account was created.")
                .arg(user.GetCaption())));
        return false;
    }
    return RunAccountScript(*this, script);
}

bool TCConnection::DeleteUser(TCUser *user) { return user && DeleteUsers({user->Name}); }

bool TCConnection::DeleteUsers(const QStringList &names)
{
    std::vector<TCUser *> users;
    for (const QString &name : names)
        if (TCUser *user = UserByName(name); user && std::find(users.begin(), users.end(), user) == users.end())
            users.push_back(user);
    return RunAccountScript(*this, DeleteUsersSQL(AccountServer(*this), users));
}

} // namespace vx
