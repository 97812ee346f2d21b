// Streamed rows read ahead on a thread of their own: every row arrives whole and in order, an
// error of the stream arrives after the rows before it, and a query closed or dropped early
// leaves its connection usable.

#include "access/MySQLReadAheadQuery.h"
#include "access/Errors.h"
#include "tests/access/ConnectionFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace vx;
using namespace vx::test;

namespace {

class ReadAheadQueryTest : public DatabaseFixture {
protected:
    std::unique_ptr<TMySQLReadAheadQuery> Query(const QString &sql)
    {
        auto query = std::make_unique<TMySQLReadAheadQuery>();
        query->SetConnection(connection.get());
        query->SetCommandText(sql);
        return query;
    }
    // The reader fills its queue while the caller is away.
    static void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }
    QString Count() { return QueryValue(*connection, QStringLiteral("SELECT COUNT(*) FROM seq_1_to_7")); }
};

} // namespace

// More rows and bytes than the queue holds; NULLs, empty values, zero bytes and values larger
// than a block among them.
TEST_F(ReadAheadQueryTest, RowsArriveWholeAndInOrder)
{
    constexpr int Rows = 30000;
    auto query = Query(QStringLiteral("SELECT seq, IF(seq % 7 = 0, NULL, IF(seq % 5 = 0, '', "
                                      "CONCAT(seq, 0x00, REPEAT('v', IF(seq % 10000 = 1, 400000, seq % 1500))))) "
                                      "FROM seq_1_to_%1")
                           .arg(Rows));
    query->Open();
    Pause();
    int seen = 0;
    for (; !query->Eof(); query->Next()) {
        ++seen;
        const TRecordId record = query->CurrentRecord();
        QByteArrayView key, value;
        ASSERT_TRUE(query->GetFieldData(*query->Fields()[0], record, key));
        ASSERT_EQ(key, QByteArray::number(seen));
        const bool notNull = query->GetFieldData(*query->Fields()[1], record, value);
        ASSERT_EQ(notNull, seen % 7 != 0) << seen;
        if (!notNull)
            continue;
        const QByteArray expected =
            seen % 5 == 0 ? QByteArray()
                          : QByteArray::number(seen) + '\0' + QByteArray(seen % 10000 == 1 ? 400000 : seen % 1500, 'v');
        ASSERT_EQ(value, expected) << seen;
        // Kept as the client library keeps a value: with a terminating zero.
        ASSERT_EQ(value.data()[value.size()], '\0');
    }
    EXPECT_EQ(seen, Rows);
    EXPECT_EQ(query->RecNo(), Rows - 1);
    query->Close();
    EXPECT_EQ(Count(), QStringLiteral("7"));
}

// The rows before a failing row all arrive; then the server's error, as a plain query raises it.
TEST_F(ReadAheadQueryTest, AnErrorMidStreamFollowsTheRowsBeforeIt)
{
    const QString sql =
        QStringLiteral("SELECT seq, IF(seq < 15000, seq, (SELECT s.seq UNION ALL SELECT s.seq)) FROM seq_1_to_20000 s");
    const auto read = [&](TMySQLQuery &query, int &rows) -> std::optional<EMySQLError> {
        query.SetConnection(connection.get());
        query.SetCommandText(sql);
        try {
            for (query.Open(); !query.Eof(); query.Next())
                ++rows;
        } catch (const EMySQLError &error) {
            return error;
        }
        return std::nullopt;
    };
    TMySQLQuery plain;
    int plainRows = 0;
    const auto expected = read(plain, plainRows);
    ASSERT_TRUE(expected.has_value());
    plain.Close();

    for (const bool pause : {false, true}) {
        auto query = Query(sql);
        int rows = 0;
        std::optional<EMySQLError> error;
        try {
            query->Open();
            if (pause)
                Pause();
            for (; !query->Eof(); query->Next())
                ++rows;
        } catch (const EMySQLError &e) {
            error = e;
        }
        ASSERT_TRUE(error.has_value()) << pause;
        EXPECT_EQ(rows, 14999) << pause;
        EXPECT_EQ(rows, plainRows);
        EXPECT_EQ(error->ErrorCode, 1242);
        EXPECT_EQ(error->Message(), expected->Message());
        query.reset();
        EXPECT_EQ(Count(), QStringLiteral("7"));
    }
}

// Closed while the reader waits for room, or dropped while open: the connection goes on.
TEST_F(ReadAheadQueryTest, AQueryLeftEarlyFreesItsConnection)
{
    const QString sql = QStringLiteral("SELECT seq, REPEAT('w', 200) FROM seq_1_to_300000");
    auto query = Query(sql);
    query->Open();
    Pause();
    for (int i = 0; i < 10; ++i)
        query->Next();
    EXPECT_EQ(query->Fields()[0]->AsString(), QStringLiteral("11"));
    query->Close();
    EXPECT_EQ(Count(), QStringLiteral("7"));

    query = Query(sql);
    query->Open();
    Pause();
    query.reset();
    EXPECT_EQ(Count(), QStringLiteral("7"));

    // Opened again after a close: read ahead afresh.
    query = Query(QStringLiteral("SELECT seq FROM seq_1_to_5000"));
    for (int round = 0; round < 2; ++round) {
        int rows = 0;
        for (query->Open(); !query->Eof(); query->Next())
            ++rows;
        EXPECT_EQ(rows, 5000);
        query->Close();
    }
}
