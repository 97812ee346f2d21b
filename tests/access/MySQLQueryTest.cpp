/*
 * Checks how result columns become typed fields and how a query behaves over its life. MapColumn
 * is first tested alone, on column records built by hand; the QueryTest cases then run real
 * statements on the fixture's connection. There each test creates its tables, gets an unopened
 * query from Query(), opens it and reads forward with Next. TypeCases drives both the creation of
 * one wide table and the checks on its fields, so a row added there is tested end to end. The last
 * tests cover forward-only movement, early closing, dates with zero parts and a connection that
 * goes away first.
 */
#include "access/CodePage.h"
#include "access/MySQLQuery.h"
#include "tests/access/ConnectionFixture.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::test;

namespace {

using C = TColumnMapping::TClass;

// The default charsetnr differs from the binary 63, so a case describes text unless it says
// otherwise.
MYSQL_FIELD Column(std::uint8_t type, unsigned int flags = 0, unsigned int charsetnr = 45)
{
    // Static because the returned column keeps a pointer to it after the function has ended.
    static char name[] = "c";
    MYSQL_FIELD column;
    column.name = name;
    column.type = type;
    column.flags = flags;
    column.charsetnr = charsetnr;
    return column;
}

} // namespace

TEST(MapColumn, ColumnsBecomeTheRightFields)
{
    // The pairs of similar rows mark the decisions. BINARY_FLAG alone does not make a column
    // binary: with charsetnr 46 it stays WideString, with 63 it becomes String or Blob. Without a
    // code page, text falls back to String or Memo. Computed text of 300 is marked as a text field
    // for server 40100 but not for 50000, and an ENUM of that size never is.
    const struct {
        const char *what;
        MYSQL_FIELD column;
        quint16 codePage;
        // The size passed in is the column's length; for a String the mapping answers one more, 11
        // for 10, while WideString and Blob keep it.
        int size, serverVersion;
        C expectedClass;
        int expectedSize;
        quint32 kind;
    } cases[] = {
        {"utf8 VARCHAR(10)", Column(253), 65001, 10, 50000, C::WideString, 10, 0},
        {"TEXT", Column(252), 65001, 21845, 50000, C::WideString, 21845, ffTextField},
        {"long computed text on 5.0", Column(253), 65001, 300, 50000, C::WideString, 300, 0},
        {"long computed text on 4.1", Column(253), 65001, 300, 40100, C::WideString, 300, ffTextField},
        {"ENUM of 300", Column(254, ENUM_FLAG), 65001, 300, 40100, C::WideString, 300, 0},
        {"VARBINARY(10)", Column(253, BINARY_FLAG, 63), 0, 10, 100000, C::String, 11, 0},
        {"VARBINARY(300)", Column(253, BINARY_FLAG, 63), 0, 300, 100000, C::Blob, 300, ffBinaryField},
        {"text of a binary collation", Column(252, BINARY_FLAG, 46), 65001, 1000, 100000, C::WideString, 1000, ffTextField},
        {"VARCHAR without code page", Column(253), 0, 10, 100000, C::String, 11, 0},
        {"TEXT without code page", Column(252), 0, 65535, 100000, C::Memo, 65535, ffTextField},
        {"BIT", Column(16, 0, 63), 0, 8, 100000, C::Blob, 8, ffBitField},
        {"GEOMETRY", Column(255, BINARY_FLAG, 63), 0, 100, 100000, C::Blob, 100, ffGeometryField},
        {"TIMESTAMP(14)", Column(7), 0, 14, 40000, C::TimeStamp, 0, 0},
        {"TIMESTAMP", Column(7), 0, 19, 100000, C::DateTime, 0, 0},
        {"DECIMAL", Column(246), 0, 10, 100000, C::Decimal, 0, 0},
        {"BIGINT UNSIGNED", Column(8, UNSIGNED_FLAG), 0, 20, 100000, C::Largeint, 0, 0},
        {"INT UNSIGNED", Column(3, UNSIGNED_FLAG), 0, 10, 100000, C::Largeint, 0, 0},
        {"NULL", Column(6), 0, 0, 100000, C::Null, 0, 0},
    };
    for (const auto &c : cases) {
        const TColumnMapping m = MapColumn(c.column, c.codePage, c.size, c.serverVersion);
        EXPECT_EQ(m.Class, c.expectedClass) << c.what;
        EXPECT_EQ(m.Size, c.expectedSize) << c.what;
        EXPECT_EQ(m.KindBit, c.kind) << c.what;
    }
    // The width of an old TIMESTAMP selects its format: 14 digits hold a four-digit year down to
    // the seconds, 6 digits just a two-digit year, month and day.
    EXPECT_EQ(MapColumn(Column(7), 0, 14, 40000).TimeStampFormat, QStringLiteral("%Y%m%d%H%i%s"));
    EXPECT_EQ(MapColumn(Column(7), 0, 6, 40000).TimeStampFormat, QStringLiteral("%y%m%d"));
    // MinValue and MaxValue give the range of the column, not of the field type: a ftWord field
    // could hold 65535, but this column ends at 255.
    const auto tinyUnsigned = MapColumn(Column(1, UNSIGNED_FLAG), 0, 3, 100000);
    EXPECT_EQ(tinyUnsigned.DataType, TFieldType::ftWord);
    EXPECT_EQ(tinyUnsigned.MaxValue, 255);
    // -8388608 is -(2^23), the lower end of a signed three-byte integer, although the field type
    // is wider.
    EXPECT_EQ(MapColumn(Column(9), 0, 8, 100000).MinValue, -8388608);
    EXPECT_EQ(MapColumn(Column(13), 0, 2, 100000).MaxValue, 99);
    // Largeint serves both signs, so Unsigned is what tells values above the signed 64-bit maximum
    // from negative ones.
    EXPECT_TRUE(MapColumn(Column(8, UNSIGNED_FLAG), 0, 20, 100000).Unsigned);
    // A column type without a mapping raises instead of falling back to text.
    EXPECT_THROW(MapColumn(Column(245), 0, 10, 100000), EDatabaseError);
}

