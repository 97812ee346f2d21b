// Streamed rows read ahead on a thread of their own: every row arrives whole and in order, an
// error of the stream arrives after the rows before it, and a query closed or dropped early
// leaves its connection usable.

#include "access/MySQLReadAheadQuery.h"
#include "access/Errors.h"
#include "tests/access/ConnectionFixture.h"
#include "tests/access/ProviderConnection.h"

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

// A statement sent while a streamed result is still being read, as a handler run for a row may:
// the rest of the rows is taken in first, so both get all they asked for, and an error of the
// stream still comes after the rows before it.
class StreamBetweenTest : public ProviderTest {};
VX_INSTANTIATE_FOR_EVERY_PROVIDER(StreamBetweenTest);

TEST_P(StreamBetweenTest, AStatementBetweenTheRowsLeavesTheStreamWhole)
{
    constexpr int Rows = 3000, Failing = 2000;
    const QString fine = QStringLiteral("SELECT seq, REPEAT('x', seq % 7), IF(seq % 5 = 0, NULL, seq) FROM seq_1_to_%1");
    const QString failing = QStringLiteral("SELECT seq, IF(seq < %2, seq, (SELECT s.seq UNION ALL SELECT s.seq)), NULL "
                                           "FROM seq_1_to_%1 s");
    // The relay answers with the whole result, so an error comes before any row.
    const int beforeError = GetParam() == ltPHP ? 0 : Failing - 1;
    for (const bool ahead : {false, true})
        for (const bool fails : {false, true})
            for (const int at : {0, 1500}) {
                SCOPED_TRACE(testing::Message() << (ahead ? "read ahead" : "plain") << (fails ? ", failing" : "")
                                                << ", after row " << at);
                std::unique_ptr<TMySQLQuery> query =
                    ahead ? std::make_unique<TMySQLReadAheadQuery>() : std::make_unique<TMySQLQuery>();
                query->SetConnection(connection.get());
                query->SetCommandText((fails ? failing : fine).arg(Rows).arg(Failing));
                int rows = 0;
                std::optional<unsigned> error;
                try {
                    for (query->Open(); !query->Eof(); query->Next()) {
                        const int seq = query->Fields()[0]->AsString().toInt();
                        ASSERT_EQ(seq, ++rows);
                        if (!fails) {
                            ASSERT_EQ(query->Fields()[1]->AsString(), QString(seq % 7, u'x'));
                            ASSERT_EQ(query->Fields()[2]->IsNull(), seq % 5 == 0);
                        }
                        if (rows == at + 1) {
                            Receiver between;
                            connection->ExecuteSQL(QStringLiteral("SELECT COUNT(*) FROM seq_1_to_7"), &between);
                            EXPECT_EQ(between.firstValues, QStringList({QStringLiteral("7")}));
                            // The row read before stays as it was.
                            ASSERT_EQ(query->Fields()[0]->AsString().toInt(), seq);
                        }
                    }
                } catch (const EMySQLError &e) {
                    error = unsigned(e.ErrorCode);
                }
                EXPECT_EQ(rows, fails ? beforeError : Rows);
                EXPECT_EQ(error, fails ? std::optional<unsigned>(1242) : std::nullopt);
                query.reset();
                EXPECT_EQ(QueryValue(*connection, QStringLiteral("SELECT COUNT(*) FROM seq_1_to_7")),
                          QStringLiteral("7"));
            }
}

// The reader held back by its full queue reads on past its bounds for the statement.
TEST_F(ReadAheadQueryTest, AStatementWhileTheQueueIsFullLeavesTheStreamWhole)
{
    constexpr int Rows = 300000;
    auto query = Query(QStringLiteral("SELECT seq, REPEAT('w', 200) FROM seq_1_to_%1").arg(Rows));
    query->Open();
    Pause();
    Receiver between;
    connection->ExecuteSQL(QStringLiteral("SELECT COUNT(*) FROM seq_1_to_7"), &between);
    EXPECT_EQ(between.firstValues, QStringList({QStringLiteral("7")}));
    int rows = 1;
    for (query->Next(); !query->Eof(); query->Next())
        ASSERT_EQ(query->Fields()[0]->AsString().toInt(), ++rows);
    EXPECT_EQ(rows, Rows);
}
