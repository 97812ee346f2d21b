// The client window's status bar: its panels, the idle clock against a real connection with a
// clock of the test's own, and the message timer.

#include "app/client/ClientStatusBar.h"
#include "settings/Language.h"
#include "tests/access/ConnectionFixture.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vx {
namespace {

using namespace Qt::StringLiterals;

TEST(ClientStatusBarTest, DisconnectedShowsNoTimes)
{
    TClientStatusBar bar;
    const auto fill = [&] {
        bar.SetPanelText(3, u"Connected since: 10:00"_s);
        bar.SetPanelText(4, u"Idle: 00:00:05"_s);
    };
    // No connection, and one that never connected (or lost it on a cancel).
    fill();
    bar.IdleTimerTick();
    EXPECT_EQ(bar.PanelText(3), QString());
    EXPECT_EQ(bar.PanelText(4), QString());
    auto connection = test::NewTestConnection();
    bar.SetConnection(connection.get());
    fill();
    bar.IdleTimerTick();
    EXPECT_EQ(bar.PanelText(3), QString());
    EXPECT_EQ(bar.PanelText(4), QString());
    fill();
    bar.UpdateConnectedSince();
    EXPECT_EQ(bar.PanelText(3), QString());
    EXPECT_EQ(bar.PanelText(4), QString());
    // The clock runs on its own.
    EXPECT_TRUE(bar.IdleTimer().isActive());
    EXPECT_EQ(bar.IdleTimer().interval(), 100);
}

class ConnectedStatusBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        connection = test::NewTestConnection();
        connection->Open();
        ASSERT_TRUE(connection->Connected());
        // Ticks only where the test makes them.
        bar.IdleTimer().stop();
        bar.SetConnection(connection.get());
        bar.Now = [this] { return now; };
    }
    void At(qint64 millisecondsAfterQuery) { now = connection->LastQueryTime.addMSecs(millisecondsAfterQuery); }

    std::unique_ptr<TMySQLConnection> connection;
    TClientStatusBar bar;
    QDateTime now;
};