class QueryTest : public DatabaseFixture {
protected:

    // Returns the query unopened, so a test decides when the statement runs. The query borrows the
    // fixture's connection and does not own it.
    std::unique_ptr<TMySQLQuery> Query(const QString &sql)
    {
        auto query = std::make_unique<TMySQLQuery>();
        query->SetConnection(connection.get());
        query->SetCommandText(sql);
        return query;
    }
};

// What every provider must read from the fixture table. The server converts every text to
// the connection's character set, so that is the code page the values arrive in.
struct TypeCase {
    // The literal goes into the INSERT statement as it stands, so it carries its own SQL quotes.
    const char *column, *definition, *literal;
    TFieldType type;
    const char *text; // AsString, UTF-8
    // Compared with the upper 16 bits of the field's Tag; zero means no special kind.
    quint32 kind;
    // Zero for columns that are not text.
    quint16 codePage;
};

// Most numbers sit at the limits of their type, where a wrong width or sign would show. The
// expected text can differ from the literal: -1.5 in DECIMAL(10,2) reads -1.50, -12:30:05.5 in
// TIME(3) reads -12:30:05.500, and a DATETIME at midnight drops its time. Each column must also
// accept NULL for the second row, which is why ts is declared TIMESTAMP NULL. A null text marks a
// column whose bytes are compared instead.
const TypeCase TypeCases[] = {
    {"ti", "TINYINT", "-128", TFieldType::ftSmallint, "-128", 0, 0},
    {"tu", "TINYINT UNSIGNED", "255", TFieldType::ftWord, "255", 0, 0},
    {"si", "SMALLINT", "-32768", TFieldType::ftSmallint, "-32768", 0, 0},
    {"mi", "MEDIUMINT", "-8388608", TFieldType::ftInteger, "-8388608", 0, 0},
    {"mu", "MEDIUMINT UNSIGNED", "16777215", TFieldType::ftLargeint, "16777215", 0, 0},
    {"i", "INT", "-2147483648", TFieldType::ftInteger, "-2147483648", 0, 0},
    {"iu", "INT UNSIGNED", "4294967295", TFieldType::ftLargeint, "4294967295", 0, 0},
    {"bi", "BIGINT", "-9223372036854775808", TFieldType::ftLargeint, "-9223372036854775808", 0, 0},
    {"bu", "BIGINT UNSIGNED", "18446744073709551615", TFieldType::ftLargeint, "18446744073709551615", 0, 0},
    {"dm", "DECIMAL(65,30)", "'12345678901234567890123456789012345.123456789012345678901234567890'",
     TFieldType::ftDecimal, "12345678901234567890123456789012345.123456789012345678901234567890", 0, 0},
    {"d2", "DECIMAL(10,2)", "-1.5", TFieldType::ftDecimal, "-1.50", 0, 0},
    {"f", "FLOAT", "1.5", TFieldType::ftFloat, "1.5", 0, 0},
    {"db", "DOUBLE", "0.1", TFieldType::ftFloat, "0.1", 0, 0},
    {"dt", "DATE", "'2005-03-07'", TFieldType::ftDate, "2005-03-07", 0, 0},
    {"dz", "DATE", "'0000-00-00'", TFieldType::ftDate, "0000-00-00", 0, 0},
    {"d1", "DATE", "'0001-01-01'", TFieldType::ftDate, "0001-01-01", 0, 0},
    {"dtm", "DATETIME", "'2005-03-07 00:00:00'", TFieldType::ftDateTime, "2005-03-07", 0, 0},
    {"dt6", "DATETIME(6)", "'2020-01-02 03:04:05.123456'", TFieldType::ftDateTime, "2020-01-02 03:04:05.123456", 0, 0},
    {"ts", "TIMESTAMP NULL", "'2005-03-07 14:05:00'", TFieldType::ftDateTime, "2005-03-07 14:05:00", 0, 0},
    {"tm", "TIME", "'-838:59:59'", TFieldType::ftTime, "-838:59:59", 0, 0},
    {"tm3", "TIME(3)", "'-12:30:05.5'", TFieldType::ftTime, "-12:30:05.500", 0, 0},
    {"tmh", "TIME", "'100:00:00'", TFieldType::ftTime, "100:00:00", 0, 0},
    {"y", "YEAR", "2024", TFieldType::ftSmallint, "2024", 0, 0},
    {"vc", "VARCHAR(10) CHARACTER SET utf8mb4", "'Жизнь\xF0\x9F\x98\x80'", TFieldType::ftWideString, "Жизнь\xF0\x9F\x98\x80", 0, 65001},
    {"vl", "VARCHAR(10) CHARACTER SET latin1", "'été€'", TFieldType::ftWideString, "été€", 0, 65001},
    {"vs", "VARCHAR(10) CHARACTER SET sjis", "'表示'", TFieldType::ftWideString, "表示", 0, 65001},
    {"tx", "TEXT CHARACTER SET utf8mb4", "'текст'", TFieldType::ftWideString, "текст", ffTextField, 65001},
    {"tl", "TEXT CHARACTER SET latin1", "'latin'", TFieldType::ftWideString, "latin", ffTextField, 65001},
    {"vb", "VARBINARY(10)", "0x00FF41", TFieldType::ftString, nullptr, 0, 0},
    {"vb3", "VARBINARY(300)", "0x0102", TFieldType::ftBlob, nullptr, ffBinaryField, 0},
    {"bl", "BLOB", "0x000102", TFieldType::ftBlob, nullptr, ffBinaryField, 0},
    {"e", "ENUM('a','b')", "'b'", TFieldType::ftWideString, "b", 0, 65001},
    {"st", "SET('x','y')", "'x,y'", TFieldType::ftWideString, "x,y", 0, 65001},
    {"bt", "BIT(8)", "b'10100101'", TFieldType::ftBlob, nullptr, ffBitField, 0},
    {"g", "POINT", "POINT(1, 2)", TFieldType::ftBlob, nullptr, ffGeometryField, 0},
    {"j", "JSON", "'{\"a\": 1}'", TFieldType::ftWideString, "{\"a\": 1}", ffTextField, 65001},
};

