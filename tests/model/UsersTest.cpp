/*
 * Checks how the text of SHOW GRANTS becomes rights, hosts and account data, first on plain
 * strings and then on accounts of a live server. The Describe helpers flatten a parsed right into
 * one line, so a whole account is compared as a list of strings in the model's own order; a change
 * to that format touches the expectations of most parser cases. The tests before the UsersTest
 * fixture need no server: they hand text and a version to the parser, or edit rights and hosts
 * directly. The fixture's tests create accounts through side and read them back through
 * connection, whose user list is kept until it is cleared.
 */
#include "model/Users.h"
#include "access/Errors.h"
#include "model/GrantsParser.h"
#include "model/UserData.h"
#include "tests/model/TableFixture.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

namespace {

// A right in one line: caption, privileges (most of them as "ALL but ..."), then what else it
// holds.
QString Describe(const TCUserRight &right)
{
    // Both lists follow the order of the privilege enumeration, not that of the grant. A row with
    // SELECT and INSERT on one column therefore reads as INSERT,SELECT.
    QStringList set, unset;
    for (int p = 0; p < PrivilegeCount; ++p)
        (right.Privileges[size_t(p)] ? set : unset).append(PrivilegeInfo(TCPrivilege(p)).Keyword.toString());
    QString text = right.GetCaption();
    // Beyond half of the privileges the missing ones are listed, which keeps the lines short. The
    // 12 privileges of ALL on a table do not pass that mark and are written out.
    if (set.size() > PrivilegeCount / 2)
        text += unset.isEmpty() ? u" ALL"_s : u" ALL but "_s + unset.join(u',');
    else if (!set.isEmpty())
        text += u' ' + set.join(u',');
    // The flag is printed apart from the privileges because the set alone cannot tell whether the
    // grant was written as ALL PRIVILEGES.
    if (right.All)
        text += u" (as ALL)"_s;
    // A limit of 0 is left out, so an expected line without q= also states that the limit is 0.
    // Negative values do show, as in uc=-1, and the auto parameter keeps values beyond 32 bits
    // such as 3000000000 whole.
    const auto number = [&](const char *name, auto value) {
        if (value != 0)
            text += u' ' + QString::fromLatin1(name) + u'=' + QString::number(value);
    };
    number("q", right.MaxQueries);
    number("u", right.MaxUpdates);
    number("c", right.MaxConnections);
    number("uc", right.MaxUserConnections);
    if (!right.PasswordHash.isEmpty())
        text += u" hash="_s + right.PasswordHash;
    if (!right.Plugin.isEmpty())
        text += u" via="_s + right.Plugin + (right.AuthString.isEmpty() ? QString() : u':' + right.AuthString);
    if (!right.OtherPrivileges.isEmpty())
        text += u" other=["_s + right.OtherPrivileges.join(u',') + u']';
    if (!right.OtherOptions.isEmpty())
        text += u" opts=["_s + right.OtherOptions.join(u',') + u']';
    return text;
}

// Walks the rights by index, so comparing the result checks their order and number as well as
// their content.
QStringList Describe(const TCUserRights &rights)
{
    QStringList list;
    for (int i = 0; i < rights.GetCount(); ++i)
        list.append(Describe(*rights.GetRight(i)));
    return list;
}

// SHOW GRANTS rows as the model keeps them.
QString Source(const QStringList &rows)
{
    // The terminator follows the last row too, and an empty list gives an empty text.
    QString text;
    for (const QString &row : rows)
        text += row + u";\r\n"_s;
    return text;
}

// One parser case: rows and version go in, the remaining fields are what must come out.
struct TGrantsCase {
    const char *what;
    // Written as major * 10000 + minor * 100 + patch: 50045 is 5.0.45 and 100502 is 10.5.2.
    int version;
    QStringList rows;
    QStringList rights;
    QString name;
    // Belongs to the account at any host. The hash of a named host is expected in the line of its
    // right instead, and this stays empty.
    QString passwordHash;
    // Rows that are no privileges on the server, a database, a table or a column, such as roles,
    // proxies and routines. They are expected word for word, in their order, without the
    // terminator.
    QStringList otherGrants;
};

} // namespace

