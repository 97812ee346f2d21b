/*
 * Checks how a client library is bound: its version text becomes a number, the number selects a
 * field record layout and a shutdown signature, and connections naming the same library share one
 * function table. The version and layout tests are plain computation and open no connection;
 * VersionedTable lets them claim a chosen version. The LibraryTable tests go through Open, which
 * either fails on the library name or leaves the shared table in Lib(), from which they read
 * function pointers and column records. That table counts its client connections and leaves the
 * global list once they are gone.
 */
#include "access/Errors.h"
#include "access/MySQLConnection.h"
#include "access/MySQLLibrary.h"
#include "tests/access/ConnectionFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace vx;
using namespace vx::test;

// A full version becomes major * 10000 + minor * 100 + patch, so 5.0.22-log gives 50022. An empty
// last part counts as zero. A leading 5.5.5- is skipped when another version follows it, but is
// the version itself in 5.5.5-log.
TEST(ClientVersion, TextsGiveVersionNumbers)
{
    const struct {
        const char *text;
        int version;
    } cases[] = {
        {"4.1.1", 40101},
        {"5.1", 50000}, // the minor part is dropped when there is no second point
        {"4.0", 40000},
        {"4", 0},
        {"5.0.22-log", 50022},
        {"3.23.58", 32358},
        {"10.11.19-MariaDB-0+deb12u1", 101119},
        {"5.5.5-10.11.19-MariaDB", 101119},
        {"5.5.5-10.11.19-MariaDB-0+deb12u1", 101119},
        {"5.5.5-log", 50505},
        {"5.0.", 50000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseVersionText(QString::fromLatin1(c.text)), c.version) << c.text;
}

// The empty major part of .1.1 raises, unlike the empty last part of "5.0.", which reads as zero.
TEST(ClientVersion, NonNumericPartsRaise)
{
    for (const char *text : {"a.1.1", "4.x.1", ".1.1"})
        EXPECT_THROW(ParseVersionText(QString::fromLatin1(text)), EConvertError) << text;
}

// The answer is not monotonic: the signature changes at 4.1.3 and again at 5.0.1, so 50000 goes
// back to one argument and a single threshold would not do.
TEST(ClientVersion, ShutdownArityFollowsTheVersion)
{
    EXPECT_TRUE(UsesOneArgumentShutdown(40102));
    EXPECT_FALSE(UsesOneArgumentShutdown(40103));
    EXPECT_TRUE(UsesOneArgumentShutdown(50000));
    EXPECT_FALSE(UsesOneArgumentShutdown(50001));
}

namespace {

// A table of a given client version, to read records in that version's layout.
class VersionedTable : public TMySQLLibrary {
public:
    // Setting Version directly lets NormalizeField choose a layout without a library being loaded.
    explicit VersionedTable(int version) : TMySQLLibrary(ltPHP, QStringLiteral("test")) { Version = version; }
};

// Arrays rather than literals, because a string literal does not convert to the plain char * of a
// field record.
char Name[] = "name", Table[] = "tbl", OrgTable[] = "otbl", Db[] = "db", Def[] = "def", OrgName[] = "oname";

} // namespace

TEST(NormalizeField, OlderLayoutsComeOutNormalized)
{
    // The three calls share this target, so a value left over from the previous record would show
    // in the later checks.
    MYSQL_FIELD target;

    // In this layout type comes before the lengths: 253 is the type, 20 the length, 7 the
    // max_length and 1 the flags.
    const MYSQL_FIELD_323 f323{Name, Table, Def, 253, 20, 7, 1, 0};
    VersionedTable(32358).NormalizeField(&f323, target);
    EXPECT_STREQ(target.name, "name");
    EXPECT_STREQ(target.table, "tbl");
    EXPECT_STREQ(target.def, "def");
    EXPECT_EQ(target.type, 253);
    EXPECT_EQ(target.length, 20u);
    EXPECT_EQ(target.max_length, 7u);
    EXPECT_EQ(target.flags, 1u);
    // Members the 3.23 record lacks must come out null or zero, not undefined.
    EXPECT_EQ(target.db, nullptr);
    EXPECT_EQ(target.org_table, nullptr);
    EXPECT_EQ(target.name_length, 0u);
    EXPECT_EQ(target.charsetnr, 0u);

    // Here type has moved to the end: 11, 2, 3, 0, 3 are length, max_length, flags, decimals and
    // type.
    const MYSQL_FIELD_400 f400{Name, Table, OrgTable, Db, Def, 11, 2, 3, 0, 3};
    VersionedTable(40018).NormalizeField(&f400, target);
    EXPECT_STREQ(target.org_table, "otbl");
    EXPECT_EQ(target.db, nullptr); // the 4.0 record's db is not taken
    EXPECT_EQ(target.type, 3);
    EXPECT_EQ(target.flags, 3u);

    // The six numbers from 4 to the second 3 after 11 and 2 are the lengths of the six texts in
    // their order; then come flags, decimals, charsetnr and type.
    const MYSQL_FIELD_410 f410{Name, OrgName, Table, OrgTable, Db, Def, 11, 2, 4, 5, 3, 4, 2, 3, 3, 0, 33, 3};
    VersionedTable(40100).NormalizeField(&f410, target);
    EXPECT_STREQ(target.org_name, "oname");
    EXPECT_STREQ(target.db, "db");
    EXPECT_EQ(target.catalog, nullptr);
    EXPECT_EQ(target.catalog_length, 0u);
    EXPECT_EQ(target.org_name_length, 5u);
    EXPECT_EQ(target.charsetnr, 33u);
    EXPECT_EQ(target.type, 3);
}

TEST(LibraryTable, EmptyOrMissingLibraryNamesFail)
{
    TMySQLConnection empty;
    empty.SetLibraryType(ltDLL);
    EXPECT_THROW(empty.Open(), EDatabaseError);
    EXPECT_FALSE(empty.Connected());

    TMySQLConnection missing;
    missing.SetLibraryType(ltDLL);
    missing.LibraryName = QStringLiteral("libdoes-not-exist.so.9");
    try {
        missing.Open();
        FAIL() << "connected through a missing library";
    } catch (const EMySQLError &e) {
        EXPECT_EQ(e.ErrorCode, 1126);
        EXPECT_EQ(e.Message(), QStringLiteral("Library could not be loaded (\"libdoes-not-exist.so.9\")"));
    }
    EXPECT_FALSE(missing.Connected());
}

TEST(LibraryTable, TablesAreSharedByKindAndName)
{
    const auto countTables = [] { return MySQLLibraries().size(); };
    // Counted relative to a baseline, since tables held elsewhere in the process would be in the
    // list too.
    const size_t before = countTables();
    {
        auto first = NewTestConnection();
        auto second = NewTestConnection();
        first->Open();
        second->Open();
        ASSERT_TRUE(first->Lib());
        EXPECT_EQ(first->Lib(), second->Lib());
        EXPECT_EQ(first->Lib()->ClientCount(), 2);
        EXPECT_EQ(countTables(), before + 1);

        auto other = NewTestConnection();
        other->LibraryName = QStringLiteral("/usr/lib/x86_64-linux-gnu/libmariadb.so.3");
        other->Open();
        EXPECT_NE(other->Lib(), first->Lib());
        EXPECT_EQ(countTables(), before + 2);

        // ClientCount counts connections, not holders of the pointer: with this copy still held,
        // dropping first takes it from 2 to 1, and second keeps the table listed.
        const auto table = first->Lib();
        first.reset();
        EXPECT_EQ(table->ClientCount(), 1);
        EXPECT_EQ(countTables(), before + 2);
    }
    EXPECT_EQ(countTables(), before);
}

TEST(LibraryTable, ClientLibraryIsReadAsTheCurrentApi)
{
    auto connection = NewTestConnection();
    connection->Open();
    const auto &lib = *connection->Lib();
    // libmariadb reports its package version (3.x); its records are the current layout.
    EXPECT_GE(lib.Version, 40103);
    // One shutdown entry is filled and the other stays null, matching UsesOneArgumentShutdown for
    // the version.
    EXPECT_NE(lib.mysql_shutdown_2, nullptr);
    EXPECT_EQ(lib.mysql_shutdown_1, nullptr);
    EXPECT_FALSE(lib.GetClientInfo().isEmpty());
    // Entries the library does not export stay empty.
    EXPECT_EQ(lib.mysql_connect, nullptr);
    EXPECT_EQ(lib.mysql_create_db, nullptr);
    EXPECT_NE(lib.mysql_real_query, nullptr);
    EXPECT_NE(lib.mariadb_cancel, nullptr);
}

TEST(LibraryTable, ColumnDescriptionsOfTheClientLibrary)
{
    TestDatabase db;
    SideConnection side;
    side.Query(QStringLiteral("CREATE TABLE `%1`.t (id INT NOT NULL PRIMARY KEY, txt VARCHAR(10))").arg(db.Name()));

    auto connection = NewTestConnection();
    connection->SetDatabaseName(db.Name());
    connection->Open();
    const auto &lib = *connection->Lib();

    struct Expect {
        const char *sql, *name, *orgName, *table, *orgTable;
        bool hasDb;
        unsigned int flagBits;
    };
    const Expect cases[] = {
        {"SELECT 1 AS a", "a", "", "", "", false, 1 /*NOT_NULL*/},
        {"SELECT id AS x FROM t AS u", "x", "id", "u", "t", true, 1 | 2 /*PRI_KEY*/},
    };
    for (const auto &c : cases) {
        const QByteArray sql(c.sql);
        ASSERT_EQ(lib.mysql_real_query(connection->GetHandle(), sql.constData(), sql.size()), 0) << c.sql;
        // The stored result holds all its rows at once, which makes mysql_num_rows valid without
        // fetching.
        MYSQL_RES *result = lib.mysql_store_result(connection->GetHandle());
        ASSERT_NE(result, nullptr);
        MYSQL_FIELD field;
        // The record and its texts belong to the result, so the checks on field must come before
        // mysql_free_result.
        lib.NormalizeField(lib.mysql_fetch_field_direct(result, 0), field);
        EXPECT_STREQ(field.name, c.name) << c.sql;
        EXPECT_EQ(field.name_length, std::strlen(c.name));
        EXPECT_STREQ(field.org_name, c.orgName) << c.sql;
        EXPECT_STREQ(field.table, c.table) << c.sql;
        EXPECT_STREQ(field.org_table, c.orgTable) << c.sql;
        // A null and an empty QString compare equal, so a computed column may report its db either
        // way.
        EXPECT_EQ(QString::fromUtf8(field.db), c.hasDb ? db.Name() : QString()) << c.sql;
        EXPECT_STREQ(field.catalog, "def");
        EXPECT_EQ(field.flags & c.flagBits, c.flagBits) << c.sql;
        EXPECT_EQ(field.type, 3 /*LONG*/) << c.sql;
        EXPECT_EQ(field.charsetnr, 63u) << c.sql; // binary
        EXPECT_GE(field.length, 1u);
        // SELECT 1 yields one row, while t was never filled and yields none.
        EXPECT_EQ(lib.mysql_num_rows(result), 0u + (c.hasDb ? 0 : 1));
        lib.mysql_free_result(result);
    }
}
