// 50-megapixel pictures, a JPEG and a PNG, in the one row of a table fetched in a client window's
// data browser (offscreen): the cursor moved from the row's id cell to the picture's cell until
// the image tab has painted it, against a bare picture reader decoding the same bytes whole and
// scaling the result to the tab's size. Prints both ratios; the last line has the worse. The
// pictures and the table are made once (not timed).

#include "access/MySQLDataSet.h"
#include "app/grid/BlobPane.h"
#include "app/grid/DBMySQLGrid.h"
#include "app/panes/DataBrowserPane.h"
#include "app/client/WClient.h"
#include "bench/BenchMain.h"
#include "bench/BlobTable.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLabel>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

constexpr int Width = 8660, Height = 5774;
constexpr int Rounds = 5;
const char *const DatabaseName = "vx_bench_picture";

// A gradient with noise, so that neither format squeezes it to nothing.
QImage Gradient()
{
    QImage image(Width, Height, QImage::Format_RGB32);
    quint32 state = 2463534242u;
    for (int y = 0; y < Height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < Width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int noise = int(state & 31) - 16;
            const auto channel = [noise](int value) { return std::clamp(value + noise, 0, 255); };
            line[x] = qRgb(channel(x * 255 / Width), channel(y * 255 / Height), channel((x + y) * 255 / (Width + Height)));
        }
    }
    return image;
}

QByteArray Encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        throw std::runtime_error(std::string("cannot write a ") + format);
    return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vx::bench::ExitOnBox("picture");
    try {
        const auto server = vx::bench::TestServer();
        QByteArray jpeg, png;
        vx::bench::TimedSetup("picture", "a JPEG and a PNG of 50 megapixels", [&] {
            const QImage image = Gradient();
            jpeg = Encoded(image, "JPEG");
            png = Encoded(image, "PNG");
            vx::bench::RaisePacketLimit(server);
            vx::bench::StoreRow(server, DatabaseName, "id INT PRIMARY KEY, jpeg LONGBLOB, png LONGBLOB", {jpeg, png});
        });
        std::printf("picture JPEG %.1f MB, PNG %.1f MB\n", double(jpeg.size()) / 1e6, double(png.size()) / 1e6);

        QTemporaryDir dir;
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        auto main = vx::bench::MakeMain(dir);
        const QString database = QString::fromUtf8(DatabaseName);
        vx::TWClient *client =
            vx::bench::OpenClient(*main, vx::bench::AddSession(*main, server), vx::bench::DatabaseAddress(server, database));
        main->MdiArea()->setActiveSubWindow(client->SubWindow());
        QApplication::setActiveWindow(main.get());
        vx::bench::BrowseTable(*client, database, 1);
        vx::TDBMySQLGrid *grid = client->DataBrowser()->Grid();
        vx::TBlobPane *pane = client->DataBrowser()->BlobPane();
        QWidget *blobPanel = client->findChild<QWidget *>(QStringLiteral("PBlob"));
        QLabel *view = pane->ImageView();
        grid->setFocus();

        QSize tab;
        // From the id cell (the pane hidden) to the picture's cell until it is painted.
        const auto ours = [&](const QString &column) -> double {
            grid->setCurrentIndex(grid->model()->index(0, vx::bench::ColumnOf(*grid, QStringLiteral("id"))));
            if (!vx::bench::WaitFor(60000, [&] { return blobPanel->isHidden(); }))
                throw std::runtime_error("ours: the pane stays");
            QElapsedTimer timer;
            timer.start();
            grid->setCurrentIndex(grid->model()->index(0, vx::bench::ColumnOf(*grid, column)));
            const auto shown = [&] {
                return view->isVisible() && pane->ActiveTab() == vx::TBlobPane::tsImage && !view->pixmap().isNull();
            };
            if (!vx::bench::WaitFor(60000, shown))
                throw std::runtime_error("ours: no picture");
            QCoreApplication::sendPostedEvents(); // the pane's layout, as the window would show it
            view->repaint();
            const double seconds = double(timer.nsecsElapsed()) / 1e9;
            tab = view->size();
            return seconds;
        };
        const auto peer = [&](const QByteArray &bytes) -> double {
            QElapsedTimer timer;
            timer.start();
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            const QImage image = reader.read();
            const QImage shown = image.scaled(tab, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            const double seconds = double(timer.nsecsElapsed()) / 1e9;
            if (shown.isNull())
                throw std::runtime_error("peer: " + reader.errorString().toStdString());
            return seconds;
        };

        struct Format {
            const char *name;
            QString column;
            const QByteArray &bytes;
        };
        double worst = 0;
        for (const Format &format : {Format{"JPEG", QStringLiteral("jpeg"), jpeg}, Format{"PNG", QStringLiteral("png"), png}}) {
            const auto [o, p] = vx::bench::MedianSeconds(
                Rounds, [&] { return ours(format.column); }, [&] { return peer(format.bytes); });
            std::printf("picture %s ours %.6f s\npicture %s peer %.6f s\npicture %s ratio %.3f\n", format.name, o,
                        format.name, p, format.name, o / p);
            worst = std::max(worst, o / p);
        }
        std::printf("picture tab %dx%d\n", tab.width(), tab.height());
        std::printf("picture ratio %.3f\n", worst);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "picture: %s\n", error.what());
        return 1;
    }
    return 0;
}
