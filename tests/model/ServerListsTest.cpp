/*
 * Tests the lists a connection reads from the server: engines, plugins, processes, status values
 * and character sets. Each live test opens its own connection through Connected and looks entries
 * up by name or id on it. The monitor's cached text shows which statements were sent, which is how
 * a list read once is told from one read twice. SideConnection supplies reference results that do
 * not come from the lists under test. The last two tests need no server: they feed old version
 * numbers and variable texts to static functions.
 */
#include "model/Charsets.h"
#include "model/Collations.h"
#include "model/Engines.h"
#include "model/Plugins.h"
#include "model/Processes.h"
#include "model/Stati.h"
#include "tests/model/ModelFixture.h"

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

class ServerListsTest : public ModelFixture {
protected:
    // Opens a connection for the fixture's session and hands ownership to the caller. An ASSERT
    // cannot be used in a function that returns a value, so after a failed Connect the object is
    // still returned and the test goes on.
    std::unique_ptr<TCConnection> Connected()
    {
        auto connection = std::make_unique<TCConnection>(session_, [](TSSession &, bool) { return true; });
        bool cancelled = false;
        EXPECT_TRUE(connection->Connect(QString(), cancelled));
        return connection;
    }
    // Counts text matches in the monitor's log, so a fragment such as the quoted PLUGINS table
    // name is enough to spot a longer query.
    static qsizetype Sent(const TCConnection &connection, const QString &sql)
    {
        return connection.Monitor->CacheText().count(sql);
    }
};

TEST_F(ServerListsTest, EnginesKnowTheDefaultAndSkipWhatTheServerLacks)
{
    auto connection = Connected();
    TCEngines &engines = *connection->Engines;
    ASSERT_GT(engines.Count(), 0);
    TCEngine *preferred = engines.GetDefaultEngine();
    ASSERT_NE(preferred, nullptr);
    EXPECT_EQ(preferred->Name, u"InnoDB"_s);
    EXPECT_TRUE(preferred->IsInnoDB());
    EXPECT_TRUE(preferred->IsFieldTypeSupported(mfVarChar));

    // The lower-case name must find the entry, which keeps the server's own spelling, Aria.
    TCEngine *aria = connection->EngineByName(u"aria"_s);
    ASSERT_NE(aria, nullptr);
    EXPECT_EQ(aria->Name, u"Aria"_s);
    EXPECT_FALSE(aria->Default);
    EXPECT_FALSE(aria->Comment.isEmpty());
    EXPECT_EQ(aria->Engines, &engines);
    ASSERT_NE(connection->EngineByName(u"mrg_myisam"_s), nullptr);
    EXPECT_TRUE(connection->EngineByName(u"mrg_myisam"_s)->IsMerge());
    EXPECT_FALSE(aria->IsMerge());

    // Only engines the server can use: none it reports as NO or DISABLED.
    const auto unusable =
        SideConnection().Query(u"SELECT ENGINE FROM information_schema.ENGINES WHERE SUPPORT IN ('NO','DISABLED')"_s);
    for (const QStringList &row : unusable)
        EXPECT_EQ(connection->EngineByName(row.front()), nullptr) << row.front().toStdString();
    // SHOW ENGINES also has a row for each unusable engine, so the list must be shorter by exactly
    // that number.
    EXPECT_EQ(engines.Count(), int(SideConnection().Query(u"SHOW ENGINES"_s).size() - unusable.size()));
}

TEST_F(ServerListsTest, PluginsAreSortedByNameWithoutRegardToCase)
{
    auto connection = Connected();
    TCPlugins &plugins = *connection->Plugins;
    ASSERT_GT(plugins.Count(), 5);
    // Upper-casing both names makes the comparison independent of case; equal neighbours are
    // accepted.
    for (int i = 1; i < plugins.Count(); ++i)
        EXPECT_LE(plugins[i - 1]->Name.toUpper(), plugins[i]->Name.toUpper())
            << plugins[i - 1]->Name.toStdString() << " before " << plugins[i]->Name.toStdString();
    TCPlugin *innodb = plugins.ByName(u"innodb"_s);
    ASSERT_NE(innodb, nullptr);
    EXPECT_FALSE(innodb->Description.isEmpty());
    EXPECT_EQ(innodb->Plugins, &plugins);
}

