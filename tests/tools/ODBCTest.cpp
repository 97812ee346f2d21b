// Reading ODBC sources through unixODBC: a SQLite file ("SQLite3") and a database of the test
// server ("MariaDB Unicode"), each with its own catalog quirks; and the Access connection string.

#include "tests/support/TestSupport.h"
#include "access/odbc/ODBCError.h"
#include "access/odbc/ODBCSource.h"
#include "access/odbc/ODBCStatement.h"
#include "tools/ODBCTableDefinition.h"

#include "tests/support/TestServer.h"

#include <QDate>
#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <clocale>
#include <memory>

namespace vx {
namespace {

using test::SideConnection;
using test::TestDatabase;
using test::TestServer;

// Longer than one read of the statement's text buffer, so a value comes in several parts.
QString LongNote() { return QString(5000, u'x') + QStringLiteral("é"); }

// The same rows in both sources; the columns differ only where the source's type names do.
const char *const Rows = R"SQL(
INSERT INTO items (id, name, price, born, seen, ratio, qty, big, note, data, code)
  VALUES (1, 'ä€😀', 12.50, '2020-02-29', '2020-01-02 03:04:05', 0.1, -5, 4000000000, '%1', X'00FF00', 'cd');
INSERT INTO items (id, name) VALUES (2, 'n');
INSERT INTO "q""ä.y" (v) VALUES (7);
)SQL";

// A source of one driver with the fixture tables made in it.
class Source {
public:
    virtual ~Source() = default;
    virtual QString Driver() const = 0;
    virtual QString ConnectionString() const = 0;
    // Runs statements in the source's own dialect (";" between them).
    virtual void Run(const QString &sql) = 0;
    virtual QString TableDDL() const = 0;
    // What the driver gives as the default of code (DEFAULT 'ab'): sqlite's drops the quotes,
    // so it is no plain literal any more.
    virtual QString CodeDefault() const = 0;

    void Fill()
    {
        Run(TableDDL());
        QString rows = QString::fromUtf8(Rows).arg(LongNote());
        if (Driver() != QLatin1String("SQLite3"))
            rows.replace(QStringLiteral("\"q\"\"ä.y\""), QStringLiteral("`q\"ä.y`"));
        Run(rows);
    }
};

class SQLiteSource : public Source {
public:
    QString Driver() const override { return QStringLiteral("SQLite3"); }
    QString ConnectionString() const override
    {
        return QStringLiteral("DRIVER=SQLite3;Database=") + dir_.filePath(QStringLiteral("source.db"));
    }
    void Run(const QString &sql) override
    {
        ASSERT_TRUE(test::ProgramOutput(QStringLiteral("sqlite3"), {dir_.filePath(QStringLiteral("source.db")), sql},
                                        30000))
            << "sqlite3 is missing or refused the statements";
    }
    QString TableDDL() const override
    {
        return QStringLiteral(R"SQL(
CREATE TABLE items (id INTEGER PRIMARY KEY AUTOINCREMENT, name VARCHAR(40) NOT NULL, price DECIMAL(10,2),
  born DATE, seen TIMESTAMP DEFAULT CURRENT_TIMESTAMP, ratio DOUBLE, qty INT DEFAULT -3,
  big INTEGER UNSIGNED, note TEXT, data BLOB, code VARCHAR(10) DEFAULT 'ab');
CREATE UNIQUE INDEX ux ON items (name);
CREATE INDEX ix ON items (born, ratio);
CREATE TABLE pairs (a TEXT, b INT, PRIMARY KEY (a, b), UNIQUE (b));
CREATE UNIQUE INDEX aa ON pairs (a);
CREATE TABLE "q""ä.y" (v INT);
)SQL");
    }
    QString CodeDefault() const override { return QString(); }

private:
    QTemporaryDir dir_;
};

class MariaDBSource : public Source {
public:
    QString Driver() const override { return QStringLiteral("MariaDB Unicode"); }
    QString ConnectionString() const override
    {
        const test::ServerAddress &server = TestServer();
        return QStringLiteral("DRIVER={MariaDB Unicode};SERVER=%1;PORT=%2;UID={%3};PWD={%4};DATABASE={%5}")
            .arg(server.Host)
            .arg(server.Port)
            .arg(server.User, server.Password, database_.Name());
    }
    void Run(const QString &sql) override
    {
        side_.Query(QStringLiteral("SET NAMES utf8mb4; USE `%1`; %2").arg(database_.Name(), sql));
    }
    QString TableDDL() const override
    {
        return QStringLiteral(R"SQL(
CREATE TABLE items (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(40) NOT NULL, price DECIMAL(10,2),
  born DATE, seen TIMESTAMP(6) NULL DEFAULT CURRENT_TIMESTAMP(6), ratio DOUBLE, qty INT DEFAULT -3,
  big BIGINT UNSIGNED, note TEXT, data BLOB, code VARCHAR(10) DEFAULT 'ab',
  UNIQUE KEY ux (name), KEY ix (born, ratio)) CHARSET utf8mb4;
CREATE TABLE pairs (a VARCHAR(5), b INT, PRIMARY KEY (a, b), UNIQUE KEY zz (b), UNIQUE KEY aa (a));
CREATE TABLE `q"ä.y` (v INT);
)SQL");
    }
    QString CodeDefault() const override { return QStringLiteral("'ab'"); }

private:
    TestDatabase database_;
    SideConnection side_;
};

class ODBCSourceTest : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        if (QLatin1String(GetParam()) == QLatin1String("SQLite3"))
            source_ = std::make_unique<SQLiteSource>();
        else
            source_ = std::make_unique<MariaDBSource>();
        ASSERT_NO_FATAL_FAILURE(source_->Fill());
        odbc_.Open(source_->ConnectionString());
    }
    bool IsSQLite() const { return source_->Driver() == QLatin1String("SQLite3"); }

    std::unique_ptr<Source> source_;
    TODBCSource odbc_;
};