// ALL PRIVILEGES is expanded by version and by scope. On a database, 5.0.45 lacks EVENT and
// TRIGGER while 10.11 holds them, and both leave out server-wide ones such as FILE and SUPER.
// GRANT OPTION is not part of ALL; it is set when the WITH clause names it.
TEST(GrantsParser, ReadsTheGrantsOfOldAndCurrentServers)
{
    // Put into the input row and into both expected hashes. The other percent signs of that row
    // survive arg(), which replaces only markers with a digit.
    const QString hash = u"*D821809F681A40A6E379B50D0463EFAE20BDD122"_s;
    // A grant with column lists is split into one right per column, plus one for the table if
    // something applies to it as a whole. SELECT (a, b), INSERT (a), UPDATE on d.t gives d.t with
    // UPDATE, d.t.a with INSERT and SELECT, and d.t.b with SELECT. A privilege that the model or
    // the given version does not know stays as text in OtherPrivileges: LOCK TABLES at 4.0.1,
    // SLAVE MONITOR at 10.11. BINLOG MONITOR, in contrast, is read as REPLICATION CLIENT.
    const TGrantsCase cases[] = {
        // Servers of the 5.0 era: accounts in single quotes.
        {"limits",
         50045,
         {u"GRANT USAGE ON *.* TO 'u'@'%' WITH MAX_QUERIES_PER_HOUR 10 MAX_CONNECTIONS_PER_HOUR 3"_s},
         {u"<All> q=10 c=3"_s},
         u"u"_s,
         {},
         {}},
        {"columns: one right per column, the whole table first",
         50045,
         {u"GRANT SELECT (a, b), INSERT (a), UPDATE ON `d`.`t` TO 'u'@'h'"_s},
         {u"d.t (h) UPDATE"_s, u"d.t.a (h) INSERT,SELECT"_s, u"d.t.b (h) SELECT"_s},
         u"u"_s,
         {},
         {}},
        {"all privileges the version knows, without GRANT OPTION",
         50045,
         {u"GRANT ALL PRIVILEGES ON `d`.* TO 'u'@'%'"_s},
         {u"d ALL but CREATE USER,EVENT,FILE,GRANT OPTION,PROCESS,RELOAD,REPLICATION CLIENT,REPLICATION SLAVE,"
          "SHOW DATABASES,SHUTDOWN,SUPER,TRIGGER (as ALL)"_s},
         u"u"_s,
         {},
         {}},
        {"GRANT OPTION from the WITH clause",
         50045,
         {u"GRANT ALL PRIVILEGES ON `d`.* TO 'u'@'%' WITH GRANT OPTION"_s},
         {u"d ALL but CREATE USER,EVENT,FILE,PROCESS,RELOAD,REPLICATION CLIENT,REPLICATION SLAVE,SHOW DATABASES,"
          "SHUTDOWN,SUPER,TRIGGER (as ALL)"_s},
         u"u"_s,
         {},
         {}},
        {"a 4.0 server knows fewer privileges; one it does not know is kept",
         40001,
         {u"GRANT ALL PRIVILEGES ON *.* TO 'u'@'%' WITH GRANT OPTION"_s,
          u"GRANT SELECT, LOCK TABLES ON `d`.* TO 'u'@'%'"_s},
         {u"<All> ALL but ALTER ROUTINE,CREATE TEMPORARY TABLES,CREATE ROUTINE,CREATE USER,CREATE VIEW,EVENT,"
          "LOCK TABLES,REPLICATION CLIENT,REPLICATION SLAVE,SHOW DATABASES,SHOW VIEW,TRIGGER (as ALL)"_s,
          u"d SELECT other=[LOCK TABLES]"_s},
         u"u"_s,
         {},
         {}},
        {"the hash of the any-host account",
         50045,
         {u"GRANT USAGE ON *.* TO 'u'@'%' IDENTIFIED BY PASSWORD '*0123ABCD'"_s},
         {u"<All> hash=*0123ABCD"_s},
         u"u"_s,
         u"*0123ABCD"_s,
         {}},
        {"the hash of another host stays with its right",
         50045,
         {u"GRANT USAGE ON *.* TO 'u'@'h' IDENTIFIED BY PASSWORD '5d2e19393cc5ef67'"_s},
         {u"<All> (h) hash=5d2e19393cc5ef67"_s},
         u"u"_s,
         {},
         {}},
        {"doubled quotes in names",
         50045,
         {u"GRANT SELECT ON `d``q`.`t''` TO 'o''neil'@'h''x'"_s},
         {u"d`q.t'' (h'x) SELECT"_s},
         u"o'neil"_s,
         {},
         {}},
        {"names quoted as ANSI_QUOTES prints them",
         50045,
         {u"GRANT SELECT ON \"d\".\"t\" TO \"u\"@\"%\""_s},
         {u"d.t SELECT"_s},
         u"u"_s,
         {},
         {}},
        {"keywords inside names",
         50045,
         {u"GRANT SELECT (`ON`, `a, b`), UPDATE (`TO`) ON `TO`.`WITH ` TO `x TO y`@`WITH z`"_s},
         {u"TO.WITH .a, b (WITH z) SELECT"_s, u"TO.WITH .ON (WITH z) SELECT"_s, u"TO.WITH .TO (WITH z) UPDATE"_s},
         u"x TO y"_s,
         {},
         {}},
        // MariaDB 10.11, as it printed these accounts.
        {"an account with a role, limits, columns and a proxy",
         101119,
         {u"GRANT `r1` TO `bob`@`%` WITH ADMIN OPTION"_s,
          u"GRANT USAGE ON *.* TO `bob`@`%` IDENTIFIED BY PASSWORD '%1' WITH MAX_QUERIES_PER_HOUR 10 "
          "MAX_USER_CONNECTIONS 2"_s.arg(hash),
          u"GRANT SELECT, DELETE HISTORY ON `HISTORY`.* TO `bob`@`%` WITH GRANT OPTION"_s,
          u"GRANT SELECT (`a`, `b`), INSERT (`a`), UPDATE ON `CUSTOMERS`.`t` TO `bob`@`%`"_s,
          u"GRANT PROXY ON ``@`%` TO `bob`@`%`"_s, u"SET DEFAULT ROLE `r1` FOR `bob`@`%`"_s},
         {u"<All> q=10 uc=2 hash="_s + hash, u"CUSTOMERS.t UPDATE"_s, u"CUSTOMERS.t.a INSERT,SELECT"_s,
          u"CUSTOMERS.t.b SELECT"_s, u"HISTORY GRANT OPTION,SELECT other=[DELETE HISTORY]"_s},
         u"bob"_s,
         hash,
         {u"GRANT `r1` TO `bob`@`%` WITH ADMIN OPTION"_s, u"GRANT PROXY ON ``@`%` TO `bob`@`%`"_s,
          u"SET DEFAULT ROLE `r1` FOR `bob`@`%`"_s}},
        {"authentication by plugin, new privileges and options",
         101119,
         {u"GRANT SHUTDOWN, SUPER, BINLOG MONITOR, SLAVE MONITOR ON *.* TO `a@b`@`h1` IDENTIFIED VIA "
          "mysql_native_password USING '*B69027D44F6E5EDC07F1AEAD1477967B16F28227' OR unix_socket REQUIRE SSL "
          "WITH MAX_STATEMENT_TIME 1.500000"_s},
         {u"<All> (h1) REPLICATION CLIENT,SHUTDOWN,SUPER via=mysql_native_password:*B69027D44F6E5EDC07F1AEAD1477967B16F28227 "
          "other=[SLAVE MONITOR] opts=[OR unix_socket,REQUIRE SSL,MAX_STATEMENT_TIME 1.500000]"_s},
         u"a@b"_s,
         {},
         {}},
        {"GRANT OPTION of a grant on columns alone belongs to the table",
         101119,
         {u"GRANT SELECT (`a`), INSERT (`b`) ON `d`.`t` TO `u`@`%` WITH GRANT OPTION"_s},
         {u"d.t GRANT OPTION"_s, u"d.t.a SELECT"_s, u"d.t.b INSERT"_s},
         u"u"_s,
         {},
         {}},
        {"ALL on each scope holds that scope's privileges alone; limits beyond 32 bits",
         101119,
         {u"GRANT ALL PRIVILEGES ON *.* TO `u`@`%` WITH GRANT OPTION MAX_QUERIES_PER_HOUR 3000000000 "
          "MAX_USER_CONNECTIONS -1"_s,
          u"GRANT ALL PRIVILEGES ON `d`.* TO `u`@`%`"_s, u"GRANT ALL PRIVILEGES ON `d`.`t` TO `u`@`%`"_s},
         {u"<All> ALL (as ALL) q=3000000000 uc=-1"_s,
          u"d ALL but CREATE USER,FILE,GRANT OPTION,PROCESS,RELOAD,REPLICATION CLIENT,REPLICATION SLAVE,"
          "SHOW DATABASES,SHUTDOWN,SUPER (as ALL)"_s,
          u"d.t ALTER,CREATE,CREATE VIEW,DELETE,DROP,INDEX,INSERT,REFERENCES,SELECT,SHOW VIEW,TRIGGER,UPDATE "
          "(as ALL)"_s},
         u"u"_s,
         {},
         {}},
        {"REPLICATION CLIENT by its name from 10.5.2 on",
         100502,
         {u"GRANT BINLOG MONITOR, SLAVE MONITOR ON *.* TO `u`@`%`"_s},
         {u"<All> REPLICATION CLIENT other=[SLAVE MONITOR]"_s},
         u"u"_s,
         {},
         {}},
        {"a plugin without string",
         101119,
         {u"GRANT USAGE ON *.* TO `bob`@`localhost` IDENTIFIED VIA unix_socket"_s},
         {u"<All> (localhost) via=unix_socket"_s},
         u"bob"_s,
         {},
         {}},
        {"a name with WITH, a routine grant",
         101119,
         {u"GRANT USAGE ON *.* TO `WITH x`@`%`"_s, u"GRANT ALL PRIVILEGES ON `d``q`.* TO `WITH x`@`%`"_s,
          u"GRANT EXECUTE ON PROCEDURE `CUSTOMERS`.`p` TO `WITH x`@`%`"_s},
         {u"<All>"_s, u"d`q ALL but CREATE USER,FILE,GRANT OPTION,PROCESS,RELOAD,REPLICATION CLIENT,REPLICATION SLAVE,"
                      "SHOW DATABASES,SHUTDOWN,SUPER (as ALL)"_s},
         u"WITH x"_s,
         {},
         {u"GRANT EXECUTE ON PROCEDURE `CUSTOMERS`.`p` TO `WITH x`@`%`"_s}},
    };
    for (const TGrantsCase &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh object for each case, so that no rights or hashes carry over from the case
        // before.
        TCUserData data;
        const QString text = Source(c.rows);
        ParseGrants(text, c.version, data);
        EXPECT_EQ(Describe(*data.Rights), c.rights);
        EXPECT_EQ(data.Name, c.name);
        EXPECT_EQ(data.PasswordHash, c.passwordHash);
        EXPECT_EQ(data.OtherGrants, c.otherGrants);
        // The text is kept whole, including the rows that went to OtherGrants.
        EXPECT_EQ(data.Source, text);
    }
}

