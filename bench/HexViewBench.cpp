// A 100 MiB LONGBLOB in a one-row table: the table opened in a client window's data browser
// (offscreen), the cursor moved from the row's BIT cell (whose only tab is Hex) to the blob cell,
// until the hex view has painted its first page and then, after Ctrl+End, its last; against the
// data browser's SELECT stored by the client library alone. Both sides read uncompressed, each
// round on a fresh connection (not timed). Also prints our peak memory over the value's
// size. The table is made once (not timed).

#include "access/MySQLDataSet.h"
#include "app/grid/BlobPane.h"
#include "app/grid/DBMySQLGrid.h"
#include "app/panes/DataBrowserPane.h"
#include "app/grid/HexView.h"
#include "app/client/WClient.h"
#include "bench/BenchMain.h"
#include "bench/BlobTable.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QRandomGenerator>
#include <QScrollBar>

#include <mysql.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

constexpr qsizetype ValueSize = qsizetype(100) << 20;
constexpr int Rounds = 5;
const char *const DatabaseName = "vx_bench_hexview";

} // namespace

int main(int argc, char *argv[])
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vx::bench::ExitOnBox("hexview");
    try {
        const auto server = vx::bench::TestServer();
        vx::bench::TimedSetup("hexview", "a row of 100 MiB", [&] {
            vx::bench::RaisePacketLimit(server);
            QByteArray value(ValueSize, Qt::Uninitialized);
            QRandomGenerator(50).fillRange(reinterpret_cast<quint32 *>(value.data()), value.size() / 4);
            vx::bench::StoreRow(server, DatabaseName, "id INT PRIMARY KEY, bits BIT(8), b LONGBLOB",
                                {QByteArray(1, '\x5a'), value});
        });

        QTemporaryDir dir;
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        auto main = vx::bench::MakeMain(dir);
        vx::TSSession *session = vx::bench::AddSession(*main, server);
        const QString database = QString::fromUtf8(DatabaseName);

        std::string select; // the data browser's own, for the peer
        double peakMiB = 0;
        int pageRows = 0;
        // The window and its connection first (not timed); then the table until both pages are
        // painted; then the window is closed (not timed).
        const auto ours = [&]() -> double {
            vx::TWClient *client = vx::bench::OpenClient(*main, session, vx::bench::DatabaseAddress(server, database));
            main->MdiArea()->setActiveSubWindow(client->SubWindow());
            QApplication::setActiveWindow(main.get());
            QCoreApplication::processEvents();
            vx::bench::ResetPeak();
            const long before = vx::bench::StatusKiB("VmRSS:");
            QElapsedTimer timer;
            timer.start();

            if (client->DataBrowser()->Grid()->DataSet())
                throw std::runtime_error("ours: the window opened with rows");
            vx::bench::BrowseTable(*client, database, 1);
            vx::TDBMySQLGrid *grid = client->DataBrowser()->Grid();
            select = grid->DataSet()->CommandText().toStdString();
            vx::TBlobPane *pane = client->DataBrowser()->BlobPane();
            vx::THexView *hex = pane->HexEditor();
            grid->setFocus();
            grid->setCurrentIndex(grid->model()->index(0, vx::bench::ColumnOf(*grid, QStringLiteral("bits"))));
            if (!vx::bench::WaitFor(60000, [&] { return hex->isVisible() && hex->Data().size() == 1; }))
                throw std::runtime_error("ours: the BIT cell shows no bytes");
            grid->setCurrentIndex(grid->model()->index(0, vx::bench::ColumnOf(*grid, QStringLiteral("b"))));
            if (!vx::bench::WaitFor(60000, [&] { return hex->isVisible() && hex->Data().size() == ValueSize; }))
                throw std::runtime_error("ours: the blob's bytes do not show");
            hex->viewport()->repaint();
            hex->setFocus();
            QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
            QCoreApplication::sendEvent(hex, &end);
            hex->viewport()->repaint();
            const double seconds = double(timer.nsecsElapsed()) / 1e9;

            peakMiB = std::max(peakMiB, double(vx::bench::StatusKiB("VmHWM:") - before) / 1024);
            if (hex->TopRow() != hex->verticalScrollBar()->maximum() || hex->TopRow() == 0)
                throw std::runtime_error("ours: the hex view is not at its end");
            pageRows = hex->verticalScrollBar()->pageStep();
            QPointer<vx::TWClient> guard(client);
            client->SubWindow()->close();
            if (!vx::bench::WaitFor(60000, [&guard] { return guard.isNull(); }))
                throw std::runtime_error("ours: the window did not close");
            return seconds;
        };

        // A fresh connection as ours has (not timed), whose buffers grow with the value as ours do.
        const auto peer = [&]() -> double {
            MYSQL *mysql = vx::bench::PlainConnect(server);
            QElapsedTimer timer;
            timer.start();
            if (mysql_real_query(mysql, select.data(), static_cast<unsigned long>(select.size())) != 0)
                throw std::runtime_error(std::string("peer: ") + mysql_error(mysql));
            MYSQL_RES *result = mysql_store_result(mysql);
            const double seconds = double(timer.nsecsElapsed()) / 1e9;
            const bool whole = result && mysql_fetch_row(result) && mysql_fetch_lengths(result)[2] == ValueSize;
            mysql_free_result(result);
            mysql_close(mysql);
            if (!whole)
                throw std::runtime_error("peer: the value did not come whole");
            return seconds;
        };

        const auto [o, p] = vx::bench::MedianSeconds(Rounds, ours, peer);
        const double valueMiB = double(ValueSize) / (1 << 20);
        std::printf("hexview ours %.6f s\nhexview peer %.6f s\n", o, p);
        std::printf("hexview pages of %d rows\n", pageRows);
        std::printf("hexview peak memory %.0f MiB for a value of %.0f MiB: %.2f times (goal at most 2.2)\n", peakMiB,
                    valueMiB, peakMiB / valueMiB);
        std::printf("hexview ratio %.3f\n", o / p);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "hexview: %s\n", error.what());
        return 1;
    }
    return 0;
}
