// 1,000,000 rows of 10 columns read forward-only with every value taken as text, against the
// command-line client streaming the same SELECT to /dev/null.

#include "access/MySQLQuery.h"
#include "bench/BenchSupport.h"

#include <QProcess>

#include <sys/resource.h>

#include <cstdio>
#include <stdexcept>

// Gives the benchmark helper two ways of running one SELECT text, plus a closing report. Our side
// walks the result on a connection opened once beforehand, so connecting is not part of its work,
// while the other side starts a new client process on each call and waits for it to end. Both
// throw when a run falls short, and the exit code is 0 only if some text was read.
int main()
{
    const auto server = vx::bench::TestServer();
    const QString select = QStringLiteral(
        "SELECT seq, seq * 3 AS triple, seq % 1000 AS small, CAST(seq / 7 AS DECIMAL(12,3)) AS dec3, "
        "DATE('2020-01-01') + INTERVAL (seq % 3000) DAY AS day, "
        "TIMESTAMP('2020-01-01 00:00:00') + INTERVAL seq SECOND AS moment, "
        "CONCAT('name ', seq) AS name, LEFT(MD5(seq), 12) AS hash, seq * 1.5 AS half, 'x' AS flag "
        "FROM seq_1_to_1000000");

    vx::TMySQLConnection connection;
    vx::bench::Configure(connection, server);
    connection.Compression = false;
    connection.SetDatabaseName(QStringLiteral("mysql")); // any database serves the sequence tables
    connection.Open();

    // Grows over the walks without a reset; the exit code depends on it, so the text conversions
    // have a visible use.
    qint64 characters = 0;
    vx::bench::Compare(
        "fetch", 3,
        [&] {
            vx::TMySQLQuery query;
            query.SetConnection(&connection);
            query.SetCommandText(select);
            query.Open();
            qint64 rows = 0;
            for (; !query.Eof(); query.Next(), ++rows)
                for (const auto &field : query.Fields())
                    characters += field->AsString().size();
            if (rows != 1000000)
                throw std::runtime_error("rows missing");
        },
        [&] {
            QProcess client;
            client.setStandardOutputFile(QProcess::nullDevice());
            client.setProcessEnvironment(vx::bench::PeerEnvironment(server));
            client.start(QStringLiteral("mariadb"),
                         vx::bench::PeerOptions(server) + QStringList{QStringLiteral("--quick"), QStringLiteral("--batch"),
                                                                      QStringLiteral("-N"), QStringLiteral("-e"), select,
                                                                      QStringLiteral("mysql")});
            // Waits ten minutes at most; standard error is not redirected, so its text can go into
            // the exception.
            if (!client.waitForFinished(600000) || client.exitCode() != 0)
                throw std::runtime_error(client.readAllStandardError().toStdString());
        },
        [] {
            // On Linux ru_maxrss is in KiB, so 204800 prints as 200.0 MB; RUSAGE_SELF leaves the
            // client process out.
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            std::printf("fetch memory %.1f MB (peak of the forward-only read)\n", double(usage.ru_maxrss) / 1024.0);
        });
    return characters > 0 ? 0 : 1;
}
