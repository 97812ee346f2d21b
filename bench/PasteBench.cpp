// 10,000 rows of four columns pasted through the data grid into an empty InnoDB table,
// against the same rows as one multi-row INSERT fed to the command-line client, started and
// logged in once as our connection is.

#include "access/MySQLConnection.h"
#include "access/MySQLDataSet.h"
#include "app/grid/DBMySQLGrid.h"
#include "bench/BenchSupport.h"
#include "settings/forms/UIFunctions.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>

#include <mysql.h>

#include <cstdio>
#include <stdexcept>

namespace {

constexpr int Rows = 10000;
// Kept between runs; only its table `t` is dropped and made again.
const char *const DatabaseName = "vx_bench_paste";

// The clipboard text: a header line with the column names, then one line per row. Row 200 has the
// amount 400 (1400 % 1000) and the day 2021-09-05 (200 % 12 + 1 and 200 % 28 + 1). Days stop at
// 28, so each date exists in its month.
QString Records()
{
    const QString s(vx::TDBMySQLGrid::ListSeparator());
    QString text = QStringLiteral("\"id\"%1\"name\"%1\"amount\"%1\"day\"\r\n").arg(s);
    for (int i = 1; i <= Rows; ++i)
        text += QString::number(i) + s + QStringLiteral("\"name %1\"").arg(i) + s + QString::number(i * 7 % 1000) + s +
                QStringLiteral("\"2021-%1-%2\"\r\n").arg(i % 12 + 1, 2, 10, QLatin1Char('0')).arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
    return text;
}

// Uses the same formulas as Records; change both together, or the two sides no longer store the
// same rows.
QByteArray Insert()
{
    QStringList values;
    for (int i = 1; i <= Rows; ++i)
        values << QStringLiteral("(%1,'name %1',%2,'2021-%3-%4')")
                      .arg(i)
                      .arg(i * 7 % 1000)
                      .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                      .arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
    return QStringLiteral("INSERT INTO t (id, name, amount, day) VALUES %1;").arg(values.join(u',')).toUtf8();
}

} // namespace

int main(int argc, char *argv[])
{
    // Must be set before the QApplication is made, which picks its platform then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto server = vx::bench::TestServer();
    MYSQL *mysql = vx::bench::PlainConnect(server);
    const std::string db = DatabaseName;
    // Run before each round of either side, so that both begin with an empty table and the same
    // ids never collide.
    const std::string empty = "DROP TABLE IF EXISTS `" + db + "`.t; CREATE TABLE `" + db +
                              "`.t (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(40), amount INT, day DATE) ENGINE=InnoDB;";
    vx::bench::RunAll(mysql, "CREATE DATABASE IF NOT EXISTS `" + db + "`;");

    vx::TMySQLConnection connection;
    vx::bench::Configure(connection, server);
    connection.Compression = false; // as the peer's
    connection.SetDatabaseName(QString::fromStdString(db));
    connection.Open();
    vx::TDBMySQLGrid grid;
    grid.resize(800, 600);
    grid.show();
    QString failure;
    // Nobody can answer a message box offscreen: its text is kept, OK is returned, and the round
    // raises after the paste.
    vx::SetMsgBoxHook([&failure](const QString &text, const QString &, int) {
        failure = text;
        return int(vx::IDOK);
    });
    auto *mime = new QMimeData;
    mime->setData(vx::TDBMySQLGrid::RecordsMimeType, Records().toUtf8());
    QGuiApplication::clipboard()->setMimeData(mime);
    const QByteArray insert = Insert();
    // Logged in once, as our connection is.
    vx::bench::ClientSession peer(server);
    // The INSERT names `t` without a database.
    peer.Run(QStringLiteral("USE `%1`;").arg(QString::fromStdString(db)));

    // Only the paste is timed: the empty table, open in the grid, is made before it.
    const auto [o, p] = vx::bench::MedianSeconds(
        3,
        [&] {
            vx::bench::RunAll(mysql, empty);
            vx::TMySQLDataSet dataSet;
            dataSet.SetConnection(&connection);
            dataSet.SetCommandText(QStringLiteral("SELECT * FROM t"));
            dataSet.Open();
            grid.SetDataSet(&dataSet);
            QElapsedTimer timer;
            timer.start();
            grid.PasteFromClipboard();
            const double seconds = timer.nsecsElapsed() / 1e9;
            // The grid outlives this round's dataset, so it must let go of it before the dataset
            // is destroyed, also when one of the checks below raises.
            grid.SetDataSet(nullptr);
            if (!failure.isEmpty())
                throw std::runtime_error(failure.toStdString());
            // A paste that stopped short must not count as a fast one.
            if (dataSet.RecordCount() != Rows)
                throw std::runtime_error("rows missing");
            return seconds;
        },
        [&] {
            vx::bench::RunAll(mysql, empty);
            QElapsedTimer timer;
            timer.start();
            peer.Run(insert);
            return timer.nsecsElapsed() / 1e9;
        });
    std::printf("paste ours %.6f s\npaste peer %.6f s\npaste ratio %.3f\n", o, p, o / p);
    std::fflush(stdout);
    // The hook refers to the local `failure`, so it is removed before that goes away.
    vx::SetMsgBoxHook({});
    mysql_close(mysql);
    return 0;
}
