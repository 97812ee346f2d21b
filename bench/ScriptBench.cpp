// A 50,000-statement INSERT script run through the connection against the same file fed to
// the command-line client.

#include "access/MySQLConnection.h"
#include "bench/BenchSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <stdexcept>

// Generates one script in memory and on disk, then has Compare run two callables: one passes the
// text to ExecuteSQL, the other feeds the file to a client process. Both recreate the table first
// over the same connection, so that cost falls on each side alike. Failures throw, and the
// database is dropped at the end.
int main()
{
    const auto server = vx::bench::TestServer();
    constexpr int Statements = 50000;

    QString script;
    for (int i = 0; i < Statements; ++i)
        script += QStringLiteral("INSERT INTO t VALUES (%1, 'row %1 with; a \\'quoted\\' text', NOW());\n").arg(i);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("script.sql"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(script.toUtf8()) < 0)
        throw std::runtime_error("cannot write the script");
    // The client process reads this file by path, so the buffered text must be on disk first.
    file.close();

    vx::TMySQLConnection connection;
    vx::bench::Configure(connection, server);
    // Set before Open() because compression is agreed while connecting.
    connection.Compression = false;
    connection.Open();
    connection.ExecuteSQL(QStringLiteral("DROP DATABASE IF EXISTS vx_bench_script; CREATE DATABASE vx_bench_script;"));
    connection.SetDatabaseName(QStringLiteral("vx_bench_script"));
    const QString create = QStringLiteral("DROP TABLE IF EXISTS t; CREATE TABLE t (id INT, txt VARCHAR(100), at DATETIME) ENGINE=InnoDB;");

    vx::bench::Compare(
        "script", 3,
        [&] {
            connection.ExecuteSQL(create);
            connection.ExecuteSQL(script);
            // This looks at the latest ExecuteSQL call, the script alone, so the statements that
            // recreate the table are not counted.
            if (connection.LastExecution().StatementCount != Statements)
                throw std::runtime_error("not every statement ran");
        },
        [&] {
            connection.ExecuteSQL(create);
            QProcess client;
            client.setStandardInputFile(path);
            client.setProcessEnvironment(vx::bench::PeerEnvironment(server));
            client.start(QStringLiteral("mariadb"),
                         vx::bench::PeerOptions(server) + QStringList{QStringLiteral("vx_bench_script")});
            if (!client.waitForFinished(600000) || client.exitCode() != 0)
                throw std::runtime_error(client.readAllStandardError().toStdString());
        });
    connection.ExecuteSQL(QStringLiteral("DROP DATABASE vx_bench_script"));
    return 0;
}
