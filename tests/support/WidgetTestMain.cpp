// Widgets need an application object; it runs offscreen, and every settings path points into a
// temporary folder so no test touches the user's own files.

#include "tests/support/DialogDriver.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// What a failed test left waiting for a dialog must not act in the next one.
class DropWhenShown : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &) override { vx::test::DropPendingWhenShown(); }
};

} // namespace

// A program of its own may name another platform without a screen: "minimal" carries real
// drags between the program's widgets, which "offscreen" ends at once.
#ifndef VX_TEST_PLATFORM
#define VX_TEST_PLATFORM "offscreen"
#endif

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", VX_TEST_PLATFORM);
    // Qt's own event dispatcher instead of GLib's loop, on this thread and on those Qt starts:
    // GLib hands its allocations between threads under locks a thread checker cannot see.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DropWhenShown);
    return RUN_ALL_TESTS();
}
