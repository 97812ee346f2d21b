// The cache benchmark's 1,000,000 rows shown in the data grid (offscreen) and scrolled frame
// by frame: 1,000 jumps from top to bottom, then 2,000 page steps from the top. Prints the smallest of the
// three runs' slowest frames, then the peak memory of the grid run against the cached
// dataset alone; the ratio is that memory's.

#include "access/MySQLDataSet.h"
#include "app/grid/DBMySQLGrid.h"
#include "bench/BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

QString Select()
{
    QStringList columns;
    for (int i = 0; i < 20; ++i)
        columns << (i % 4 == 0   ? QStringLiteral("seq + %1 AS c%1").arg(i)
                    : i % 4 == 1 ? QStringLiteral("CONCAT('text ', seq % 977, '-', %1) AS c%1").arg(i)
                    : i % 4 == 2 ? QStringLiteral("DATE('2020-01-01') + INTERVAL (seq % 3000) DAY AS c%1").arg(i)
                                 : QStringLiteral("CAST(seq / 3 AS DECIMAL(12,2)) AS c%1").arg(i));
    return QStringLiteral("SELECT %1 FROM seq_1_to_1000000").arg(columns.join(QStringLiteral(", ")));
}

std::unique_ptr<vx::TMySQLDataSet> OpenRows(vx::TMySQLConnection &connection)
{
    auto dataSet = std::make_unique<vx::TMySQLDataSet>();
    dataSet->SetConnection(&connection);
    dataSet->SetCommandText(Select());
    dataSet->Open();
    return dataSet;
}

void Connect(vx::TMySQLConnection &connection, const vx::bench::Server &server)
{
    vx::bench::Configure(connection, server);
    connection.Compression = false;
    connection.SetDatabaseName(QStringLiteral("mysql"));
}

// Milliseconds of the slowest frame of one scroll from top to bottom.
double SlowestFrame(vx::TDBMySQLGrid &grid)
{
    QScrollBar *bar = grid.verticalScrollBar();
    double slowest = 0, total = 0;
    int frames = 0, slowestAt = 0;
    QElapsedTimer timer;
    // A frame: the scroll, then the visible cells painted into an image (grab paints whether
    // or not a platform window would ask for it).
    QImage image(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const auto frame = [&](int value) {
        timer.start();
        bar->setValue(value);
        grid.viewport()->render(&image);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (ms > slowest) {
            slowest = ms;
            slowestAt = frames;
        }
        total += ms;
        ++frames;
    };
    bar->setValue(0);
    for (int i = 0; i <= 1000; ++i)
        frame(int(qint64(bar->maximum()) * i / 1000));
    // Page steps from the top: the first 2,000 pages (every frame paints a full page).
    for (int page = 0, value = 0; page < 2000 && value < bar->maximum(); ++page, value += bar->pageStep())
        frame(value);
    frame(bar->maximum());
    std::printf("grid %d frames, mean %.3f ms, the slowest is frame %d\n", frames, total / frames, slowestAt);
    return slowest;
}

void DataSetAlone(const vx::bench::Server &server)
{
    vx::TMySQLConnection connection;
    Connect(connection, server);
    auto dataSet = OpenRows(connection);
    dataSet->FetchAll();
}

void InTheGrid(const vx::bench::Server &server)
{
    vx::TMySQLConnection connection;
    Connect(connection, server);
    auto dataSet = OpenRows(connection);
    vx::TDBMySQLGrid grid;
    grid.resize(1200, 900);
    grid.show();
    grid.SetDataSet(dataSet.get());
    SlowestFrame(grid);
    dataSet->FetchAll();
}

double PeakMegabytes(void (*run)(const vx::bench::Server &), const vx::bench::Server &server)
{
    const pid_t child = fork();
    if (child == 0) {
        run(server);
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("a measuring run failed");
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char *argv[])
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each run's line as it ends
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto server = vx::bench::TestServer();

    vx::TMySQLConnection connection;
    Connect(connection, server);
    auto dataSet = OpenRows(connection);
    vx::TDBMySQLGrid grid;
    grid.resize(1200, 900);
    grid.show();
    grid.SetDataSet(dataSet.get());
    if (grid.model()->rowCount() != 1000000)
        throw std::runtime_error("rows missing");
    double smallest = 1e9;
    for (int run = 0; run < 3; ++run) {
        const double slowest = SlowestFrame(grid);
        std::printf("grid run %d: slowest frame %.2f ms\n", run + 1, slowest);
        smallest = std::min(smallest, slowest);
    }
    std::printf("grid slowest frame %.2f ms (goal at most 16)\n", smallest);
    grid.SetDataSet(nullptr);
    dataSet.reset();

    const double alone = PeakMegabytes(DataSetAlone, server), shown = PeakMegabytes(InTheGrid, server);
    std::printf("grid memory: in the grid %.0f MB, the cached dataset alone %.0f MB\n", shown, alone);
    std::printf("grid ratio %.2f\n", shown / alone);
    return 0;
}