TEST_F(ConnectedStatusBarTest, IdleClockCountsFromTheLastStatement)
{
    ASSERT_TRUE(connection->ExecuteSQL(u"SELECT 1"_s));
    ASSERT_TRUE(connection->LastQueryTime.isValid());
    bar.SetPanelText(4, u"untouched"_s);
    struct Step {
        qint64 After;
        QString Panel;
    } steps[] = {
        {0, u"untouched"_s},
        {1000, u"untouched"_s},
        {1001, u"Idle: 00:00:01"_s},
        {59'999, u"Idle: 00:00:59"_s},
        {60'000, u"Idle: 00:01:00"_s},
        {65'000, u"Idle: 00:01:05"_s},
        {3'599'999, u"Idle: 00:59:59"_s},
        {3'600'000, u"Idle: 01:00:00"_s},
        // A day later the hours begin again.
        {(25 * 3600 + 61) * 1000LL, u"Idle: 01:01:01"_s},
    };
    for (const Step &step : steps) {
        At(step.After);
        bar.IdleTimerTick();
        EXPECT_EQ(bar.PanelText(4), step.Panel) << step.After;
    }
    // The connection's time separator, not a fixed colon.
    connection->FormatSettings.TimeSeparator = u'.';
    At(65'000);
    bar.IdleTimerTick();
    EXPECT_EQ(bar.PanelText(4), u"Idle: 00.01.05"_s);
    // A clock set back shows nothing new.
    bar.SetPanelText(4, u"untouched"_s);
    At(-5000);
    bar.IdleTimerTick();
    EXPECT_EQ(bar.PanelText(4), u"untouched"_s);

    // A new request ends the idle time, and the clock starts again from its statement.
    bar.BeginRequest();
    EXPECT_EQ(bar.PanelText(4), QString());
    ASSERT_TRUE(connection->ExecuteSQL(u"SELECT 2"_s));
    At(500);
    bar.IdleTimerTick();
    EXPECT_EQ(bar.PanelText(4), QString());
    At(2500);
    bar.IdleTimerTick();
    EXPECT_EQ(bar.PanelText(4), u"Idle: 00.00.02"_s);
}

TEST_F(ConnectedStatusBarTest, IdleClockWaitsWhileTheConnectionExecutes)
{
    ASSERT_TRUE(connection->ExecuteSQL(u"SELECT 1"_s));
    bar.SetPanelText(4, u"Idle: 00:00:07"_s);
    bool executing = false;
    bool sent = false;
    QString during;
    connection->OnExecute = [&](TMySQLConnection &sender, const std::shared_ptr<TMySQLThread> &) {
        executing = sender.GetExecuting();
        sent = sender.LastQueryTime.isValid();
        // Long after the statement was sent: it is still running.
        now = QDateTime::currentDateTime().addSecs(90);
        bar.IdleTimerTick();
        during = bar.PanelText(4);
        return true;
    };
    ASSERT_TRUE(connection->ExecuteSQL(u"SELECT SLEEP(0.2)"_s));
    EXPECT_TRUE(executing);
    EXPECT_TRUE(sent);
    EXPECT_EQ(during, u"Idle: 00:00:07"_s);
    // Done: the clock goes on.
    bar.IdleTimerTick();
    EXPECT_NE(bar.PanelText(4), u"Idle: 00:00:07"_s);
}

TEST_F(ConnectedStatusBarTest, ConnectedSinceInTheShortTimeFormat)
{
    connection->FormatSettings.ShortTimeFormat = u"hh:nn"_s;
    connection->FormatSettings.TimeSeparator = u'.';
    connection->LastConnectTime = QDateTime(QDate(2024, 3, 1), QTime(7, 5, 30));
    bar.UpdateConnectedSince();
    EXPECT_EQ(bar.PanelText(3), u"Connected since: 07.05"_s);
    // In the language of the window.
    bar.Text = [](int number, const QString &p1, const QString &p2) {
        return number == 519 ? u"Verbunden seit"_s : LoadStr(nullptr, number, p1, p2);
    };
    bar.UpdateConnectedSince();
    EXPECT_EQ(bar.PanelText(3), u"Verbunden seit: 07.05"_s);
}

TEST(ClientStatusBarTest, PanelWidthsFollowTextsAndFont)
{
    TClientStatusBar bar;
    EXPECT_EQ(bar.objectName(), u"StatusBar"_s);
    // Each is wide enough for its sample text.
    const QFontMetrics metrics = bar.Panel(2)->fontMetrics();
    EXPECT_GE(bar.Panel(1)->sizeHint().width(), metrics.horizontalAdvance(u"9999 (999999999)"_s) + 15);
    EXPECT_GE(bar.Panel(2)->sizeHint().width(), metrics.horizontalAdvance(u"9999 of 999999999 Object(s)"_s) + 15);
    EXPECT_GE(bar.Panel(4)->sizeHint().width(), metrics.horizontalAdvance(u"Idle: 00:00:00"_s) + 15);
    // Short of room a panel gives way as far as its own text allows.
    bar.SetPanelText(1, u"1 (2)"_s);
    EXPECT_LE(bar.Panel(1)->minimumSizeHint().width(), metrics.horizontalAdvance(u"1 (2)"_s) + 15);
    EXPECT_GE(bar.Panel(1)->minimumSizeHint().width(), metrics.horizontalAdvance(u"1 (2)"_s));
    bar.SetPanelText(1, {});

    // Longer language texts make their panels wider once applied.
    const int idleWidth = bar.Panel(4)->sizeHint().width();
    bar.Text = [](int number, const QString &p1, const QString &p2) {
        return number == 518 ? u"Untätig seit langer Zeit"_s : LoadStr(nullptr, number, p1, p2);
    };
    bar.ApplyTexts();
    EXPECT_GT(bar.Panel(4)->sizeHint().width(), idleWidth);
    EXPECT_GE(bar.Panel(4)->sizeHint().width(), metrics.horizontalAdvance(u"Untätig seit langer Zeit: 00:00:00"_s) + 15);

    // A larger font widens them all.
    const int countWidth = bar.Panel(2)->sizeHint().width();
    QFont font = bar.font();
    font.setPointSizeF(font.pointSizeF() * 2);
    bar.setFont(font);
    EXPECT_GT(bar.Panel(2)->sizeHint().width(), countWidth);

    // Panel 5: the grip's room, shown only in the normal state.
    bar.resize(800, 30);
    bar.show();
    QWidget *grip = bar.findChild<QWidget *>(u"StatusBarPanel5"_s);
    ASSERT_NE(grip, nullptr);
    EXPECT_EQ(grip->width(), 23);
    EXPECT_TRUE(grip->isVisible());
    bar.SetNormalState(false);
    EXPECT_FALSE(grip->isVisible());
    // Cell values are shown as they are.
    bar.SetPanelText(0, u"<b>bold</b>"_s);
    EXPECT_EQ(bar.Panel(0)->textFormat(), Qt::PlainText);
    EXPECT_EQ(bar.PanelText(0), u"<b>bold</b>"_s);
    EXPECT_EQ(bar.PanelText(5), QString());
}

TEST(ClientStatusBarTest, MessageGivesWayAfterItsTime)
{
    TClientStatusBar bar;
    EXPECT_FALSE(bar.MessageShown());
    EXPECT_EQ(bar.MessageTimer().interval(), 5000);
    bool shownWhenAnswered = true;
    int timeouts = 0;
    // What the window does: panel 0 back to the cell value.
    QObject::connect(&bar, &TClientStatusBar::MessageTimeout, [&] {
        ++timeouts;
        shownWhenAnswered = bar.MessageShown();
        bar.SetPanelText(0, u"cell value"_s);
    });
    bar.ShowMessage(u"3 rows affected"_s);
    EXPECT_EQ(bar.PanelText(0), u"3 rows affected"_s);
    EXPECT_TRUE(bar.MessageShown());

    // A second message starts the time again.
    bar.MessageTimer().setInterval(200);
    bar.ShowMessage(u"Saved"_s);
    QTest::qWait(120);
    bar.ShowMessage(u"Saved again"_s);
    QTest::qWait(120);
    EXPECT_TRUE(bar.MessageShown());
    EXPECT_EQ(timeouts, 0);
    EXPECT_EQ(bar.PanelText(0), u"Saved again"_s);

    ASSERT_TRUE(QTest::qWaitFor([&] { return timeouts > 0; }, 5000));
    EXPECT_EQ(timeouts, 1);
    EXPECT_FALSE(shownWhenAnswered);
    EXPECT_FALSE(bar.MessageShown());
    EXPECT_EQ(bar.PanelText(0), u"cell value"_s);
}

} // namespace
} // namespace vx
