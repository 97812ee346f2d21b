/*
 * Finds the test server's address and gives tests a direct connection and a throwaway database on
 * it. The address is worked out once and shared by the whole process; each side connection logs in
 * with it. A test database opens a short-lived side connection to create itself and another to
 * drop itself. Failures to find, reach or query the server are thrown as std::runtime_error,
 * except while dropping a database, where they become a test failure.
 */
#include "tests/support/TestServer.h"

#include <mysql.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace vx::test {

namespace {

// A variable set in the environment wins over the file even when its value is empty. A name found
// in neither gives an empty string.
QString Setting(const QProcessEnvironment &env, const QHash<QString, QString> &file, const QString &name)
{
    return env.contains(name) ? env.value(name) : file.value(name);
}

} // namespace

const ServerAddress &TestServer()
{
    // Initialised on first use, by one thread only. If the lambda throws, nothing is stored and
    // the next call tries again.
    static const ServerAddress address = [] {
        const auto env = QProcessEnvironment::systemEnvironment();
        QHash<QString, QString> file;
        if (env.contains(QStringLiteral("VX_TEST_SERVER_ENV"))) {
            QFile f(env.value(QStringLiteral("VX_TEST_SERVER_ENV")));
            if (f.open(QIODevice::ReadOnly))
                for (const QByteArray &line : f.readAll().split('\n')) {
                    // Splits at the first '=', so "A=b=c" gives the value "b=c". Lines without '='
                    // or without a name before it are skipped, and a repeated name keeps its last
                    // value.
                    const qsizetype eq = line.indexOf('=');
                    if (eq > 0)
                        file.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
                }
        }
        ServerAddress a;
        a.Host = Setting(env, file, QStringLiteral("VX_TEST_HOST"));
        a.Port = quint16(Setting(env, file, QStringLiteral("VX_TEST_PORT")).toUInt());
        a.Socket = Setting(env, file, QStringLiteral("VX_TEST_SOCKET"));
        a.User = Setting(env, file, QStringLiteral("VX_TEST_USER"));
        a.Password = Setting(env, file, QStringLiteral("VX_TEST_PASSWORD"));
        a.CAFile = Setting(env, file, QStringLiteral("VX_TEST_CA"));
        // Only host and port are required. A missing or non-numeric port converts to 0 and is
        // refused here too.
        if (a.Host.isEmpty() || a.Port == 0)
            throw std::runtime_error("no test server: set VX_TEST_HOST/VX_TEST_PORT or VX_TEST_SERVER_ENV");
        return a;
    }();
    return address;
}

SideConnection::SideConnection() : mysql_(mysql_init(nullptr))
{
    const auto &server = TestServer();
    auto *mysql = static_cast<MYSQL *>(mysql_);
    // No default database is chosen, so statements have to qualify their tables. The flag allows
    // several statements in one Query call, which TestDatabase relies on.
    if (!mysql_real_connect(mysql, server.Host.toUtf8().constData(), server.User.toUtf8().constData(),
                            server.Password.toUtf8().constData(), nullptr, server.Port, nullptr,
                            CLIENT_MULTI_STATEMENTS))
        throw std::runtime_error(std::string("side connection: ") + mysql_error(mysql));
    mysql_set_character_set(mysql, "utf8mb4");
}

SideConnection::~SideConnection()
{
    mysql_close(static_cast<MYSQL *>(mysql_));
}

// Returns the rows of the last statement that produced a result set: "SELECT 1; SELECT 2" gives
// one row with "2". Later statements without a result set leave those rows in place.
std::vector<QStringList> SideConnection::Query(const QString &sql)
{
    auto *mysql = static_cast<MYSQL *>(mysql_);
    const QByteArray bytes = sql.toUtf8();
    if (mysql_real_query(mysql, bytes.constData(), bytes.size()) != 0)
        throw std::runtime_error(std::string("side query failed: ") + mysql_error(mysql));
    std::vector<QStringList> rows;
    // All results have to be read before the connection accepts another command.
    do {
        if (MYSQL_RES *result = mysql_store_result(mysql)) {
            rows.clear();
            const unsigned int columns = mysql_num_fields(result);
            while (MYSQL_ROW row = mysql_fetch_row(result)) {
                // The lengths belong to the row just fetched and keep values with embedded zero
                // bytes whole. SQL NULL becomes a null string, distinct from an empty one.
                const unsigned long *lengths = mysql_fetch_lengths(result);
                QStringList values;
                for (unsigned int i = 0; i < columns; ++i)
                    values.append(row[i] ? QString::fromUtf8(row[i], qsizetype(lengths[i])) : QString());
                rows.push_back(values);
            }
            mysql_free_result(result);
        } else if (mysql_errno(mysql)) {
            throw std::runtime_error(std::string("side query failed: ") + mysql_error(mysql));
        }
    } while (mysql_next_result(mysql) == 0);
    // The loop ends both when no results are left and when a later statement fails; the error
    // number tells these apart.
    if (mysql_errno(mysql))
        throw std::runtime_error(std::string("side query failed: ") + mysql_error(mysql));
    return rows;
}

// An empty result and SQL NULL both give a null string.
QString SideConnection::Value(const QString &sql)
{
    const auto rows = Query(sql);
    return rows.empty() || rows.front().isEmpty() ? QString() : rows.front().front();
}

TestDatabase::TestDatabase()
{
    static std::atomic<int> counter{0};
    const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
    QString base = test ? QString::fromUtf8(test->test_suite_name()) + QLatin1Char('_') + QString::fromUtf8(test->name())
                        : QStringLiteral("test");
    base.replace(QLatin1Char('/'), QLatin1Char('_'));
    // The process id separates test programs running in parallel, the counter databases within one
    // process. Cutting the test name to 40 characters helps keep the whole within MySQL's limit of
    // 64: "vx_", the name and "_" take at most 44, leaving 20 for the two numbers and their
    // separator.
    name_ = QStringLiteral("vx_%1_%2_%3").arg(base.left(40)).arg(QCoreApplication::applicationPid()).arg(counter++);
    SideConnection side;
    side.Query(QStringLiteral("DROP DATABASE IF EXISTS `%1`; CREATE DATABASE `%1`").arg(name_));
}

TestDatabase::~TestDatabase()
{
    // An exception leaving a destructor would end the whole test program, so it is turned into a
    // failure of the running test.
    try {
        SideConnection side;
        side.Query(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name_));
    } catch (const std::exception &e) {
        ADD_FAILURE() << "dropping the test database failed: " << e.what();
    }
}

} // namespace vx::test
