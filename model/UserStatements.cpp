#include "model/UserStatements.h"

#include "model/SQLToken.h"
#include "model/TextHelpers.h"
#include "model/User.h"

#include <QStringList>

#include <algorithm>

namespace vx {

namespace {

const QString End = QStringLiteral(";\r\n");
// The grant tables of an account on servers without RENAME USER and DROP USER.
const char *const GrantTables[] = {"user", "db", "tables_priv", "columns_priv"};

// Before 5.0.3 GRANT creates the accounts; from then on CREATE USER does.
bool HasCreateUser(const TCAccountServer &server) { return server.Version >= 50003; }
// CREATE USER also takes REQUIRE and the account's limits; older servers take them by GRANT.
bool CreateUserTakesOptions(const TCAccountServer &server)
{
    return server.MariaDB ? server.Version >= 100200 : server.Version >= 50706;
}

bool SameHost(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool ContainsHost(const QStringList &hosts, const QString &host)
{
    return std::any_of(hosts.begin(), hosts.end(), [&](const QString &h) { return SameHost(h, host); });
}

bool Matches(const TCUserRight &a, const TCUserRight &b)
{
    return a.Database.toUpper() == b.Database.toUpper() && a.Table.toUpper() == b.Table.toUpper() &&
           a.Field.toUpper() == b.Field.toUpper() && a.Host.toUpper() == b.Host.toUpper();
}

QString Account(const TCAccountServer &server, const QString &name, const QString &host)
{
    return server.Quoting.Value(name) + u'@' + server.Quoting.Value(host.isEmpty() ? QStringLiteral("%") : host);
}

QString Object(const TCAccountServer &server, const TCUserRight &right)
{
    return (right.Database.isEmpty() ? QStringLiteral("*") : server.Quoting.Identifier(right.Database)) + u'.' +
           (right.Table.isEmpty() ? QStringLiteral("*") : server.Quoting.Identifier(right.Table));
}

QString MySQLTable(const TCAccountServer &server, const char *table)
{
    return server.Quoting.Identifier(QStringLiteral("mysql")) + u'.' +
           server.Quoting.Identifier(QString::fromLatin1(table));
}

// The mysql.user_info row of exactly this name: its User column may compare without regard to
// case, and the list reads each row into the account of the same letters.
QString ExactUser(const TCAccountServer &server, const QString &name)
{
    return QStringLiteral("BINARY ") + server.Quoting.Identifier(QStringLiteral("User")) + u'=' +
           server.Quoting.Value(name);
}

// The limits of a right that differ from Base's (all set ones without Base), each with a
// leading blank.
QString Limits(const TCUserRight &right, const TCUserRight *base)
{
    QString text;
    const auto limit = [&](const char *keyword, auto value, auto old, bool set) {
        if (base ? value != old : set)
            text += u' ' + QString::fromLatin1(keyword) + u' ' + QString::number(value);
    };
    limit("MAX_QUERIES_PER_HOUR", right.MaxQueries, base ? base->MaxQueries : 0, right.MaxQueries > 0);
    limit("MAX_UPDATES_PER_HOUR", right.MaxUpdates, base ? base->MaxUpdates : 0, right.MaxUpdates > 0);
    limit("MAX_CONNECTIONS_PER_HOUR", right.MaxConnections, base ? base->MaxConnections : 0, right.MaxConnections > 0);
    limit("MAX_USER_CONNECTIONS", right.MaxUserConnections, base ? base->MaxUserConnections : 0,
          right.MaxUserConnections != 0);
    return text;
}

bool IsAccountOption(const QString &option)
{
    return option.startsWith(u"ACCOUNT ", Qt::CaseInsensitive) ||
           option.startsWith(u"PASSWORD EXPIRE", Qt::CaseInsensitive);
}

// The options the parser kept as written, by clause: "OR ..." continues the authentication,
// "REQUIRE ..." is the REQUIRE clause, the rest but the lock and expiry belongs to WITH.
QString KeptOptions(const TCUserRight &right, QStringView clause)
{
    QString text;
    for (const QString &option : right.OtherOptions) {
        const bool orPart = option.startsWith(u"OR ", Qt::CaseInsensitive);
        const bool require = option.startsWith(u"REQUIRE", Qt::CaseInsensitive);
        const bool account = IsAccountOption(option);
        if ((clause == u"OR" && orPart) || (clause == u"REQUIRE" && require) ||
            (clause == u"WITH" && !orPart && !require && !account))
            text += u' ' + option;
    }
    return text;
}

TCPrivilegeScope RightScope(const TCUserRight &right)
{
    return right.Database.isEmpty() ? psGlobal
           : right.Table.isEmpty()  ? psDatabase
           : right.Field.isEmpty()  ? psTable
                                    : psColumn;
}

// The global right of a host; none when the host has none.
const TCUserRight *GlobalRight(const TCUserRights &rights, const QString &host)
{
    for (int i = 0; i < rights.GetCount(); ++i)
        if (const TCUserRight *right = rights.GetRight(i); right->Database.isEmpty() && SameHost(right->Host, host))
            return right;
    return nullptr;
}

// The lock and expiry of a host as CREATE USER takes them: one clause of each kind there; the
// others (the server prints a lifetime in an ALTER USER of its own) in ALTER USER statements
// of their own, added to Later.
QString AccountClauses(const TCUserRight &right, const QString &account, QString &later)
{
    QString text;
    bool lock = false, expiry = false;
    for (const QString &option : right.OtherOptions) {
        if (!IsAccountOption(option))
            continue;
        bool &taken = option.startsWith(u"ACCOUNT", Qt::CaseInsensitive) ? lock : expiry;
        if (taken) {
            later += QStringLiteral("ALTER USER ") + account + u' ' + option + End;
        } else {
            text += u' ' + option;
            taken = true;
        }
    }
    return text;
}

// How a host's account signs in, as the global right of its grants gives it.
QString Authentication(const TCAccountServer &server, const TCUserRight &right)
{
    if (!right.Plugin.isEmpty()) {
        const QString plugin = IsPlainName(right.Plugin) ? right.Plugin : server.Quoting.Identifier(right.Plugin);
        QString text =
            (server.MariaDB ? QStringLiteral(" IDENTIFIED VIA ") : QStringLiteral(" IDENTIFIED WITH ")) + plugin;
        if (!right.AuthString.isEmpty())
            text += (server.MariaDB ? QStringLiteral(" USING ") : QStringLiteral(" AS ")) +
                    server.Quoting.Value(right.AuthString);
        return text + KeptOptions(right, u"OR");
    }
    if (!right.PasswordHash.isEmpty())
        return QStringLiteral(" IDENTIFIED BY PASSWORD ") + server.Quoting.Value(right.PasswordHash);
    return {};
}

// The value of a name or string token; a bare word as written.
QString TokenValue(const QString &text, const TSQLToken &token)
{
    const QString raw = text.mid(token.Start, token.End - token.Start);
    switch (token.Kind) {
    case TSQLTokenKind::Name: {
        TSQLCursor cursor(raw);
        return ReadIdentifier(cursor);
    }
    case TSQLTokenKind::String: return StringLiteralValue(raw);
    default: return raw;
    }
}

bool IsNamePart(const TSQLToken &token)
{
    return token.Kind == TSQLTokenKind::Word || token.Kind == TSQLTokenKind::Name ||
           token.Kind == TSQLTokenKind::String;
}

// What an account change does to the hosts of the account.
struct TAccountPlan {
    TAccountPlan(TCUser *oldUser, TCUser &newUser)
    {
        const TCUserData &data = *newUser.GetUserData();
        for (int i = 0; i < data.Rights->GetCount(); ++i)
            if (!ContainsHost(NewHosts, data.Rights->GetRight(i)->Host))
                NewHosts.append(data.Rights->GetRight(i)->Host);
        if (!oldUser)
            return;
        const TCUserRights &read = *oldUser->GetUserData()->Rights;
        OldRights.Assign(read);
        OldHosts = oldUser->Hosts;
        for (const QString &host : OldHosts)
            if (GlobalRight(read, host))
                ReadHosts.append(host);
        for (const auto &[from, to] : data.Hosts->Moves) {
            if (!ContainsHost(ReadHosts, from) || ContainsHost(OldHosts, to))
                continue;
            Moves.emplace_back(from, to);
            for (int i = 0; i < OldRights.GetCount(); ++i)
                if (SameHost(OldRights.GetRight(i)->Host, from))
                    OldRights.GetRight(i)->Host = to;
            for (QStringList *list : {&OldHosts, &ReadHosts})
                for (QString &host : *list)
                    if (SameHost(host, from))
                        host = to;
        }
    }
    // The account as read, with the hosts the edit moved under their new names: RENAME USER
    // moves a host with its authentication and every grant.
    TCUserRights OldRights;
    // The accounts the name has on the server (its mysql.user rows), and those of them whose
    // grants could be read: a host that could not be read is never changed or dropped.
    QStringList OldHosts, ReadHosts;
    std::vector<std::pair<QString, QString>> Moves;
    // The hosts the account gets, in the order they first appear.
    QStringList NewHosts;
};

// The REVOKE statements that take from Account what Old has and New lacks on Old's object.
// ALL stands alone in a statement: GRANT OPTION goes in one of its own.
QString Revokes(const TCAccountServer &server, const TCUserRight &oldRight, const TCUserRight &newRight,
                const QString &account)
{
    const QString list = BuildPrivilegeList(server, false, &oldRight, newRight);
    if (list.isEmpty())
        return {};
    const QString object = QStringLiteral(" ON ") + Object(server, oldRight) + QStringLiteral(" FROM ") + account + End;
    QString text = QStringLiteral("REVOKE ") + list + object;
    if (list == u"ALL PRIVILEGES" && oldRight.Has(prGrantOption) && !newRight.Has(prGrantOption))
        text += QStringLiteral("REVOKE GRANT OPTION") + object;
    return text;
}

} // namespace

QString BuildPrivilegeList(const TCAccountServer &server, bool grant, const TCUserRight *oldRight,
                           const TCUserRight &newRight)
{
    // Granted: what New has beyond Old; revoked: what Old has beyond New. The column is the
    // one of the right that holds the privileges.
    const TCUserRight *has = grant ? &newRight : oldRight;
    const TCUserRight *lacks = grant ? oldRight : &newRight;
    if (!has)
        return {};
    // ALL as read stays ALL: it holds what the model has no flag for. Granted while every
    // flag of the scope is still set; revoked when none is left.
    if (has->All && !(lacks && lacks->All && grant)) {
        const TCPrivilegeScope scope = RightScope(*has);
        bool every = true, none = true;
        for (int i = 0; i < PrivilegeCount; ++i) {
            const auto privilege = TCPrivilege(i);
            if (privilege == prGrantOption || !PrivilegeKnown(privilege, server.Version) ||
                !PrivilegeAtScope(privilege, scope))
                continue;
            every = every && has->Has(privilege);
            none = none && !(lacks && lacks->Has(privilege));
        }
        if (grant ? every : none)
            return QStringLiteral("ALL PRIVILEGES");
    }
    const QString column =
        has->Field.isEmpty() ? QString() : QStringLiteral(" (") + server.Quoting.Identifier(has->Field) + u')';
    QStringList items;
    for (int i = 0; i < PrivilegeCount; ++i) {
        const auto privilege = TCPrivilege(i);
        if (!PrivilegeKnown(privilege, server.Version) || !has->Has(privilege) || (lacks && lacks->Has(privilege)))
            continue;
        const TCPrivilegeInfo &info = PrivilegeInfo(privilege);
        items.append(info.Keyword.toString() + (info.Columns ? column : QString()));
    }
    for (const QString &other : has->OtherPrivileges)
        if (!lacks || !lacks->OtherPrivileges.contains(other))
            items.append(other + column);
    return items.join(u',');
}

QString UpdateUserSQL(const TCAccountServer &server, TCUser *oldUser, TCUser &newUser)
{
    TCUserData &data = *newUser.GetUserData();
    const TCUserRights &rights = *data.Rights;
    const QString newName = data.Name;
    const QString oldName = oldUser ? oldUser->Name : QString();
    const bool creates = HasCreateUser(server);
    const bool optionsInCreate = CreateUserTakesOptions(server);

    const TAccountPlan plan(oldUser, newUser);
    const TCUserRights *oldRights = oldUser ? &plan.OldRights : nullptr;
    const QStringList &oldHosts = plan.OldHosts, &readHosts = plan.ReadHosts;
    const auto hostIsNew = [&](const QString &host) { return !oldUser || !ContainsHost(oldHosts, host); };
    // A password typed for a host, else the one typed for the account.
    const auto hostPassword = [&](const QString &host) {
        for (int i = 0; i < rights.GetCount(); ++i)
            if (SameHost(rights.GetRight(i)->Host, host))
                return rights.GetRight(i)->NewPassword.isEmpty() ? data.NewPassword : rights.GetRight(i)->NewPassword;
        return data.NewPassword;
    };

    QString script;
    if (oldUser) {
        // Every host of the account moves to the new name; the statements below use it.
        if (newName != oldName) {
            if (server.Version >= 50002) {
                for (const QString &host : oldUser->Hosts)
                    script += QStringLiteral("RENAME USER ") + Account(server, oldName, host) + QStringLiteral(" TO ") +
                              Account(server, newName, host) + End;
            } else {
                for (const char *table : GrantTables)
                    script += QStringLiteral("UPDATE ") + MySQLTable(server, table) + QStringLiteral(" SET ") +
                              server.Quoting.Identifier(QStringLiteral("User")) + u'=' + server.Quoting.Value(newName) +
                              QStringLiteral(" WHERE ") + server.Quoting.Identifier(QStringLiteral("User")) + u'=' +
                              server.Quoting.Value(oldName) + End;
            }
        }
        for (const auto &[from, to] : plan.Moves)
            script += QStringLiteral("RENAME USER ") + Account(server, newName, from) + QStringLiteral(" TO ") +
                      Account(server, newName, to) + End;
        if (!data.NewPassword.isEmpty())
            for (const QString &host : readHosts)
                script += QStringLiteral("SET PASSWORD FOR ") + Account(server, newName, host) +
                          QStringLiteral("=PASSWORD(") + server.Quoting.Value(data.NewPassword) + u')' + End;
    }

    const QStringList &newHosts = plan.NewHosts;
    // A new host signs in with the password typed for it, else as the host it was copied from.
    const auto newHostAuthentication = [&](const QString &host) {
        if (const QString password = hostPassword(host); !password.isEmpty())
            return QStringLiteral(" IDENTIFIED BY ") + server.Quoting.Value(password);
        const TCUserRight *global = GlobalRight(rights, host);
        return global ? Authentication(server, *global) : QString();
    };
    QString later;
    if (creates)
        for (const QString &host : newHosts)
            if (hostIsNew(host)) {
                script += QStringLiteral("CREATE USER ") + Account(server, newName, host) + newHostAuthentication(host);
                if (const TCUserRight *global = GlobalRight(rights, host); global && optionsInCreate) {
                    script += KeptOptions(*global, u"REQUIRE");
                    if (const QString with = KeptOptions(*global, u"WITH").trimmed(); !with.isEmpty())
                        script += QStringLiteral(" WITH ") + with;
                    script += AccountClauses(*global, Account(server, newName, host), later);
                }
                script += End + later;
                later.clear();
            }

    const TCUserRight empty;
    for (int i = 0; i < rights.GetCount(); ++i) {
        const TCUserRight &right = *rights.GetRight(i);
        const bool global = right.Database.isEmpty();
        int oldIndex = -1;
        if (oldRights)
            for (int j = oldRights->GetCount() - 1; j >= 0 && oldIndex < 0; --j)
                if (Matches(*oldRights->GetRight(j), right))
                    oldIndex = j;
        const TCUserRight *oldRight = oldIndex >= 0 ? oldRights->GetRight(oldIndex) : nullptr;
        // A host written in other letters: all is taken from the old spelling and given anew,
        // each column on its own column.
        const bool hostRespelled = oldRight && oldRight->Host != right.Host;
        if (oldRight)
            script +=
                Revokes(server, *oldRight, hostRespelled ? empty : right, Account(server, newName, oldRight->Host));
        const TCUserRight *base = hostRespelled ? nullptr : oldRight;
        QString grant = BuildPrivilegeList(server, true, base, right);
        QString account, with;
        if (right.Has(prGrantOption) && !(base && base->Has(prGrantOption)))
            with += QStringLiteral(" GRANT OPTION");
        with += Limits(right, base);
        const bool createdHere = global && hostIsNew(right.Host);
        if (createdHere && !creates)
            account = newHostAuthentication(right.Host);
        else if (const QString password = hostPassword(right.Host); !creates && !password.isEmpty())
            // Servers without CREATE USER take the password with every grant.
            account = QStringLiteral(" IDENTIFIED BY ") + server.Quoting.Value(password);
        if (createdHere && !optionsInCreate) {
            account += KeptOptions(right, u"REQUIRE");
            with += KeptOptions(right, u"WITH");
        }
        with = with.trimmed();
        if (grant.isEmpty() &&
            (!with.isEmpty() || (createdHere && !account.isEmpty()) || (!creates && hostIsNew(right.Host))))
            grant = QStringLiteral("USAGE");
        if (!grant.isEmpty()) {
            script += QStringLiteral("GRANT ") + grant + QStringLiteral(" ON ") + Object(server, right) +
                      QStringLiteral(" TO ") + Account(server, newName, right.Host) + account;
            if (!with.isEmpty())
                script += QStringLiteral(" WITH ") + with;
            script += End;
        }
        // A new host got its password where it was created.
        if (global && !right.NewPassword.isEmpty() && !hostIsNew(right.Host))
            script += QStringLiteral("SET PASSWORD FOR ") + Account(server, newName, right.Host) +
                      QStringLiteral(" = PASSWORD(") + server.Quoting.Value(right.NewPassword) + u')' + End;
    }

    if (oldRights) {
        for (int j = 0; j < oldRights->GetCount(); ++j) {
            const TCUserRight &oldRight = *oldRights->GetRight(j);
            bool kept = false;
            for (int i = 0; i < rights.GetCount() && !kept; ++i)
                kept = Matches(*rights.GetRight(i), oldRight);
            if (!kept)
                script += Revokes(server, oldRight, empty, Account(server, newName, oldRight.Host));
        }
        // A host the edit took away goes; the server spells hosts in any letters alike.
        for (const QString &host : oldHosts) {
            if (ContainsHost(newHosts, host) || !ContainsHost(readHosts, host))
                continue;
            if (server.Version >= 40101) {
                script += QStringLiteral("DROP USER ") + Account(server, newName, host) + End;
            } else {
                for (const char *table : GrantTables)
                    script += QStringLiteral("DELETE FROM ") + MySQLTable(server, table) + QStringLiteral(" WHERE ") +
                              server.Quoting.Identifier(QStringLiteral("User")) + u'=' + server.Quoting.Value(newName) +
                              QStringLiteral(" AND ") + server.Quoting.Identifier(QStringLiteral("Host")) + u'=' +
                              server.Quoting.Value(host.isEmpty() ? QStringLiteral("%") : host) + End;
            }
        }
    }

    if (server.HasUserInfo) {
        QString set;
        const auto column = [&](const char *name, const QString &value, const QString &old) {
            if (oldUser ? value != old : !value.isEmpty())
                set += u',' + server.Quoting.Identifier(QString::fromLatin1(name)) + u'=' + server.Quoting.Value(value);
        };
        column("Full_name", newUser.FullName, oldUser ? oldUser->FullName : QString());
        column("Description", newUser.Description, oldUser ? oldUser->Description : QString());
        column("Email", newUser.Email, oldUser ? oldUser->Email : QString());
        column("Contact_information", newUser.ContactInformation, oldUser ? oldUser->ContactInformation : QString());
        // The texts follow a renamed account.
        if (oldUser && newName != oldName)
            column("User", newName, oldName);
        const QString user = server.Quoting.Identifier(QStringLiteral("User"));
        if (!set.isEmpty()) {
            set.remove(0, 1);
            if (oldUser)
                script += QStringLiteral("UPDATE ") + MySQLTable(server, "user_info") + QStringLiteral(" SET ") + set +
                          QStringLiteral(" WHERE ") + ExactUser(server, oldName) + End;
            else
                script += QStringLiteral("INSERT INTO ") + MySQLTable(server, "user_info") + QStringLiteral(" SET ") +
                          user + u'=' + server.Quoting.Value(newName) + u',' + set + End;
        }
    }
    return script;
}

QString AccountChangeConflict(const TCAccountServer &server, TCUser *oldUser, TCUser &newUser, const QStringList &taken)
{
    const TCUserData &data = *newUser.GetUserData();
    const TAccountPlan plan(oldUser, newUser);
    const QString newName = data.Name;
    const bool renamed = oldUser && newName != oldUser->Name;
    // The accounts the change makes under the new name: none of them may be there already.
    QStringList made;
    if (renamed)
        made = oldUser->Hosts;
    for (const auto &move : plan.Moves)
        made.append(move.second);
    for (const QString &host : plan.NewHosts)
        if (!oldUser || !ContainsHost(plan.OldHosts, host))
            made.append(host);
    for (const QString &host : made)
        if (ContainsHost(taken, host))
            return QStringLiteral("The account %1 exists already.").arg(Account(server, newName, host));

    // A password for a host whose authentication takes none.
    if (!oldUser)
        return {};
    for (const QString &host : plan.ReadHosts) {
        const TCUserRight *global = GlobalRight(*data.Rights, host);
        if (data.NewPassword.isEmpty() && !(global && !global->NewPassword.isEmpty()))
            continue;
        const TCUserRight *read = GlobalRight(plan.OldRights, host);
        if (!read || read->Plugin.isEmpty())
            continue;
        bool takesPassword = false;
        for (const QString &plugin :
             {QStringLiteral("mysql_native_password"), QStringLiteral("mysql_old_password"), QStringLiteral("ed25519")})
            takesPassword = takesPassword || read->Plugin.compare(plugin, Qt::CaseInsensitive) == 0 ||
                            KeptOptions(*read, u"OR").contains(plugin, Qt::CaseInsensitive);
        if (!takesPassword)
            return QStringLiteral("The account %1 signs in by %2, which takes no password.")
                .arg(Account(server, newName, host), read->Plugin);
    }
    return {};
}

QString DeleteUsersSQL(const TCAccountServer &server, const std::vector<TCUser *> &users)
{
    QString script;
    for (const TCUser *user : users) {
        if (!user)
            continue;
        const QStringList hosts = user->Hosts.isEmpty() ? QStringList{QString()} : user->Hosts;
        if (server.Version >= 40101) {
            // Before 5.0.2 DROP USER takes only accounts without privileges.
            if (server.Version <= 50001)
                for (const QString &host : hosts)
                    script += QStringLiteral("REVOKE ALL PRIVILEGES, GRANT OPTION FROM ") +
                              Account(server, user->Name, host) + End;
            for (const QString &host : hosts)
                script += QStringLiteral("DROP USER ") + Account(server, user->Name, host) + End;
        } else {
            for (const char *table : GrantTables)
                script += QStringLiteral("DELETE FROM ") + MySQLTable(server, table) + QStringLiteral(" WHERE ") +
                          server.Quoting.Identifier(QStringLiteral("User")) + u'=' + server.Quoting.Value(user->Name) +
                          End;
        }
        if (server.HasUserInfo)
            script += QStringLiteral("DELETE FROM ") + MySQLTable(server, "user_info") + QStringLiteral(" WHERE ") +
                      ExactUser(server, user->Name) + End;
    }
    return script;
}

QString CloneUserSQL(const TCAccountServer &server, TCUser &user, const QString &newName)
{
    TCUserData &data = *user.GetUserData();
    if (data.Source.trimmed().isEmpty())
        return {};
    const TCUserRights &rights = *data.Rights;
    const bool creates = HasCreateUser(server);
    const bool optionsInCreate = CreateUserTakesOptions(server);

    QString script, later;
    // One account per host, as its global right gives it.
    if (creates)
        for (int i = 0; i < rights.GetCount(); ++i)
            if (const TCUserRight &right = *rights.GetRight(i); right.Database.isEmpty()) {
                script += QStringLiteral("CREATE USER ") + Account(server, newName, right.Host) +
                          Authentication(server, right);
                if (optionsInCreate) {
                    script += KeptOptions(right, u"REQUIRE");
                    const QString with = (Limits(right, nullptr) + KeptOptions(right, u"WITH")).trimmed();
                    if (!with.isEmpty())
                        script += QStringLiteral(" WITH ") + with;
                    script += AccountClauses(right, Account(server, newName, right.Host), later);
                }
                script += End + later;
                later.clear();
            }

    for (int i = 0; i < rights.GetCount(); ++i) {
        const TCUserRight &right = *rights.GetRight(i);
        const bool global = right.Database.isEmpty();
        QString grant = BuildPrivilegeList(server, true, nullptr, right);
        QString account, with;
        if (right.Has(prGrantOption))
            with = QStringLiteral(" GRANT OPTION");
        // What CREATE USER did not take goes with the host's global grant.
        if (global && !creates)
            account = Authentication(server, right);
        if (global && !optionsInCreate) {
            account += KeptOptions(right, u"REQUIRE");
            with += Limits(right, nullptr) + KeptOptions(right, u"WITH");
        }
        with = with.trimmed();
        if (grant.isEmpty()) {
            if (!global || (creates && account.isEmpty() && with.isEmpty()))
                continue;
            grant = QStringLiteral("USAGE");
        }
        script += QStringLiteral("GRANT ") + grant + QStringLiteral(" ON ") + Object(server, right) +
                  QStringLiteral(" TO ") + Account(server, newName, right.Host) + account;
        if (!with.isEmpty())
            script += QStringLiteral(" WITH ") + with;
        script += End;
    }
    // Roles, proxies, routines and default roles, given to the new account alone.
    for (const QString &statement : data.OtherGrants)
        script += RenameGrantee(statement, user.Name, newName, server.Quoting) + End;
    return script;
}

QString RenameGrantee(const QString &statement, const QString &name, const QString &newName, const TCQuoting &quoting)
{
    TSQLCursor cursor(statement);
    std::vector<TSQLToken> tokens;
    for (TSQLToken token = ReadToken(cursor); token.Kind != TSQLTokenKind::End; token = ReadToken(cursor))
        tokens.push_back(token);
    const QString &text = cursor.Text();
    QString result = text;
    for (size_t i = tokens.size(); i-- > 0;) {
        const TSQLToken &keyword = tokens[i];
        if (keyword.Kind != TSQLTokenKind::Word || i + 3 >= tokens.size())
            continue;
        const QString word = text.mid(keyword.Start, keyword.End - keyword.Start);
        if (word.compare(u"TO", Qt::CaseInsensitive) != 0 && word.compare(u"FOR", Qt::CaseInsensitive) != 0)
            continue;
        const TSQLToken &user = tokens[i + 1], &at = tokens[i + 2], &host = tokens[i + 3];
        if (!IsNamePart(user) || at.Kind != TSQLTokenKind::Symbol || text.at(at.Start) != u'@' || !IsNamePart(host))
            continue;
        if (TokenValue(text, user) == name)
            result.replace(user.Start, user.End - user.Start, quoting.Value(newName));
    }
    return result;
}

} // namespace vx
