/*
 * Checks the SQL that creates, changes, clones and deletes accounts, first as plain text and then
 * by running it on a live server. The text tests need no connection: they build an account from
 * SHOW GRANTS rows, edit a copy, and compare the script for a chosen server version, statement by
 * statement. The server tests prepare accounts through `side`, pass the listed account and an
 * edited copy to the connection, and read the outcome back from the server or by signing in.
 * Accounts live on a shared server, so each name has to be recorded in the fixture's accounts_ to
 * be dropped at the end. Errors that would otherwise be thrown are collected by ShownErrors while
 * it is in scope.
 */
#include "model/UserStatements.h"
#include "access/Errors.h"
#include "model/GrantsParser.h"
#include "model/User.h"
#include "model/Users.h"
#include "tests/model/TableFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

namespace {

// Quoting as a server without ANSI_QUOTES reads it.
TCAccountServer Server(int version, bool mariaDB = false, bool userInfo = false)
{
    // Version selects which statements the scripts may use, MariaDB its dialect, and HasUserInfo
    // whether the texts kept in mysql.user_info are written as well.
    TCAccountServer server;
    server.Version = version;
    server.MariaDB = mariaDB;
    server.HasUserInfo = userInfo;
    // A backtick inside a name is doubled, so a`b becomes `a``b`.
    server.Quoting = {[](const QString &name) { return u'`' + QString(name).replace(u'`', u"``"_s) + u'`'; },
                      [](const QString &value) {
                          // Backslashes are doubled before the quote is escaped. In the other
                          // order the backslash added for the quote would be doubled too, and o'k
                          // would become o\\'k, which ends the literal early.
                          return u'\'' + QString(value).replace(u'\\', u"\\\\"_s).replace(u'\'', u"\\'"_s) + u'\'';
                      }};
    return server;
}

// An account as read from a server: its mysql.user hosts and its SHOW GRANTS rows.
std::unique_ptr<TCUser> Account(const QString &name, const QStringList &hosts, const QStringList &grants,
                                int version = 50045)
{
    auto user = std::make_unique<TCUser>(nullptr);
    user->Name = name;
    user->Hosts = hosts;
    // The data is filled in by hand, because an account made without an owner has no connection to
    // read its grants through.
    user->UserData = std::make_unique<TCUserData>();
    QString text;
    for (const QString &row : grants)
        text += row + u";\r\n"_s;
    // The version here tells the parser how to read the rows. It is independent of the version the
    // script is written for: the update cases parse as 50045 and then write for 40100 or 101119.
    ParseGrants(text, version, *user->UserData);
    return user;
}

// The dialog's working copy of an account.
std::unique_ptr<TCUser> Copy(TCUser &user)
{
    auto copy = std::make_unique<TCUser>(nullptr);
    // A script is the difference between the account as read and the copy, so tests edit only the
    // copy and leave the original as it was.
    copy->Assign(&user);
    return copy;
}

// A script's statements without their ";" and line breaks.
QStringList Statements(const QString &script)
{
    // A script ends with the separator, so the last piece must be empty; it is checked and taken
    // off. An empty script splits into one empty piece and thus gives an empty list, which is what
    // a case without changes expects.
    QStringList list = script.split(u";\r\n"_s);
    EXPECT_TRUE(list.takeLast().isEmpty()) << script.toStdString();
    return list;
}

// Empty strings widen the scope: no database means *.*, no table the whole database, no field the
// whole table, and no host stands for '%'. Privileges not listed stay off.
TCUserRight Right(const QString &database, const QString &table, const QString &field, const QString &host,
                  std::initializer_list<TCPrivilege> privileges)
{
    TCUserRight right;
    right.Database = database;
    right.Table = table;
    right.Field = field;
    right.Host = host;
    for (const TCPrivilege p : privileges)
        right.Privileges[p] = true;
    return right;
}

// Captions join database, table and column with dots and add the host in parentheses: "d.t.a (h)"
// is the column a at host h. The any host adds nothing, so "d.t.a" is the same column at '%'.
TCUserRight &RightOf(TCUser &user, const QString &caption)
{
    TCUserRight *right = user.GetUserData()->RightByCaption(caption);
    // A wrong caption throws with its text, so the test fails there and does not write through a
    // null pointer.
    if (!right)
        throw std::runtime_error("no right " + caption.toStdString());
    return *right;
}

} // namespace

TEST(UserStatements, PrivilegeListsFollowTheServersVersionAndCarryTheColumn)
{
    // With every flag set, a list shows exactly what a version lets through; `none` is the
    // opposite end, with nothing set.
    TCUserRight all = Right({}, {}, {}, {}, {});
    all.Privileges.fill(true);
    TCUserRight none;
    // Each row is the first version of a new group: 40002 brings replication, LOCK TABLES and
    // temporary tables, 50001 views, 50003 routines and CREATE USER, 50106 EVENT and TRIGGER. The
    // comparison is exact, and the order is not quite alphabetical: CREATE TEMPORARY TABLES stands
    // before CREATE ROUTINE.
    const struct {
        int version;
        QString list;
    } gates[] = {
        {40001, u"ALTER,CREATE,DELETE,DROP,EXECUTE,FILE,GRANT OPTION,INDEX,INSERT,PROCESS,REFERENCES,RELOAD,SELECT,"
                "SHUTDOWN,SUPER,UPDATE"_s},
        {40002, u"ALTER,CREATE,CREATE TEMPORARY TABLES,DELETE,DROP,EXECUTE,FILE,GRANT OPTION,INDEX,INSERT,LOCK TABLES,"
                "PROCESS,REFERENCES,RELOAD,REPLICATION CLIENT,REPLICATION SLAVE,SELECT,SHOW DATABASES,SHUTDOWN,SUPER,"
                "UPDATE"_s},
        {50001, u"ALTER,CREATE,CREATE TEMPORARY TABLES,CREATE VIEW,DELETE,DROP,EXECUTE,FILE,GRANT OPTION,INDEX,INSERT,"
                "LOCK TABLES,PROCESS,REFERENCES,RELOAD,REPLICATION CLIENT,REPLICATION SLAVE,SELECT,SHOW DATABASES,"
                "SHOW VIEW,SHUTDOWN,SUPER,UPDATE"_s},
        {50003,
         u"ALTER,ALTER ROUTINE,CREATE,CREATE TEMPORARY TABLES,CREATE ROUTINE,CREATE USER,CREATE VIEW,DELETE,DROP,"
         "EXECUTE,FILE,GRANT OPTION,INDEX,INSERT,LOCK TABLES,PROCESS,REFERENCES,RELOAD,REPLICATION CLIENT,"
         "REPLICATION SLAVE,SELECT,SHOW DATABASES,SHOW VIEW,SHUTDOWN,SUPER,UPDATE"_s},
        {50106,
         u"ALTER,ALTER ROUTINE,CREATE,CREATE TEMPORARY TABLES,CREATE ROUTINE,CREATE USER,CREATE VIEW,DELETE,DROP,"
         "EVENT,EXECUTE,FILE,GRANT OPTION,INDEX,INSERT,LOCK TABLES,PROCESS,REFERENCES,RELOAD,REPLICATION CLIENT,"
         "REPLICATION SLAVE,SELECT,SHOW DATABASES,SHOW VIEW,SHUTDOWN,SUPER,TRIGGER,UPDATE"_s},
    };
    for (const auto &gate : gates) {
        SCOPED_TRACE(gate.version);
        // True asks for the privileges to grant, those the new right has and the old one lacks; a
        // null old right lacks them all. False asks for those to revoke, the reverse. Two equal
        // rights give an empty list, and callers can tell from it that no statement is needed.
        EXPECT_EQ(BuildPrivilegeList(Server(gate.version), true, nullptr, all), gate.list);
        EXPECT_EQ(BuildPrivilegeList(Server(gate.version), false, &all, none), gate.list);
        EXPECT_EQ(BuildPrivilegeList(Server(gate.version), true, &all, all), QString());
    }

    // The privileges that differ, the column ones on the right's column; those the model keeps
    // as written go along.
    TCUserRight oldColumn = Right(u"d"_s, u"t"_s, u"a`b"_s, u"h"_s, {prSelect, prInsert});
    TCUserRight newColumn = Right(u"d"_s, u"t"_s, u"a`b"_s, u"h"_s, {prSelect, prUpdate, prReferences});
    // SELECT is on both sides and drops out. That leaves REFERENCES and UPDATE to grant and INSERT
    // to revoke, each followed by the column with its backtick doubled.
    EXPECT_EQ(BuildPrivilegeList(Server(101119), true, &oldColumn, newColumn),
              u"REFERENCES (`a``b`),UPDATE (`a``b`)"_s);
    EXPECT_EQ(BuildPrivilegeList(Server(101119), false, &oldColumn, newColumn), u"INSERT (`a``b`)"_s);
    // Revoking all of a column right names its column, not the whole table.
    EXPECT_EQ(BuildPrivilegeList(Server(101119), false, &oldColumn, none), u"INSERT (`a``b`),SELECT (`a``b`)"_s);
    TCUserRight history = Right(u"d"_s, {}, {}, {}, {prSelect});
    // Privileges without a flag are kept as text and listed after the flagged ones. They are
    // compared as well, so an unchanged one is neither granted nor revoked again.
    history.OtherPrivileges = QStringList{u"DELETE HISTORY"_s};
    EXPECT_EQ(BuildPrivilegeList(Server(101119), true, nullptr, history), u"SELECT,DELETE HISTORY"_s);
    EXPECT_EQ(BuildPrivilegeList(Server(101119), false, &history, none), u"SELECT,DELETE HISTORY"_s);
    EXPECT_EQ(BuildPrivilegeList(Server(101119), false, &history, history), QString());
}

