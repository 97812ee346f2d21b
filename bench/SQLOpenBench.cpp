// A 50 MB SQL dump opened in a client window's SQL editor (offscreen) up to its first painted
// page, against a bare QsciScintilla with the same lexer reading, decoding and setting the
// same file.

#include "access/MySQLLibrary.h"
#include "app/panes/EditorPane.h"
#include "app/editor/MainHighlighter.h"
#include "app/editor/SQLMemo.h"
#include "app/client/WClient.h"
#include "app/mainwindow/WMain.h"
#include "bench/BenchMain.h"
#include "bench/BenchSupport.h"
#include "settings/Messages.h"
#include "settings/Preferences.h"
#include "settings/Sessions.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Writes a large SQL script, then alternately opens it in the client window's editor and in a
// plain editor widget, timing each up to a forced repaint. Both use the same highlighter object
// and the same widget size, so the difference lies in what the client's editor does around loading
// the text. After the rounds it prints the medians and compares the two text lengths; the exit
// code is 1 when they differ.
constexpr qint64 DumpSize = 50LL * 1024 * 1024;
constexpr int Rounds = 5;

} // namespace

int main(int argc, char *argv[])
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto server = vx::bench::TestServer();

    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    // The dump: CREATE TABLE and multi-row INSERTs as a dump tool writes them.
    const QString dump = dir.filePath(QStringLiteral("dump.sql"));
    {
        QFile file(dump);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the dump");
        file.write("-- A dump\n\nCREATE TABLE `t` (\n  `id` int(11) NOT NULL,\n  `txt` varchar(100),\n"
                   "  PRIMARY KEY (`id`)\n) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;\n\n");
        int id = 0;
        // The size is tested before each statement, so the file ends with a whole statement,
        // slightly past DumpSize.
        while (file.size() < DumpSize) {
            QByteArray line = "INSERT INTO `t` VALUES ";
            // row restarts for each statement while id runs on: the first INSERT holds ids 0 to
            // 99, the second 100 to 199.
            for (int row = 0; row < 100; ++row, ++id)
                line += (row ? "," : "") + QByteArray("(") + QByteArray::number(id) + ",'row " + QByteArray::number(id)
                        + " with a \\'quoted\\' text and \xC3\xA9')";
            file.write(line + ";\n");
        }
    }

    auto main = vx::bench::MakeMain(dir);
    vx::TSSession *session = vx::bench::AddSession(*main, server);
    vx::TWClient *client = vx::bench::OpenClient(*main, session);

    qint64 length = 0;
    const auto ours = [&]() -> double {
        // Clearing counts as an edit, so the modified flag is reset too and each round opens the
        // file into an empty, unmodified editor.
        client->SQLEditor()->Memo()->clear();
        client->SQLEditor()->Memo()->setModified(false);
        // Work still queued from the clearing is done here, before the clock starts.
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        if (!client->SQLEditor()->OpenSQLFile(dump))
            throw std::runtime_error("ours: not opened");
        // repaint() paints at once, whereas update() would only queue the painting and leave it
        // out of the time.
        client->SQLEditor()->Memo()->viewport()->repaint();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        length = client->SQLEditor()->Memo()->length();
        return seconds;
    };

    QsciScintilla bare;
    bare.setUtf8(true);
    bare.setLexer(main->Highlighter());
    // With equal sizes both widgets have an equally large page to paint.
    bare.resize(client->SQLEditor()->Memo()->size());
    bare.show();
    const auto peer = [&]() -> double {
        bare.clear();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        QFile file(dump);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("peer: not opened");
        bare.setText(QString::fromUtf8(file.readAll()));
        bare.viewport()->repaint();
        return double(timer.nsecsElapsed()) / 1e9;
    };

    // One untimed run of each side first, so that neither pays for cold caches in the measured
    // rounds.
    ours();
    peer();
    std::vector<double> oursTimes, peerTimes;
    for (int i = 0; i < Rounds; ++i) {
        oursTimes.push_back(ours());
        peerTimes.push_back(peer());
    }
    const double o = vx::bench::Median(oursTimes), p = vx::bench::Median(peerTimes);
    std::printf("sqlopen ours %.6f s\nsqlopen peer %.6f s\n", o, p);
    std::printf("sqlopen bytes %lld (bare %d)\n", static_cast<long long>(length), bare.length());
    std::printf("sqlopen ratio %.3f\n", o / p);
    std::fflush(stdout);
    // Both lengths are in bytes of the editor's document; a mismatch means the two did not load
    // the same text, which makes the ratio meaningless.
    const bool same = length == bare.length();
    client->SQLEditor()->Memo()->setModified(false);
    main.reset();
    return same ? 0 : 1;
}