TEST(GrantsParser, EmptyTextKeepsTheEmptyRightAndABadLimitRaises)
{
    TCUserData data;
    ParseGrants(QString(), 101119, data);
    // Without a single row there is still one right: the global one for any host, with no
    // privileges. Code that takes the first right can rely on it here.
    EXPECT_EQ(Describe(*data.Rights), QStringList{u"<All>"_s});
    EXPECT_TRUE(data.Name.isEmpty());

    TCUserData bad;
    // The x is no number. Reading it as 0 would go unnoticed, since 0 is also the value of a grant
    // without that limit.
    EXPECT_THROW(ParseGrants(u"GRANT USAGE ON *.* TO 'u'@'%' WITH MAX_QUERIES_PER_HOUR x;\r\n"_s, 50045, bad),
                 EConvertError);
}

TEST(GrantsParser, TheLockAndExpiryComeFromCreateUser)
{
    // A clause is expected with its whole tail, as in INTERVAL 30 DAY, and several clauses in the
    // order of the statement.
    const struct {
        QString statement;
        QStringList options;
    } cases[] = {
        {u"CREATE USER `u`@`%` IDENTIFIED BY PASSWORD '*AB' ACCOUNT LOCK PASSWORD EXPIRE"_s,
         {u"ACCOUNT LOCK"_s, u"PASSWORD EXPIRE"_s}},
        {u"ALTER USER `u`@`%` PASSWORD EXPIRE INTERVAL 30 DAY"_s, {u"PASSWORD EXPIRE INTERVAL 30 DAY"_s}},
        {u"CREATE USER `u`@`%` PASSWORD EXPIRE NEVER"_s, {u"PASSWORD EXPIRE NEVER"_s}},
        // The words inside names and strings are no clauses.
        {u"CREATE USER `ACCOUNT LOCK`@`%` IDENTIFIED VIA ed25519 USING 'PASSWORD EXPIRE'"_s, {}},
    };
    // The statement is added to the message because these cases have no name to trace.
    for (const auto &c : cases)
        EXPECT_EQ(AccountOptions(c.statement), c.options) << c.statement.toStdString();
}

