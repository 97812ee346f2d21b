// 1,000,000 rows of 20 columns opened in the cached dataset and walked to the end, against
// the same SELECT stored by the client library and walked; then a local sort by a text
// column against the server sorting the same SELECT.

#include "access/MySQLDataSet.h"
#include "bench/BenchSupport.h"

#include <mysql.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace {

// The order text goes straight after the table name, so a caller supplies its own leading blank,
// as " ORDER BY c1" does. The table is one of MariaDB's sequence tables, whose rows the server
// generates, so nothing has to be created first.
QString Select(const QString &order = QString())
{
    QStringList columns;
    // The kind of column follows i % 4, giving five each of integer, text, date and decimal. For
    // seq = 1000, c1 is 'text 23-1', since 1000 % 977 is 23. The blank after the modulo sign keeps
    // arg() from taking it for a place marker.
    for (int i = 0; i < 20; ++i)
        columns << (i % 4 == 0   ? QStringLiteral("seq + %1 AS c%1").arg(i)
                    : i % 4 == 1 ? QStringLiteral("CONCAT('text ', seq % 977, '-', %1) AS c%1").arg(i)
                    : i % 4 == 2 ? QStringLiteral("DATE('2020-01-01') + INTERVAL (seq % 3000) DAY AS c%1").arg(i)
                                 : QStringLiteral("CAST(seq / 3 AS DECIMAL(12,2)) AS c%1").arg(i));
    return QStringLiteral("SELECT %1 FROM seq_1_to_1000000%2").arg(columns.join(QStringLiteral(", ")), order);
}

void ConfigureForSequences(vx::TMySQLConnection &connection, const vx::bench::Server &server)
{
    vx::bench::Configure(connection, server);
    // The peer connects with no client flags, so compression here would make the two sides do
    // different work.
    connection.Compression = false;
    // The SELECT names its table without a database, so one must be chosen; the peer names the
    // same one.
    connection.SetDatabaseName(QStringLiteral("mysql"));
}

void WalkOurs(const vx::bench::Server &server)
{
    vx::TMySQLConnection connection;
    ConfigureForSequences(connection, server);
    vx::TMySQLDataSet dataSet;
    dataSet.SetConnection(&connection);
    dataSet.SetCommandText(Select());
    dataSet.Open();
    qint64 rows = 0;
    for (; !dataSet.Eof(); dataSet.Next())
        ++rows;
    if (rows != 1000000)
        throw std::runtime_error("rows missing");
}

void WalkPeer(const vx::bench::Server &server)
{
    MYSQL *mysql = mysql_init(nullptr);
    if (!mysql_real_connect(mysql, server.Host.toUtf8().constData(), server.User.toUtf8().constData(),
                            server.Password.toUtf8().constData(), "mysql", server.Port, nullptr, 0))
        throw std::runtime_error(mysql_error(mysql));
    const QByteArray sql = Select().toUtf8();
    if (mysql_real_query(mysql, sql.constData(), sql.size()) != 0)
        throw std::runtime_error(mysql_error(mysql));
    // Storing brings the whole result to the client before the walk, which then reads from memory
    // only.
    MYSQL_RES *result = mysql_store_result(mysql);
    qint64 rows = 0;
    while (mysql_fetch_row(result))
        ++rows;
    mysql_free_result(result);
    mysql_close(mysql);
    if (rows != 1000000)
        throw std::runtime_error("rows missing");
}

// Peak memory of one run in a process of its own.
double PeakMegabytes(void (*run)(const vx::bench::Server &), const vx::bench::Server &server)
{
    // The peak is a high-water mark that does not fall when memory is freed, so each side is
    // measured in its own child.
    const pid_t child = fork();
    if (child == 0) {
        run(server);
        // Leaves without running the exit handlers or flushing the output buffers copied from the
        // parent.
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    // Linux gives ru_maxrss in kilobytes: 512000 becomes 500 MB.
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char **argv)
{
    const auto server = vx::bench::TestServer();
    const QString which = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("cache");
    if (which == QLatin1String("cache")) {
        // Measured before the timed rounds, while the parent, whose pages a fork carries over, has
        // not yet held any rows itself.
        const double ours = PeakMegabytes(WalkOurs, server), peer = PeakMegabytes(WalkPeer, server);
        vx::bench::Compare(
            "cache", 3, [&] { WalkOurs(server); }, [&] { WalkPeer(server); },
            [&] { std::printf("cache memory %.2f (ours %.0f MB, peer %.0f MB)\n", ours / peer, ours, peer); });
        return 0;
    }

    // sort: the cached rows sorted here against the server's ORDER BY.
    vx::TMySQLConnection connection;
    ConfigureForSequences(connection, server);
    vx::TMySQLDataSet dataSet;
    dataSet.SetConnection(&connection);
    dataSet.SetCommandText(Select());
    dataSet.Open();
    // Done ahead of the rounds, so that they time the sort and not the transfer.
    dataSet.FetchAll();
    bool ascending = true;
    vx::bench::Compare(
        "sort", 3,
        [&] {
            // The direction flips after each call; otherwise later rounds would sort rows already
            // in order.
            dataSet.Sort({{&dataSet.FieldByName(QStringLiteral("c1")), ascending}});
            ascending = !ascending;
        },
        [&] {
            vx::TMySQLDataSet sorted;
            sorted.SetConnection(&connection);
            sorted.SetCommandText(Select(QStringLiteral(" ORDER BY c1")));
            sorted.Open();
        });
    return 0;
}
