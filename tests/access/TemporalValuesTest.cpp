/*
 * Checks that dates and times with zero parts or microseconds survive reading, editing and
 * copying. One table of cases drives it all: CreateTable makes a column per case and one row from
 * the literals, the connection under test reads or edits that row through a query or dataset, and
 * a second connection asks the server what it now holds. That second path keeps a wrong write from
 * being hidden by the reading code under test. The fixture also gathers calls of the conversion
 * error hook, and each test ends by expecting none.
 */
#include "access/MySQLDataSet.h"
#include "tests/access/ProviderConnection.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <ostream>

using namespace vx;
using namespace vx::test;

// Readable failures: the type and the text of a value.
void PrintTo(const QVariant &value, std::ostream *os)
{
    *os << value.metaType().name() << '(' << value.toString().toStdString() << ')';
}

namespace {

// Dates and times that a result must keep exactly as the server wrote them: zero parts, which
// the server stores without NO_ZERO_IN_DATE, and microseconds.
struct TemporalCase {
    const char *column, *definition, *literal;
    // The two may differ: for dt_md AsString drops the midnight time and gives 2001-00-00, while
    // DisplayText keeps 2001-00-00 00:00:00.
    const char *asString, *displayText;
    // A QDate or QDateTime is expected for ordinary values such as d and dt3, whose milliseconds
    // QDateTime can hold. Zero parts have no Qt date, and the six-digit columns give text even
    // when, as in dt6_ms, the last three digits are zero.
    QVariant value;
};

QString Utf8(const char *text) { return QString::fromUtf8(text); }
QVariant Text(const char *text) { return QVariant(Utf8(text)); }

// Stored and Literals walk this array in the same order, so their lists line up entry by entry.
// Column names must stay unique, as all cases share one table.
const TemporalCase Cases[] = {
    {"d_md", "DATE", "2001-00-00", "2001-00-00", "2001-00-00", Text("2001-00-00")},
    {"d_ym", "DATE", "0000-00-01", "0000-00-01", "0000-00-01", Text("0000-00-01")},
    {"d_y", "DATE", "0000-02-28", "0000-02-28", "0000-02-28", Text("0000-02-28")},
    {"d_zero", "DATE", "0000-00-00", "0000-00-00", "0000-00-00", Text("0000-00-00")},
    {"d", "DATE", "2005-03-07", "2005-03-07", "2005-03-07", QVariant(QDate(2005, 3, 7))},
    {"dt_ym", "DATETIME", "0000-00-01 10:20:30", "0000-00-01 10:20:30", "0000-00-01 10:20:30",
     Text("0000-00-01 10:20:30")},
    {"dt_md", "DATETIME", "2001-00-00 00:00:00", "2001-00-00", "2001-00-00 00:00:00", Text("2001-00-00")},
    {"dt_zero", "DATETIME", "0000-00-00 00:00:00", "0000-00-00 00:00:00", "0000-00-00 00:00:00",
     Text("0000-00-00 00:00:00")},
    {"dt6_d", "DATETIME(6)", "2001-03-00 00:00:00.000001", "2001-03-00 00:00:00.000001",
     "2001-03-00 00:00:00.000001", Text("2001-03-00 00:00:00.000001")},
    {"dt6", "DATETIME(6)", "2020-01-02 00:00:00.000001", "2020-01-02 00:00:00.000001", "2020-01-02 00:00:00.000001",
     Text("2020-01-02 00:00:00.000001")},
    {"dt6_ms", "DATETIME(6)", "2020-01-02 03:04:05.123000", "2020-01-02 03:04:05.123000",
     "2020-01-02 03:04:05.123000", Text("2020-01-02 03:04:05.123000")},
    {"dt3", "DATETIME(3)", "2020-01-02 03:04:05.123", "2020-01-02 03:04:05.123", "2020-01-02 03:04:05.123",
     QVariant(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5, 123)))},
    {"ts6", "TIMESTAMP(6) NULL", "2020-01-02 03:04:05.000001", "2020-01-02 03:04:05.000001",
     "2020-01-02 03:04:05.000001", Text("2020-01-02 03:04:05.000001")},
    {"ts_zero", "TIMESTAMP NULL", "0000-00-00 00:00:00", "0000-00-00 00:00:00", "0000-00-00 00:00:00",
     Text("0000-00-00 00:00:00")},
    {"t6", "TIME(6)", "00:00:00.000001", "00:00:00.000001", "00:00:00.000001", Text("00:00:00.000001")},
    {"t6_min", "TIME(6)", "-838:59:59.999999", "-838:59:59.999999", "-838:59:59.999999", Text("-838:59:59.999999")},
};

