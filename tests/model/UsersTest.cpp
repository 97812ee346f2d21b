#include "access/Errors.h"
#include "model/GrantsParser.h"
#include "model/UserData.h"
#include "model/Users.h"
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
    QStringList set, unset;
    for (int p = 0; p < PrivilegeCount; ++p)
        (right.Privileges[size_t(p)] ? set : unset).append(PrivilegeInfo(TCPrivilege(p)).Keyword.toString());
    QString text = right.GetCaption();
    if (set.size() > PrivilegeCount / 2)
        text += unset.isEmpty() ? u" ALL"_s : u" ALL but "_s + unset.join(u',');
    else if (!set.isEmpty())
        text += u' ' + set.join(u',');
    const auto number = [&](const char *name, int value) {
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
    QString text;
    for (const QString &row : rows)
        text += row + u";\r\n"_s;
    return text;
}

struct TGrantsCase {
    const char *what;
    int version;
    QStringList rows;
    QStringList rights;
    QString name;
    QString passwordHash;
    QStringList otherGrants;
};

} // namespace

TEST(GrantsParser, ReadsTheGrantsOfOldAndCurrentServers)
{
    const QString hash = u"*D821809F681A40A6E379B50D0463EFAE20BDD122"_s;
    const TGrantsCase cases[] = {
        // Servers of the 5.0 era: accounts in single quotes.
        {"limits", 50045,
         {u"GRANT USAGE ON *.* TO 'u'@'%' WITH MAX_QUERIES_PER_HOUR 10 MAX_CONNECTIONS_PER_HOUR 3"_s},
         {u"<All> q=10 c=3"_s}, u"u"_s, {}, {}},
        {"columns: one right per column, the whole table first", 50045,
         {u"GRANT SELECT (a, b), INSERT (a), UPDATE ON `d`.`t` TO 'u'@'h'"_s},
         {u"d.t (h) UPDATE"_s, u"d.t.a (h) INSERT,SELECT"_s, u"d.t.b (h) SELECT"_s}, u"u"_s, {}, {}},
        {"all privileges the version knows, without GRANT OPTION", 50045,
         {u"GRANT ALL PRIVILEGES ON `d`.* TO 'u'@'%'"_s},
         {u"d ALL but EVENT,GRANT OPTION,TRIGGER"_s}, u"u"_s, {}, {}},
        {"GRANT OPTION from the WITH clause", 50045,
         {u"GRANT ALL PRIVILEGES ON `d`.* TO 'u'@'%' WITH GRANT OPTION"_s},
         {u"d ALL but EVENT,TRIGGER"_s}, u"u"_s, {}, {}},
        {"a 4.0 server knows fewer privileges; one it does not know is kept", 40001,
         {u"GRANT ALL PRIVILEGES ON *.* TO 'u'@'%' WITH GRANT OPTION"_s,
          u"GRANT SELECT, LOCK TABLES ON `d`.* TO 'u'@'%'"_s},
         {u"<All> ALL but ALTER ROUTINE,CREATE TEMPORARY TABLES,CREATE ROUTINE,CREATE USER,CREATE VIEW,EVENT,"
          "LOCK TABLES,REPLICATION CLIENT,REPLICATION SLAVE,SHOW DATABASES,SHOW VIEW,TRIGGER"_s,
          u"d SELECT other=[LOCK TABLES]"_s},
         u"u"_s, {}, {}},
        {"the hash of the any-host account", 50045,
         {u"GRANT USAGE ON *.* TO 'u'@'%' IDENTIFIED BY PASSWORD '*0123ABCD'"_s},
         {u"<All> hash=*0123ABCD"_s}, u"u"_s, u"*0123ABCD"_s, {}},
        {"the hash of another host stays with its right", 50045,
         {u"GRANT USAGE ON *.* TO 'u'@'h' IDENTIFIED BY PASSWORD '5d2e19393cc5ef67'"_s},
         {u"<All> (h) hash=5d2e19393cc5ef67"_s}, u"u"_s, {}, {}},
        {"doubled quotes in names", 50045,
         {u"GRANT SELECT ON `d``q`.`t''` TO 'o''neil'@'h''x'"_s}, {u"d`q.t'' (h'x) SELECT"_s}, u"o'neil"_s, {}, {}},
        {"names quoted as ANSI_QUOTES prints them", 50045,
         {u"GRANT SELECT ON \"d\".\"t\" TO \"u\"@\"%\""_s}, {u"d.t SELECT"_s}, u"u"_s, {}, {}},
        {"keywords inside names", 50045,
         {u"GRANT SELECT (`ON`, `a, b`), UPDATE (`TO`) ON `TO`.`WITH ` TO `x TO y`@`WITH z`"_s},
         {u"TO.WITH .a, b (WITH z) SELECT"_s, u"TO.WITH .ON (WITH z) SELECT"_s, u"TO.WITH .TO (WITH z) UPDATE"_s},
         u"x TO y"_s, {}, {}},
        // MariaDB 10.11, as it printed these accounts.
        {"an account with a role, limits, columns and a proxy", 101119,
         {u"GRANT `r1` TO `bob`@`%` WITH ADMIN OPTION"_s,
          u"GRANT USAGE ON *.* TO `bob`@`%` IDENTIFIED BY PASSWORD '%1' WITH MAX_QUERIES_PER_HOUR 10 "
          "MAX_USER_CONNECTIONS 2"_s.arg(hash),
          u"GRANT SELECT, DELETE HISTORY ON `HISTORY`.* TO `bob`@`%` WITH GRANT OPTION"_s,
          u"GRANT SELECT (`a`, `b`), INSERT (`a`), UPDATE ON `CUSTOMERS`.`t` TO `bob`@`%`"_s,
          u"GRANT PROXY ON ``@`%` TO `bob`@`%`"_s, u"SET DEFAULT ROLE `r1` FOR `bob`@`%`"_s},
         {u"<All> q=10 uc=2 hash="_s + hash, u"CUSTOMERS.t UPDATE"_s, u"CUSTOMERS.t.a INSERT,SELECT"_s,
          u"CUSTOMERS.t.b SELECT"_s, u"HISTORY GRANT OPTION,SELECT other=[DELETE HISTORY]"_s},
         u"bob"_s, hash,
         {u"GRANT `r1` TO `bob`@`%` WITH ADMIN OPTION"_s, u"GRANT PROXY ON ``@`%` TO `bob`@`%`"_s,
          u"SET DEFAULT ROLE `r1` FOR `bob`@`%`"_s}},
        {"authentication by plugin, new privileges and options", 101119,
         {u"GRANT SHUTDOWN, SUPER, BINLOG MONITOR, SLAVE MONITOR ON *.* TO `a@b`@`h1` IDENTIFIED VIA "
          "mysql_native_password USING '*B69027D44F6E5EDC07F1AEAD1477967B16F28227' OR unix_socket REQUIRE SSL "
          "WITH MAX_STATEMENT_TIME 1.500000"_s},
         {u"<All> (h1) SHUTDOWN,SUPER via=mysql_native_password:*B69027D44F6E5EDC07F1AEAD1477967B16F28227 "
          "other=[BINLOG MONITOR,SLAVE MONITOR] opts=[OR unix_socket,REQUIRE SSL,MAX_STATEMENT_TIME 1.500000]"_s},
         u"a@b"_s, {}, {}},
        {"a plugin without string", 101119,
         {u"GRANT USAGE ON *.* TO `bob`@`localhost` IDENTIFIED VIA unix_socket"_s},
         {u"<All> (localhost) via=unix_socket"_s}, u"bob"_s, {}, {}},
        {"a name with WITH, a routine grant", 101119,
         {u"GRANT USAGE ON *.* TO `WITH x`@`%`"_s, u"GRANT ALL PRIVILEGES ON `d``q`.* TO `WITH x`@`%`"_s,
          u"GRANT EXECUTE ON PROCEDURE `CUSTOMERS`.`p` TO `WITH x`@`%`"_s},
         {u"<All>"_s, u"d`q ALL but GRANT OPTION"_s}, u"WITH x"_s, {},
         {u"GRANT EXECUTE ON PROCEDURE `CUSTOMERS`.`p` TO `WITH x`@`%`"_s}},
    };
    for (const TGrantsCase &c : cases) {
        SCOPED_TRACE(c.what);
        TCUserData data;
        const QString text = Source(c.rows);
        ParseGrants(text, c.version, data);
        EXPECT_EQ(Describe(*data.Rights), c.rights);
        EXPECT_EQ(data.Name, c.name);
        EXPECT_EQ(data.PasswordHash, c.passwordHash);
        EXPECT_EQ(data.OtherGrants, c.otherGrants);
        EXPECT_EQ(data.Source, text);
    }
}

