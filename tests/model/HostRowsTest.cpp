// Host rows live in a table of the server's own mysql database: this binary holds a lock of its
// own, so no other test sees the table the test makes there.

#include "model/Host.h"
#include "model/Hosts.h"
#include "tests/model/TableFixture.h"
#include "tests/support/HostTable50.h"

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

class HostRowsTest : public TableFixture {
protected:
    // Host, Db and the privileges of the rows, ordered.
    std::vector<QStringList> Rows()
    {
        return side.Query(u"SELECT Host, Db, Select_priv, Insert_priv, Create_view_priv, Execute_priv "
                          u"FROM mysql.host ORDER BY Host, Db"_s);
    }
};

TEST_F(HostRowsTest, RowsAreKeptByHostAndDatabaseWhereTheServerUsesThem)
{
    side.Query(u"DROP TABLE IF EXISTS mysql.host"_s);
    struct Restore {
        TCConnection &connection;
        SideConnection &side;
        int version;
        QString versionText;
        ~Restore()
        {
            connection.ServerVersion = version;
            connection.ServerVersionStr = versionText;
            side.Query(u"DROP TABLE IF EXISTS mysql.host"_s);
        }
    } restore{*connection, side, connection->ServerVersion, connection->ServerVersionStr};

    // This server ignores the table: the list is not available and nothing is asked or sent.
    ShownErrors shown;
    TCHosts &hosts = *connection->Hosts;
    EXPECT_FALSE(hosts.Available());
    EXPECT_EQ(hosts.GetCount(), 0);
    TCHost row(&hosts);
    row.Host = u"h1.example"_s;
    row.Db = u"db1"_s;
    EXPECT_FALSE(connection->AddHost(row));
    EXPECT_FALSE(connection->CloneHost(row, u"h2"_s));
    EXPECT_FALSE(connection->DeleteHosts({&row}));
    EXPECT_EQ(shown.texts.size(), 3);
    EXPECT_EQ(Sent(u"`host`"_s), 0);
    EXPECT_EQ(row.GetSource(), QString());

    // A 5.0 server without the table: asked once, silently.
    connection->ServerVersion = 50045;
    connection->ServerVersionStr = u"5.0.45-log"_s;
    hosts.Clear();
    ShownErrors errors;
    EXPECT_FALSE(hosts.Available());
    EXPECT_EQ(Sent(u"SELECT * FROM `mysql`.`host`"_s), 1);
    EXPECT_TRUE(errors.codes.empty());

    side.Query(HostTable50);
    hosts.Clear();
    ASSERT_TRUE(hosts.Available());
    EXPECT_EQ(hosts.GetCount(), 0);

    // Two rows of one host; the second's database has the host's text.
    row.Privileges[hpSelect] = row.Privileges[hpCreateView] = true;
    ASSERT_TRUE(connection->AddHost(row)) << connection->LastErrorMessage.toStdString();
    TCHost same(&hosts);
    same.Host = u"h1.example"_s;
    same.Db = u"h1.example"_s;
    same.Privileges[hpInsert] = true;
    ASSERT_TRUE(connection->AddHost(same));
    side.Query(u"UPDATE mysql.host SET Execute_priv='Y' WHERE Db='h1.example'"_s);
    EXPECT_FALSE(hosts.Loaded());
    ASSERT_EQ(hosts.GetCount(), 2);
    EXPECT_EQ(Rows(), (std::vector<QStringList>{{u"h1.example"_s, u"db1"_s, u"Y"_s, u"N"_s, u"Y"_s, u"N"_s},
                                                {u"h1.example"_s, u"h1.example"_s, u"N"_s, u"Y"_s, u"N"_s, u"Y"_s}}));

    // The change reaches only the row of that host and database.
    TCHost *first = nullptr;
    for (int i = 0; i < hosts.GetCount(); ++i)
        if (hosts.GetHost(i)->Db == u"db1"_s)
            first = hosts.GetHost(i);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->Privileges[hpSelect]);
    EXPECT_TRUE(first->Privileges[hpCreateView]);
    TCHost changed(&hosts);
    changed.Assign(*first);
    changed.Db = u"db2"_s;
    changed.Privileges[hpSelect] = false;
    ASSERT_TRUE(connection->UpdateHost(first, changed));
    EXPECT_EQ(Rows(), (std::vector<QStringList>{{u"h1.example"_s, u"db2"_s, u"N"_s, u"N"_s, u"Y"_s, u"N"_s},
                                                {u"h1.example"_s, u"h1.example"_s, u"N"_s, u"Y"_s, u"N"_s, u"Y"_s}}));
    // Nothing changed: only the privileges are flushed.
    const qsizetype updates = Sent(u"UPDATE `mysql`.`host`"_s);
    ASSERT_GT(hosts.GetCount(), 0);
    TCHost unchanged(&hosts);
    unchanged.Assign(*hosts.GetHost(0));
    EXPECT_TRUE(connection->UpdateHost(hosts.GetHost(0), unchanged));
    EXPECT_EQ(Sent(u"UPDATE `mysql`.`host`"_s), updates);

    // The clone takes every column of its row, also those the model does not know; the
    // database keeps its text even where it is the host's.
    TCHost *sameRow = nullptr;
    for (int i = 0; i < hosts.GetCount(); ++i)
        if (hosts.GetHost(i)->Db == u"h1.example"_s)
            sameRow = hosts.GetHost(i);
    ASSERT_NE(sameRow, nullptr);
    EXPECT_TRUE(sameRow->GetSource().startsWith(u"INSERT INTO `mysql`.`host` SET `Host`='h1.example', "
                                                u"`Db`='h1.example', `Select_priv`='N', `Insert_priv`='Y'"_s))
        << sameRow->GetSource().toStdString();
    ASSERT_TRUE(connection->CloneHost(*sameRow, u"h2"_s)) << connection->LastErrorMessage.toStdString();
    EXPECT_EQ(Rows(), (std::vector<QStringList>{{u"h1.example"_s, u"db2"_s, u"N"_s, u"N"_s, u"Y"_s, u"N"_s},
                                                {u"h1.example"_s, u"h1.example"_s, u"N"_s, u"Y"_s, u"N"_s, u"Y"_s},
                                                {u"h2"_s, u"h1.example"_s, u"N"_s, u"Y"_s, u"N"_s, u"Y"_s}}));

    // Look-ups: ignoring case; the caption of any host stands for the empty name.
    EXPECT_EQ(connection->HostByName(u"H2"_s)->Host, u"h2"_s);
    EXPECT_EQ(connection->HostByName(u"nosuch"_s), nullptr);
    EXPECT_EQ(connection->HostByName(QString()), nullptr);
    side.Query(u"INSERT INTO mysql.host (Host, Db) VALUES ('', 'any')"_s);
    hosts.Clear();
    TCHost *any = connection->HostByCaption(u"<All Hosts>"_s);
    ASSERT_NE(any, nullptr);
    EXPECT_EQ(any->Db, u"any"_s);
    EXPECT_EQ(any->GetCaption(), u"<All Hosts>"_s);
    EXPECT_EQ(any->GetSource(), QString());

    // Deleted by host and database: the other row of the host stays.
    TCHost *second = nullptr;
    for (int i = 0; i < hosts.GetCount(); ++i)
        if (hosts.GetHost(i)->Host == u"h1.example"_s && hosts.GetHost(i)->Db == u"db2"_s)
            second = hosts.GetHost(i);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(connection->DeleteHosts({second, any}));
    EXPECT_EQ(Rows(), (std::vector<QStringList>{{u"h1.example"_s, u"h1.example"_s, u"N"_s, u"Y"_s, u"N"_s, u"Y"_s},
                                                {u"h2"_s, u"h1.example"_s, u"N"_s, u"Y"_s, u"N"_s, u"Y"_s}}));
    EXPECT_EQ(Sent(u"FLUSH PRIVILEGES"_s), 6);
    EXPECT_TRUE(errors.codes.empty());
    EXPECT_EQ(shown.texts.size(), 3);
}

} // namespace