TEST_F(ServerListsTest, TheProcessListHoldsTheConnectionsOwnThread)
{
    auto connection = Connected();
    TCProcess *own = connection->ProcessById(connection->ThreadId);
    ASSERT_NE(own, nullptr) << connection->ThreadId;
    EXPECT_EQ(own->UserName, TestServer().User);
    EXPECT_EQ(own->Command, u"Query"_s);
    // The list is read over this very connection, so the row of its own thread shows the statement
    // that reads the list.
    EXPECT_EQ(own->SQL, u"SHOW FULL PROCESSLIST"_s);
    EXPECT_GE(own->Time, 0);
    EXPECT_FALSE(own->Host.isEmpty());
    EXPECT_EQ(connection->ProcessById(0), nullptr);
}

TEST_F(ServerListsTest, StatusValuesAreFoundByName)
{
    auto connection = Connected();
    TCStatus *uptime = connection->StatusByName(u"UPTIME"_s);
    ASSERT_NE(uptime, nullptr);
    EXPECT_EQ(uptime->Name, u"Uptime"_s);
    bool ok = false;
    // toLongLong gives 0 for text that is no number, and ok confirms that the whole value was read
    // as one.
    EXPECT_GT(uptime->Value.toLongLong(&ok), 0);
    EXPECT_TRUE(ok);
}

TEST_F(ServerListsTest, ACharacterSetFindsItsDefaultCollation)
{
    auto connection = Connected();
    struct Case {
        QString charset, collation;
    };
    // binary is the case where the character set and its collation share one name.
    for (const Case &c : {Case{u"latin1"_s, u"latin1_swedish_ci"_s}, Case{u"utf8mb4"_s, u"utf8mb4_general_ci"_s},
                          Case{u"binary"_s, u"binary"_s}}) {
        TCCharset *charset = connection->CharsetByName(c.charset);
        ASSERT_NE(charset, nullptr) << c.charset.toStdString();
        TCCollation *collation = charset->GetDefaultCollation();
        ASSERT_NE(collation, nullptr) << c.charset.toStdString();
        EXPECT_EQ(collation->Name, c.collation);
        EXPECT_EQ(collation->Name, charset->DefaultCollation);
    }
    // An entry outside any list has no collations to look in.
    EXPECT_EQ(TCCharset{}.GetDefaultCollation(), nullptr);
}

TEST_F(ServerListsTest, ListsAreReadOnceAndAgainAfterTheConnectionInvalidates)
{
    auto connection = Connected();
    struct List {
        std::function<int()> count;
        QString sql;
    };
    const std::vector<List> lists = {
        {[&] { return connection->Engines->Count(); }, u"SHOW ENGINES"_s},
        {[&] { return connection->Plugins->Count(); }, u".`PLUGINS`"_s},
        {[&] { return connection->Stati->Count(); }, u"SHOW STATUS"_s},
        {[&] { return connection->Processes->Count(); }, u"SHOW FULL PROCESSLIST"_s},
    };
    for (const List &list : lists) {
        // Connecting alone must not read any of these lists; the two calls that follow must send
        // one statement between them.
        EXPECT_EQ(Sent(*connection, list.sql), 0) << list.sql.toStdString();
        list.count();
        list.count();
        EXPECT_EQ(Sent(*connection, list.sql), 1) << list.sql.toStdString();
    }
    connection->Invalidate();
    EXPECT_FALSE(connection->Engines->Loaded());
    EXPECT_FALSE(connection->Processes->Loaded());
    for (const List &list : lists) {
        // count() has to run before the log is checked, as it triggers the second read. The log is
        // not cleared, so it then shows 1 + 1 = 2 statements.
        EXPECT_GT(list.count(), 0) << list.sql.toStdString();
        EXPECT_EQ(Sent(*connection, list.sql), 2) << list.sql.toStdString();
    }
}

