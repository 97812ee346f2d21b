#include "bench/BenchSupport.h"

#include "access/MySQLConnection.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>

#include <mysql.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace vx::bench {

Server TestServer()
{
    const auto env = QProcessEnvironment::systemEnvironment();
    Server server;
    server.Host = env.value(QStringLiteral("VX_TEST_HOST"), QStringLiteral("127.0.0.1"));
    server.Port = env.value(QStringLiteral("VX_TEST_PORT")).toUInt();
    server.User = env.value(QStringLiteral("VX_TEST_USER"));
    server.Password = env.value(QStringLiteral("VX_TEST_PASSWORD"));
    return server;
}

void Configure(TMySQLConnection &connection, const Server &server)
{
    connection.SetLibraryType(ltDLL);
    connection.LibraryName = DefaultClientLibraryName;
    connection.Host = server.Host;
    connection.Port = quint16(server.Port);
    connection.SetUserName(server.User);
    connection.Password = server.Password;
}

std::unique_ptr<TMySQLConnection> OpenConnection(const Server &server, TMySQLLibraryType type, bool compression,
                                                 const QString &database)
{
    auto connection = std::make_unique<TMySQLConnection>();
    Configure(*connection, server);
    connection->SetLibraryType(type);
    if (type == ltDirect)
        connection->LibraryName.clear();
    connection->Compression = compression;
    if (!database.isEmpty())
        connection->SetDatabaseName(database);
    connection->Open();
    if (connection->Lib()->LibraryType != type)
        throw std::runtime_error("not the provider asked for");
    return connection;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

namespace {

double Seconds(const std::function<void()> &fn)
{
    QElapsedTimer timer;
    timer.start();
    fn();
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

void Compare(const char *name, int rounds, const std::function<void()> &ours,
             const std::function<void()> &peer, const std::function<void()> &report)
{
    ours(); // warm up both sides once
    peer();
    std::vector<double> oursTimes, peerTimes;
    for (int i = 0; i < rounds; ++i) {
        oursTimes.push_back(Seconds(ours));
        peerTimes.push_back(Seconds(peer));
    }
    const double o = Median(oursTimes), p = Median(peerTimes);
    std::printf("%s ours %.6f s\n%s peer %.6f s\n", name, o, name, p);
    if (report)
        report();
    std::printf("%s ratio %.3f\n", name, o / p);
    std::fflush(stdout);
}

::MYSQL *PlainConnect(const Server &server)
{
    ::MYSQL *mysql = mysql_init(nullptr);
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(mysql, server.Host.toUtf8().constData(), server.User.toUtf8().constData(),
                            server.Password.toUtf8().constData(), nullptr, server.Port, nullptr,
                            CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS))
        throw std::runtime_error(std::string("connect: ") + mysql_error(mysql));
    return mysql;
}

void RunAll(::MYSQL *mysql, const std::string &sql)
{
    if (mysql_real_query(mysql, sql.data(), static_cast<unsigned long>(sql.size())) != 0)
        throw std::runtime_error(std::string("setup: ") + mysql_error(mysql));
    for (int status = 0, statement = 2; status == 0; ++statement) {
        mysql_free_result(mysql_store_result(mysql));
        status = mysql_next_result(mysql);
        if (status > 0)
            throw std::runtime_error("setup, statement " + std::to_string(statement) + ": " + mysql_error(mysql));
    }
}

namespace {

long long CountTables(::MYSQL *mysql, const char *database)
{
    const std::string sql =
        std::string("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA='") + database + "'";
    if (mysql_real_query(mysql, sql.data(), static_cast<unsigned long>(sql.size())) != 0)
        throw std::runtime_error(std::string("count: ") + mysql_error(mysql));
    ::MYSQL_RES *result = mysql_store_result(mysql);
    ::MYSQL_ROW row = result ? mysql_fetch_row(result) : nullptr;
    const long long count = row && row[0] ? std::stoll(row[0]) : 0;
    mysql_free_result(result);
    return count;
}

} // namespace

void MakeTables(::MYSQL *mysql, const char *database, int tables)
{
    RunAll(mysql, std::string("SET GLOBAL innodb_flush_log_at_trx_commit=0; CREATE DATABASE IF NOT EXISTS `") +
                      database + "` DEFAULT CHARSET=utf8mb4;");
    if (CountTables(mysql, database) == tables)
        return;
    RunAll(mysql, std::string("DROP DATABASE `") + database + "`; CREATE DATABASE `" + database +
                      "` DEFAULT CHARSET=utf8mb4;");
    constexpr int Batch = 250;
    for (int first = 0; first < tables; first += Batch) {
        std::string sql;
        for (int i = first; i < first + Batch && i < tables; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "t%05d", i);
            sql += std::string("CREATE TABLE `") + database + "`.`" + name +
                   "` (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(40), created DATETIME, KEY (name)) "
                   "ENGINE=InnoDB;";
        }
        RunAll(mysql, sql);
    }
    if (CountTables(mysql, database) != tables)
        throw std::runtime_error("setup: the tables are not all there");
}

} // namespace vx::bench