TEST(GrantsParser, EmptyTextKeepsTheEmptyRightAndABadLimitRaises)
{
    TCUserData data;
    ParseGrants(QString(), 101119, data);
    EXPECT_EQ(Describe(*data.Rights), QStringList{u"<All>"_s});
    EXPECT_TRUE(data.Name.isEmpty());

    TCUserData bad;
    EXPECT_THROW(ParseGrants(u"GRANT USAGE ON *.* TO 'u'@'%' WITH MAX_QUERIES_PER_HOUR x;\r\n"_s, 50045, bad),
                 EConvertError);
}

TEST(UserRights, AddingKeepsTheOrderAndRefusesTheSameObjectAndHost)
{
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
    EXPECT_EQ(Describe(rights), (QStringList{u"<All>"_s, u"<All> (h)"_s, u"A"_s, u"a.t"_s, u"a.t.c (h)"_s, u"b"_s}));

    // The same object in other letters and the same host: refused; the host in other letters: added.
    EXPECT_FALSE(rights.AddRight(right(u"A"_s, u"T"_s, u"C"_s, u"h"_s)));
    EXPECT_TRUE(rights.AddRight(right(u"a"_s, u"t"_s, u"c"_s, u"H"_s)));
    EXPECT_EQ(rights.GetCount(), 7);

    // A copy keeps the host's password hash and authentication.
    TCUserRight global = right({}, {}, {}, u"x"_s);
    global.PasswordHash = u"*HASH"_s;
    global.Plugin = u"ed25519"_s;
    global.AuthString = u"abc"_s;
    ASSERT_TRUE(rights.AddRight(global));
    const TCUserRight *added = rights.GetRight(2);
    EXPECT_EQ(added->Host, u"x"_s);
    EXPECT_EQ(added->PasswordHash, u"*HASH"_s);
    EXPECT_EQ(added->AuthString, u"abc"_s);

    // Changing a right's object moves it to its place; one not in the list is refused.
    TCUserRight moved = *rights.GetRight(0);
    moved.Database = u"z"_s;
    EXPECT_TRUE(rights.UpdateRight(rights.GetRight(0), moved));
    EXPECT_EQ(rights.GetRight(rights.GetCount() - 1)->Database, u"z"_s);
    EXPECT_FALSE(rights.UpdateRight(&moved, moved));
    rights.DeleteRight(nullptr);
    EXPECT_EQ(rights.GetCount(), 8);
}