TEST(UserRights, AddingKeepsTheOrderAndRefusesTheSameObjectAndHost)
{
    // An empty database stands for the global right and an empty host for any host, so four empty
    // strings give <All>.
    const auto right = [](const QString &database, const QString &table, const QString &field, const QString &host) {
        TCUserRight r;
        r.Database = database;
        r.Table = table;
        r.Field = field;
        r.Host = host;
        return r;
    };
    TCUserRights rights;
    EXPECT_TRUE(rights.AddRight(right(u"b"_s, {}, {}, {})));
    EXPECT_TRUE(rights.AddRight(right(u"a"_s, u"t"_s, {}, {})));
    EXPECT_TRUE(rights.AddRight(right(u"A"_s, {}, {}, {})));
    EXPECT_TRUE(rights.AddRight(right({}, {}, {}, u"h"_s)));
    EXPECT_TRUE(rights.AddRight(right(u"a"_s, u"t"_s, u"c"_s, u"h"_s)));
    EXPECT_TRUE(rights.AddRight(right({}, {}, {}, {})));
    // Added as b, a.t, A, <All> (h), a.t.c (h), <All>, the rights are sorted on insertion: global
    // ones first, a right for any host before one for a named host, a database before its tables
    // and a table before its columns.
    EXPECT_EQ(Describe(rights), (QStringList{u"<All>"_s, u"<All> (h)"_s, u"A"_s, u"a.t"_s, u"a.t.c (h)"_s, u"b"_s}));

    // The same object in other letters and the same host: refused; the host in other letters: added.
    EXPECT_FALSE(rights.AddRight(right(u"A"_s, u"T"_s, u"C"_s, u"h"_s)));
    // Rights keep h and H apart as hosts, whereas HostByName and DeleteHost in the next test
    // ignore case.
    EXPECT_TRUE(rights.AddRight(right(u"a"_s, u"t"_s, u"c"_s, u"H"_s)));
    // Six rights from the start and the one for host H; the refused one left no trace.
    EXPECT_EQ(rights.GetCount(), 7);

    // A copy keeps the host's password hash and authentication.
    TCUserRight global = right({}, {}, {}, u"x"_s);
    global.PasswordHash = u"*HASH"_s;
    global.Plugin = u"ed25519"_s;
    global.AuthString = u"abc"_s;
    ASSERT_TRUE(rights.AddRight(global));
    // Index 2 because x sorts after the any-host and the h right, still within the global ones. An
    // index is good only until the next addition or change.
    const TCUserRight *added = rights.GetRight(2);
    EXPECT_EQ(added->Host, u"x"_s);
    EXPECT_EQ(added->PasswordHash, u"*HASH"_s);
    EXPECT_EQ(added->AuthString, u"abc"_s);

    // Changing a right's object moves it to its place; one not in the list is refused.
    TCUserRight moved = *rights.GetRight(0);
    moved.Database = u"z"_s;
    // The first argument is the list's own entry, the second holds the new values. Turning <All>
    // into z moves it from the first place to the last, behind b.
    EXPECT_TRUE(rights.UpdateRight(rights.GetRight(0), moved));
    EXPECT_EQ(rights.GetRight(rights.GetCount() - 1)->Database, u"z"_s);
    // This variable holds the same object and host as the last entry, but it is the test's own
    // copy. Equal fields are not enough; the pointer must come from the list.
    EXPECT_FALSE(rights.UpdateRight(&moved, moved));
    // Must do nothing. The count stays at 8: seven rights and the one for host x, with the move
    // changing no number.
    rights.DeleteRight(nullptr);
    EXPECT_EQ(rights.GetCount(), 8);
}

