// An SQL dump of a database of many small objects: 1,000 tables of 100 rows each, with a view and
// a trigger per 10 tables. Our export of every table, view and trigger against
// mariadb-dump --routines --triggers of the database, each to a file. Neither side locks the tables
// (the peer with --skip-lock-tables, no LOCK TABLES in its file either): each reads every table
// in its own statement, consistent per table, not across tables. What this measures is the cost
// per object (definitions read through the model, files, flushes), not the rows.

#include "access/MySQLLibrary.h"
#include "bench/BenchSupport.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Databases.h"
#include "model/Tables.h"
#include "model/Triggers.h"
#include "tools/ExportSQL.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <mysql.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

constexpr int Tables = 1000;
constexpr int Rows = 100;
constexpr int PerView = 10;
constexpr int Rounds = 3;
const char *const DatabaseName = "vx_dumpmany_bench";

std::string Name(const char *prefix, int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "%s%04d", prefix, i);
    return name;
}

// The tables, views and triggers, unless an earlier run left them complete.
void MakeDatabase(MYSQL *mysql)
{
    const std::string db = DatabaseName;
    vx::bench::RunAll(mysql, "SET GLOBAL innodb_flush_log_at_trx_commit=0; CREATE DATABASE IF NOT EXISTS " + db +
                                 " DEFAULT CHARSET utf8mb4");
    const long long objects = vx::bench::QueryNumber(
        mysql, "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA='" + db + "'");
    const long long triggers = vx::bench::QueryNumber(
        mysql, "SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA='" + db + "'");
    const long long last = objects == Tables + Tables / PerView
                               ? vx::bench::QueryNumber(mysql, "SELECT COUNT(*) FROM " + db + '.' + Name("t", Tables - 1))
                               : -1;
    if (triggers == Tables / PerView && last == Rows)
        return;
    vx::bench::RunAll(mysql, "DROP DATABASE " + db + "; CREATE DATABASE " + db + " DEFAULT CHARSET utf8mb4");
    if (mysql_select_db(mysql, DatabaseName) != 0)
        throw std::runtime_error(mysql_error(mysql));
    for (int i = 0; i < Tables; ++i) {
        const std::string t = Name("t", i);
        std::string sql = "CREATE TABLE " + t +
                          " (id INT PRIMARY KEY, name VARCHAR(40) NOT NULL, price DECIMAL(10,2), at DATETIME, "
                          "note TEXT, KEY (name)) ENGINE=InnoDB; INSERT INTO " + t +
                          " SELECT seq, CONCAT('name ', seq, ' caf\xc3\xa9'), seq * 1.25, '2024-01-01' + INTERVAL seq "
                          "HOUR, IF(seq % 10 = 0, NULL, 'it''s a note') FROM seq_1_to_" + std::to_string(Rows) + ';';
        if (i % PerView == 0) {
            sql += "CREATE VIEW " + Name("v", i) + " AS SELECT id, name, price FROM " + t + " WHERE price > 10;";
            sql += "CREATE TRIGGER " + Name("tr", i) + " BEFORE INSERT ON " + t +
                   " FOR EACH ROW SET NEW.name = TRIM(NEW.name);";
        }
        vx::bench::RunAll(mysql, sql);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const auto server = vx::bench::TestServer();
    MYSQL *mysql = vx::bench::PlainConnect(server);
    vx::bench::TimedSetup("dumpmany", std::to_string(Tables) + " tables ready", [&] { MakeDatabase(mysql); });
    mysql_close(mysql);

    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    vx::TCConnection connection;
    if (!connection.ConnectWith(vx::ltDLL, vx::DefaultClientLibraryName, server.Host, server.User, server.Password,
                                QString(), quint16(server.Port), 60, false, false))
        throw std::runtime_error("ours: no connection");

    const QString ourFile = dir.filePath(QStringLiteral("ours.sql"));
    const QString peerFile = dir.filePath(QStringLiteral("peer.sql"));
    int objects = 0;
    qint64 records = 0;
    const auto ours = [&] {
        // Every round reads the definitions anew, as a fresh window would.
        connection.Databases->Clear();
        vx::TCDatabase *database = connection.DatabaseByName(QString::fromUtf8(DatabaseName));
        if (!database)
            throw std::runtime_error("ours: no database");
        vx::TTExportSQL tool(connection, 65001, ourFile);
        if (tool.CreateError())
            throw std::runtime_error("ours: no file");
        tool.Structure = true;
        tool.Data = true;
        for (int i = 0; i < database->Tables->GetCount(); ++i)
            tool.AddDBObject(*database->Tables->GetTable(i));
        for (int i = 0; i < database->Triggers->Count(); ++i)
            tool.AddDBObject(*database->Triggers->GetTrigger(i));
        tool.OnError = [](vx::TTools &, const vx::TToolsError &e, const vx::TToolsItem &, vx::TDataAction &) {
            throw std::runtime_error("ours: " + e.ErrorMessage.toStdString());
        };
        tool.Execute();
        objects = int(tool.DBObjects.size());
        records = 0;
        for (const auto &object : tool.DBObjects)
            records += object.RecordsDone;
    };
    const auto peer = [&] {
        vx::bench::RunClient(server, QStringLiteral("mariadb-dump"),
                             {QStringLiteral("--routines"), QStringLiteral("--triggers"),
                              QStringLiteral("--skip-lock-tables"), QStringLiteral("--skip-add-locks"),
                              QStringLiteral("--result-file=") + peerFile, QString::fromUtf8(DatabaseName)},
                             QString(), QString());
    };

    vx::bench::Compare("dumpmany", Rounds, ours, peer, [&] {
        std::printf("dumpmany no table locks on either side; objects %d, rows %lld, ours %lld bytes, peer %lld bytes\n", objects,
                    (long long)records, (long long)QFileInfo(ourFile).size(), (long long)QFileInfo(peerFile).size());
    });
    // What each side asks the server for the same file: one more run each, not timed.
    MYSQL *counter = vx::bench::PlainConnect(server);
    const auto statements = [&](const std::function<void()> &side) {
        const auto questions = [&] { return vx::bench::QueryNumber(counter, "SELECT VARIABLE_VALUE FROM "
                                                                            "information_schema.GLOBAL_STATUS WHERE "
                                                                            "VARIABLE_NAME='QUESTIONS'"); };
        const long long before = questions();
        side();
        return questions() - before - 1; // less the counting query itself
    };
    const long long oursStatements = statements(ours), peerStatements = statements(peer);
    mysql_close(counter);
    std::printf("dumpmany statements sent: ours %lld, peer %lld\n", oursStatements, peerStatements);
    const int expected = Tables + 2 * (Tables / PerView);
    if (objects != expected || records != qint64(Tables) * Rows) {
        std::fprintf(stderr, "dumpmany FAILED: %d objects of %d, %lld rows\n", objects, expected, (long long)records);
        return 1;
    }
    return 0;
}