QString Utf8(const char *text, qsizetype length = -1)
{
    return QString::fromUtf8(text, length);
}

TEST_F(QueryTest, EveryColumnTypeReadsBack)
{
    // Filled in one loop so that definitions, literals and NULLs have the same order, which the
    // INSERT without a column list relies on.
    QStringList definitions, literals, nulls;
    for (const auto &c : TypeCases) {
        definitions << Utf8(c.column) + QLatin1Char(' ') + Utf8(c.definition);
        literals << Utf8(c.literal);
        nulls << QStringLiteral("NULL");
    }
    connection->ExecuteSQL(QStringLiteral("CREATE TABLE types (%1)").arg(definitions.join(QStringLiteral(", "))));
    // Both lists go into one arg call, which replaces the two places in a single pass and leaves
    // any percent sign inside the values alone.
    connection->ExecuteSQL(QStringLiteral("INSERT INTO types VALUES (%1), (%2)").arg(literals.join(QStringLiteral(", ")),
                                                                                    nulls.join(QStringLiteral(", "))));
    auto query = Query(QStringLiteral("SELECT * FROM types"));
    query->Open();
    // Stops the test here on a mismatch, before the loop looks fields up by name.
    ASSERT_EQ(query->FieldCount(), int(std::size(TypeCases)));
    ASSERT_FALSE(query->Eof());
    for (const auto &c : TypeCases) {
        const TField &field = query->FieldByName(Utf8(c.column));
        EXPECT_EQ(field.DataType(), c.type) << c.column;
        // The mask removes the lower half of Tag, which is not part of the kind.
        EXPECT_EQ(field.Tag & 0xFFFF0000u, c.kind) << c.column;
        EXPECT_EQ(FieldCodePage(field), c.codePage) << c.column;
        EXPECT_EQ(field.Origin, db.Name() + QStringLiteral(".types.") + Utf8(c.column)) << c.column;
        EXPECT_FALSE(field.IsNull()) << c.column;
        // Binary columns are compared by their bytes below.
        if (c.text && c.type != TFieldType::ftBlob && c.type != TFieldType::ftString) {
            EXPECT_EQ(field.AsString(), Utf8(c.text)) << c.column;
        }
    }
    EXPECT_EQ(query->FieldByName(QStringLiteral("vb")).Bytes(), QByteArray::fromHex("00FF41"));
    // A binary String shows one character per byte. The length 3 is needed because the first byte
    // is zero, and the literal is split so that A is not taken as another hex digit of the escape
    // before it.
    EXPECT_EQ(query->FieldByName(QStringLiteral("vb")).AsString(), QString::fromLatin1("\x00\xFF" "A", 3));
    EXPECT_EQ(query->FieldByName(QStringLiteral("vb3")).Bytes(), QByteArray::fromHex("0102"));
    EXPECT_EQ(query->FieldByName(QStringLiteral("bl")).Bytes(), QByteArray::fromHex("000102"));
    // The bits 1010 0101 are the hex digits A and 5, and eight of them fill one byte.
    EXPECT_EQ(query->FieldByName(QStringLiteral("bt")).Bytes(), QByteArray::fromHex("A5"));
    // The sum is 4 bytes of SRID, 1 of byte order, 4 of geometry type and two 8-byte coordinates.
    EXPECT_EQ(query->FieldByName(QStringLiteral("g")).Bytes()->size(), 25); // SRID + WKB point
    // This is 2^64 - 1, which would turn into -1 if it passed through a signed integer.
    EXPECT_EQ(query->FieldByName(QStringLiteral("bu")).Value(), QVariant(quint64(18446744073709551615ULL)));
    // DisplayText keeps the midnight time that AsString leaves out.
    EXPECT_EQ(query->FieldByName(QStringLiteral("dtm")).DisplayText(), QStringLiteral("2005-03-07 00:00:00"));
    // The 65 digits must survive in the value too; a double would keep about 17 of them.
    EXPECT_EQ(query->FieldByName(QStringLiteral("dm")).Value().toString(),
              QStringLiteral("12345678901234567890123456789012345.123456789012345678901234567890"));
    EXPECT_EQ(query->FieldByName(QStringLiteral("d1")).Value(), QVariant(QDate(1, 1, 1)));
    EXPECT_EQ(query->FieldByName(QStringLiteral("dt")).ValidChars, QStringLiteral("0123456789-"));
    // A time needs the minus sign, the colon and the point for fractions, a date only digits and
    // the dash.
    EXPECT_EQ(query->FieldByName(QStringLiteral("tm")).ValidChars, QStringLiteral("-0123456789:."));

    // The second row is NULL in each column. AsString is then empty, as it is for an empty text,
    // so IsNull or an invalid Value is what tells the two apart.
    query->Next();
    ASSERT_FALSE(query->Eof());
    for (const auto &field : query->Fields()) {
        EXPECT_TRUE(field->IsNull()) << field->FieldName.toStdString();
        EXPECT_FALSE(field->Value().isValid()) << field->FieldName.toStdString();
        EXPECT_TRUE(field->AsString().isEmpty()) << field->FieldName.toStdString();
    }
    // Eof is still false on the last row and turns true with the Next that goes past it.
    query->Next();
    EXPECT_TRUE(query->Eof());
    EXPECT_EQ(query->RecordCount(), 2);
}

