#pragma once

// The scripts that create, change, copy and drop accounts, written from the account model and
// the server's version and flavour alone. Every statement ends in ";" and CR LF; FLUSH
// PRIVILEGES is not part of them.

#include "model/ServerStatements.h"

#include <QString>

#include <vector>

namespace vx {

class TCUser;
class TCUserRight;

struct TCAccountServer {
    int Version = 0;
    bool MariaDB = false;
    TCQuoting Quoting;
    // The server has mysql.user_info and the scripts keep its texts.
    bool HasUserInfo = false;
};

// The privileges to grant (those New has and Old, when given, lacks) or to revoke (those Old
// has and New lacks), known to the server, comma-separated in the model's order, then the
// privileges the model keeps as written; the column privileges with the right's column.
// Empty when nothing differs.
QString BuildPrivilegeList(const TCAccountServer &server, bool grant, const TCUserRight *oldRight,
                           const TCUserRight &newRight);

// The changes from the account as read (none: a new account) to the edited one: renames and
// passwords of its existing hosts, the accounts of its new hosts, revokes and grants per right,
// the hosts it lost and its mysql.user_info texts. Old's hosts are its mysql.user rows.
QString UpdateUserSQL(const TCAccountServer &server, TCUser *oldUser, TCUser &newUser);

// Why the change from the account as read (none: a new account) to the edited one cannot be
// made whole, found before anything is sent: an account it would create or rename onto is
// there already (Taken: the hosts the new name has on the server), or a password is set for a
// host whose authentication takes none. Empty when nothing stands in the way.
QString AccountChangeConflict(const TCAccountServer &server, TCUser *oldUser, TCUser &newUser,
                              const QStringList &taken);

// Drops every host of the accounts (their mysql.user rows) and their mysql.user_info rows.
QString DeleteUsersSQL(const TCAccountServer &server, const std::vector<TCUser *> &users);

// A new account of that name on every host of the account, with the same authentication,
// options and grants, role and proxy grants included. Empty when the account has no grants
// read.
QString CloneUserSQL(const TCAccountServer &server, TCUser &user, const QString &newName);

// A statement of an account's grants as the server printed it, with the grantee (the account
// behind TO or FOR whose user is Name) given to NewName; nothing else of the text changes.
QString RenameGrantee(const QString &statement, const QString &name, const QString &newName, const TCQuoting &quoting);

} // namespace vx