TEST(UserData, HostsFollowTheGlobalRights)
{
    TCUserData data;
    // Both rows name h1, so two rights but a single host come out. The limit and the hash stand in
    // the global row, and the host takes them from there.
    ParseGrants(Source({u"GRANT SELECT ON *.* TO 'u'@'h1' IDENTIFIED BY PASSWORD '*H1' WITH MAX_QUERIES_PER_HOUR 5"_s,
                        u"GRANT INSERT ON `d`.* TO 'u'@'h1'"_s}),
                50045, data);
    // One host: it is the host of any name given as empty.
    ASSERT_EQ(data.Hosts->GetCount(), 1);
    EXPECT_EQ(data.HostByName(QString()), data.Hosts->GetHost(0));
    // Host names are looked up without regard to case.
    EXPECT_EQ(data.HostByName(u"H1"_s), data.Hosts->GetHost(0));
    EXPECT_EQ(data.Hosts->GetHost(0)->PasswordHash, u"*H1"_s);
    EXPECT_EQ(data.Hosts->GetHost(0)->MaxQueries, 5);
    // A caption is the object followed by the host in parentheses. Index 1, since the global right
    // sorts first.
    EXPECT_EQ(data.RightByCaption(u"d (h1)"_s), data.Rights->GetRight(1));

    // A new host starts with the first right's privileges, not with its password.
    TCUserHost any;
    // A default TCUserHost has an empty name and so means any host. Adding it creates a global
    // right: SELECT is taken over from <All> (h1), but neither q=5 nor the hash.
    EXPECT_TRUE(data.Hosts->AddHost(any));
    EXPECT_FALSE(data.Hosts->AddHost(*data.Hosts->GetHost(0)));
    EXPECT_EQ(Describe(*data.Rights),
              (QStringList{u"<All> SELECT"_s, u"<All> (h1) SELECT q=5 hash=*H1"_s, u"d (h1) INSERT"_s}));
    EXPECT_EQ(data.Hosts->GetCount(), 2);
    // With an any-host entry present, the empty name means that entry and no longer the sole host.
    // It stands at index 1 although its right is the first in the list, so host and right indexes
    // must not be mixed.
    EXPECT_EQ(data.HostByName(QString()), data.Hosts->GetHost(1));
    EXPECT_EQ(data.HostByCaption(u"<All Hosts>"_s), data.Hosts->GetHost(1));
    EXPECT_EQ(data.Hosts->GetHost(1)->GetCaption(), u"<All Hosts>"_s);

    // Renaming a host moves all its rights and sets the limits of the global one.
    TCUserHost renamed = *data.Hosts->GetHost(0);
    renamed.Host = u"h2"_s;
    renamed.MaxUpdates = 7;
    renamed.NewPassword = u"new"_s;
    // Takes the list's entry and an edited copy of it. The right on d follows to h2 along with the
    // global one, q=5 survives because the copy carried it, and u=7 is new.
    data.Hosts->UpdateHost(data.Hosts->GetHost(0), renamed);
    EXPECT_EQ(Describe(*data.Rights),
              (QStringList{u"<All> SELECT"_s, u"<All> (h2) SELECT q=5 u=7 hash=*H1"_s, u"d (h2) INSERT"_s}));
    ASSERT_EQ(data.Hosts->GetCount(), 2);
    // The new password stays on the host as plain text and does not touch the right, whose hash is
    // still *H1. The renamed host is now at index 1, where the any-host entry was before.
    EXPECT_EQ(data.Hosts->GetHost(1)->NewPassword, u"new"_s);
    EXPECT_TRUE(data.Hosts->GetHost(1)->Equal(renamed));

    // Deleting a host takes all its rights, whatever the letters.
    TCUserHost upper;
    upper.Host = u"H2"_s;
    // Here the host is matched by its name, so a separate object with nothing else filled in will
    // do, unlike for UpdateHost.
    data.Hosts->DeleteHost(upper);
    EXPECT_EQ(Describe(*data.Rights), QStringList{u"<All> SELECT"_s});
    EXPECT_EQ(data.HostByName(QString()), data.Hosts->GetHost(0));

    TCUserData copy;
    copy.Assign(data);
    EXPECT_EQ(Describe(*copy.Rights), Describe(*data.Rights));
    EXPECT_EQ(copy.Source, data.Source);
}

namespace {

// Accounts of the test's own on the shared server, dropped when it ends.
class UsersTest : public TableFixture {
protected:
    void TearDown() override
    {
        // The table is shared by the whole server, so it is dropped only by a test that set the
        // flag. That test sets it before creating the table, so a failure halfway is cleaned up as
        // well.
        if (dropUserInfo_)
            side.Query(u"DROP TABLE IF EXISTS mysql.user_info"_s);
        for (const QString &account : accounts_) {
            // The list does not say which entries are roles, so DROP ROLE is tried when DROP USER
            // throws. Errors of both are swallowed, otherwise one account could keep the others
            // from being dropped and the base class from tearing down.
            try {
                side.Query(u"DROP USER IF EXISTS "_s + account);
            } catch (const std::exception &) {
                try {
                    side.Query(u"DROP ROLE IF EXISTS "_s + account);
                } catch (const std::exception &) {
                }
            }
        }
        // Last, because the drops above still need side.
        TableFixture::TearDown();
    }