TEST_P(ODBCSourceTest, ListsWholeTableNamesOfItsOwnDatabaseAndQuotesThem)
{
    // A "." in a name stays; a server source lists its own database only, not mysql.* as well.
    // Names travel as UTF-8 to a driver without wide entry points, whatever the locale.
    // No system table either (sqlite_sequence, which AUTOINCREMENT brings).
    EXPECT_EQ(odbc_.Tables(),
              (QStringList{QStringLiteral("items"), QStringLiteral("pairs"), QStringLiteral("q\"ä.y")}));

    // Each driver's own quote character, with the quote inside the name doubled where it is one.
    EXPECT_EQ(odbc_.IdentifierQuote(), IsSQLite() ? QStringLiteral("\"") : QStringLiteral("`"));
    TODBCStatement statement(odbc_);
    statement.Execute(QStringLiteral("SELECT v FROM ") + odbc_.QuoteIdentifier(QStringLiteral("q\"ä.y")));
    ASSERT_TRUE(statement.Fetch());
    EXPECT_EQ(statement.Value(0), QVariant(qlonglong(7)));
    EXPECT_FALSE(statement.Fetch());

    // Neither driver gives the statistics row: the rows are counted.
    EXPECT_EQ(odbc_.RecordCount(QStringLiteral("items")), 2);
    EXPECT_EQ(odbc_.RecordCount(QStringLiteral("q\"ä.y")), 1);
}