TEST(UserData, HostsFollowTheGlobalRights)
{
    TCUserData data;
    ParseGrants(Source({u"GRANT SELECT ON *.* TO 'u'@'h1' IDENTIFIED BY PASSWORD '*H1' WITH MAX_QUERIES_PER_HOUR 5"_s,
                        u"GRANT INSERT ON `d`.* TO 'u'@'h1'"_s}),
                50045, data);
    // One host: it is the host of any name given as empty.
    ASSERT_EQ(data.Hosts->GetCount(), 1);
    EXPECT_EQ(data.HostByName(QString()), data.Hosts->GetHost(0));
    EXPECT_EQ(data.HostByName(u"H1"_s), data.Hosts->GetHost(0));
    EXPECT_EQ(data.Hosts->GetHost(0)->PasswordHash, u"*H1"_s);
    EXPECT_EQ(data.Hosts->GetHost(0)->MaxQueries, 5);
    EXPECT_EQ(data.RightByCaption(u"d (h1)"_s), data.Rights->GetRight(1));

    // A new host starts with the first right's privileges, not with its password.
    TCUserHost any;
    EXPECT_TRUE(data.Hosts->AddHost(any));
    EXPECT_FALSE(data.Hosts->AddHost(*data.Hosts->GetHost(0)));
    EXPECT_EQ(Describe(*data.Rights), (QStringList{u"<All> SELECT"_s, u"<All> (h1) SELECT q=5 hash=*H1"_s,
                                                   u"d (h1) INSERT"_s}));
    EXPECT_EQ(data.Hosts->GetCount(), 2);
    EXPECT_EQ(data.HostByName(QString()), data.Hosts->GetHost(1));
    EXPECT_EQ(data.HostByCaption(u"<All Hosts>"_s), data.Hosts->GetHost(1));
    EXPECT_EQ(data.Hosts->GetHost(1)->GetCaption(), u"<All Hosts>"_s);

    // Renaming a host moves all its rights and sets the limits of the global one.
    TCUserHost renamed = *data.Hosts->GetHost(0);
    renamed.Host = u"h2"_s;
    renamed.MaxUpdates = 7;
    renamed.NewPassword = u"new"_s;
    data.Hosts->UpdateHost(data.Hosts->GetHost(0), renamed);
    EXPECT_EQ(Describe(*data.Rights), (QStringList{u"<All> SELECT"_s, u"<All> (h2) SELECT q=5 u=7 hash=*H1"_s,
                                                   u"d (h2) INSERT"_s}));
    ASSERT_EQ(data.Hosts->GetCount(), 2);
    EXPECT_EQ(data.Hosts->GetHost(1)->NewPassword, u"new"_s);
    EXPECT_TRUE(data.Hosts->GetHost(1)->Equal(renamed));

    // Deleting a host takes all its rights, whatever the letters.
    TCUserHost upper;
    upper.Host = u"H2"_s;
    data.Hosts->DeleteHost(upper);
    EXPECT_EQ(Describe(*data.Rights), QStringList{u"<All> SELECT"_s});
    EXPECT_EQ(data.HostByName(QString()), data.Hosts->GetHost(0));

    TCUserData copy;
    copy.Assign(data);
    EXPECT_EQ(Describe(*copy.Rights), Describe(*data.Rights));
    EXPECT_EQ(copy.Source, data.Source);
}