    // A user name no other test binary uses.
    QString Name(const QString &tag) const { return u"vxu%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(tag); }
    // Creates the account (user@host or a role) with the statements' rest, and remembers it.
    void Create(const QString &account, const QString &rest = {})
    {
        // Remembered before the statement runs, so that a failure in it cannot leave an account
        // behind. IF EXISTS covers the case where nothing was created.
        accounts_.append(account);
        // The @ decides between user and role, so a role's name must not contain one. A user name
        // may, as its host always brings an @ along.
        side.Query((account.contains(u'@') ? u"CREATE USER "_s : u"CREATE ROLE "_s) + account + u' ' + rest);
    }
    // A model connection as another account.
    std::unique_ptr<TCConnection> ConnectAs(const QString &user, const QString &password, const QString &database)
    {
        TSSession *session = AddSession(user, ltDLL, database);
        // User and password must be set before Connect uses the session.
        session->Connection->User = user;
        session->Connection->Password = password;
        auto other = std::make_unique<TCConnection>(session, [](TSSession &, bool) { return false; });
        bool cancelled = false;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE(other->Connect(database, cancelled));
        return other;
    }

    // Already quoted as SQL needs them, for example 'name'@'%', since TearDown appends them to the
    // statement unchanged.
    QStringList accounts_;
    bool dropUserInfo_ = false;
};

} // namespace

TEST_F(UsersTest, TheListHoldsTheAccountsWithTheirHostsAndTextsButNoRole)
{
    const QString role = Name(u"role"_s), user = Name(u"two"_s), upper = Name(u"Case"_s), lower = Name(u"case"_s);
    Create(role);
    Create(u"'%1'@'%'"_s.arg(user));
    Create(u"'%1'@'h2'"_s.arg(user));
    Create(u"'%1'@'h1'"_s.arg(upper));
    Create(u"'%1'@'h2'"_s.arg(lower));
    side.Query(u"GRANT %1 TO '%2'@'%'"_s.arg(role, user));

    ShownErrors shown;
    // Counts names, not pairs of user and host: the account with two hosts is one entry. The test
    // made three names, and the account it connects as comes on top.
    ASSERT_GT(connection->Users->GetCount(), 3);
    EXPECT_FALSE(connection->Users->HasUserInfo()); // the server has no mysql.user_info
    // A missing mysql.user_info is a normal state and must not show the user an error.
    EXPECT_TRUE(shown.codes.empty());

    EXPECT_EQ(connection->Users->IndexByName(role), -1);
    EXPECT_EQ(connection->UserByName(role), nullptr);
    // Only the exact name finds an account.
    EXPECT_EQ(connection->UserByName(user.toUpper()), nullptr);
    TCUser *two = connection->UserByName(user);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->Name, user);
    // The host % is kept as an empty string and comes before named hosts.
    EXPECT_EQ(two->Hosts, (QStringList{QString(), u"h2"_s}));
    EXPECT_EQ(connection->UserByCaption(user), two);

    // Names that differ in case are two accounts.
    ASSERT_NE(connection->UserByName(upper), nullptr);
    ASSERT_NE(connection->UserByName(lower), nullptr);
    EXPECT_EQ(connection->UserByName(upper)->Hosts, QStringList{u"h1"_s});
    EXPECT_EQ(connection->UserByName(lower)->Hosts, QStringList{u"h2"_s});

    // The anonymous user, at a host no connection comes from.
    const QString anonymous = u"''@'vxanon%1'"_s.arg(QCoreApplication::applicationPid());
    Create(anonymous);
    // The list is read again after it was cleared.
    side.Query(u"DROP USER '%1'@'h2'"_s.arg(user));
    // Without this the list already read would still show h2 for the account.
    connection->Users->Clear();
    EXPECT_EQ(connection->UserByName(user)->Hosts, QStringList{QString()});
    // An anonymous user has an empty name, so it is looked up by its caption.
    TCUser *nobody = connection->UserByCaption(u"<Anonymous>"_s);
    ASSERT_NE(nobody, nullptr);
    EXPECT_TRUE(nobody->Name.isEmpty());
    EXPECT_EQ(nobody->GetCaption(), u"<Anonymous>"_s);
    // Tests for one host only, because a shared server may hold anonymous users at other hosts
    // too.
    EXPECT_TRUE(nobody->Hosts.contains(u"vxanon%1"_s.arg(QCoreApplication::applicationPid())));

    // A server before 5.0 is not asked for mysql.user_info.
    ASSERT_TRUE(connection->Monitor->CacheText().contains(u"user_info"_s));
    const int version = connection->ServerVersion;
    connection->Users->Clear();
    // Empties the log, which still holds the earlier query for user_info. What it contains
    // afterwards comes from the reading at the lowered version.
    connection->Monitor->ExtractCacheText();
    connection->ServerVersion = 40018;
    // Asking for the count reads the list again, so it must happen while the version is lowered.
    // The real version is put back before the checks and the steps that follow.
    const int count = connection->Users->GetCount();
    connection->ServerVersion = version;
    EXPECT_GT(count, 3);
    EXPECT_FALSE(connection->Users->HasUserInfo());
    EXPECT_FALSE(connection->Monitor->CacheText().contains(u"user_info"_s));