TEST_F(QueryTest, FieldMetadataAndKeys)
{
    connection->ExecuteSQL(QStringLiteral(
        "CREATE TABLE k (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, u INT UNIQUE, x INT, name VARCHAR(20) NOT NULL, KEY (x));"
        "INSERT INTO k VALUES (1, 2, 3, 'n')"));
    // The columns cover a plain name, an alias, a computed value, two names that differ only in
    // case, and two that are no identifiers.
    auto query = Query(QStringLiteral("SELECT id, u, x AS alias, name, id + 1 AS calc, 1 AS a, 2 AS A, 3 AS `x y.z`, 4 AS `1st` FROM k"));
    query->Open();
    QStringList names, keys;
    for (const auto &field : query->Fields()) {
        names << field->FieldName;
        keys << field->Name;
    }
    // Field names are unique without regard to case, so A collides with a and becomes A_2. Spaces
    // and points are kept.
    EXPECT_EQ(names, QStringList({"id", "u", "alias", "name", "calc", "a", "A_2", "x y.z", "1st"}));
    // Name must also be an identifier: "x y.z" gets underscores, and 1st, which starts with a
    // digit, is replaced by Field_ and its zero-based position, 8.
    EXPECT_EQ(keys, QStringList({"id", "u", "alias", "name", "calc", "a", "A_2", "x_y_z", "Field_8"}));

    const TField &id = query->FieldByName(QStringLiteral("id"));
    EXPECT_TRUE(id.Required);
    EXPECT_TRUE(id.AutoIncrement);
    EXPECT_TRUE(id.ProviderFlags & pfInKey);
    EXPECT_FALSE(id.ReadOnly);
    EXPECT_TRUE(query->FieldByName(QStringLiteral("calc")).ReadOnly);
    // A computed column comes from no table column, so it has no origin and cannot be written.
    EXPECT_TRUE(query->FieldByName(QStringLiteral("calc")).Origin.isEmpty());
    // The size counts characters as declared, not the bytes they may take in the connection's
    // character set.
    EXPECT_EQ(query->FieldByName(QStringLiteral("name")).Size, 20);

    TWideFieldInfo info;
    EXPECT_TRUE(query->GetFieldInfo(query->FieldByName(QStringLiteral("alias")), info));
    EXPECT_EQ(info.DatabaseName, db.Name());
    EXPECT_EQ(info.TableName, QStringLiteral("k"));
    // The alias is resolved to the real column x, the name a statement writing to the table would
    // need.
    EXPECT_EQ(info.OriginalFieldName, QStringLiteral("x"));
    EXPECT_FALSE(query->GetFieldInfo(query->FieldByName(QStringLiteral("calc")), info));

    const auto namesOf = [](const std::vector<TField *> &fields) {
        QStringList list;
        for (const TField *field : fields)
            list << field->FieldName;
        return list;
    };
    // The three lists widen step by step: the primary key, then the unique key u as well, then the
    // plain index on x, which appears under its alias.
    EXPECT_EQ(namesOf(query->PrimaryKeyFields()), QStringList({"id"}));
    EXPECT_EQ(namesOf(query->UniqueKeyFields()), QStringList({"id", "u"}));
    EXPECT_EQ(namesOf(query->KeyFields()), QStringList({"id", "u", "alias"}));
    query->Close();
    // The key lists last only as long as the query is open.
    EXPECT_TRUE(query->PrimaryKeyFields().empty());
}

