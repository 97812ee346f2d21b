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
    TCAccountServer server;
    server.Version = version;
    server.MariaDB = mariaDB;
    server.HasUserInfo = userInfo;
    server.Quoting = {[](const QString &name) { return u'`' + QString(name).replace(u'`', u"``"_s) + u'`'; },
                      [](const QString &value) {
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
    user->UserData = std::make_unique<TCUserData>();
    QString text;
    for (const QString &row : grants)
        text += row + u";\r\n"_s;
    ParseGrants(text, version, *user->UserData);
    return user;
}

// The dialog's working copy of an account.
std::unique_ptr<TCUser> Copy(TCUser &user)
{
    auto copy = std::make_unique<TCUser>(nullptr);
    copy->Assign(&user);
    return copy;
}

// A script's statements without their ";" and line breaks.
QStringList Statements(const QString &script)
{
    QStringList list = script.split(u";\r\n"_s);
    EXPECT_TRUE(list.takeLast().isEmpty()) << script.toStdString();
    return list;
}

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

TCUserRight &RightOf(TCUser &user, const QString &caption)
{
    TCUserRight *right = user.GetUserData()->RightByCaption(caption);
    if (!right)
        throw std::runtime_error("no right " + caption.toStdString());
    return *right;
}

} // namespace

TEST(UserStatements, PrivilegeListsFollowTheServersVersionAndCarryTheColumn)
{
    TCUserRight all = Right({}, {}, {}, {}, {});
    all.Privileges.fill(true);
    TCUserRight none;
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
        {50003, u"ALTER,ALTER ROUTINE,CREATE,CREATE TEMPORARY TABLES,CREATE ROUTINE,CREATE USER,CREATE VIEW,DELETE,DROP,"
                "EXECUTE,FILE,GRANT OPTION,INDEX,INSERT,LOCK TABLES,PROCESS,REFERENCES,RELOAD,REPLICATION CLIENT,"
                "REPLICATION SLAVE,SELECT,SHOW DATABASES,SHOW VIEW,SHUTDOWN,SUPER,UPDATE"_s},
        {50106, u"ALTER,ALTER ROUTINE,CREATE,CREATE TEMPORARY TABLES,CREATE ROUTINE,CREATE USER,CREATE VIEW,DELETE,DROP,"
                "EVENT,EXECUTE,FILE,GRANT OPTION,INDEX,INSERT,LOCK TABLES,PROCESS,REFERENCES,RELOAD,REPLICATION CLIENT,"
                "REPLICATION SLAVE,SELECT,SHOW DATABASES,SHOW VIEW,SHUTDOWN,SUPER,TRIGGER,UPDATE"_s},
    };
    for (const auto &gate : gates) {
        SCOPED_TRACE(gate.version);
        EXPECT_EQ(BuildPrivilegeList(Server(gate.version), true, nullptr, all), gate.list);
        EXPECT_EQ(BuildPrivilegeList(Server(gate.version), false, &all, none), gate.list);
        EXPECT_EQ(BuildPrivilegeList(Server(gate.version), true, &all, all), QString());
    }

    // The privileges that differ, the column ones on the right's column; those the model keeps
    // as written go along.
    TCUserRight oldColumn = Right(u"d"_s, u"t"_s, u"a`b"_s, u"h"_s, {prSelect, prInsert});
    TCUserRight newColumn = Right(u"d"_s, u"t"_s, u"a`b"_s, u"h"_s, {prSelect, prUpdate, prReferences});
    EXPECT_EQ(BuildPrivilegeList(Server(101119), true, &oldColumn, newColumn), u"REFERENCES (`a``b`),UPDATE (`a``b`)"_s);
    EXPECT_EQ(BuildPrivilegeList(Server(101119), false, &oldColumn, newColumn), u"INSERT (`a``b`)"_s);
    // Revoking all of a column right names its column, not the whole table.
    EXPECT_EQ(BuildPrivilegeList(Server(101119), false, &oldColumn, none), u"INSERT (`a``b`),SELECT (`a``b`)"_s);
    TCUserRight history = Right(u"d"_s, {}, {}, {}, {prSelect});
    history.OtherPrivileges = QStringList{u"DELETE HISTORY"_s};
    EXPECT_EQ(BuildPrivilegeList(Server(101119), true, nullptr, history), u"SELECT,DELETE HISTORY"_s);
    EXPECT_EQ(BuildPrivilegeList(Server(101119), false, &history, none), u"SELECT,DELETE HISTORY"_s);
    EXPECT_EQ(BuildPrivilegeList(Server(101119), false, &history, history), QString());
}