TEST_P(ODBCSourceTest, ReadsEveryValueWithItsTypeAndNulls)
{
    TODBCStatement statement(odbc_);
    statement.Execute(QStringLiteral("SELECT id, name, price, born, seen, ratio, qty, big, note, data, code FROM items "
                                     "ORDER BY id"));
    ASSERT_EQ(statement.ColumnCount(), 11);
    ASSERT_TRUE(statement.Fetch());
    EXPECT_EQ(statement.Value(0), QVariant(qlonglong(1)));
    EXPECT_EQ(statement.Text(1), QStringLiteral("ä€😀"));
    // The exact digits of a decimal (sqlite keeps 12.50 as a real).
    EXPECT_EQ(statement.Text(2), IsSQLite() ? QStringLiteral("12.5") : QStringLiteral("12.50"));
    EXPECT_EQ(statement.Value(3), QVariant(QDate(2020, 2, 29)));
    EXPECT_EQ(statement.Value(4), QVariant(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC)));
    EXPECT_EQ(statement.Value(5), QVariant(0.1));
    EXPECT_EQ(statement.Integer(6), -5);
    EXPECT_EQ(statement.Value(7).toULongLong(), 4000000000ULL);
    EXPECT_EQ(statement.Text(8), LongNote());
    EXPECT_EQ(statement.Value(9), QVariant(QByteArray("\0\xff\0", 3)));
    EXPECT_EQ(statement.Text(10), QStringLiteral("cd"));

    ASSERT_TRUE(statement.Fetch());
    EXPECT_EQ(statement.Text(1), QStringLiteral("n"));
    for (int column : {2, 3, 5, 7, 8, 9})
        EXPECT_TRUE(statement.IsNull(column)) << column;
    EXPECT_EQ(statement.Integer(6), -3) << "the default";
    EXPECT_EQ(statement.Text(10), QStringLiteral("ab")) << "the default";
    EXPECT_FALSE(statement.Fetch());
    EXPECT_FALSE(statement.Fetch());

    // A server's TIME keeps its sign, its hours past a day and its fraction.
    source_->Run(QStringLiteral("CREATE TABLE times (t TIME, f TIME(3));"
                                "INSERT INTO times VALUES ('-12:00:01', '12:00:01.250'), ('838:59:59', NULL);"));
    statement.Execute(QStringLiteral("SELECT t, f FROM times"));
    ASSERT_TRUE(statement.Fetch());
    EXPECT_EQ(statement.Value(0), QVariant(QStringLiteral("-12:00:01")));
    EXPECT_EQ(statement.Value(1), QVariant(QTime(12, 0, 1, 250)));
    ASSERT_TRUE(statement.Fetch());
    EXPECT_EQ(statement.Value(0), QVariant(QStringLiteral("838:59:59")));
    EXPECT_TRUE(statement.IsNull(1));
}

TEST_P(ODBCSourceTest, ReadsFloatsAlikeUnderACommaLocale)
{
    // A locale whose decimal separator is ",", made here: the machine need not have it.
    QTemporaryDir locales;
    ASSERT_TRUE(test::ProgramOutput(QStringLiteral("localedef"),
                                    {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                     QStringLiteral("UTF-8"), locales.filePath(QStringLiteral("de_DE.UTF-8"))},
                                    60000));
    qputenv("LOCPATH", locales.path().toLocal8Bit());
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    struct Restore {
        ~Restore() { std::setlocale(LC_ALL, "C"); }
    } restore;

    TODBCSource source;
    source.Open(source_->ConnectionString());
    TODBCStatement statement(source);
    statement.Execute(QStringLiteral("SELECT ratio, price FROM items WHERE id = 1"));
    ASSERT_TRUE(statement.Fetch());
    EXPECT_EQ(statement.Value(0), QVariant(0.1));
    EXPECT_EQ(statement.Text(1).toDouble(), 12.5) << statement.Text(1).toStdString();
    const TODBCTableDefinition definition = TODBCTableDefinition::Read(source, QStringLiteral("items"));
    EXPECT_EQ(definition.Fields.at(2).Size, 10);
    EXPECT_EQ(definition.Fields.at(2).Decimals, 2);
}

TEST_P(ODBCSourceTest, FailuresCarryTheDriversDiagnosticsAndLeaveTheStatementUsable)
{
    TODBCStatement statement(odbc_);
    try {
        statement.Execute(QStringLiteral("SELECT nosuchcolumn FROM items"));
        FAIL() << "no error";
    } catch (const EODBCError &error) {
        EXPECT_EQ(error.State().size(), 5);
        ASSERT_FALSE(error.Records.isEmpty());
        EXPECT_TRUE(error.Message().contains(QStringLiteral("nosuchcolumn"))) << error.Message().toStdString();
    }
    statement.Execute(QStringLiteral("SELECT COUNT(*) FROM items"));
    ASSERT_TRUE(statement.Fetch());
    EXPECT_EQ(statement.Integer(0), 2);
}

struct ExpectedField {
    const char *name;
    TCMySQLFieldType type;
    int size, decimals;
    bool isUnsigned, nullAllowed, autoIncrement;
};

