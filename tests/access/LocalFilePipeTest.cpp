// The pipe between the maker of a LOAD DATA LOCAL file and the server's reading of it: bounded,
// in order, ended by either side; and a statement fed from it through both providers that
// take local files.

#include "access/LocalFilePipe.h"

#include "tests/access/ProviderConnection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace vx {
namespace {

using namespace std::chrono_literals;

// Writes until written; false when the reader went away.
bool WriteAll(TLocalFilePipe &pipe, const QByteArray &bytes)
{
    for (;;) {
        switch (pipe.Write(bytes, 1000)) {
        case TLocalFilePipe::TWrite::Written: return true;
        case TLocalFilePipe::TWrite::ReaderGone: return false;
        case TLocalFilePipe::TWrite::Full: break;
        }
    }
}

QByteArray ReadAll(TLocalFilePipe &pipe, int &last)
{
    QByteArray out;
    char buffer[7001];
    while ((last = pipe.Read(buffer, sizeof buffer)) > 0)
        out.append(buffer, last);
    return out;
}

TEST(LocalFilePipe, CarriesEveryByteInOrderWithinItsCapacity)
{
    constexpr qsizetype capacity = 64 * 1024;
    TLocalFilePipe pipe(capacity);
    QByteArray sent;
    auto writer = std::async(std::launch::async, [&] {
        for (int i = 0; i < 400; ++i) {
            const QByteArray piece((i * 7919) % 20000 + 1, char('a' + i % 26));
            // A copy of the bytes, not a share of the piece: the reader drops its share on its own
            // thread, and Qt's check of the count before this record grows is hidden from the
            // thread checker.
            sent.append(piece.constData(), piece.size());
            if (!WriteAll(pipe, piece))
                return false;
        }
        pipe.Finish();
        return true;
    });
    ASSERT_TRUE(pipe.Open());
    int last = 0;
    const QByteArray received = ReadAll(pipe, last);
    ASSERT_TRUE(writer.get());
    EXPECT_EQ(last, 0);
    EXPECT_EQ(received, sent);
    EXPECT_GT(sent.size(), 50 * capacity);
    EXPECT_LE(pipe.HighWater(), capacity);
    EXPECT_FALSE(pipe.Open()) << "the data goes out once";
}

TEST(LocalFilePipe, EitherSideEndsTheOther)
{
    {
        SCOPED_TRACE("a failed writer: the next read fails, held bytes are dropped");
        TLocalFilePipe pipe;
        pipe.Write("abc", 0);
        pipe.Fail("bad row 7");
        pipe.Finish();
        char buffer[8];
        EXPECT_EQ(pipe.Read(buffer, sizeof buffer), -1);
        EXPECT_EQ(pipe.Failure(), QByteArray("bad row 7"));
    }
    {
        SCOPED_TRACE("finished: the reader gets every byte, then the end; a later failure changes nothing");
        TLocalFilePipe pipe;
        pipe.Write("abc", 0);
        pipe.Finish();
        pipe.Fail("too late");
        int last = 0;
        EXPECT_EQ(ReadAll(pipe, last), QByteArray("abc"));
        EXPECT_EQ(last, 0);
    }
    {
        SCOPED_TRACE("the reader goes away: a writer waiting on a full pipe is let go");
        TLocalFilePipe pipe(4);
        ASSERT_EQ(pipe.Write("abcd", 0), TLocalFilePipe::TWrite::Written);
        EXPECT_EQ(pipe.Write("e", 10), TLocalFilePipe::TWrite::Full);
        auto writer = std::async(std::launch::async, [&] { return pipe.Write("e", 60000); });
        std::this_thread::sleep_for(50ms);
        pipe.CloseReader();
        ASSERT_EQ(writer.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(writer.get(), TLocalFilePipe::TWrite::ReaderGone);
        EXPECT_FALSE(pipe.Open());
    }
}

// A LOAD DATA LOCAL statement whose file is made while it runs.
class FedLoadTest : public test::ProviderTest {
protected:
    void SetUp() override
    {
        ProviderTest::SetUp();
        connection->ExecuteSQL(QStringLiteral("CREATE TABLE t (n INT, s VARCHAR(40))"));
    }
    QString Count() { return test::QueryValue(*connection, QStringLiteral("SELECT COUNT(*) FROM t")); }
    QTemporaryDir dir;
};

TEST_P(FedLoadTest, RowsMadeWhileTheStatementRunsArriveWhole)
{
    constexpr int rows = 60000;
    auto pipe = std::make_shared<TLocalFilePipe>(16 * 1024);
    std::thread::id producedOn;
    connection->FeedLocalFile(dir.filePath(QStringLiteral("made.txt")), pipe, [&] {
        producedOn = std::this_thread::get_id();
        QByteArray piece;
        for (int i = 1; i <= rows; ++i) {
            piece += QByteArray::number(i) + "\trow " + QByteArray::number(i) + "\n";
            if (piece.size() > 3000 && !WriteAll(*pipe, std::exchange(piece, QByteArray())))
                return;
        }
        WriteAll(*pipe, piece);
        pipe->Finish();
    });
    connection->ExecuteSQL(QStringLiteral("LOAD DATA LOCAL INFILE '%1' INTO TABLE t")
                               .arg(dir.filePath(QStringLiteral("made.txt"))));
    EXPECT_EQ(producedOn, std::this_thread::get_id());
    EXPECT_EQ(connection->LastExecution().RowsAffected, rows);
    EXPECT_EQ(test::QueryValue(*connection, QStringLiteral("SELECT CONCAT(COUNT(*), ' ', SUM(n), ' ', "
                                                           "SUM(s = CONCAT('row ', n))) FROM t")),
              QStringLiteral("%1 %2 %1").arg(rows).arg(qint64(rows) * (rows + 1) / 2));
    EXPECT_LE(pipe->HighWater(), 16 * 1024);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("made.txt"))));
}