TEST_F(QueryTest, ForwardOnlyStatementsAndStreaming)
{
    // A statement without result set opens without fields.
    connection->ExecuteSQL(QStringLiteral("CREATE TABLE t (i INT); INSERT INTO t VALUES (1), (2), (3)"));
    // Each of the three rows changes, so the table holds 2, 3 and 4 afterwards and the SELECT
    // below starts with 2.
    auto update = Query(QStringLiteral("UPDATE t SET i = i + 1"));
    update->Open();
    // Active means that the statement ran, not that it returned rows.
    EXPECT_TRUE(update->Active());
    EXPECT_EQ(update->FieldCount(), 0);
    EXPECT_EQ(update->RowsAffected, 3);
    EXPECT_TRUE(update->IsEmpty());

    // Only forward: the first record until it moved, then no way back.
    auto query = Query(QStringLiteral("SELECT i FROM t ORDER BY i"));
    query->Open();
    // First is accepted here because the query still stands on its first record, so nothing has to
    // be read again.
    EXPECT_NO_THROW(query->First());
    EXPECT_EQ(query->FieldByName(QStringLiteral("i")).AsString(), QStringLiteral("2"));
    query->Next();
    EXPECT_THROW(query->First(), EDatabaseError);
    EXPECT_THROW(query->Prior(), EDatabaseError);
    EXPECT_THROW(query->Last(), EDatabaseError);
    EXPECT_TRUE(connection->DataSets().size() >= 1);
    EXPECT_TRUE(query->IsOpenQuery());
    query->Close();

    // A streamed result closed early leaves the connection usable.
    auto big = Query(QStringLiteral("SELECT seq FROM seq_1_to_100000"));
    big->Open();
    // Open already stands on row 1, so three steps lead to row 4 while nearly 100000 rows are
    // still unread.
    for (int i = 0; i < 3; ++i)
        big->Next();
    EXPECT_EQ(big->FieldByName(QStringLiteral("seq")).AsString(), QStringLiteral("4"));
    big->Close();
    // Rows left unread on the connection would make the next statement fail, so this one shows
    // that Close dealt with them.
    Receiver after;
    connection->ExecuteSQL(QStringLiteral("SELECT COUNT(*) FROM t"), &after);
    EXPECT_EQ(after.firstValues, QStringList({QStringLiteral("3")}));
}