// Zero parts need a session without NO_ZERO_IN_DATE and NO_ZERO_DATE, on both connections.
const char *const SqlMode = "SET SESSION sql_mode = 'STRICT_TRANS_TABLES'";

class TemporalValuesTest : public ProviderTest {
protected:
    void SetUp() override
    {
        ProviderTest::SetUp();
        connection->ExecuteSQL(Utf8(SqlMode));
        // A hook that is called would show the value as NULL: it must not be.
        connection->OnConvertError = [this](TField *field, const QString &text, std::exception_ptr) {
            reported << field->FieldName + QLatin1Char('=') + text;
        };
    }

    // Table with the cases' columns; with a key or without one (then every column finds the row).
    void CreateTable(const QString &table, bool withKey)
    {
        QStringList definitions{withKey ? QStringLiteral("id INT PRIMARY KEY") : QStringLiteral("id INT"),
                                QStringLiteral("note VARCHAR(10)")};
        // Kept parallel to the definitions (id 1, note 'a', then one quoted literal per case),
        // because the INSERT names no columns.
        QStringList literals{QStringLiteral("1"), QStringLiteral("'a'")};
        for (const auto &c : Cases) {
            definitions << Utf8(c.column) + QLatin1Char(' ') + Utf8(c.definition);
            literals << QLatin1Char('\'') + Utf8(c.literal) + QLatin1Char('\'');
        }
        Side(QStringLiteral("CREATE TABLE %1 (%2); INSERT INTO %1 VALUES (%3)")
                 .arg(table, definitions.join(QStringLiteral(", ")), literals.join(QStringLiteral(", "))));
    }

    std::vector<QStringList> Side(const QString &sql)
    {
        // Mode and database go ahead of each text, so a call depends on no earlier one. Without
        // the mode the server could refuse the zero dates in CreateTable's INSERT.
        return side.Query(QStringLiteral("%1; USE `%2`; ").arg(Utf8(SqlMode), db.Name()) + sql);
    }

    // The server's texts of one row, columns in case order.
    QStringList Stored(const QString &table, int id)
    {
        QStringList columns;
        for (const auto &c : Cases)
            columns << Utf8(c.column);
        const auto rows =
            Side(QStringLiteral("SELECT %1 FROM %2 WHERE id = %3").arg(columns.join(QLatin1Char(',')), table).arg(id));
        // Anything but exactly one row gives an empty list, which cannot equal Literals(), so a
        // missing row fails the comparison.
        return rows.size() == 1 ? rows.front() : QStringList();
    }

    static QStringList Literals()
    {
        QStringList literals;
        for (const auto &c : Cases)
            literals << Utf8(c.literal);
        return literals;
    }

    // The dataset is given the fixture's connection as a plain pointer, so it must go before the
    // fixture does; the tests keep it in a local.
    std::unique_ptr<TMySQLDataSet> Open(const QString &table)
    {
        auto dataSet = std::make_unique<TMySQLDataSet>();
        dataSet->SetConnection(connection.get());
        dataSet->SetCommandText(QStringLiteral("SELECT * FROM ") + table);
        dataSet->Open();
        return dataSet;
    }

    SideConnection side;
    // Filled by the hook as column=text, for example d_md=2001-00-00; an empty list means the hook
    // was not called.
    QStringList reported;
};

TEST_P(TemporalValuesTest, ValuesReadAsTheServerWroteThem)
{
    CreateTable(QStringLiteral("tv"), true);
    const auto check = [](const TMySQLQuery &result) {
        for (const auto &c : Cases) {
            SCOPED_TRACE(c.column);
            const TField &field = result.FieldByName(Utf8(c.column));
            EXPECT_FALSE(field.IsNull());
            EXPECT_EQ(field.AsString(), Utf8(c.asString));
            EXPECT_EQ(field.DisplayText(), Utf8(c.displayText));
            EXPECT_EQ(field.Value(), c.value);
        }
    };
    {
        SCOPED_TRACE("forward-only query");
        // The enclosing braces end this query before the dataset reads on the same connection.
        TMySQLQuery query;
        query.SetConnection(connection.get());
        query.SetCommandText(QStringLiteral("SELECT * FROM tv"));
        query.Open();
        check(query);
    }
    {
        SCOPED_TRACE("cached dataset");
        check(*Open(QStringLiteral("tv")));
    }
    EXPECT_EQ(reported, QStringList());
}