TEST_P(ODBCSourceTest, DefinesTheTableWhateverTheDriverGetsWrong)
{
    const TODBCTableDefinition items = TODBCTableDefinition::Read(odbc_, QStringLiteral("items"));
    // Fraction digits: MariaDB's catalog leaves them out, sqlite's driver claims some for every column.
    const int seenDigits = 6;
    const ExpectedField expected[] = {
        {"id", mfInt, -1, -1, false, true, true},
        {"name", mfVarChar, 40, -1, false, false, false},
        // sqlite's driver reports DECIMAL(10,2) as a VARCHAR of size 2: the type name wins.
        {"price", mfDecimal, 10, 2, false, true, false},
        // DATE stays DATE whether the driver's verbose type says DATE or DATETIME.
        {"born", mfDate, -1, -1, false, true, false},
        // A TIMESTAMP becomes DATETIME, which does not end in 2038.
        {"seen", mfDateTime, seenDigits, -1, false, true, false},
        {"ratio", mfDouble, -1, -1, false, true, false},
        // MariaDB's type information marks INT UNSIGNED and AUTO_UNIQUE: a signed INT stays signed
        // and numbers nothing by itself.
        {"qty", mfInt, -1, -1, false, true, false},
        {"big", IsSQLite() ? mfInt : mfBigInt, -1, -1, true, true, false},
        {"note", mfLongText, -1, -1, false, true, false},
        {"data", mfLongBlob, -1, -1, false, true, false},
        {"code", mfVarChar, 10, -1, false, true, false},
    };
    ASSERT_EQ(items.Fields.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const TODBCFieldDefinition &field = items.Fields[i];
        const ExpectedField &e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(field.Name, QString::fromUtf8(e.name));
        EXPECT_EQ(field.FieldType, e.type);
        EXPECT_EQ(field.Size, e.size);
        EXPECT_EQ(field.Decimals, e.decimals);
        EXPECT_EQ(field.Unsigned, e.isUnsigned);
        EXPECT_EQ(field.NullAllowed, e.nullAllowed);
        EXPECT_EQ(field.AutoIncrement, e.autoIncrement);
    }
    // Plain literals stay; expressions are left out with a note.
    EXPECT_EQ(items.Fields[6].Default, QStringLiteral("-3"));
    EXPECT_EQ(items.Fields[10].Default, source_->CodeDefault());
    EXPECT_EQ(items.Fields[4].Default, QString());
    EXPECT_TRUE(items.Notes.join(u'\n').contains(QStringLiteral("\"seen\""))) << items.Notes.join(u'\n').toStdString();

    ASSERT_EQ(items.Keys.size(), 3u);
    EXPECT_TRUE(items.Keys[0].Primary);
    EXPECT_EQ(items.Keys[0].Columns, QStringList{QStringLiteral("id")});
    for (size_t i = 1; i < 3; ++i) {
        const TODBCKeyDefinition &key = items.Keys[i];
        EXPECT_FALSE(key.Primary);
        EXPECT_EQ(key.Unique, key.Name == QLatin1String("ux")) << key.Name.toStdString();
        EXPECT_EQ(key.Columns, key.Name == QLatin1String("ux")
                                   ? QStringList{QStringLiteral("name")}
                                   : (QStringList{QStringLiteral("born"), QStringLiteral("ratio")}))
            << key.Name.toStdString();
    }

    // The primary key is the source's own, though a unique index sorts before it; a text column
    // in a key gets a length a key can hold.
    const TODBCTableDefinition pairs = TODBCTableDefinition::Read(odbc_, QStringLiteral("pairs"));
    ASSERT_FALSE(pairs.Keys.empty());
    EXPECT_TRUE(pairs.Keys[0].Primary);
    EXPECT_EQ(pairs.Keys[0].Columns, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(std::count_if(pairs.Keys.begin(), pairs.Keys.end(), [](const auto &key) { return key.Primary; }), 1);
    EXPECT_EQ(pairs.Keys.size(), 3u);
    EXPECT_EQ(pairs.Fields[0].FieldType, mfVarChar);
    EXPECT_GT(pairs.Fields[0].Size, 0);
    EXPECT_FALSE(pairs.Fields[1].AutoIncrement);

    EXPECT_THROW(TODBCTableDefinition::Read(odbc_, QStringLiteral("nosuchtable")), EDatabaseError);
}

INSTANTIATE_TEST_SUITE_P(Drivers, ODBCSourceTest, ::testing::Values("SQLite3", "MariaDB Unicode"),
                         [](const auto &info) { return std::string(info.param) == "SQLite3" ? "SQLite" : "MariaDB"; });

TEST(ODBCCatalog, TypesSizesKeysAndDefaultsOfCatalogRows)
{
    // Rows as drivers without a fixture here report them (a file database's driver: no sizes, a
    // type it cannot name, no primary key but a unique index).
    const auto column = [](const char *name, qint16 type, const char *typeName, std::optional<qint32> size,
                           std::optional<QString> columnDefault = std::nullopt) {
        TODBCColumnInfo info;
        info.Name = QString::fromUtf8(name);
        info.DataType = info.SQLDataType = type;
        info.TypeName = QString::fromUtf8(typeName);
        info.ColumnSize = size;
        info.Default = columnDefault;
        return info;
    };
    const std::vector<TODBCColumnInfo> columns = {
        column("Nr", SQL_INTEGER, "COUNTER", std::nullopt),
        column("Title", SQL_VARCHAR, "TEXT", std::nullopt, QStringLiteral("=Now()")),
        column("Memo", SQL_VARCHAR, "VARCHAR", 70000),
        column("Flag", SQL_CHAR, "CHAR", 300, QStringLiteral("'a''b'")),
        column("Other", SQL_INTEGER, "LONG", std::nullopt, QStringLiteral("'a\\b'")),
        column("Picture", SQL_BINARY, "OLE", std::nullopt),
        column("Float", SQL_FLOAT, "FLOAT", 24, QStringLiteral("1.5e3")),
        column("Wide", SQL_FLOAT, "FLOAT", std::nullopt),
    };
    TODBCIndexInfo unique;
    unique.Name = QStringLiteral("ByNr");
    unique.Unique = true;
    unique.Columns = {QStringLiteral("Nr"), QStringLiteral("Gone")};
    TODBCTypeInfo counter{QStringLiteral("COUNTER"), SQL_INTEGER, false, true};
    TODBCTypeInfo longType{QStringLiteral("LONG"), SQL_INTEGER, false, false};

    const TODBCTableDefinition definition = TODBCTableDefinition::FromCatalog(
        QStringLiteral("T"), columns, {}, {unique}, {counter, longType}, std::nullopt);
    ASSERT_EQ(definition.Fields.size(), columns.size());
    struct Case {
        TCMySQLFieldType type;
        int size;
        bool autoIncrement;
        const char *defaultValue;
    } cases[] = {
        {mfInt, -1, true, ""},             // the type information's own type name decides
        {mfVarChar, 255, false, ""},       // no size: room for a short text; =Now() left out
        {mfMediumText, -1, false, ""},     // too long for a VARCHAR
        {mfVarChar, 300, false, "'a''b'"}, // too long for a CHAR
        {mfInt, -1, false, ""},            // a backslash would read differently on the server
        {mfLongBlob, -1, false, ""},       // a binary of unsaid size
        {mfFloat, -1, false, "1.5e3"},     // single precision
        {mfDouble, -1, false, ""},         // FLOAT of unsaid precision holds doubles
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(definition.Fields[i].Name.toStdString());
        EXPECT_EQ(definition.Fields[i].FieldType, cases[i].type);
        EXPECT_EQ(definition.Fields[i].Size, cases[i].size);
        EXPECT_EQ(definition.Fields[i].AutoIncrement, cases[i].autoIncrement);
        EXPECT_EQ(definition.Fields[i].Default, QString::fromUtf8(cases[i].defaultValue));
    }
    EXPECT_EQ(definition.Notes.size(), 2) << definition.Notes.join(u'\n').toStdString();
    // No primary key named: the first index, being unique, is one; the column it does not have is
    // passed over.
    ASSERT_EQ(definition.Keys.size(), 1u);
    EXPECT_TRUE(definition.Keys[0].Primary);
    EXPECT_TRUE(definition.Keys[0].Name.isEmpty());
    EXPECT_EQ(definition.Keys[0].Columns, QStringList{QStringLiteral("Nr")});

    // Without any key nothing numbers itself, whatever the type information says.
    const TODBCTableDefinition keyless =
        TODBCTableDefinition::FromCatalog(QStringLiteral("T"), columns, {}, {}, {counter}, std::nullopt);
    EXPECT_TRUE(keyless.Keys.empty());
    EXPECT_FALSE(keyless.Fields[0].AutoIncrement);

    // A type no destination type fits fails this table alone, naming the column.
    try {
        TODBCTableDefinition::FromCatalog(QStringLiteral("T"), {column("Id", SQL_GUID, "GUID", 16)}, {}, {}, {},
                                          std::nullopt);
        FAIL() << "no error";
    } catch (const EDatabaseError &error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("\"Id\""))) << error.Message().toStdString();
    }
}