    // Where mysql.user_info exists, its texts fill the account of exactly the same name.
    dropUserInfo_ = true;
    side.Query(u"CREATE TABLE mysql.user_info (User VARCHAR(80) NOT NULL, Full_name VARCHAR(60), Description "
               "VARCHAR(255), Email VARCHAR(80), Contact_information TEXT)"_s);
    // There is a row for the upper-case name and none for the lower-case one, so a match that
    // ignored case would give the latter a full name. The NULL in Email must arrive as an empty
    // string.
    side.Query(
        u"INSERT INTO mysql.user_info VALUES ('%1', 'Two Q', 'd', NULL, 'c'), ('%2', 'Other', 'o', 'o', 'o')"_s.arg(
            user, upper));
    connection->Users->Clear();
    EXPECT_TRUE(connection->Users->HasUserInfo());
    // Fetched again, since the pointer from before belongs to the list that Clear emptied.
    two = connection->UserByName(user);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(QStringList({two->FullName, two->Description, two->Email, two->ContactInformation}),
              QStringList({u"Two Q"_s, u"d"_s, QString(), u"c"_s}));
    EXPECT_EQ(connection->UserByName(upper)->FullName, u"Other"_s);
    EXPECT_TRUE(connection->UserByName(lower)->FullName.isEmpty());
}

TEST_F(UsersTest, TheGrantsOfEveryHostAreParsedWithoutRenamingTheAccount)
{
    const QString user = Name(u"bob"_s), role = Name(u"r"_s), at = Name(u"a@b"_s), schema = db.Name();
    // HISTORY is also the second word of the privilege DELETE HISTORY, so the same word occurs in
    // the grants both as a column and as part of a privilege.
    side.Query(u"CREATE TABLE `%1`.`CUSTOMERS` (a INT, b INT, `HISTORY` INT)"_s.arg(schema));
    Create(role);
    Create(u"'%1'@'%'"_s.arg(user), u"IDENTIFIED BY 'pw' WITH MAX_QUERIES_PER_HOUR 10 MAX_USER_CONNECTIONS 2"_s);
    Create(u"'%1'@'localhost'"_s.arg(user), u"IDENTIFIED VIA unix_socket"_s);
    Create(u"'%1'@'h1'"_s.arg(at));
    // The markers are filled by replace() and not by arg(), because no template holds all three
    // and a marker that is absent is simply passed over.
    for (const QString &grant : {
             u"GRANT SELECT (a, `HISTORY`), INSERT (a), UPDATE ON `%1`.`CUSTOMERS` TO '%2'@'%'"_s,
             u"GRANT SELECT, DELETE HISTORY ON `%1`.* TO '%2'@'%' WITH GRANT OPTION"_s,
             u"GRANT SHUTDOWN, BINLOG MONITOR ON *.* TO '%2'@'localhost'"_s,
             u"GRANT PROXY ON '%3'@'%' TO '%2'@'%'"_s,
         })
        side.Query(QString(grant).replace(u"%1"_s, schema).replace(u"%2"_s, user).replace(u"%3"_s, TestServer().User));
    side.Query(u"GRANT %1 TO '%2'@'%'"_s.arg(role, user));
    side.Query(u"GRANT SELECT ON `%1`.* TO '%2'@'h1'"_s.arg(schema, at));

    TCUser *bob = connection->UserByName(user);
    ASSERT_NE(bob, nullptr);
    TCUserData *data = bob->GetUserData();
    // The server computes the hash, which keeps the test free of a copied constant and gives
    // exactly what SHOW GRANTS prints.
    const QString hash = side.Value(u"SELECT PASSWORD('pw')"_s);
    // The rights of both hosts end up in one list, any host first. Column a precedes HISTORY
    // because the order ignores case; by character code H would come first.
    EXPECT_EQ(Describe(*data->Rights),
              (QStringList{u"<All> q=10 uc=2 hash="_s + hash,
                           u"<All> (localhost) REPLICATION CLIENT,SHUTDOWN via=unix_socket"_s,
                           schema + u" GRANT OPTION,SELECT other=[DELETE HISTORY]"_s, schema + u".CUSTOMERS UPDATE"_s,
                           schema + u".CUSTOMERS.a INSERT,SELECT"_s, schema + u".CUSTOMERS.HISTORY SELECT"_s}));
    EXPECT_EQ(data->PasswordHash, hash);
    EXPECT_EQ(data->Name, user);
    // ASSERT, as the next lines index the list. The two rows are the role and the proxy; the role
    // itself adds no right above.
    ASSERT_EQ(data->OtherGrants.size(), 2);
    EXPECT_EQ(data->OtherGrants[0], u"GRANT `%1` TO `%2`@`%`"_s.arg(role, user));
    EXPECT_TRUE(data->OtherGrants[1].startsWith(u"GRANT PROXY ON"_s));
    EXPECT_EQ(data->Hosts->GetCount(), 2);
    EXPECT_TRUE(bob->GetSource().endsWith(u";\r\n"_s));

    TCUser *named = connection->UserByName(at);
    ASSERT_NE(named, nullptr);
    // The name holds an @ of its own, so user and host must be split at the one between the quoted
    // parts. A split at the first would yield a wrong name and host.
    EXPECT_EQ(Describe(*named->GetUserData()->Rights), (QStringList{u"<All> (h1)"_s, schema + u" (h1) SELECT"_s}));
    EXPECT_EQ(named->GetUserData()->Name, at);
    EXPECT_EQ(named->Name, at);

    // A copy holds the parsed grants; none empties it.
    TCUser copy(nullptr);
    // Built without a list; Assign then takes over the pointer to bob's list together with his
    // name and parsed grants.
    copy.Assign(bob);
    EXPECT_EQ(copy.Users, connection->Users.get());
    EXPECT_EQ(Describe(*copy.UserData->Rights), Describe(*data->Rights));
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.Name.isEmpty());
    EXPECT_EQ(copy.UserData, nullptr);
}