// The statement names another file than the fed one: the server's request for it is refused,
// none of that file goes, and the maker is stopped instead of waiting for a reader.
TEST_P(FedLoadTest, TheServerGetsNoOtherFileThanTheFedOne)
{
    const QString other = dir.filePath(QStringLiteral("other.txt"));
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1\tsecret\n2\tsecret\n");
    file.close();
    auto pipe = std::make_shared<TLocalFilePipe>(4096);
    bool stopped = false;
    connection->FeedLocalFile(dir.filePath(QStringLiteral("made.txt")), pipe, [&] {
        for (int i = 0; i < 100000 && !stopped; ++i)
            stopped = !WriteAll(*pipe, "3\tmade\n");
        if (!stopped)
            pipe->Finish();
    });
    try {
        connection->ExecuteSQL(QStringLiteral("LOAD DATA LOCAL INFILE '%1' INTO TABLE t").arg(other));
        ADD_FAILURE() << "the other file was accepted";
    } catch (const EMySQLError &error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("was not sent"))) << error.Message().toStdString();
    }
    EXPECT_TRUE(stopped);
    EXPECT_EQ(Count(), QStringLiteral("0"));

    // Used once: the next statement names its file as always.
    connection->ExecuteSQL(QStringLiteral("LOAD DATA LOCAL INFILE '%1' INTO TABLE t").arg(other));
    EXPECT_EQ(Count(), QStringLiteral("2"));
}

// The maker fails half-way: the statement ends with the maker's message and the session stays.
TEST_P(FedLoadTest, AFailedMakerEndsTheStatementWithItsMessage)
{
    auto pipe = std::make_shared<TLocalFilePipe>(4096);
    connection->FeedLocalFile(dir.filePath(QStringLiteral("made.txt")), pipe, [&] {
        for (int i = 0; i < 2000; ++i)
            WriteAll(*pipe, QByteArray::number(i) + "\tmade\n");
        pipe->Fail("the record at line 2001 is broken");
    });
    try {
        connection->ExecuteSQL(QStringLiteral("LOAD DATA LOCAL INFILE '%1' INTO TABLE t")
                                   .arg(dir.filePath(QStringLiteral("made.txt"))));
        ADD_FAILURE() << "a failed maker passed for success";
    } catch (const EMySQLError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("the record at line 2001 is broken"));
    }
    EXPECT_TRUE(connection->Connected());
    EXPECT_EQ(test::QueryValue(*connection, QStringLiteral("SELECT 1")), QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(Providers, FedLoadTest, ::testing::Values(ltDLL, ltDirect), test::ProviderParamName);

} // namespace
} // namespace vx