TEST(ODBCAccess, ConnectionStringRefusesWhatWouldAddParameters)
{
    EXPECT_EQ(TODBCSource::AccessConnectionString(QStringLiteral("MDBTools"), QStringLiteral("/data/shop 1.mdb"),
                                                  QStringLiteral("Admin"), QStringLiteral("pa=ss")),
              QStringLiteral("DRIVER={MDBTools};DBQ=/data/shop 1.mdb;UID=Admin;PWD=pa=ss"));
    EXPECT_EQ(
        TODBCSource::AccessConnectionString(QStringLiteral("MDBTools"), QStringLiteral("a.mdb"), QString(), QString()),
        QStringLiteral("DRIVER={MDBTools};DBQ=a.mdb"));

    const QString secret = QStringLiteral("se;cret");
    const struct {
        QString fileName, user, password;
    } refused[] = {
        {QStringLiteral("a.mdb;DRIVER=other"), QString(), QString()},
        {QStringLiteral("{a}.mdb"), QString(), QString()},
        {QStringLiteral("a.mdb"), QStringLiteral("Ad;min"), QString()},
        {QStringLiteral("a.mdb"), QString(), secret},
        {QStringLiteral("a.mdb"), QString(), QStringLiteral("}")},
    };
    for (const auto &c : refused) {
        try {
            TODBCSource::AccessConnectionString(QStringLiteral("MDBTools"), c.fileName, c.user, c.password);
            ADD_FAILURE() << c.fileName.toStdString() << " " << c.user.toStdString() << " passed";
        } catch (const EDatabaseError &error) {
            EXPECT_FALSE(error.Message().contains(secret)) << error.Message().toStdString();
        }
    }
}