// Dates with zero parts are values the server keeps, not conversion errors: they never reach
// the hook, which would show them as NULL.
TEST_F(QueryTest, ZeroPartDatesAreNoConversionErrors)
{
    // With an empty sql_mode the server accepts dates with zero parts, which its stricter modes
    // reject on insert.
    connection->ExecuteSQL(QStringLiteral("SET SESSION sql_mode = ''; CREATE TABLE zp (d DATE, dt DATETIME);"
                                          "INSERT INTO zp VALUES ('2005-00-00', '0000-00-01 10:20:30')"));
    QStringList reported;
    // The hook only records its calls, so an unexpected conversion error shows up in the last
    // check.
    connection->OnConvertError = [&](TField *field, const QString &text, std::exception_ptr) {
        reported << field->FieldName + QLatin1Char('=') + text;
    };
    auto query = Query(QStringLiteral("SELECT d, dt FROM zp"));
    query->Open();
    const TField &d = query->FieldByName(QStringLiteral("d"));
    const TField &dt = query->FieldByName(QStringLiteral("dt"));
    EXPECT_EQ(d.AsString(), QStringLiteral("2005-00-00"));
    // A QDate cannot hold month 0 or day 0, so Value hands out the server's text instead of a
    // date.
    EXPECT_EQ(d.Value(), QVariant(QStringLiteral("2005-00-00")));
    EXPECT_EQ(dt.AsString(), QStringLiteral("0000-00-01 10:20:30"));
    EXPECT_EQ(dt.DisplayText(), QStringLiteral("0000-00-01 10:20:30"));
    EXPECT_EQ(dt.Value(), QVariant(QStringLiteral("0000-00-01 10:20:30")));
    // Checked after the reads above, because a value may be converted only when it is asked for.
    EXPECT_EQ(reported, QStringList());
}

TEST_F(QueryTest, ConnectionGoingAwayClosesItsQueries)
{
    // Declared outside the block so that the query outlives its connection.
    auto query = std::make_unique<TMySQLQuery>();
    {
        auto other = NewTestConnection();
        other->Open();
        query->SetConnection(other.get());
        query->SetCommandText(QStringLiteral("SELECT 1"));
        query->Open();
        // Closing the connection closes the query but leaves it attached, so it can be opened
        // again.
        other->Close();
        EXPECT_FALSE(query->Active());
        // Opened once more so that the end of the block destroys the connection under a query in
        // use.
        query->Open();
    }
    EXPECT_FALSE(query->Active());
    // The query must forget the destroyed connection; a pointer kept here would dangle and be used
    // by the query's own destructor or a later Open.
    EXPECT_EQ(query->Connection(), nullptr);
}