TEST(UserStatements, UpdateScriptsByServerVersion)
{
    // The account has two hosts. At '%' it has only USAGE, which is no privilege; at h it has a
    // database right, and the last row gives two rights, SELECT on column a and UPDATE on the
    // whole table.
    const QStringList bob = {u"GRANT USAGE ON *.* TO 'bob'@'%'"_s, u"GRANT USAGE ON *.* TO 'bob'@'h'"_s,
                             u"GRANT SELECT, INSERT ON `d`.* TO 'bob'@'h'"_s,
                             u"GRANT SELECT (`a`), UPDATE ON `d`.`t` TO 'bob'@'h'"_s};
    // The host '%' is kept as an empty string throughout the model, so this list means '%' and h.
    const QStringList hosts = {QString(), u"h"_s};
    const struct {
        const char *what;
        int version;
        std::function<void(TCUser &)> edit;
        QStringList script;
    } cases[] = {
        {"losing INSERT and gaining DELETE on a database: one REVOKE and one GRANT for the right's host",
         101119,
         [](TCUser &u) {
             // The reference points into the copy, so both flags change the one right d at host h.
             // The revoke is expected before the grant.
             TCUserRight &right = RightOf(u, u"d (h)"_s);
             right.Privileges[prInsert] = false;
             right.Privileges[prDelete] = true;
         },
         {u"REVOKE INSERT ON `d`.* FROM 'bob'@'h'"_s, u"GRANT DELETE ON `d`.* TO 'bob'@'h'"_s}},
        {"a right removed: REVOKE of all of it, the column on its column",
         101119,
         [](TCUser &u) { u.GetUserData()->Rights->DeleteRight(&RightOf(u, u"d.t.a (h)"_s)); },
         {u"REVOKE SELECT (`a`) ON `d`.`t` FROM 'bob'@'h'"_s}},
        {"the last rights of a host removed: DROP USER for that host",
         101119,
         [](TCUser &u) {
             // Only the name is filled in, as that is what the host is found by. Its rights go
             // with it: three revokes, one for each right at h, and the account itself last. The
             // USAGE row has nothing to revoke.
             TCUserHost host;
             host.Host = u"h"_s;
             u.GetUserData()->Hosts->DeleteHost(host);
         },
         {u"REVOKE INSERT,SELECT ON `d`.* FROM 'bob'@'h'"_s, u"REVOKE UPDATE ON `d`.`t` FROM 'bob'@'h'"_s,
          u"REVOKE SELECT (`a`) ON `d`.`t` FROM 'bob'@'h'"_s, u"DROP USER 'bob'@'h'"_s}},
        {"before 4.1.1 the host's rows are deleted",
         40100,
         [](TCUser &u) {
             // The same edit without DROP USER: after the revokes the host's rows leave the four
             // grant tables. Each DELETE names User and Host together, otherwise the account at
             // '%' would lose its rows too.
             TCUserHost host;
             host.Host = u"h"_s;
             u.GetUserData()->Hosts->DeleteHost(host);
         },
         {u"REVOKE INSERT,SELECT ON `d`.* FROM 'bob'@'h'"_s, u"REVOKE UPDATE ON `d`.`t` FROM 'bob'@'h'"_s,
          u"REVOKE SELECT (`a`) ON `d`.`t` FROM 'bob'@'h'"_s,
          u"DELETE FROM `mysql`.`user` WHERE `User`='bob' AND `Host`='h'"_s,
          u"DELETE FROM `mysql`.`db` WHERE `User`='bob' AND `Host`='h'"_s,
          u"DELETE FROM `mysql`.`tables_priv` WHERE `User`='bob' AND `Host`='h'"_s,
          u"DELETE FROM `mysql`.`columns_priv` WHERE `User`='bob' AND `Host`='h'"_s}},
        {"a rename moves every host; the later statements use the new name",
         50002,
         [](TCUser &u) {
             // Both edits end up in one script. The renames have to run first, because the REVOKE
             // already names 'ann'@'h', an account the server does not know until then.
             u.GetUserData()->Name = u"ann"_s;
             RightOf(u, u"d (h)"_s).Privileges[prInsert] = false;
         },
         {u"RENAME USER 'bob'@'%' TO 'ann'@'%'"_s, u"RENAME USER 'bob'@'h' TO 'ann'@'h'"_s,
          u"REVOKE INSERT ON `d`.* FROM 'ann'@'h'"_s}},
        {"before 5.0.2 a rename updates the grant tables",
         40100,
         [](TCUser &u) { u.GetUserData()->Name = u"ann"_s; },
         {u"UPDATE `mysql`.`user` SET `User`='ann' WHERE `User`='bob'"_s,
          u"UPDATE `mysql`.`db` SET `User`='ann' WHERE `User`='bob'"_s,
          u"UPDATE `mysql`.`tables_priv` SET `User`='ann' WHERE `User`='bob'"_s,
          u"UPDATE `mysql`.`columns_priv` SET `User`='ann' WHERE `User`='bob'"_s}},
        {"a limit alone: GRANT USAGE with it",
         101119,
         [](TCUser &u) { RightOf(u, u"<All>"_s).MaxQueries = 5; },
         {u"GRANT USAGE ON *.* TO 'bob'@'%' WITH MAX_QUERIES_PER_HOUR 5"_s}},
        {"a password: set on every host the account has",
         101119,
         [](TCUser &u) { u.GetUserData()->NewPassword = u"s'cret"_s; },
         {u"SET PASSWORD FOR 'bob'@'%'=PASSWORD('s\\'cret')"_s, u"SET PASSWORD FOR 'bob'@'h'=PASSWORD('s\\'cret')"_s}},
        {"a host added: its account is created with the host's password first",
         101119,
         [](TCUser &u) {
             // The password belongs to this host alone and is not the one for the whole account.
             // AddHost also gives the host a global right, and that is why its caption can be
             // looked up in the next step.
             TCUserHost host;
             host.Host = u"h2"_s;
             host.NewPassword = u"pw2"_s;
             u.GetUserData()->Hosts->AddHost(host);
             RightOf(u, u"<All> (h2)"_s).Privileges[prProcess] = true;
         },
         {u"CREATE USER 'bob'@'h2' IDENTIFIED BY 'pw2'"_s, u"GRANT PROCESS ON *.* TO 'bob'@'h2'"_s}},
        {"a host added on a server before 5.0.3: GRANT creates it with the password",
         40100,
         [](TCUser &u) {
             // No privilege is set for the new host, so GRANT USAGE is what creates the account
             // and carries its password.
             TCUserHost host;
             host.Host = u"h2"_s;
             host.NewPassword = u"pw2"_s;
             u.GetUserData()->Hosts->AddHost(host);
         },
         {u"GRANT USAGE ON *.* TO 'bob'@'h2' IDENTIFIED BY 'pw2'"_s}},
        {"a host written in other letters: everything taken from the old spelling and given to the new one, "
         "the account stays",
         101119,
         [](TCUser &u) {
             // The server treats h and H as the same host, so there is no rename, no CREATE USER
             // and no DROP USER. Each REVOKE must come before its GRANT: the other way round, the
             // revoke would take back what was just given to the same account.
             TCUserHost from, to;
             from.Host = u"h"_s;
             to.Host = u"H"_s;
             u.GetUserData()->Hosts->UpdateHost(&from, to);
         },
         {u"REVOKE INSERT,SELECT ON `d`.* FROM 'bob'@'h'"_s, u"GRANT INSERT,SELECT ON `d`.* TO 'bob'@'H'"_s,
          u"REVOKE UPDATE ON `d`.`t` FROM 'bob'@'h'"_s, u"GRANT UPDATE ON `d`.`t` TO 'bob'@'H'"_s,
          u"REVOKE SELECT (`a`) ON `d`.`t` FROM 'bob'@'h'"_s, u"GRANT SELECT (`a`) ON `d`.`t` TO 'bob'@'H'"_s}},
        {"a host moved: RENAME USER keeps its authentication and grants; a password typed with it follows",
         101119,
         [](TCUser &u) {
             TCUserHosts &hosts = *u.GetUserData()->Hosts;
             // The host is copied from the list, so the move keeps whatever else is stored with
             // it. Changing a blank TCUserHost instead would look like a different host.
             TCUserHost moved = *u.GetUserData()->HostByName(u"h"_s);
             moved.Host = u"h2"_s;
             hosts.UpdateHost(u.GetUserData()->HostByName(u"h"_s), moved);
             // A second move before saving. The script compares only the start with the end, so h
             // to h2 to h3 becomes a single RENAME USER from h to h3. The entry is looked up under
             // h2, since h is no longer in the list.
             moved.Host = u"h3"_s;
             moved.NewPassword = u"pw3"_s;
             hosts.UpdateHost(u.GetUserData()->HostByName(u"h2"_s), moved);
         },
         {u"RENAME USER 'bob'@'h' TO 'bob'@'h3'"_s, u"SET PASSWORD FOR 'bob'@'h3' = PASSWORD('pw3')"_s}},
        {"a host added as a copy: created with the copied authentication, TLS demand and options",
         101119,
         [](TCUser &u) {
             TCUserRight &any = RightOf(u, u"<All>"_s);
             any.PasswordHash = u"*AB"_s;
             // These options are kept as text. REQUIRE, the WITH limit, the lock and the plain
             // expiry fit into CREATE USER in that order; the expiry interval follows in an ALTER
             // USER of its own.
             any.OtherOptions = QStringList{u"REQUIRE SSL"_s, u"MAX_STATEMENT_TIME 2.000000"_s, u"ACCOUNT LOCK"_s,
                                            u"PASSWORD EXPIRE"_s, u"PASSWORD EXPIRE INTERVAL 30 DAY"_s};
             // The hash and the options were put on the right, not on the host. Clearing the list
             // makes the next lookup build the hosts again from the rights, so the copied host
             // carries them.
             u.GetUserData()->Hosts->Clear();
             TCUserHost copy = *u.GetUserData()->HostByName(QString());
             copy.Host = u"h2"_s;
             u.GetUserData()->Hosts->AddHost(copy);
         },
         {u"CREATE USER 'bob'@'h2' IDENTIFIED BY PASSWORD '*AB' REQUIRE SSL WITH MAX_STATEMENT_TIME 2.000000 "
          "ACCOUNT LOCK PASSWORD EXPIRE"_s,
          u"ALTER USER 'bob'@'h2' PASSWORD EXPIRE INTERVAL 30 DAY"_s}},
        {"a password typed for the any-host account",
         101119,
         [](TCUser &u) {
             // The empty name finds the '%' host. A password typed for one host is written with
             // spaces around "=", while one for the whole account has none; the exact comparison
             // keeps the two forms apart.
             TCUserHost typed = *u.GetUserData()->HostByName(QString());
             typed.NewPassword = u"pw"_s;
             u.GetUserData()->Hosts->UpdateHost(u.GetUserData()->HostByName(QString()), typed);
         },
         {u"SET PASSWORD FOR 'bob'@'%' = PASSWORD('pw')"_s}},
        {"nothing changed: nothing sent", 101119, [](TCUser &) {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a newly parsed account, so no edit builds on an earlier one.
        std::unique_ptr<TCUser> old = Account(u"bob"_s, hosts, bob);
        std::unique_ptr<TCUser> edited = Copy(*old);
        c.edit(*edited);
        // In this table versions above 100000 count as MariaDB: 101119 is 10.11.19, while 40100
        // and 50002 are written in MySQL's form.
        EXPECT_EQ(Statements(UpdateUserSQL(Server(c.version, c.version > 100000), old.get(), *edited)), c.script);
    }
}

TEST(UserStatements, NewAccountsAndTheirTexts)
{
    const struct {
        const char *what;
        int version;
        bool userInfo;
        QStringList script;
    } cases[] = {
        {"from 5.0.3: CREATE USER per host with its password, then the grants",
         50003,
         false,
         {u"CREATE USER 'new'@'%' IDENTIFIED BY 'pw'"_s, u"CREATE USER 'new'@'h' IDENTIFIED BY 'pw'"_s,
          u"GRANT SELECT ON *.* TO 'new'@'%'"_s, u"GRANT USAGE ON *.* TO 'new'@'h' WITH MAX_UPDATES_PER_HOUR 3"_s,
          u"GRANT SELECT (`c`) ON `d`.`t` TO 'new'@'%'"_s}},
        {"before: GRANT creates them, USAGE where nothing is granted, and sets the password",
         40100,
         true,
         {u"GRANT SELECT ON *.* TO 'new'@'%' IDENTIFIED BY 'pw'"_s,
          u"GRANT USAGE ON *.* TO 'new'@'h' IDENTIFIED BY 'pw' WITH MAX_UPDATES_PER_HOUR 3"_s,
          u"GRANT SELECT (`c`) ON `d`.`t` TO 'new'@'%' IDENTIFIED BY 'pw'"_s,
          u"INSERT INTO `mysql`.`user_info` SET `User`='new',`Full_name`='Full N',`Email`='e@x'"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new account has no list of hosts. The script finds them in the rights: '%' from the
        // first and third, h from the second.
        TCUser user(nullptr);
        TCUserData &data = *user.GetUserData();
        data.Name = u"new"_s;
        data.NewPassword = u"pw"_s;
        // Cleared first, so that the script depends only on the three rights added here.
        data.Rights->Clear();
        data.Rights->AddRight(Right({}, {}, {}, {}, {prSelect}));
        // A right with a limit and no privilege still needs a statement, so it becomes GRANT USAGE
        // with the limit. Without the USAGE the limit of 3 would be lost.
        TCUserRight limited = Right({}, {}, {}, u"h"_s, {});
        limited.MaxUpdates = 3;
        data.Rights->AddRight(limited);
        data.Rights->AddRight(Right(u"d"_s, u"t"_s, u"c"_s, {}, {prSelect}));
        // The texts reach the script only where the server has mysql.user_info, as in the second
        // case. Fields left empty, such as the description, do not appear in the INSERT.
        user.FullName = u"Full N"_s;
        user.Email = u"e@x"_s;
        // A null original means the account is new, so everything is written rather than a
        // difference. Before 5.0.3 the password is repeated in each GRANT, even in the second one
        // for '%'.
        EXPECT_EQ(Statements(UpdateUserSQL(Server(c.version, false, c.userInfo), nullptr, user)), c.script);
    }

    // The texts of an account: the changed ones, and they follow a rename.
    std::unique_ptr<TCUser> old = Account(u"bob"_s, {QString()}, {u"GRANT USAGE ON *.* TO 'bob'@'%'"_s});
    old->Email = u"old@x"_s;
    std::unique_ptr<TCUser> edited = Copy(*old);
    edited->Description = u"d"_s;
    edited->GetUserData()->Name = u"ann"_s;
    // The unchanged e-mail stays out of the UPDATE. The condition uses the old name, because the
    // row in user_info still has it when the statement runs: RENAME USER does not touch that
    // table. BINARY keeps the match exact in letter case.
    EXPECT_EQ(Statements(UpdateUserSQL(Server(50045, false, true), old.get(), *edited)),
              (QStringList{u"RENAME USER 'bob'@'%' TO 'ann'@'%'"_s,
                           u"UPDATE `mysql`.`user_info` SET `Description`='d',`User`='ann' WHERE BINARY `User`='bob'"_s}));
}

TEST(UserStatements, DeletingDropsEveryHostRowOnce)
{
    // The global rights of two hosts and a database right of the first: each host once, taken
    // from the account's rows (one of them has no grants the parser could read).
    std::unique_ptr<TCUser> bob =
        Account(u"bob"_s, {QString(), u"h1"_s, u"h2"_s},
                {u"GRANT USAGE ON *.* TO 'bob'@'%'"_s, u"GRANT SELECT ON `d`.* TO 'bob'@'%'"_s,
                 u"GRANT USAGE ON *.* TO 'bob'@'h1'"_s});
    // An account with neither hosts nor grants still gets a statement, for '%'.
    std::unique_ptr<TCUser> ann = Account(u"ann"_s, {}, {});
    // The null in the middle is passed over, and the accounts after it are still handled.
    const std::vector<TCUser *> users = {bob.get(), nullptr, ann.get()};
    // The form depends on the version. From 5.0.2 on DROP USER takes the privileges along; 50001
    // lies just below, so everything is revoked first. At 40001 the rows are deleted from the four
    // grant tables by user name alone, which covers all hosts at once, so no host is listed there.
    const struct {
        int version;
        bool userInfo;
        QStringList script;
    } cases[] = {
        {101119,
         false,
         {u"DROP USER 'bob'@'%'"_s, u"DROP USER 'bob'@'h1'"_s, u"DROP USER 'bob'@'h2'"_s, u"DROP USER 'ann'@'%'"_s}},
        {50001,
         true,
         {u"REVOKE ALL PRIVILEGES, GRANT OPTION FROM 'bob'@'%'"_s,
          u"REVOKE ALL PRIVILEGES, GRANT OPTION FROM 'bob'@'h1'"_s,
          u"REVOKE ALL PRIVILEGES, GRANT OPTION FROM 'bob'@'h2'"_s, u"DROP USER 'bob'@'%'"_s, u"DROP USER 'bob'@'h1'"_s,
          u"DROP USER 'bob'@'h2'"_s, u"DELETE FROM `mysql`.`user_info` WHERE BINARY `User`='bob'"_s,
          u"REVOKE ALL PRIVILEGES, GRANT OPTION FROM 'ann'@'%'"_s, u"DROP USER 'ann'@'%'"_s,
          u"DELETE FROM `mysql`.`user_info` WHERE BINARY `User`='ann'"_s}},
        {40001,
         false,
         {u"DELETE FROM `mysql`.`user` WHERE `User`='bob'"_s, u"DELETE FROM `mysql`.`db` WHERE `User`='bob'"_s,
          u"DELETE FROM `mysql`.`tables_priv` WHERE `User`='bob'"_s,
          u"DELETE FROM `mysql`.`columns_priv` WHERE `User`='bob'"_s,
          u"DELETE FROM `mysql`.`user` WHERE `User`='ann'"_s, u"DELETE FROM `mysql`.`db` WHERE `User`='ann'"_s,
          u"DELETE FROM `mysql`.`tables_priv` WHERE `User`='ann'"_s,
          u"DELETE FROM `mysql`.`columns_priv` WHERE `User`='ann'"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(Statements(DeleteUsersSQL(Server(c.version, c.version > 100000, c.userInfo), users)), c.script);
    }
}

TEST(UserStatements, ACloneIsBuiltFromTheModelForTheNewNameAlone)
{
    // The name occurs in a hash, a database and a proxied account: only the grantees change.
    const QStringList mariaDB = {
        u"GRANT `r1` TO `bob`@`%` WITH ADMIN OPTION"_s,
        u"GRANT RELOAD ON *.* TO `bob`@`%` IDENTIFIED BY PASSWORD '*bob' REQUIRE SSL WITH MAX_QUERIES_PER_HOUR 10 "
        "MAX_USER_CONNECTIONS 2 MAX_STATEMENT_TIME 1.500000"_s,
        u"GRANT SELECT, DELETE HISTORY ON `bob`.* TO `bob`@`%` WITH GRANT OPTION"_s,
        u"GRANT SELECT (`a`) ON `bob`.`t` TO `bob`@`%`"_s,
        u"GRANT PROXY ON 'bob'@'%' TO 'bob'@'%'"_s,
        u"GRANT USAGE ON *.* TO `bob`@`localhost` IDENTIFIED VIA ed25519 USING 'bob''s' OR unix_socket"_s,
        u"SET DEFAULT ROLE `r1` FOR `bob`@`%`"_s,
    };
    // Parsed as 10.11.19, because the rows hold things older servers do not have: roles, DELETE
    // HISTORY, MAX_STATEMENT_TIME and two authentication methods joined by OR.
    std::unique_ptr<TCUser> bob = Account(u"bob"_s, {QString(), u"localhost"_s}, mariaDB, 101119);
    // Both accounts are created before anything is granted to them, and the default role comes
    // last because the role has to be granted first. Rows carried over as text keep their quoting
    // apart from the name, hence `%` in backticks beside '%' in quotes. In the PROXY row only the
    // second bob changes, as the first is the account being proxied. The quote in the new name
    // shows that it is escaped wherever it is written.
    EXPECT_EQ(Statements(CloneUserSQL(Server(101119, true), *bob, u"o'k"_s)),
              (QStringList{
                  u"CREATE USER 'o\\'k'@'%' IDENTIFIED BY PASSWORD '*bob' REQUIRE SSL WITH MAX_QUERIES_PER_HOUR 10 "
                  "MAX_USER_CONNECTIONS 2 MAX_STATEMENT_TIME 1.500000"_s,
                  u"CREATE USER 'o\\'k'@'localhost' IDENTIFIED VIA ed25519 USING 'bob\\'s' OR unix_socket"_s,
                  u"GRANT RELOAD ON *.* TO 'o\\'k'@'%'"_s,
                  u"GRANT GRANT OPTION,SELECT,DELETE HISTORY ON `bob`.* TO 'o\\'k'@'%' WITH GRANT OPTION"_s,
                  u"GRANT SELECT (`a`) ON `bob`.`t` TO 'o\\'k'@'%'"_s,
                  u"GRANT `r1` TO 'o\\'k'@`%` WITH ADMIN OPTION"_s,
                  u"GRANT PROXY ON 'bob'@'%' TO 'o\\'k'@'%'"_s,
                  u"SET DEFAULT ROLE `r1` FOR 'o\\'k'@`%`"_s,
              }));

    // Servers whose CREATE USER takes no options give them by GRANT; before 5.0.3 GRANT
    // creates the account.
    const QStringList old = {
        u"GRANT USAGE ON *.* TO 'bob'@'%' IDENTIFIED BY PASSWORD '*AB' REQUIRE SSL WITH MAX_QUERIES_PER_HOUR 10"_s,
        u"GRANT SELECT ON `d`.* TO 'bob'@'%'"_s,
        u"GRANT USAGE ON *.* TO 'bob'@'h'"_s,
    };
    const struct {
        int version;
        QStringList script;
    } cases[] = {
        {50045,
         {u"CREATE USER 'ann'@'%' IDENTIFIED BY PASSWORD '*AB'"_s, u"CREATE USER 'ann'@'h'"_s,
          u"GRANT USAGE ON *.* TO 'ann'@'%' REQUIRE SSL WITH MAX_QUERIES_PER_HOUR 10"_s,
          u"GRANT SELECT ON `d`.* TO 'ann'@'%'"_s}},
        {40100,
         {u"GRANT USAGE ON *.* TO 'ann'@'%' IDENTIFIED BY PASSWORD '*AB' REQUIRE SSL WITH MAX_QUERIES_PER_HOUR 10"_s,
          u"GRANT USAGE ON *.* TO 'ann'@'h'"_s, u"GRANT SELECT ON `d`.* TO 'ann'@'%'"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        // The rows are parsed for the same version the script is written for. At 50045 the hash
        // goes into CREATE USER and the TLS demand and limit follow in a GRANT; at 40100 a single
        // GRANT carries all of them.
        std::unique_ptr<TCUser> account = Account(u"bob"_s, {QString(), u"h"_s}, old, c.version);
        EXPECT_EQ(Statements(CloneUserSQL(Server(c.version), *account, u"ann"_s)), c.script);
    }

    // Grants that could not be read give no script.
    std::unique_ptr<TCUser> unread = Account(u"bob"_s, {QString()}, {});
    // An empty script is the answer here, as creating the name alone would leave an account that
    // looks like a copy but has no rights.
    EXPECT_TRUE(CloneUserSQL(Server(101119, true), *unread, u"ann"_s).isEmpty());
}

TEST(UserStatements, TheGranteeIsFoundByTokens)
{
    // Only the new name is written with this quoting. The rest of the statement, including the
    // host and its quotes, has to come back character for character.
    const TCQuoting quoting = Server(101119).Quoting;
    // Each row holds a trap for a plain text search: a role with the user's own name, a database
    // called `to`, a proxied account before the grantee, a lower-case "to" as the keyword, and
    // names that merely begin with bob or differ in case.
    const struct {
        QString statement, result;
    } cases[] = {
        {u"GRANT `bob` TO `bob`@`%`"_s, u"GRANT `bob` TO 'ann'@`%`"_s},
        {u"GRANT EXECUTE ON PROCEDURE `to`.`p` TO \"bob\"@'h'"_s,
         u"GRANT EXECUTE ON PROCEDURE `to`.`p` TO 'ann'@'h'"_s},
        {u"GRANT PROXY ON bob@'%' to bob@localhost WITH GRANT OPTION"_s,
         u"GRANT PROXY ON bob@'%' to 'ann'@localhost WITH GRANT OPTION"_s},
        // Another user, or the name in other letters, stays.
        {u"GRANT `r` TO `bobby`@`%`"_s, u"GRANT `r` TO `bobby`@`%`"_s},
        {u"GRANT `r` TO `BOB`@`%`"_s, u"GRANT `r` TO `BOB`@`%`"_s},
        {u"SET DEFAULT ROLE `r` FOR `bo``b`@`%`"_s, u"SET DEFAULT ROLE `r` FOR `bo``b`@`%`"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RenameGrantee(c.statement, u"bob"_s, u"ann"_s, quoting), c.result) << c.statement.toStdString();
    // A doubled backtick inside a quoted name stands for one, so `bo``b` is the user bo`b. That
    // name matches here, while bob did not match it in the table above.
    EXPECT_EQ(RenameGrantee(u"SET DEFAULT ROLE `r` FOR `bo``b`@`%`"_s, u"bo`b"_s, u"x"_s, quoting),
              u"SET DEFAULT ROLE `r` FOR 'x'@`%`"_s);
}

namespace {

// Accounts of the test's own on the shared server, dropped when it ends.
class UserStatementsServer : public TableFixture {
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        // The table is created under its full name, so it does not matter which database `side`
        // has selected. The grants on columns and tables need it to exist.
        side.Query(u"CREATE TABLE `%1`.t (a INT, b INT)"_s.arg(db.Name()));
    }
    void TearDown() override
    {
        // Only the test that creates mysql.user_info sets the flag. Other tests leave the table
        // alone, since it lies outside the test's own database.
        if (dropUserInfo_)
            side.Query(u"DROP TABLE IF EXISTS mysql.user_info"_s);
        for (const QString &account : accounts_) {
            // Each drop has its own try, so that one failing account neither keeps the rest from
            // being dropped nor skips the base class's TearDown. An entry with "@" is a user, one
            // without is a role.
            try {
                side.Query((account.contains(u'@') ? u"DROP USER IF EXISTS "_s : u"DROP ROLE IF EXISTS "_s) + account);
            } catch (const std::exception &) {
            }
        }
        // The base class is torn down last, as the drops above still need `side`.
        TableFixture::TearDown();
    }

    // A user name no other test binary uses; its accounts at these hosts are dropped at the end.
    QString Name(const QString &tag, const QStringList &hosts = {u"%"_s})
    {
        // The process id keeps parallel runs on one server apart: process 1234 with the tag del
        // gets vxs1234_del. The name is recorded before any account exists, so a test that stops
        // half way is cleaned up as well, and IF EXISTS covers those never created. A test that
        // moves or renames an account must record the new hosts and names too.
        const QString name = u"vxs%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(tag);
        for (const QString &host : hosts)
            accounts_.append(u"'%1'@'%2'"_s.arg(name, host));
        return name;
    }
    QString Role(const QString &tag)
    {
        // Unlike Name this creates the role at once. It is recorded without a host, which is how
        // TearDown knows to use DROP ROLE.
        const QString name = u"vxs%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(tag);
        accounts_.append(name);
        side.Query(u"CREATE ROLE "_s + name);
        return name;
    }
    // SHOW GRANTS as the server prints it; none for an account that does not exist.
    QStringList Grants(const QString &user, const QString &host)
    {
        // SHOW GRANTS raises an error for an unknown account, so the row in mysql.user is counted
        // first. An empty list therefore means that the account is gone, and tests use it that
        // way.
        if (side.Value(u"SELECT COUNT(*) FROM mysql.user WHERE User='%1' AND Host='%2'"_s.arg(user, host)) == u"0")
            return {};
        QStringList rows;
        for (const QStringList &row : side.Query(u"SHOW GRANTS FOR '%1'@'%2'"_s.arg(user, host)))
            rows.append(row.at(0));
        return rows;
    }
    // The server computes the hash itself, so it can be compared with the IDENTIFIED BY PASSWORD
    // part of SHOW GRANTS.
    QString Hash(const QString &password) { return side.Value(u"SELECT PASSWORD('%1')"_s.arg(password)); }
    // The dialog's working copy of the account as listed now.
    std::unique_ptr<TCUser> Edit(const QString &name)
    {
        // The account is looked up at each call. After a saved change the list is read anew, so a
        // copy made earlier describes the old state and a further edit needs a new one.
        TCUser *user = connection->UserByName(name);
        if (!user)
            throw std::runtime_error("no account " + name.toStdString());
        auto copy = std::make_unique<TCUser>(nullptr);
        copy->Assign(user);
        return copy;
    }
    // Changes the account's only host as the host editor does and saves the account, with no
    // error shown.
    void SaveHost(const QString &user, const std::function<void(TCUserHost &)> &change)
    {
        std::unique_ptr<TCUser> edited = Edit(user);
        TCUserHosts &hosts = *edited->GetUserData()->Hosts;
        // The change is made to entry 0, so the account must have exactly one host. A failed
        // ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(hosts.GetCount(), 1);
        // The host is copied before it is changed, because UpdateHost needs the old entry intact
        // to find what it replaces.
        TCUserHost host = *hosts.GetHost(0);
        change(host);
        hosts.UpdateHost(hosts.GetHost(0), host);
        ShownErrors shown;
        ASSERT_TRUE(connection->UpdateUser(connection->UserByName(user), *edited));
        EXPECT_TRUE(shown.codes.empty());
    }
    // A model connection as another account.
    std::unique_ptr<TCConnection> ConnectAs(const QString &user, const QString &password)
    {
        TSSession *session = AddSession(user, ltDLL);
        // The session is created first and then given the account's name and password, before
        // Connect uses them.
        session->Connection->User = user;
        session->Connection->Password = password;
        auto other = std::make_unique<TCConnection>(session, [](TSSession &, bool) { return false; });
        bool cancelled = false;
        EXPECT_TRUE(other->Connect(QString(), cancelled));
        return other;
    }

    // Entries are either 'user'@'host' with the quotes, ready to be put into DROP USER, or bare
    // role names.
    QStringList accounts_;
    bool dropUserInfo_ = false;
};

} // namespace

// mysql.user_info compares names without regard to case: the texts of one account are written
// and deleted for that account alone, never for its namesake in other letters.
TEST_F(UserStatementsServer, TheTextsOfAnAccountAreItsOwnWhateverTheCase)
{
    // Two names that differ only in the case of one letter. The server keeps them as separate
    // accounts, while user_info, with its collation below, takes them for equal.
    const QString upper = Name(u"Ui"_s), lower = Name(u"ui"_s);
    side.Query(u"CREATE USER '%1'@'%'; CREATE USER '%2'@'%'"_s.arg(upper, lower));
    // Set before the CREATE, so that the table is removed even if the test ends right after it.
    dropUserInfo_ = true;
    side.Query(u"CREATE TABLE mysql.user_info (User VARCHAR(80) NOT NULL, Full_name VARCHAR(60), Description "
               "VARCHAR(255), Email VARCHAR(80), Contact_information TEXT) DEFAULT CHARSET=utf8mb4 "
               "COLLATE=utf8mb4_general_ci"_s);
    side.Query(u"INSERT INTO mysql.user_info VALUES ('%1', 'U', 'upper', NULL, NULL), ('%2', 'L', 'lower', NULL, NULL)"_s
                   .arg(upper, lower));
    // One name in the IN list is enough for both rows, because the collation ignores case.
    // Ordering by BINARY makes the result fixed: "U" sorts before "u", so the upper-case name
    // comes first.
    const auto texts = [&] {
        QStringList rows;
        for (const QStringList &row :
             side.Query(u"SELECT CONCAT(User, ':', Description) FROM mysql.user_info WHERE User IN ('%1') "
                        "ORDER BY BINARY User"_s.arg(upper)))
            rows.append(row.at(0));
        return rows;
    };
    // The list is emptied so that it is read again and notices the table that has just been
    // created.
    connection->Users->Clear();
    ASSERT_TRUE(connection->Users->HasUserInfo());
    ASSERT_EQ(connection->UserByName(lower)->Description, u"lower"_s);
    ShownErrors shown;

    std::unique_ptr<TCUser> edited = Edit(lower);
    edited->Description = u"changed"_s;
    // A condition on User alone would match both rows and overwrite the namesake's description,
    // too.
    ASSERT_TRUE(connection->UpdateUser(connection->UserByName(lower), *edited));
    EXPECT_EQ(texts(), (QStringList{upper + u":upper"_s, lower + u":changed"_s}));

    // The delete has to be as exact: only the lower-case row goes, and the other account keeps its
    // text in the table and in the list.
    EXPECT_TRUE(connection->DeleteUsers({lower}));
    EXPECT_EQ(texts(), QStringList{upper + u":upper"_s});
    EXPECT_EQ(connection->UserByName(upper)->Description, u"upper"_s);
    EXPECT_TRUE(shown.codes.empty());
}

TEST_F(UserStatementsServer, AnAccountIsAddedAndChangedStepByStep)
{
    // Both names are recorded for all three hosts, since the rename below moves every one of these
    // accounts.
    const QString user = Name(u"steps"_s, {u"%"_s, u"192.0.2.2"_s, u"192.0.2.3"_s});
    const QString renamed = Name(u"renamed"_s, {u"%"_s, u"192.0.2.2"_s, u"192.0.2.3"_s});
    const QString schema = db.Name();
    // One collector spans the whole test and is checked near its end, so an error shown in any
    // step is noticed there.
    ShownErrors shown;

    // Two hosts, a global and a column right, a password. The server resolves no host names:
    // hosts are addresses.
    TCUser added(connection->Users.get());
    TCUserData &data = *added.GetUserData();
    data.Name = user;
    data.NewPassword = u"Secret-One-1"_s;
    data.Rights->Clear();
    data.Rights->AddRight(Right({}, {}, {}, {}, {prSelect}));
    data.Rights->AddRight(Right({}, {}, {}, u"192.0.2.2"_s, {prProcess}));
    data.Rights->AddRight(Right(schema, u"t"_s, u"a"_s, {}, {prSelect, prInsert}));
    ASSERT_TRUE(connection->AddUser(added));
    const QString hash1 = Hash(u"Secret-One-1"_s);
    // The global right and the column right at '%' come back as two rows, and only the global one
    // carries the password hash.
    EXPECT_EQ(Grants(user, u"%"_s),
              (QStringList{u"GRANT SELECT ON *.* TO `%1`@`%` IDENTIFIED BY PASSWORD '%2'"_s.arg(user, hash1),
                           u"GRANT SELECT (`a`), INSERT (`a`) ON `%1`.`t` TO `%2`@`%`"_s.arg(schema, user)}));
    // The second host was created with the same password but has only its own PROCESS: rights
    // given for '%' are not copied to it.
    EXPECT_EQ(Grants(user, u"192.0.2.2"_s),
              QStringList{u"GRANT PROCESS ON *.* TO `%1`@`192.0.2.2` IDENTIFIED BY PASSWORD '%2'"_s.arg(user, hash1)});
    // The list is read again.
    ASSERT_NE(connection->UserByName(user), nullptr);
    EXPECT_EQ(connection->UserByName(user)->Hosts, (QStringList{QString(), u"192.0.2.2"_s}));

    // A host added to the account.
    std::unique_ptr<TCUser> edited = Edit(user);
    TCUserHost h3;
    h3.Host = u"192.0.2.3"_s;
    ASSERT_TRUE(edited->GetUserData()->Hosts->AddHost(h3));
    ASSERT_TRUE(connection->UpdateUser(connection->UserByName(user), *edited));
    // The entry had nothing but a name, yet the new account has the any host's global SELECT. It
    // gets neither a password nor the column right.
    EXPECT_EQ(Grants(user, u"192.0.2.3"_s), QStringList{u"GRANT SELECT ON *.* TO `%1`@`192.0.2.3`"_s.arg(user)});

    // A right removed.
    edited = Edit(user);
    edited->GetUserData()->Rights->DeleteRight(&RightOf(*edited, schema + u".t.a"_s));
    ASSERT_TRUE(connection->UpdateUser(connection->UserByName(user), *edited));
    EXPECT_EQ(Grants(user, u"%"_s),
              QStringList{u"GRANT SELECT ON *.* TO `%1`@`%` IDENTIFIED BY PASSWORD '%2'"_s.arg(user, hash1)});

    // Renamed, with a change of a host's right in the same script: every host moves.
    edited = Edit(user);
    edited->GetUserData()->Name = renamed;
    // The grant has to name the account as renamed, so it can succeed only after the RENAME in the
    // same script. The hash checked afterwards shows that the rename kept the password.
    RightOf(*edited, u"<All> (192.0.2.3)"_s).Privileges[prReload] = true;
    ASSERT_TRUE(connection->UpdateUser(connection->UserByName(user), *edited));
    EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM mysql.user WHERE User='%1'"_s.arg(user)), u"0"_s);
    EXPECT_EQ(
        Grants(renamed, u"192.0.2.2"_s),
        QStringList{u"GRANT PROCESS ON *.* TO `%1`@`192.0.2.2` IDENTIFIED BY PASSWORD '%2'"_s.arg(renamed, hash1)});
    EXPECT_EQ(Grants(renamed, u"192.0.2.3"_s),
              QStringList{u"GRANT SELECT, RELOAD ON *.* TO `%1`@`192.0.2.3`"_s.arg(renamed)});

    // A new password for every host; the account signs in with it.
    edited = Edit(renamed);
    edited->GetUserData()->NewPassword = u"Secret-Two-2"_s;
    ASSERT_TRUE(connection->UpdateUser(connection->UserByName(renamed), *edited));
    const QString hash2 = Hash(u"Secret-Two-2"_s);
    // This host was added without a password and now has one: a password set on the account goes
    // to every host, including those that had none.
    EXPECT_EQ(Grants(renamed, u"192.0.2.3"_s),
              QStringList{u"GRANT SELECT, RELOAD ON *.* TO `%1`@`192.0.2.3` IDENTIFIED BY PASSWORD '%2'"_s.arg(renamed,
                                                                                                               hash2)});
    EXPECT_EQ(ConnectAs(renamed, u"Secret-Two-2"_s)->UserName(), renamed);

    // A limit alone.
    edited = Edit(renamed);
    // Only the any host's right gets the limit. The password and SELECT in the expected row show
    // that a GRANT USAGE adds to the account and takes nothing away.
    RightOf(*edited, u"<All>"_s).MaxQueries = 7;
    ASSERT_TRUE(connection->UpdateUser(connection->UserByName(renamed), *edited));
    EXPECT_EQ(
        Grants(renamed, u"%"_s),
        QStringList{u"GRANT SELECT ON *.* TO `%1`@`%` IDENTIFIED BY PASSWORD '%2' WITH MAX_QUERIES_PER_HOUR 7"_s.arg(
            renamed, hash2)});

    // A host taken away: its account is dropped, the others stay.
    edited = Edit(renamed);
    // h3 serves again only for its host name. The list read afterwards holds the two remaining
    // hosts, the empty one being '%'.
    edited->GetUserData()->Hosts->DeleteHost(h3);
    ASSERT_TRUE(connection->UpdateUser(connection->UserByName(renamed), *edited));
    EXPECT_EQ(connection->UserByName(renamed)->Hosts, (QStringList{QString(), u"192.0.2.2"_s}));

    EXPECT_TRUE(shown.codes.empty());
    const QString log = connection->Monitor->CacheText();
    // The log must contain the statements that carried passwords, otherwise finding no password in
    // it would prove nothing. All passwords of this test begin with the text searched for next.
    EXPECT_TRUE(log.contains(u"CREATE USER"_s) && log.contains(u"SET PASSWORD"_s)) << log.toStdString();
    EXPECT_FALSE(log.contains(u"Secret-"_s)) << log.toStdString();
}

TEST_F(UserStatementsServer, DeletingDropsTheAccountOnEveryHost)
{
    const QString user = Name(u"del"_s, {u"%"_s, u"192.0.2.2"_s}), schema = db.Name();
    side.Query(u"CREATE USER '%1'@'%' IDENTIFIED BY 'pw'"_s.arg(user));
    side.Query(u"CREATE USER '%1'@'192.0.2.2'"_s.arg(user));
    // Each host gets a right of a different kind, one on the database and one on a column, so the
    // deletion meets an account whose hosts do not look alike.
    side.Query(u"GRANT SELECT ON `%1`.* TO '%2'@'%'"_s.arg(schema, user));
    side.Query(u"GRANT INSERT (a) ON `%1`.t TO '%2'@'192.0.2.2'"_s.arg(schema, user));
    ShownErrors shown;
    // A name without account is skipped.
    EXPECT_TRUE(connection->DeleteUsers({user, Name(u"none"_s)}));
    // Counted by name over all hosts, so a row left at either host would show.
    EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM mysql.user WHERE User='%1'"_s.arg(user)), u"0"_s);
    EXPECT_EQ(connection->UserByName(user), nullptr);
    EXPECT_TRUE(shown.codes.empty());
}

TEST_F(UserStatementsServer, ACloneHasTheSameGrantsAndRolesAndTheSourceKeepsItsOwn)
{
    const QString user = Name(u"src"_s, {u"%"_s, u"localhost"_s}), copy = Name(u"copy"_s, {u"%"_s, u"localhost"_s});
    const QString role = Role(u"role"_s), schema = db.Name();
    // Between them the two hosts cover a password with limits, a sign-in without password, column
    // rights, a privilege kept as text, the grant option, and a role that is also the default.
    side.Query(
        u"CREATE USER '%1'@'%' IDENTIFIED BY 'pw' WITH MAX_QUERIES_PER_HOUR 3 MAX_USER_CONNECTIONS 2"_s.arg(user));
    side.Query(u"CREATE USER '%1'@'localhost' IDENTIFIED VIA unix_socket"_s.arg(user));
    side.Query(u"GRANT SELECT (a), UPDATE (b) ON `%1`.t TO '%2'@'%'"_s.arg(schema, user));
    side.Query(u"GRANT SELECT, DELETE HISTORY ON `%1`.* TO '%2'@'localhost' WITH GRANT OPTION"_s.arg(schema, user));
    side.Query(u"GRANT %1 TO '%2'@'%'"_s.arg(role, user));
    side.Query(u"SET DEFAULT ROLE %1 FOR '%2'@'%'"_s.arg(role, user));
    const QStringList hosts = {u"%"_s, u"localhost"_s};
    std::vector<QStringList> before;
    // The source's rows are kept from before the clone. They serve twice: to show that the source
    // is unchanged and, with the name replaced, as what the copy must have.
    for (const QString &host : hosts)
        before.push_back(Grants(user, host));
    ASSERT_EQ(before[0].size(), 4); // with the role's and the default role's lines

    ShownErrors shown;
    ASSERT_TRUE(connection->CloneUser(*connection->UserByName(user), copy));
    for (qsizetype i = 0; i < hosts.size(); ++i) {
        SCOPED_TRACE(hosts[i].toStdString());
        EXPECT_EQ(Grants(user, hosts[i]), before[size_t(i)]);
        QStringList expected = before[size_t(i)];
        // The pattern includes the quotes and the "@", so only the grantee is replaced and not the
        // same text in some other place.
        expected.replaceInStrings(u"`%1`@"_s.arg(user), u"`%1`@"_s.arg(copy));
        EXPECT_EQ(Grants(copy, hosts[i]), expected);
    }
    EXPECT_EQ(side.Value(u"SELECT default_role FROM mysql.user WHERE User='%1' AND Host='%'"_s.arg(copy)), role);

    // The role stays with an account whose rights change and which is renamed.
    const QString moved = Name(u"moved"_s, {u"%"_s, u"localhost"_s});
    std::unique_ptr<TCUser> edited = Edit(copy);
    // INSERT is added to column a, which already has SELECT. The server prints column rights of
    // one table together, so the expected row lists both for a, then UPDATE for b.
    RightOf(*edited, schema + u".t.a"_s).Privileges[prInsert] = true;
    edited->GetUserData()->Name = moved;
    ASSERT_TRUE(connection->UpdateUser(connection->UserByName(copy), *edited));
    const QStringList after = Grants(moved, u"%"_s);
    EXPECT_TRUE(after.contains(u"GRANT `%1` TO `%2`@`%`"_s.arg(role, moved))) << after.join(u'\n').toStdString();
    EXPECT_TRUE(
        after.contains(u"GRANT SELECT (`a`), INSERT (`a`), UPDATE (`b`) ON `%1`.`t` TO `%2`@`%`"_s.arg(schema, moved)))
        << after.join(u'\n').toStdString();
    EXPECT_EQ(Grants(moved, u"localhost"_s).size(), before[1].size());
    EXPECT_TRUE(shown.codes.empty());

    // An account without grants read is not copied, with a message.
    TCUser ghost(connection->Users.get());
    // The account exists only in memory, so no grants can be read for it. The call returns false
    // and shows one message with the code -1, which no server error uses.
    ghost.Name = Name(u"ghost"_s);
    EXPECT_FALSE(connection->CloneUser(ghost, Name(u"ghost2"_s)));
    EXPECT_EQ(shown.codes, std::vector<int>{-1});
}

TEST_F(UserStatementsServer, AFailingScriptKeepsWhatRanAndShowsNoPassword)
{
    QStringList shown;
    // The test's handler replaces the current one and holds a reference to the local list, so the
    // previous one is put back as soon as the call has returned.
    const TCConnection::TExceptionHandler previous =
        TCConnection::SetExceptionHandler([&](TCConnection &, const std::exception &error) {
            const auto *mysql = dynamic_cast<const EMySQLError *>(&error);
            shown.append(mysql ? mysql->Message() : QString::fromUtf8(error.what()));
        });
    // A server before CREATE USER: every GRANT carries the password; the second one fails.
    const QString user = Name(u"fail"_s);
    TCUser added(connection->Users.get());
    TCUserData &data = *added.GetUserData();
    data.Name = user;
    data.NewPassword = u"Secret-Three-3"_s;
    data.Rights->Clear();
    data.Rights->AddRight(Right({}, {}, {}, {}, {prSelect}));
    // The table does not exist, and the server answers a GRANT on it with 1146. The global right
    // is granted first, so one statement has run when the second fails.
    data.Rights->AddRight(Right(db.Name(), u"nosuchtable"_s, {}, {}, {prSelect}));
    const int version = connection->ServerVersion;
    // The version is changed only around AddUser. The script is written for 4.1.0 while the real
    // server runs it, and the value is restored before anything else uses the connection.
    connection->ServerVersion = 40100;
    const bool added_ = connection->AddUser(added);
    connection->ServerVersion = version;
    TCConnection::SetExceptionHandler(previous);

    EXPECT_FALSE(added_);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(connection->LastError, 1146);
    // Account statements are not rolled back, so the account created by the first GRANT stays,
    // together with its password.
    EXPECT_EQ(Grants(user, u"%"_s), QStringList{u"GRANT SELECT ON *.* TO `%1`@`%` IDENTIFIED BY PASSWORD '%2'"_s.arg(
                                        user, Hash(u"Secret-Three-3"_s))});
    const QString log = connection->Monitor->CacheText();
    // The password could surface in three places: the message shown, the last error kept by the
    // connection, and the log. The masked text looked for afterwards shows that the statement was
    // logged with '***' and not left out.
    for (const QString &text : {shown.join(u'\n'), connection->LastErrorMessage, log})
        EXPECT_FALSE(text.contains(u"Secret-"_s)) << text.toStdString();
    EXPECT_TRUE(log.contains(u"IDENTIFIED BY '***'"_s)) << log.toStdString();
    EXPECT_FALSE(log.contains(u"FLUSH PRIVILEGES"_s));
}

TEST_F(UserStatementsServer, AHostWhoseGrantsCannotBeReadIsLeftOutSilently)
{
    // The server resolves no host names: after a flush it forgets the account at a named host,
    // while mysql.user still lists it.
    const QString user = Name(u"named"_s, {u"%"_s, u"db.example"_s}), copy = Name(u"named2"_s);
    side.Query(u"CREATE USER '%1'@'%'"_s.arg(user));
    side.Query(u"CREATE USER '%1'@'db.example'"_s.arg(user));
    side.Query(u"GRANT SELECT ON `%1`.* TO '%2'@'%'"_s.arg(db.Name(), user));
    // Until the flush the server still knows the account at the named host. This step is what
    // makes its grants unreadable while its row stays in the table.
    side.Query(u"FLUSH PRIVILEGES"_s);

    ShownErrors shown;
    TCUser *named = connection->UserByName(user);
    ASSERT_NE(named, nullptr);
    ASSERT_EQ(named->Hosts, (QStringList{QString(), u"db.example"_s}));
    // The two rights are the global one and the database right at '%'. The other host is listed in
    // Hosts but adds no right and shows no error.
    EXPECT_EQ(named->GetUserData()->Rights->GetCount(), 2);
    EXPECT_TRUE(shown.codes.empty());
    // The clone gets only the host whose grants were read, which is why its name was recorded for
    // '%' alone.
    ASSERT_TRUE(connection->CloneUser(*connection->UserByName(user), copy));
    EXPECT_EQ(Grants(copy, u"%"_s), (QStringList{u"GRANT USAGE ON *.* TO `%1`@`%`"_s.arg(copy),
                                                 u"GRANT SELECT ON `%1`.* TO `%2`@`%`"_s.arg(db.Name(), copy)}));
    EXPECT_TRUE(shown.codes.empty());
}

TEST_F(UserStatementsServer, AHostWrittenInOtherLettersKeepsTheAccountAndItsRights)
{
    const QString user = Name(u"case"_s, {u"localhost"_s});
    side.Query(u"CREATE USER '%1'@'localhost'"_s.arg(user));
    // Two columns, one with two privileges, give several grants to take and give back, so a wrong
    // order on any of them would change the final list.
    side.Query(u"GRANT SELECT (a), SELECT (b), INSERT (a) ON `%1`.t TO '%2'@'localhost'"_s.arg(db.Name(), user));
    const QStringList before = Grants(user, u"localhost"_s);

    std::unique_ptr<TCUser> edited = Edit(user);
    TCUserHost from, to;
    from.Host = u"localhost"_s;
    to.Host = u"LocalHost"_s;
    // For the server both spellings are one account. If the rights were granted to the new
    // spelling before being revoked from the old one, the account would end up with none.
    edited->GetUserData()->Hosts->UpdateHost(&from, to);
    ShownErrors shown;
    ASSERT_TRUE(connection->UpdateUser(connection->UserByName(user), *edited));
    EXPECT_TRUE(shown.codes.empty());
    EXPECT_EQ(Grants(user, u"localhost"_s), before);
}

namespace {

// Signs in through the client library from the test's address: 0, or the server's error.
int SignIn(const QString &user, const QString &password)
{
    // Each call opens a connection of its own, so the result reflects the account as it is at that
    // moment.
    std::unique_ptr<TMySQLConnection> connection = NewTestConnection();
    connection->SetUserName(user);
    connection->Password = password;
    try {
        connection->Open();
    } catch (const EMySQLError &error) {
        return error.ErrorCode;
    }
    // Minus one stands for a sign-in that raised no error and yet left no open connection, so it
    // cannot be taken for success.
    return connection->Connected() ? 0 : -1;
}

// The server's code for a wrong user, host or password.
constexpr int AccessDenied = 1045;

} // namespace

TEST_F(UserStatementsServer, AMovedHostKeepsItsPasswordAndEveryGrant)
{
    // The test signs in from 127.0.0.1; the account moves to the subnet.
    const QString user = Name(u"move"_s, {u"127.0.0.1"_s, u"127.0.0.%"_s}), role = Role(u"mrole"_s);
    // The right on a procedure is there to show that grants beyond tables and databases also
    // survive the move.
    side.Query(u"CREATE PROCEDURE `%1`.p() SELECT 1"_s.arg(db.Name()));
    side.Query(u"CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY 'Move-Pw-1' WITH MAX_STATEMENT_TIME 2"_s.arg(user));
    side.Query(u"GRANT SELECT ON `%1`.* TO '%2'@'127.0.0.1'"_s.arg(db.Name(), user));
    side.Query(u"GRANT EXECUTE ON PROCEDURE `%1`.p TO '%2'@'127.0.0.1'"_s.arg(db.Name(), user));
    side.Query(u"GRANT %1 TO '%2'@'127.0.0.1'"_s.arg(role, user));
    QStringList before = Grants(user, u"127.0.0.1"_s);
    const QString limit = side.Value(u"SELECT max_statement_time FROM mysql.user WHERE User='%1'"_s.arg(user));

    // Nothing but the host is changed, so neither a password nor a right should have to be written
    // again.
    SaveHost(user, [](TCUserHost &host) { host.Host = u"127.0.0.%"_s; });

    EXPECT_TRUE(Grants(user, u"127.0.0.1"_s).isEmpty());
    // The rows read before the move are rewritten for the new host, and the account must then
    // match them exactly, its hash, role and EXECUTE included.
    before.replaceInStrings(u"@`127.0.0.1`"_s, u"@`127.0.0.%`"_s);
    EXPECT_EQ(Grants(user, u"127.0.0.%"_s), before);
    EXPECT_EQ(side.Value(u"SELECT max_statement_time FROM mysql.user WHERE User='%1'"_s.arg(user)), limit);
    // An account created anew without its password would let this sign-in through. The refusal and
    // the success that follows show that the old password moved along.
    EXPECT_EQ(SignIn(user, QString()), AccessDenied);
    EXPECT_EQ(SignIn(user, u"Move-Pw-1"_s), 0);
}

TEST_F(UserStatementsServer, AHostAddedAsACopySignsInAsTheOriginal)
{
    // The original host is one the test does not come from; the copy is the test's own.
    const QString user = Name(u"copyhost"_s, {u"192.0.2.9"_s, u"127.0.0.1"_s});
    side.Query(u"CREATE USER '%1'@'192.0.2.9' IDENTIFIED BY 'Copy-Pw-1' REQUIRE SSL"_s.arg(user));
    side.Query(u"GRANT SUPER, PROCESS ON *.* TO '%1'@'192.0.2.9'"_s.arg(user));

    std::unique_ptr<TCUser> edited = Edit(user);
    TCUserHosts &hosts = *edited->GetUserData()->Hosts;
    // Entry 0 is the account's only host. The copy takes over its settings, and a changed name is
    // all it needs to be a second host.
    TCUserHost copy = *hosts.GetHost(0);
    copy.Host = u"127.0.0.1"_s;
    ASSERT_TRUE(hosts.AddHost(copy));
    ShownErrors shown;
    ASSERT_TRUE(connection->UpdateUser(connection->UserByName(user), *edited));
    EXPECT_TRUE(shown.codes.empty());

    // The original is read again after the change, so the comparison also fails if adding the copy
    // altered it.
    QStringList expected = Grants(user, u"192.0.2.9"_s);
    expected.replaceInStrings(u"@`192.0.2.9`"_s, u"@`127.0.0.1`"_s);
    EXPECT_EQ(Grants(user, u"127.0.0.1"_s), expected);
    // Without TLS the copy, like the original, is refused even with its password.
    EXPECT_EQ(side.Value(u"SELECT ssl_type FROM mysql.user WHERE User='%1' AND Host='127.0.0.1'"_s.arg(user)),
              u"ANY"_s);
    EXPECT_EQ(SignIn(user, QString()), AccessDenied);
    // The TLS demand is lifted on the copy only now, after it was checked. The password can then
    // be proved by a sign-in without TLS, which would otherwise be refused for the other reason.
    side.Query(u"ALTER USER '%1'@'127.0.0.1' REQUIRE NONE"_s.arg(user));
    EXPECT_EQ(SignIn(user, u"Copy-Pw-1"_s), 0);
}

TEST_F(UserStatementsServer, AnEditChangesOnlyWhatWasEditedAndNeverAHostItCouldNotRead)
{
    // The server resolves no host names: after a flush it forgets the account at a named host,
    // while mysql.user still lists it with its database grant.
    const QString user = Name(u"unread"_s, {u"%"_s, u"db.example"_s});
    side.Query(u"CREATE USER '%1'@'%'"_s.arg(user));
    side.Query(u"CREATE USER '%1'@'db.example' IDENTIFIED BY 'Unread-Pw-1'"_s.arg(user));
    side.Query(u"GRANT SELECT ON `%1`.* TO '%2'@'db.example'"_s.arg(db.Name(), user));
    side.Query(u"FLUSH PRIVILEGES"_s);

    std::unique_ptr<TCUser> edited = Edit(user);
    // The editor's list holds only the host that could be read. The script must not take the
    // missing one for a host the user deleted.
    ASSERT_EQ(edited->GetUserData()->Hosts->GetCount(), 1);
    RightOf(*edited, u"<All>"_s).MaxQueries = 9;
    // This empties the log, so that what is searched below comes from the update alone and not
    // from the setup.
    connection->Monitor->ExtractCacheText();
    ShownErrors shown;
    ASSERT_TRUE(connection->UpdateUser(connection->UserByName(user), *edited));
    EXPECT_TRUE(shown.codes.empty());
    const QString sent = connection->Monitor->CacheText();
    EXPECT_EQ(Sent(u"GRANT USAGE ON *.* TO '%1'@'%' WITH MAX_QUERIES_PER_HOUR 9"_s.arg(user)), 1) << sent.toStdString();
    // None of these has a place in a change of one limit. A DROP USER or REVOKE would mean that
    // the unread host was touched.
    for (const QString &statement : {u"DROP USER"_s, u"REVOKE"_s, u"CREATE USER"_s, u"FLUSH PRIVILEGES"_s})
        EXPECT_FALSE(sent.contains(statement)) << sent.toStdString();
    // The grant tables are asked directly, since SHOW GRANTS no longer works for this host. Both
    // the account's row and its database grant must still be there.
    EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM mysql.user WHERE User='%1' AND Host='db.example'"_s.arg(user)), u"1"_s);
    EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM mysql.db WHERE User='%1' AND Host='db.example'"_s.arg(user)), u"1"_s);
}

TEST_F(UserStatementsServer, ACloneCopiesTheLockTheExpiryAndEveryAllPrivileges)
{
    const QString user = Name(u"lock"_s, {u"127.0.0.1"_s}), copy = Name(u"lockcopy"_s, {u"127.0.0.1"_s});
    const QString schema = db.Name();
    // The limit of 3000000000 is above 2147483647, the largest signed 32-bit number, so the clone
    // shows whether it survives being read and written.
    side.Query(u"CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY 'Lock-Pw-1' WITH MAX_QUERIES_PER_HOUR 3000000000 "
               "PASSWORD EXPIRE INTERVAL 30 DAY ACCOUNT LOCK"_s.arg(user));
    // This expires the password at once, which is separate from the 30-day interval. Both have to
    // reach the copy.
    side.Query(u"ALTER USER '%1'@'127.0.0.1' PASSWORD EXPIRE"_s.arg(user));
    // ALL on every scope, the global one with what the model has no flag for.
    side.Query(u"GRANT ALL PRIVILEGES ON *.* TO '%1'@'127.0.0.1' WITH GRANT OPTION"_s.arg(user));
    side.Query(u"GRANT ALL PRIVILEGES ON `%1`.* TO '%2'@'127.0.0.1'"_s.arg(schema, user));
    side.Query(u"GRANT ALL PRIVILEGES ON `%1`.t TO '%2'@'127.0.0.1'"_s.arg(schema, user));

    ShownErrors shown;
    ASSERT_TRUE(connection->CloneUser(*connection->UserByName(user), copy));
    EXPECT_TRUE(shown.codes.empty());
    QStringList expected = Grants(user, u"127.0.0.1"_s);
    expected.replaceInStrings(u"`%1`@"_s.arg(user), u"`%1`@"_s.arg(copy));
    EXPECT_EQ(Grants(copy, u"127.0.0.1"_s), expected);
    QString create;
    // SHOW GRANTS tells nothing of the lock or the expiry, so these are read from SHOW CREATE
    // USER.
    for (const QStringList &row : side.Query(u"SHOW CREATE USER '%1'@'127.0.0.1'"_s.arg(copy)))
        create += row.at(0) + u'\n';
    EXPECT_TRUE(create.contains(u"ACCOUNT LOCK"_s)) << create.toStdString();
    EXPECT_TRUE(create.contains(u"PASSWORD EXPIRE"_s)) << create.toStdString();
    EXPECT_TRUE(create.contains(u"INTERVAL 30 DAY"_s)) << create.toStdString();
    // The server marks an expired password by storing 0 as the time of its last change. A copy
    // with only the interval would have a real time here.
    EXPECT_EQ(side.Value(u"SELECT JSON_VALUE(Priv, '$.password_last_changed') FROM mysql.global_priv WHERE "
                         "User='%1'"_s.arg(copy)),
              u"0"_s);
    // Only the refusal matters, not its code, as the lock does not have to answer with the code
    // for a wrong password.
    EXPECT_NE(SignIn(copy, u"Lock-Pw-1"_s), 0);
}

TEST_F(UserStatementsServer, APasswordTypedForTheAnyHostAccountIsSet)
{
    const QString user = Name(u"anypw"_s);
    side.Query(u"CREATE USER '%1'@'%' IDENTIFIED BY 'Any-Old-1'"_s.arg(user));
    // The password begins and ends with a blank and contains a quote, a backslash and a character
    // outside Latin-1. Trimming, wrong escaping or a lossy conversion would each make the sign-in
    // below fail.
    SaveHost(user, [](TCUserHost &host) { host.NewPassword = u" Any New 'pw\\ ☃ "_s; });
    EXPECT_EQ(SignIn(user, u"Any-Old-1"_s), AccessDenied);
    EXPECT_EQ(SignIn(user, u" Any New 'pw\\ ☃ "_s), 0);
    // The log is searched for the middle of the password, which holds nothing that escaping would
    // change.
    EXPECT_FALSE(connection->Monitor->CacheText().contains(u"Any New"_s));
}

TEST_F(UserStatementsServer, RightsKeepTheirGrantOptionAndReplicationClientIsOneFlag)
{
    const QString user = Name(u"gopt"_s), schema = db.Name();
    side.Query(u"CREATE USER '%1'@'%'"_s.arg(user));
    side.Query(u"GRANT REPLICATION CLIENT, PROCESS ON *.* TO '%1'@'%'"_s.arg(user));
    side.Query(u"GRANT SELECT, INSERT (a) ON `%1`.t TO '%2'@'%' WITH GRANT OPTION"_s.arg(schema, user));

    // The column right goes, and REPLICATION CLIENT (printed by its new name) is unticked.
    std::unique_ptr<TCUser> edited = Edit(user);
    TCUserRight &global = RightOf(*edited, u"<All>"_s);
    // The server prints this privilege as BINLOG MONITOR, so the parser has to map that name back
    // to the same flag. If it did not, clearing the flag would revoke nothing.
    ASSERT_TRUE(global.Has(prReplicationClient));
    global.Privileges[prReplicationClient] = false;
    // The table right and the column right came from one GRANT and share the table's grant option.
    // Revoking it along with the column would also take it from the table right, which keeps it.
    edited->GetUserData()->Rights->DeleteRight(&RightOf(*edited, schema + u".t.a"_s));
    ShownErrors shown;
    ASSERT_TRUE(connection->UpdateUser(connection->UserByName(user), *edited));
    EXPECT_TRUE(shown.codes.empty());
    EXPECT_EQ(Grants(user, u"%"_s),
              (QStringList{u"GRANT PROCESS ON *.* TO `%1`@`%`"_s.arg(user),
                           u"GRANT SELECT ON `%1`.`t` TO `%2`@`%` WITH GRANT OPTION"_s.arg(schema, user)}));
}

TEST_F(UserStatementsServer, NamesAreExactAndACaptionIsNoName)
{
    // Three spellings of one name, of which the third never gets an account; it is recorded all
    // the same, in case one appears.
    const QString lower = Name(u"exact"_s), upper = Name(u"EXACT"_s), missing = Name(u"Exact"_s);
    // The anonymous account gets a host of its own, so it cannot collide with another one on the
    // shared server.
    const QString anonymousHost = u"vxanon%1.example"_s.arg(QCoreApplication::applicationPid());
    const QString captioned = u"<Anonymous>"_s;
    for (const QString &account : {u"'%1'@'%'"_s.arg(lower), u"'%1'@'%'"_s.arg(upper),
                                   u"'%1'@'192.0.2.7'"_s.arg(captioned), u"''@'%1'"_s.arg(anonymousHost)}) {
        // The last two accounts are not named by Name and must be recorded here. The first two are
        // entered twice, which does no harm, as they are dropped with IF EXISTS.
        accounts_.append(account);
        side.Query(u"CREATE USER "_s + account);
    }
    // BINARY makes the count exact in letter case, so each spelling is counted by itself.
    const auto count = [&](const QString &name) {
        return side.Value(u"SELECT COUNT(*) FROM mysql.user WHERE BINARY User='%1'"_s.arg(name));
    };

    ShownErrors shown;
    // A name that differs from an account's in case only stands for no account.
    EXPECT_EQ(connection->UserByName(missing), nullptr);
    // A name without account is passed over and the call still succeeds. The counts show that
    // neither of the other spellings was dropped in its place.
    EXPECT_TRUE(connection->DeleteUsers({missing}));
    EXPECT_EQ(count(lower), u"1"_s);
    EXPECT_EQ(count(upper), u"1"_s);
    EXPECT_TRUE(connection->DeleteUsers({upper}));
    EXPECT_EQ(count(lower), u"1"_s);
    EXPECT_EQ(count(upper), u"0"_s);

    // The account named like the anonymous user's caption is that account, not the anonymous one.
    TCUser *named = connection->UserByCaption(captioned);
    // The caption of the anonymous user is also this account's real name. The lookup must prefer
    // the real name, because a deletion meant for it would otherwise reach the anonymous account.
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->Name, captioned);
    ASSERT_TRUE(connection->DeleteUsers({named->Name}));
    EXPECT_EQ(count(captioned), u"0"_s);
    EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM mysql.user WHERE User='' AND Host='%1'"_s.arg(anonymousHost)), u"1"_s);
    EXPECT_TRUE(shown.codes.empty());
}

TEST_F(UserStatementsServer, AChangeThatWouldStopHalfWayIsRefusedBeforeAnythingIsSent)
{
    // The name is taken at localhost only. Run statement by statement, a rename would succeed at
    // '%' and then fail at localhost, leaving the account split between two names.
    const QString user = Name(u"half"_s, {u"%"_s, u"localhost"_s}), taken = Name(u"taken"_s, {u"localhost"_s});
    side.Query(u"CREATE USER '%1'@'%' IDENTIFIED BY 'Half-Pw-1'"_s.arg(user));
    // This host signs in through the operating system's user and has no password to set, so a
    // password for the whole account could be stored at '%' but not here.
    side.Query(u"CREATE USER '%1'@'localhost' IDENTIFIED VIA unix_socket"_s.arg(user));
    side.Query(u"CREATE USER '%1'@'localhost'"_s.arg(taken));
    const QStringList before = Grants(user, u"%"_s);

    const struct {
        const char *what;
        std::function<void(TCUser &)> edit;
        int clone; // -1: an edit; else the clone's name is taken
    } cases[] = {
        {"a rename onto a name taken at one of the hosts", [&](TCUser &u) { u.GetUserData()->Name = taken; }, -1},
        {"a password the unix_socket host takes none of",
         [](TCUser &u) { u.GetUserData()->NewPassword = u"Half-Pw-2"_s; }, -1},
        {"a clone onto a name taken at one of the hosts", nullptr, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied in every round, so a statement sent by an earlier case is not blamed on this
        // one.
        connection->Monitor->ExtractCacheText();
        ShownErrors shown;
        // The clone case has no edit function, so this branch also keeps the null function from
        // being called.
        if (c.clone < 0) {
            std::unique_ptr<TCUser> edited = Edit(user);
            c.edit(*edited);
            EXPECT_FALSE(connection->UpdateUser(connection->UserByName(user), *edited));
        } else {
            EXPECT_FALSE(connection->CloneUser(*connection->UserByName(user), taken));
        }
        ASSERT_EQ(shown.codes, std::vector<int>{-1});
        EXPECT_TRUE(shown.texts.front().contains(u"Nothing was changed"_s)) << shown.texts.front().toStdString();
        // A line break is put in front so that the first line can match as well. The search looks
        // for each word at the start of a line, which leaves out reads such as SHOW GRANTS that
        // contain it further on.
        const QString sent = u'\n' + connection->Monitor->CacheText();
        for (const QString &statement : {u"RENAME"_s, u"SET PASSWORD"_s, u"CREATE USER"_s, u"GRANT"_s})
            EXPECT_FALSE(sent.contains(u'\n' + statement)) << sent.toStdString();
        EXPECT_EQ(Grants(user, u"%"_s), before);
        // '%' is where a first rename or clone step would have left an account under the taken
        // name.
        EXPECT_EQ(Grants(taken, u"%"_s), QStringList{});
    }
}

TEST_F(UserStatementsServer, AChangeStoppedByTheServerNamesWhatRanAndStays)
{
    // Nothing foretells a table dropped meanwhile: the rename and the password run, the grant fails.
    const QString user = Name(u"stop"_s), renamed = Name(u"stopped"_s);
    side.Query(u"CREATE USER '%1'@'%' IDENTIFIED BY 'Stop-Pw-1'"_s.arg(user));
    std::unique_ptr<TCUser> edited = Edit(user);
    edited->GetUserData()->Name = renamed;
    edited->GetUserData()->NewPassword = u"Stop-Pw-2"_s;
    // The right is for a table that does not exist, so its GRANT is the one that fails. It comes
    // after the rename and the password, which have taken effect by then.
    edited->GetUserData()->Rights->AddRight(Right(db.Name(), u"gone"_s, {}, {}, {prSelect}));

    ShownErrors shown;
    EXPECT_FALSE(connection->UpdateUser(connection->UserByName(user), *edited));

    ASSERT_EQ(shown.codes, std::vector<int>{1146});
    // The message has to tell the user what can no longer be undone: it lists the two statements
    // that ran, with the password left out.
    const QString text = shown.texts.front();
    EXPECT_TRUE(text.contains(u"stay in effect"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"RENAME USER"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"SET PASSWORD"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"Stop-Pw"_s)) << text.toStdString();
    EXPECT_TRUE(Grants(user, u"%"_s).isEmpty());
    // The sign-in with the new name and the new password proves that both statements really stayed
    // in force.
    EXPECT_EQ(SignIn(renamed, u"Stop-Pw-2"_s), 0);
}

TEST_F(UserStatementsServer, AccountsOnALatin1SessionKeepTheirUnicodeNames)
{
    // Latin-1 has no snowman, and a lossy conversion would put "?" in its place. The second
    // account has just that name, so a wrong conversion would hit an existing account instead of
    // failing unnoticed.
    const QString user = Name(u"s☃"_s), lookalike = Name(u"s?"_s);
    side.Query(u"CREATE USER '%1'@'%'"_s.arg(lookalike));
    TSSession *session = AddSession(u"latin1"_s, ltDLL);
    // The character set is chosen before the connection opens, so the whole session runs as
    // latin1.
    session->Connection->Charset = u"latin1"_s;
    TCConnection latin(session, [](TSSession &, bool) { return false; });
    bool cancelled = false;
    ASSERT_TRUE(latin.Connect(QString(), cancelled));

    ShownErrors shown;
    TCUser added(latin.Users.get());
    TCUserData &data = *added.GetUserData();
    data.Name = user;
    data.NewPassword = u"Snow-☃-1"_s;
    ASSERT_TRUE(latin.AddUser(added));
    EXPECT_TRUE(shown.codes.empty());
    // `side` looks for the real name, so an account created under the converted one would not be
    // counted.
    EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM mysql.user WHERE User='%1'"_s.arg(user)), u"1"_s);
    EXPECT_EQ(SignIn(user, u"Snow-☃-1"_s), 0);
    ASSERT_NE(latin.UserByName(user), nullptr);
    EXPECT_EQ(latin.UserByName(user)->GetUserData()->Name, user);
    // Whatever the account statements need for their Unicode text, the session has to be back on
    // its own character set afterwards.
    EXPECT_EQ(latin.Charset(), u"latin1"_s);

    // Dropped alone, the look-alike stays.
    ASSERT_TRUE(latin.DeleteUsers({user}));
    EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM mysql.user WHERE User='%1'"_s.arg(user)), u"0"_s);
    EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM mysql.user WHERE User='%1'"_s.arg(lookalike)), u"1"_s);
}

TEST_F(UserStatementsServer, TheObjectsAnAccountDefinesAreNamedBeforeItGoes)
{
    const QString user = Name(u"definer"_s, {u"%"_s, u"192.0.2.8"_s}), other = Name(u"other"_s), schema = db.Name();
    side.Query(u"CREATE USER '%1'@'%'"_s.arg(user));
    side.Query(u"CREATE USER '%1'@'192.0.2.8'"_s.arg(user));
    side.Query(u"CREATE USER '%1'@'%'"_s.arg(other));
    // The view and the procedure belong to the same user at different hosts, and the function to
    // another user, so the lookup has to go by name across all hosts.
    side.Query(u"CREATE DEFINER='%1'@'%' VIEW `%2`.v AS SELECT 1 AS x"_s.arg(user, schema));
    side.Query(u"CREATE DEFINER='%1'@'192.0.2.8' PROCEDURE `%2`.p() SELECT 1"_s.arg(user, schema));
    side.Query(u"CREATE DEFINER='%1'@'%' FUNCTION `%2`.f() RETURNS INT RETURN 1"_s.arg(other, schema));
    // The names are qualified with the schema and sorted, not in order of creation: the procedure
    // p stands before the view v, though v was created first. With both users given, f joins in at
    // its sorted place.
    EXPECT_EQ(connection->ObjectsDefinedBy({user}), (QStringList{schema + u".p"_s, schema + u".v"_s}));
    EXPECT_EQ(connection->ObjectsDefinedBy({user, other}),
              (QStringList{schema + u".f"_s, schema + u".p"_s, schema + u".v"_s}));
    EXPECT_TRUE(connection->ObjectsDefinedBy({Name(u"nobody"_s)}).isEmpty());
}