TEST_F(UsersTest, AnAccountWithoutRightsOnTheAccountsListsItselfAndMayShutDownByItsGlobalRight)
{
    EXPECT_TRUE(connection->CanShutdown()); // ALL PRIVILEGES

    // One account may read its test database only, the other may shut the server down, at the
    // host the connection comes from (not "%").
    const QString reader = Name(u"lim"_s), stopper = Name(u"stop"_s);
    Create(u"'%1'@'%'"_s.arg(reader), u"IDENTIFIED BY 'pw1'"_s);
    Create(u"'%1'@'127.0.0.1'"_s.arg(stopper), u"IDENTIFIED BY 'pw2'"_s);
    // Gives this account a database it can open when connecting. The other one has no database
    // rights and therefore connects without naming one.
    side.Query(u"GRANT SELECT ON `%1`.* TO '%2'@'%'"_s.arg(db.Name(), reader));
    side.Query(u"GRANT SHUTDOWN, SUPER ON *.* TO '%1'@'127.0.0.1'"_s.arg(stopper));
    side.Query(u"GRANT SUPER ON *.* TO '%1'@'%'"_s.arg(reader));

    // The host is the expected entry in Hosts, so the account at % has an empty one.
    const struct {
        QString user, password, database, host;
        bool canShutdown;
    } cases[] = {
        {reader, u"pw1"_s, db.Name(), QString(), false}, // SUPER is not SHUTDOWN
        {stopper, u"pw2"_s, QString(), u"127.0.0.1"_s, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user.toStdString());
        // Set up before connecting, so that errors raised by the connection itself are caught as
        // well.
        ShownErrors shown;
        std::unique_ptr<TCConnection> other = ConnectAs(c.user, c.password, c.database);
        // These accounts may not read the server's account tables, so the list falls back to the
        // account itself. ASSERT, because the lines below take entry 0.
        ASSERT_EQ(other->Users->GetCount(), 1);
        EXPECT_EQ(other->Users->GetUser(0)->Name, c.user);
        EXPECT_EQ(other->Users->GetUser(0)->Hosts, QStringList{c.host});
        EXPECT_FALSE(other->Users->HasUserInfo());
        // The same object, not an equal copy.
        EXPECT_EQ(other->GetCurrentUser(), other->Users->GetUser(0));
        EXPECT_EQ(other->CanShutdown(), c.canShutdown);
        EXPECT_TRUE(shown.codes.empty());
    }
}

TEST_F(UsersTest, NoPasswordReachesTheLogOrAnErrorText)
{
    QStringList shown;
    const TCConnection::TExceptionHandler previous =
        TCConnection::SetExceptionHandler([&](TCConnection &, const std::exception &error) {
            // MySQL errors carry their text in Message(); for others what() is decoded as UTF-8.
            const auto *mysql = dynamic_cast<const EMySQLError *>(&error);
            shown.append(mysql ? mysql->Message() : QString::fromUtf8(error.what()));
        });
    const QString user = Name(u"pw"_s);
    // Each statement fails at the server, three by syntax and one by its missing table. The
    // password follows a different word each time: IDENTIFIED alone, VIA USING, BY, and USING
    // after a plugin name.
    const QString failing[] = {
        u"GRANT SELECT ON *.* TO '%1'@'%' IDENTIFIED 'topsecret1'"_s.arg(user),
        u"CREATE USER '%1'@'%' IDENTIFIED VIA USING 'topsecret2'"_s.arg(user),
        u"GRANT SELECT ON `%1`.nosuchtable TO '%2'@'%' IDENTIFIED BY 'topsecret3'"_s.arg(db.Name(), user),
        u"CREATE USER '%1'@'%' IDENTIFIED VIA mysql_native_password USING 'topsecret4' OR"_s.arg(user),
    };
    QStringList lastMessages;
    for (const QString &sql : failing) {
        EXPECT_FALSE(connection->RunSQL(nullptr, sql)) << sql.toStdString();
        lastMessages.append(connection->LastErrorMessage);
    }
    // The handler is set for the class as a whole and refers to the local list shown, so it must
    // be put back before the test ends. The loop above uses EXPECT for that reason: an ASSERT
    // could return early and leave the handler in place.
    TCConnection::SetExceptionHandler(previous);

    ASSERT_EQ(shown.size(), 4);
    // The server quotes the statement from the point of the error on. The password becomes ***
    // while its own quotes stay, hence the doubled ones.
    EXPECT_TRUE(shown[0].contains(u"near ''***''"_s)) << shown[0].toStdString();
    // The message kept on the connection must match the one shown, so neither place holds more
    // than the other.
    EXPECT_EQ(lastMessages, shown);
    const QString log = connection->Monitor->CacheText();
    for (const QString &text : QStringList{shown.join(u'\n'), log})
        EXPECT_FALSE(text.contains(u"topsecret"_s)) << text.toStdString();
    // Proves that the statements did reach the log; an empty log would pass the check above as
    // well.
    EXPECT_TRUE(log.contains(u"USING '***'"_s)) << log.toStdString();
}