TEST(ODBCAccess, AMissingFileFailsWithoutShowingThePassword)
{
    QTemporaryDir dir;
    const QString password = QStringLiteral("Geheim123");
    TODBCSource source;
    try {
        source.Open(TODBCSource::AccessConnectionString(QStringLiteral("MDBTools"),
                                                        dir.filePath(QStringLiteral("missing.mdb")),
                                                        QStringLiteral("Admin"), password));
        FAIL() << "opened";
    } catch (const EDatabaseError &error) {
        EXPECT_FALSE(error.Message().isEmpty());
        EXPECT_FALSE(error.Message().contains(password)) << error.Message().toStdString();
    }
    EXPECT_FALSE(source.Connected());
}

TEST(ODBCDataSources, ListsAndOpensAConfiguredSource)
{
    QTemporaryDir dir;
    ASSERT_TRUE(test::ProgramOutput(QStringLiteral("sqlite3"),
                                    {dir.filePath(QStringLiteral("s.db")), QStringLiteral("CREATE TABLE t (v INT)")},
                                    30000));
    QFile ini(dir.filePath(QStringLiteral("odbc.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[vx sqlite]\nDriver=SQLite3\nDatabase=" + dir.filePath(QStringLiteral("s.db")).toUtf8() + "\n");
    ini.close();
    qputenv("ODBCINI", ini.fileName().toLocal8Bit());

    EXPECT_TRUE(TODBCSource::DataSources().contains(QStringLiteral("vx sqlite")));
    TODBCSource source;
    source.Open(QStringLiteral("DSN=vx sqlite"));
    EXPECT_EQ(source.Tables(), QStringList{QStringLiteral("t")});
    source.Close();
    EXPECT_FALSE(source.Connected());
    EXPECT_THROW(TODBCStatement statement(source), EDatabaseError);
}

} // namespace
} // namespace vx