TEST(UserStatements, UpdateScriptsByServerVersion)
{
    const QStringList bob = {u"GRANT USAGE ON *.* TO 'bob'@'%'"_s, u"GRANT USAGE ON *.* TO 'bob'@'h'"_s,
                             u"GRANT SELECT, INSERT ON `d`.* TO 'bob'@'h'"_s,
                             u"GRANT SELECT (`a`), UPDATE ON `d`.`t` TO 'bob'@'h'"_s};
    const QStringList hosts = {QString(), u"h"_s};
    const struct {
        const char *what;
        int version;
        std::function<void(TCUser &)> edit;
        QStringList script;
    } cases[] = {
        {"losing INSERT and gaining DELETE on a database: one REVOKE and one GRANT for the right's host", 101119,
         [](TCUser &u) {
             TCUserRight &right = RightOf(u, u"d (h)"_s);
             right.Privileges[prInsert] = false;
             right.Privileges[prDelete] = true;
         },
         {u"REVOKE INSERT ON `d`.* FROM 'bob'@'h'"_s, u"GRANT DELETE ON `d`.* TO 'bob'@'h'"_s}},
        {"a right removed: REVOKE of all of it, the column on its column", 101119,
         [](TCUser &u) { u.GetUserData()->Rights->DeleteRight(&RightOf(u, u"d.t.a (h)"_s)); },
         {u"REVOKE SELECT (`a`) ON `d`.`t` FROM 'bob'@'h'"_s}},
        {"the last rights of a host removed: DROP USER for that host", 101119,
         [](TCUser &u) {
             TCUserHost host;
             host.Host = u"h"_s;
             u.GetUserData()->Hosts->DeleteHost(host);
         },
         {u"REVOKE INSERT,SELECT ON `d`.* FROM 'bob'@'h'"_s, u"REVOKE UPDATE ON `d`.`t` FROM 'bob'@'h'"_s,
          u"REVOKE SELECT (`a`) ON `d`.`t` FROM 'bob'@'h'"_s, u"DROP USER 'bob'@'h'"_s}},
        {"before 4.1.1 the host's rows are deleted", 40100,
         [](TCUser &u) {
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
        {"a rename moves every host; the later statements use the new name", 50002,
         [](TCUser &u) {
             u.GetUserData()->Name = u"ann"_s;
             RightOf(u, u"d (h)"_s).Privileges[prInsert] = false;
         },
         {u"RENAME USER 'bob'@'%' TO 'ann'@'%'"_s, u"RENAME USER 'bob'@'h' TO 'ann'@'h'"_s,
          u"REVOKE INSERT ON `d`.* FROM 'ann'@'h'"_s}},
        {"before 5.0.2 a rename updates the grant tables", 40100,
         [](TCUser &u) { u.GetUserData()->Name = u"ann"_s; },
         {u"UPDATE `mysql`.`user` SET `User`='ann' WHERE `User`='bob'"_s,
          u"UPDATE `mysql`.`db` SET `User`='ann' WHERE `User`='bob'"_s,
          u"UPDATE `mysql`.`tables_priv` SET `User`='ann' WHERE `User`='bob'"_s,
          u"UPDATE `mysql`.`columns_priv` SET `User`='ann' WHERE `User`='bob'"_s}},
        {"a limit alone: GRANT USAGE with it", 101119,
         [](TCUser &u) { RightOf(u, u"<All>"_s).MaxQueries = 5; },
         {u"GRANT USAGE ON *.* TO 'bob'@'%' WITH MAX_QUERIES_PER_HOUR 5"_s}},
        {"a password: set on every host the account has", 101119,
         [](TCUser &u) { u.GetUserData()->NewPassword = u"s'cret"_s; },
         {u"SET PASSWORD FOR 'bob'@'%'=PASSWORD('s\\'cret')"_s, u"SET PASSWORD FOR 'bob'@'h'=PASSWORD('s\\'cret')"_s}},
        {"a host added: its account is created with the host's password first", 101119,
         [](TCUser &u) {
             TCUserHost host;
             host.Host = u"h2"_s;
             host.NewPassword = u"pw2"_s;
             u.GetUserData()->Hosts->AddHost(host);
             RightOf(u, u"<All> (h2)"_s).Privileges[prProcess] = true;
         },
         {u"CREATE USER 'bob'@'h2' IDENTIFIED BY 'pw2'"_s, u"GRANT PROCESS ON *.* TO 'bob'@'h2'"_s}},
        {"a host added on a server before 5.0.3: GRANT creates it with the password", 40100,
         [](TCUser &u) {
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
             TCUserHost from, to;
             from.Host = u"h"_s;
             to.Host = u"H"_s;
             u.GetUserData()->Hosts->UpdateHost(&from, to);
         },
         {u"REVOKE INSERT,SELECT ON `d`.* FROM 'bob'@'h'"_s, u"GRANT INSERT,SELECT ON `d`.* TO 'bob'@'H'"_s,
          u"REVOKE UPDATE ON `d`.`t` FROM 'bob'@'h'"_s, u"GRANT UPDATE ON `d`.`t` TO 'bob'@'H'"_s,
          u"REVOKE SELECT (`a`) ON `d`.`t` FROM 'bob'@'h'"_s, u"GRANT SELECT (`a`) ON `d`.`t` TO 'bob'@'H'"_s}},
        {"nothing changed: nothing sent", 101119, [](TCUser &) {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TCUser> old = Account(u"bob"_s, hosts, bob);
        std::unique_ptr<TCUser> edited = Copy(*old);
        c.edit(*edited);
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
        {"from 5.0.3: CREATE USER per host with its password, then the grants", 50003, false,
         {u"CREATE USER 'new'@'%' IDENTIFIED BY 'pw'"_s, u"CREATE USER 'new'@'h' IDENTIFIED BY 'pw'"_s,
          u"GRANT SELECT ON *.* TO 'new'@'%'"_s, u"GRANT USAGE ON *.* TO 'new'@'h' WITH MAX_UPDATES_PER_HOUR 3"_s,
          u"GRANT SELECT (`c`) ON `d`.`t` TO 'new'@'%'"_s}},
        {"before: GRANT creates them, USAGE where nothing is granted, and sets the password", 40100, true,
         {u"GRANT SELECT ON *.* TO 'new'@'%' IDENTIFIED BY 'pw'"_s,
          u"GRANT USAGE ON *.* TO 'new'@'h' IDENTIFIED BY 'pw' WITH MAX_UPDATES_PER_HOUR 3"_s,
          u"GRANT SELECT (`c`) ON `d`.`t` TO 'new'@'%' IDENTIFIED BY 'pw'"_s,
          u"INSERT INTO `mysql`.`user_info` SET `User`='new',`Full_name`='Full N',`Email`='e@x'"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TCUser user(nullptr);
        TCUserData &data = *user.GetUserData();
        data.Name = u"new"_s;
        data.NewPassword = u"pw"_s;
        data.Rights->Clear();
        data.Rights->AddRight(Right({}, {}, {}, {}, {prSelect}));
        TCUserRight limited = Right({}, {}, {}, u"h"_s, {});
        limited.MaxUpdates = 3;
        data.Rights->AddRight(limited);
        data.Rights->AddRight(Right(u"d"_s, u"t"_s, u"c"_s, {}, {prSelect}));
        user.FullName = u"Full N"_s;
        user.Email = u"e@x"_s;
        EXPECT_EQ(Statements(UpdateUserSQL(Server(c.version, false, c.userInfo), nullptr, user)), c.script);
    }

    // The texts of an account: the changed ones, and they follow a rename.
    std::unique_ptr<TCUser> old = Account(u"bob"_s, {QString()}, {u"GRANT USAGE ON *.* TO 'bob'@'%'"_s});
    old->Email = u"old@x"_s;
    std::unique_ptr<TCUser> edited = Copy(*old);
    edited->Description = u"d"_s;
    edited->GetUserData()->Name = u"ann"_s;
    EXPECT_EQ(Statements(UpdateUserSQL(Server(50045, false, true), old.get(), *edited)),
              (QStringList{u"RENAME USER 'bob'@'%' TO 'ann'@'%'"_s,
                           u"UPDATE `mysql`.`user_info` SET `Description`='d',`User`='ann' WHERE `User`='bob'"_s}));
}

TEST(UserStatements, DeletingDropsEveryHostRowOnce)
{
    // The global rights of two hosts and a database right of the first: each host once, taken
    // from the account's rows (one of them has no grants the parser could read).
    std::unique_ptr<TCUser> bob =
        Account(u"bob"_s, {QString(), u"h1"_s, u"h2"_s},
                {u"GRANT USAGE ON *.* TO 'bob'@'%'"_s, u"GRANT SELECT ON `d`.* TO 'bob'@'%'"_s,
                 u"GRANT USAGE ON *.* TO 'bob'@'h1'"_s});
    std::unique_ptr<TCUser> ann = Account(u"ann"_s, {}, {});
    const std::vector<TCUser *> users = {bob.get(), nullptr, ann.get()};
    const struct {
        int version;
        bool userInfo;
        QStringList script;
    } cases[] = {
        {101119, false,
         {u"DROP USER 'bob'@'%'"_s, u"DROP USER 'bob'@'h1'"_s, u"DROP USER 'bob'@'h2'"_s, u"DROP USER 'ann'@'%'"_s}},
        {50001, true,
         {u"REVOKE ALL PRIVILEGES, GRANT OPTION FROM 'bob'@'%'"_s, u"REVOKE ALL PRIVILEGES, GRANT OPTION FROM 'bob'@'h1'"_s,
          u"REVOKE ALL PRIVILEGES, GRANT OPTION FROM 'bob'@'h2'"_s, u"DROP USER 'bob'@'%'"_s, u"DROP USER 'bob'@'h1'"_s,
          u"DROP USER 'bob'@'h2'"_s, u"DELETE FROM `mysql`.`user_info` WHERE `User`='bob'"_s,
          u"REVOKE ALL PRIVILEGES, GRANT OPTION FROM 'ann'@'%'"_s, u"DROP USER 'ann'@'%'"_s,
          u"DELETE FROM `mysql`.`user_info` WHERE `User`='ann'"_s}},
        {40001, false,
         {u"DELETE FROM `mysql`.`user` WHERE `User`='bob'"_s, u"DELETE FROM `mysql`.`db` WHERE `User`='bob'"_s,
          u"DELETE FROM `mysql`.`tables_priv` WHERE `User`='bob'"_s,
          u"DELETE FROM `mysql`.`columns_priv` WHERE `User`='bob'"_s, u"DELETE FROM `mysql`.`user` WHERE `User`='ann'"_s,
          u"DELETE FROM `mysql`.`db` WHERE `User`='ann'"_s, u"DELETE FROM `mysql`.`tables_priv` WHERE `User`='ann'"_s,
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
    std::unique_ptr<TCUser> bob = Account(u"bob"_s, {QString(), u"localhost"_s}, mariaDB, 101119);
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
        std::unique_ptr<TCUser> account = Account(u"bob"_s, {QString(), u"h"_s}, old, c.version);
        EXPECT_EQ(Statements(CloneUserSQL(Server(c.version), *account, u"ann"_s)), c.script);
    }

    // Grants that could not be read give no script.
    std::unique_ptr<TCUser> unread = Account(u"bob"_s, {QString()}, {});
    EXPECT_TRUE(CloneUserSQL(Server(101119, true), *unread, u"ann"_s).isEmpty());
}

TEST(UserStatements, TheGranteeIsFoundByTokens)
{
    const TCQuoting quoting = Server(101119).Quoting;
    const struct {
        QString statement, result;
    } cases[] = {
        {u"GRANT `bob` TO `bob`@`%`"_s, u"GRANT `bob` TO 'ann'@`%`"_s},
        {u"GRANT EXECUTE ON PROCEDURE `to`.`p` TO \"bob\"@'h'"_s, u"GRANT EXECUTE ON PROCEDURE `to`.`p` TO 'ann'@'h'"_s},
        {u"GRANT PROXY ON bob@'%' to bob@localhost WITH GRANT OPTION"_s,
         u"GRANT PROXY ON bob@'%' to 'ann'@localhost WITH GRANT OPTION"_s},
        // Another user, or the name in other letters, stays.
        {u"GRANT `r` TO `bobby`@`%`"_s, u"GRANT `r` TO `bobby`@`%`"_s},
        {u"GRANT `r` TO `BOB`@`%`"_s, u"GRANT `r` TO `BOB`@`%`"_s},
        {u"SET DEFAULT ROLE `r` FOR `bo``b`@`%`"_s, u"SET DEFAULT ROLE `r` FOR `bo``b`@`%`"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RenameGrantee(c.statement, u"bob"_s, u"ann"_s, quoting), c.result) << c.statement.toStdString();
    EXPECT_EQ(RenameGrantee(u"SET DEFAULT ROLE `r` FOR `bo``b`@`%`"_s, u"bo`b"_s, u"x"_s, quoting),
              u"SET DEFAULT ROLE `r` FOR 'x'@`%`"_s);
}