// An edit of another column leaves every date as it was: it is neither rewritten nor does it
// keep the row from being found, with a key and without one.
TEST_P(TemporalValuesTest, AnEditOfAnotherColumnLeavesThemUnchanged)
{
    for (const bool withKey : {true, false}) {
        const QString table = withKey ? QStringLiteral("keyed") : QStringLiteral("nokey");
        SCOPED_TRACE(table.toStdString());
        CreateTable(table, withKey);
        auto dataSet = Open(table);
        // With a key the row is found by id alone. Without one the UPDATE must compare every
        // column, so each temporal value has to match what the server stored.
        EXPECT_EQ(dataSet->UpdateMode, withKey ? upWhereKeyOnly : upWhereAll);
        dataSet->Edit();
        dataSet->FieldByName(QStringLiteral("note")).SetAsString(QStringLiteral("b"));
        if (!withKey) {
            // Read before Post, while the edit is pending. Each condition must carry the full
            // literal: `dt_md`='2001-00-00 00:00:00', not the shorter text that AsString gives.
            const QString update = dataSet->SQLUpdate();
            for (const auto &c : Cases)
                EXPECT_TRUE(update.contains(QStringLiteral("`%1`='%2'").arg(Utf8(c.column), Utf8(c.literal))))
                    << c.column << ": " << update.toStdString();
        }
        dataSet->Post();
        // A changed note proves that the UPDATE found its row, and the next line that the other
        // columns kept their values.
        EXPECT_EQ(Side(QStringLiteral("SELECT note FROM %1").arg(table)), std::vector<QStringList>({{"b"}}));
        EXPECT_EQ(Stored(table, 1), Literals());
    }
    EXPECT_EQ(reported, QStringList());
}

// What a copy takes (the text of each value) goes back into a new row unchanged.
TEST_P(TemporalValuesTest, CopiedValuesKeepZeroPartsAndMicroseconds)
{
    CreateTable(QStringLiteral("tv"), true);
    auto dataSet = Open(QStringLiteral("tv"));
    QStringList copied;
    // dt_md is copied as 2001-00-00, without its time. The server fills in midnight for a
    // DATETIME, so the stored text still equals the literal.
    for (const auto &c : Cases)
        copied << dataSet->FieldByName(Utf8(c.column)).AsString();
    dataSet->Append();
    // Row 1 exists and id is the primary key, so the copy needs another id.
    dataSet->FieldByName(QStringLiteral("id")).SetAsString(QStringLiteral("2"));
    for (size_t i = 0; i < std::size(Cases); ++i)
        dataSet->FieldByName(Utf8(Cases[i].column)).SetAsString(copied[qsizetype(i)]);
    dataSet->Post();
    EXPECT_EQ(Stored(QStringLiteral("tv"), 2), Literals());

    // Typed in: all six digits reach the server.
    dataSet->Edit();
    dataSet->FieldByName(QStringLiteral("dt6")).SetAsString(QStringLiteral("2021-05-06 07:08:09.654321"));
    // The hour is zero, so the minus sign is lost if it is carried only by the hour's number.
    dataSet->FieldByName(QStringLiteral("t6")).SetAsString(QStringLiteral("-00:00:00.000009"));
    dataSet->FieldByName(QStringLiteral("d_md")).SetAsString(QStringLiteral("2002-11-00"));
    dataSet->Post();
    EXPECT_EQ(Side(QStringLiteral("SELECT dt6, t6, d_md FROM tv WHERE id = 2")),
              std::vector<QStringList>({{"2021-05-06 07:08:09.654321", "-00:00:00.000009", "2002-11-00"}}));
    EXPECT_EQ(reported, QStringList());
}

VX_INSTANTIATE_FOR_EVERY_PROVIDER(TemporalValuesTest);

} // namespace