TEST(OldServerEngines, FollowTheVersionAndTheHaveVariables)
{
    using Vars = QHash<QString, QString>;
    struct Case {
        int version;
        Vars variables;
        QStringList names;
        QString preferred; // empty: none marked default
    };
    const Vars innodb = {{u"have_innodb"_s, u"YES"_s}, {u"have_isam"_s, u"NO"_s}};
    // Versions are major * 10000 + minor * 100 + patch, so 32325 is 3.23.25. Neighbouring cases
    // mark the thresholds: MERGE appears between 32324 and 32325, and BDB between 32333 and 32334
    // although have_bdb is YES in both. DISABLED leaves InnoDB out, and then a table_type of
    // InnoDB marks no default.
    const Case cases[] = {
        {40020,
         {{u"have_innodb"_s, u"yes"_s}, {u"table_type"_s, u"INNODB"_s}},
         {u"HEAP"_s, u"InnoDB"_s, u"MERGE"_s, u"MyISAM"_s},
         u"InnoDB"_s},
        {40020,
         {{u"have_innodb"_s, u"YES"_s}, {u"have_isam"_s, u"YES"_s}, {u"table_type"_s, u"myisam"_s}},
         {u"HEAP"_s, u"InnoDB"_s, u"ISAM"_s, u"MERGE"_s, u"MyISAM"_s},
         u"MyISAM"_s},
        {40020, innodb, {u"HEAP"_s, u"InnoDB"_s, u"MERGE"_s, u"MyISAM"_s}, {}},
        {40020,
         {{u"have_innodb"_s, u"DISABLED"_s}, {u"table_type"_s, u"InnoDB"_s}},
         {u"HEAP"_s, u"MERGE"_s, u"MyISAM"_s},
         {}},
        {32324, {}, {u"HEAP"_s, u"MyISAM"_s}, {}},
        {32325, {}, {u"HEAP"_s, u"MERGE"_s, u"MyISAM"_s}, {}},
        {32333, {{u"have_bdb"_s, u"YES"_s}}, {u"HEAP"_s, u"MERGE"_s, u"MyISAM"_s}, {}},
        {32334,
         {{u"have_bdb"_s, u"YES"_s}, {u"table_type"_s, u"bdb"_s}},
         {u"BDB"_s, u"HEAP"_s, u"MERGE"_s, u"MyISAM"_s},
         u"BDB"_s},
    };
    for (const Case &c : cases) {
        QStringList names;
        QStringList preferred;
        // Collecting the defaults in a list also catches two engines marked at once.
        for (const auto &engine : TCEngines::OldServerEngines(c.version, c.variables)) {
            names.append(engine.Name);
            if (engine.Default)
                preferred.append(engine.Name);
        }
        EXPECT_EQ(names, c.names) << c.version;
        EXPECT_EQ(preferred, c.preferred.isEmpty() ? QStringList() : QStringList{c.preferred}) << c.version;
    }
}

TEST(OldServerCharsets, TheVariableGivesSortedNames)
{
    // Runs of blanks and the trailing one give no empty names, and the order ignores case: Binary
    // comes after big5 and before czech.
    EXPECT_EQ(TCCharsets::NamesFromVariable(u"latin1 big5 czech  euc_kr Binary ujis "_s),
              QStringList({u"big5"_s, u"Binary"_s, u"czech"_s, u"euc_kr"_s, u"latin1"_s, u"ujis"_s}));
    EXPECT_TRUE(TCCharsets::NamesFromVariable(QString()).isEmpty());
}

} // namespace
