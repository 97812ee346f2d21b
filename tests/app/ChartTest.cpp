// The chart window against the test server: the value axis' range rule, date labels, the
// launcher from the grid and from the object list (which reads the whole column itself when
// the browser holds only a block), a million rows, the BMP file and the print orientation.

#include "access/MySQLMonitor.h"
#include "access/MySQLTable.h"
#include "access/MySQLValues.h"
#include "app/dialogs/DChart.h"
#include "app/grid/DBMySQLGrid.h"
#include "app/grid/DataGridModel.h"
#include "app/base/ObjectKinds.h"
#include "app/panes/DataBrowserPane.h"
#include "app/panes/NavigatorPane.h"
#include "model/Connection.h"
#include "settings/Preferences.h"
#include "settings/Session.h"
#include "settings/forms/UIFunctions.h"
#include "tests/app/ClientFixture.h"
#include "tests/support/DialogDriver.h"

#include <QAbstractItemView>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QPrinter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QValueAxis>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;

// Checks a chart window over real query results. Show assigns a connection, a data set and a field
// to the window from DChart() and shows it without a modal loop, so a test can go on examining its
// axes, image or printout. LaunchAndCheck triggers the export action instead and examines the
// window from a timer while its modal loop runs. Tables are made over side_, a connection apart
// from the client's, in the database named by db_. A data set given to Show belongs to the test,
// which hides the chart before that data set goes out of scope.
class ChartTest : public test::ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        db_ = database_.Name();
    }

    TWClient *OpenClient()
    {
        // Null when the window did not open or its first content took more than five seconds,
        // hence the ASSERT_NE after the calls. The activation matters for tests that use actions:
        // focus moves and binds a control's actions in the active window.
        TWClient *client = Open(AddSession(u"Chart"_s));
        if (client) {
            QApplication::setActiveWindow(main_.get());
            Activate(client);
        }
        return client;
    }

    TMySQLTable *Browse(TWClient *client, const QString &table)
    {
        client->Navigator()->SelectNode(kind::Table, db_, table);
        // With the data browser already in front there is no change of view to bring up the newly
        // selected table, so ViewChanged is called directly with the tree as its argument. The
        // cast below gives null when the grid has no data set or one of another class.
        if (client->GetView() != vwDataBrowser)
            client->SetView(vwDataBrowser);
        else
            client->ViewChanged(client->Navigator()->Tree());
        QCoreApplication::processEvents();
        return qobject_cast<TMySQLTable *>(client->DataBrowser()->Grid()->DataSet());
    }

    // The chart of a query's first column, shown without the modal loop.
    TDChart *Show(TWClient *client, TMySQLDataSet &query, const QString &sql)
    {
        if (!client->Connection()->RunSQL(&query, sql) || !query.Active())
            return nullptr;
        TDChart *chart = DChart();
        chart->Connection = client->Connection();
        chart->DataSet = &query;
        // The window gets plain pointers to the caller's query and its first field, so both must
        // stay alive while the chart is shown.
        chart->Fields = {query.Fields().front().get()};
        chart->show();
        QCoreApplication::processEvents();
        return chart;
    }

    // Triggers the chart action; check sees the modal window, which then closes. The launcher
    // may wait for a query first, so the window is watched for until it shows.
    bool LaunchAndCheck(const std::function<void(TDChart &)> &check)
    {
        bool shown = false;
        QTimer watch;
        QElapsedTimer clock;
        clock.start();
        // trigger() below does not return while the modal window is open, so the window is reached
        // from this timer, which fires inside the modal loop. The lambda holds the locals by
        // reference; that works because watch goes away together with them when the function
        // returns.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            TDChart *chart = DChart();
            if (chart->isVisible()) {
                // Stopped before check runs, so that events processed during the check cannot
                // start it a second time. A fatal assertion in check leaves just that callback,
                // and reject() still ends the modal loop.
                watch.stop();
                shown = true;
                check(*chart);
                chart->reject();
            } else if (clock.elapsed() > 20000) {
                watch.stop();
            }
        });
        watch.start(20);
        Action(u"aFExportChart"_s)->trigger();
        return shown;
    }

    test::SideConnection side_;
    test::TestDatabase database_;
    QString db_;
};

TEST_F(ChartTest, ValueAxisIsStretchedOnlyOverACloseRange)
{
    test::Boxes boxes;
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    struct Case {
        const char *values;
        bool automatic;
        double low, high; // the manual range; for an automatic one what it must cover
    };
    const Case cases[] = {
        {"100,101,102", false, 98.98, 103.02},
        {"102,101,100", false, 98.98, 103.02},
        {"0,5", true, 0, 5},
        {"-2,3", true, -2, 3},
        {"100", false, 99, 101},
        {"1.5,1.6", false, 1.5 - 1.6 / 1.5, 1.6 + 1.6 / 1.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.values);
        QStringList selects;
        // Each value becomes a one-row SELECT and UNION ALL joins them, so 100,101,102 arrives as
        // three rows of a column v without a table being needed.
        for (const QString &value : QString::fromLatin1(c.values).split(u','))
            selects << u"SELECT %1 AS v"_s.arg(value);
        TMySQLDataSet query;
        TDChart *chart = Show(client, query, selects.join(u" UNION ALL "_s));
        ASSERT_NE(chart, nullptr);
        // QCategoryAxis derives from QValueAxis, so this cast would accept a date axis too; it is
        // here for min() and max().
        auto *axis = qobject_cast<QValueAxis *>(chart->LeftAxis());
        ASSERT_NE(axis, nullptr);
        EXPECT_EQ(chart->LeftAxisAutomatic(), c.automatic);
        if (c.automatic) {
            EXPECT_LE(axis->min(), c.low);
            EXPECT_GE(axis->max(), c.high);
        } else {
            EXPECT_NEAR(axis->min(), c.low, 1e-9);
            EXPECT_NEAR(axis->max(), c.high, 1e-9);
        }
        EXPECT_EQ(chart->Values().size(), size_t(QString::fromLatin1(c.values).count(u',') + 1));
        chart->hide();
        EXPECT_TRUE(chart->Chart()->series().isEmpty()) << "hiding drops the series";
        EXPECT_TRUE(chart->Values().empty());
    }
}

TEST_F(ChartTest, ValuesAreNumbersAndDatesAreDayNumbers)
{
    test::Boxes boxes;
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    // Worked through: 2024-01-02 lies 45293 days after day zero, 18:00 adds 18 / 24 = 0.75, and
    // 06:00:00.5 adds 0.25 plus 0.5 / 86400. A TIME can exceed a day or be negative, so 36 hours
    // is 1.5 and minus six hours is -0.25. NULL counts as 0.
    struct Case {
        const char *expression;
        double value;
    };
    // Days count from 1899-12-30; times are parts of a day.
    const Case cases[] = {
        {"CAST(-1.25 AS DECIMAL(6,2))", -1.25},
        {"CAST(7 AS UNSIGNED)", 7},
        {"CAST(0.5 AS DOUBLE)", 0.5},
        {"CAST(NULL AS SIGNED)", 0},
        {"DATE '2024-01-02'", 45293},
        {"TIMESTAMP '2024-01-02 18:00:00'", 45293.75},
        {"CAST('2024-01-02 06:00:00.5' AS DATETIME(1))", 45293.25 + 0.5 / 86400},
        {"TIME '36:00:00'", 1.5},
        {"TIME '-06:00:00'", -0.25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expression);
        TMySQLDataSet query;
        ASSERT_TRUE(client->Connection()->RunSQL(&query, u"SELECT %1 AS v"_s.arg(QString::fromLatin1(c.expression))));
        const TField &field = *query.Fields().front();
        EXPECT_TRUE(TDChart::Chartable(field));
        // Half a second is about 5.8e-6 of a day, far above the tolerance, so a value cut to whole
        // seconds would be noticed.
        EXPECT_NEAR(TDChart::ChartValue(field, query.CurrentRecord()), c.value, 1e-9);
    }
}

TEST_F(ChartTest, GridColumnChartsWithDateLabelsWhenNoRowIsSelected)
{
    test::Boxes boxes;
    side_.Query(u"CREATE TABLE `%1`.days (id INT PRIMARY KEY, d DATE, name VARCHAR(10))"_s.arg(db_));
    side_.Query(u"INSERT INTO `%1`.days VALUES (1, '2024-01-01', 'a'), (2, '2024-01-02', 'b'), (3, '2024-01-03', 'c')"_s.arg(db_));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    TMySQLTable *rows = Browse(client, u"days"_s);
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->RecordCount(), 3);
    TDBMySQLGrid *grid = client->DataBrowser()->Grid();
    // The action's state follows the focused control, so the grid needs the focus before the
    // enabled checks mean anything.
    grid->setFocus();
    QCoreApplication::processEvents();
    // FieldNo counts from 1 and model columns from 0: d is field 2 and column 1.
    const auto column = [&](const QString &name) { return rows->FieldByName(name).FieldNo - 1; };
    TMainAction *action = Action(u"aFExportChart"_s);

    grid->setCurrentIndex(grid->model()->index(0, column(u"name"_s)));
    EXPECT_FALSE(action->isEnabled()) << "a text column";
    grid->setCurrentIndex(grid->model()->index(0, column(u"d"_s)));
    EXPECT_TRUE(action->isEnabled());
    // The current cell stays in column d, so it is the row selection alone that turns the action
    // off. Clearing it turns the action on again, as the launch below needs.
    grid->SetRowSelected(1, true);
    EXPECT_FALSE(action->isEnabled()) << "a selected row";
    grid->ClearRowSelection();
    ASSERT_TRUE(action->isEnabled());

    const QString secondDay = MySQLDateToStr(ProgramFormatSettings(), TMySQLDate{false, QDate(2024, 1, 2), {}});
    const bool shown = LaunchAndCheck([&](TDChart &chart) {
        EXPECT_EQ(chart.windowTitle(), u"days.d"_s);
        EXPECT_EQ(chart.Values().size(), 3u);
        auto *dates = qobject_cast<QCategoryAxis *>(chart.LeftAxis());
        ASSERT_NE(dates, nullptr) << "a date axis";
        EXPECT_TRUE(dates->categoriesLabels().contains(secondDay)) << dates->categoriesLabels().join(u' ').toStdString();
        EXPECT_FALSE(chart.LeftAxisAutomatic()) << "three days lie close together";
        ASSERT_NE(chart.BottomAxis(), nullptr);
        // Bars stand at 1, 2 and 3, and the axis leaves half a step on either side: 0.5 to 3.5.
        EXPECT_EQ(chart.BottomAxis()->min(), 0.5);
        EXPECT_EQ(chart.BottomAxis()->max(), 3.5);
        EXPECT_EQ(chart.BottomAxis()->tickAnchor(), 1) << "bars are numbered from 1";
    });
    EXPECT_TRUE(shown);
    // RecNo counts from 0, so this is the first row, where the current cell was set; the chart has
    // to read the rows without moving the data set.
    EXPECT_EQ(rows->RecNo(), 0) << "the current record stays";
}

TEST_F(ChartTest, ListColumnReadsTheWholeTableWhenTheBrowserHasOneBlock)
{
    test::Boxes boxes;
    side_.Query(u"CREATE TABLE `%1`.t (id INT PRIMARY KEY, n INT)"_s.arg(db_));
    // seq_1_to_120 comes from MariaDB's Sequence engine, which delivers the numbers 1 to 120
    // without stored rows. With n = seq * 10 the last bar must be 1200; a chart of the browser's
    // 50 rows would end at 500.
    side_.Query(u"INSERT INTO `%1`.t SELECT seq, seq * 10 FROM `%1`.seq_1_to_120"_s.arg(db_));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    Child<QCheckBox>(client, u"FLimitEnabled"_s)->setChecked(true);
    Child<QSpinBox>(client, u"FLimit"_s)->setValue(50);
    TMySQLTable *rows = Browse(client, u"t"_s);
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->RecordCount(), 50);
    ASSERT_TRUE(rows->LimitedDataReceived());

    QStringList sent;
    // The window sets its own hook whenever it is activated: recorded from here on.
    const auto record = [&] {
        // The hook in place is kept and called after recording, so whatever the window does with
        // the text goes on.
        TMySQLMonitor *monitor = client->Connection()->Monitor.get();
        ASSERT_NE(monitor, nullptr);
        const auto shownBefore = monitor->OnMonitor;
        monitor->OnMonitor = [&sent, shownBefore](TMySQLConnection *connection, const QString &text) {
            sent << text;
            if (shownBefore)
                shownBefore(connection, text);
        };
    };
    const auto chartFromList = [&] {
        // The offscreen platform gives the window no activation back after a modal window.
        QApplication::setActiveWindow(main_.get());
        Activate(client);
        client->SetView(vwObjectBrowser);
        client->Navigator()->SelectNode(kind::Table, db_, u"t"_s);
        QCoreApplication::processEvents();
        client->Navigator()->SelectListItem(u"n"_s);
        // Into the list from the navigator, as a click on the item goes.
        client->Navigator()->Tree()->setFocus();
        QCoreApplication::processEvents();
        client->Navigator()->ListView()->setFocus();
        QCoreApplication::processEvents();
        EXPECT_TRUE(Action(u"aFExportChart"_s)->isEnabled());
        // Installed after the last activation and focus change, right before the launch; any
        // earlier, the window's own hook would replace it.
        record();
        size_t count = 0;
        double last = 0;
        EXPECT_TRUE(LaunchAndCheck([&](TDChart &chart) {
            EXPECT_EQ(chart.windowTitle(), u"t.n"_s);
            count = chart.Values().size();
            // back() on an empty vector is undefined, and the failing query below does give a
            // chart without values.
            last = count ? chart.Values().back() : 0;
        }));
        return std::make_pair(count, last);
    };

    const auto [count, last] = chartFromList();
    EXPECT_EQ(count, 120u);
    EXPECT_EQ(last, 1200);
    EXPECT_TRUE(sent.filter(u"SELECT `n` FROM `%1`.`t`;"_s.arg(db_)).size() == 1) << sent.join(u'\n').toStdString();
    EXPECT_EQ(rows->RecordCount(), 50) << "the browser loaded no further block";

    // A query that fails: the model shows its error once, the chart shows no bars.
    side_.Query(u"ALTER TABLE `%1`.t RENAME COLUMN n TO m"_s.arg(db_));
    // The rename came over side_, so the client still lists n and sends a SELECT for a column that
    // no longer exists. The window has to open all the same, with no values.
    const auto [none, lastNone] = chartFromList();
    EXPECT_EQ(none, 0u);
    EXPECT_EQ(boxes.texts.size(), 1) << boxes.texts.join(u'\n').toStdString();
    boxes.texts.clear();
    side_.Query(u"ALTER TABLE `%1`.t RENAME COLUMN m TO n"_s.arg(db_));

    // With every row in the browser its data set is charted, and nothing is sent.
    rows = Browse(client, u"t"_s);
    ASSERT_NE(rows, nullptr);
    Child<QCheckBox>(client, u"FLimitEnabled"_s)->setChecked(false);
    client->DataBrowser()->FLimitApplyClick();
    ASSERT_EQ(rows->RecordCount(), 120);
    ASSERT_FALSE(rows->LimitedDataReceived());
    // The earlier runs recorded a SELECT of n, which the check for none would otherwise find.
    sent.clear();
    const auto [all, lastAll] = chartFromList();
    EXPECT_EQ(all, 120u);
    EXPECT_EQ(lastAll, 1200);
    EXPECT_TRUE(sent.filter(u"SELECT `n`"_s).isEmpty()) << sent.join(u'\n').toStdString();
}

TEST_F(ChartTest, AMillionRowsDrawAsOneItemAndSaveAsABitmap)
{
    test::Boxes boxes;
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    TMySQLDataSet query;
    TDChart *chart = Show(client, query, u"SELECT seq FROM `%1`.seq_1_to_1000000"_s.arg(db_));
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->Values().size(), 1000000u);
    chart->resize(800, 500);
    QCoreApplication::processEvents();
    EXPECT_LT(chart->FChart->scene()->items().size(), 200) << "no item per bar";
    EXPECT_GE(chart->BottomAxis()->tickInterval(), 10000) << "sparse record labels";

    QTemporaryDir folder;
    const QString file = folder.filePath(u"seq.bmp"_s);
    chart->SaveToFile(file);
    QImage image;
    ASSERT_TRUE(image.load(file, "BMP"));
    EXPECT_EQ(image.size(), chart->FChart->size());
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white)) << "a white background";
    // The bars reach the top of the plot: some pixel column holds a non-white pixel there.
    const QRect plot = chart->Chart()->plotArea().toRect();
    bool painted = false;
    for (int x = plot.left() + 1; x < plot.right() && !painted; ++x)
        painted = image.pixelColor(x, plot.bottom() - 2) != QColor(Qt::white);
    EXPECT_TRUE(painted);
    EXPECT_THROW(chart->SaveToFile(folder.filePath(u"missing/seq.bmp"_s)), EVxError);

    // Printed landscape when the window is wider than tall, else as the printer is.
    for (const QSize size : {QSize(700, 400), QSize(400, 700)}) {
        chart->resize(size);
        // A new printer for each size, set to portrait each time, so landscape can come from
        // PrintTo alone: 700 x 400 must turn it, 400 x 700 must leave it. PDF output needs no
        // printer device.
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.filePath(u"chart.pdf"_s));
        printer.setPageOrientation(QPageLayout::Portrait);
        chart->PrintTo(printer);
        EXPECT_EQ(printer.pageLayout().orientation(),
                  size.width() > size.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
        EXPECT_GT(QFileInfo(folder.filePath(u"chart.pdf"_s)).size(), 0);
    }
    chart->hide();
}

TEST_F(ChartTest, PopupCopiesOnWhiteAndSavesIntoTheSessionsFolder)
{
    test::Boxes boxes;
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    TMySQLDataSet query;
    TDChart *chart = Show(client, query, u"SELECT 3 AS height UNION ALL SELECT 5"_s);
    ASSERT_NE(chart, nullptr);
    for (const auto &[item, action] : {std::pair{chart->pmCopy, "aECopy"}, std::pair{chart->pmCopyTo, "aECopyTo"},
                                       std::pair{chart->pmPrint, "aFPrint"}})
        EXPECT_EQ(item->text(), Action(QString::fromLatin1(action))->text());

    chart->pmCopyClick();
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), chart->FChart->size());
    EXPECT_EQ(copied.pixelColor(0, 0), QColor(Qt::white)) << "a white background";

    // The save dialog starts in the session's folder with the field's name; the chosen
    // folder becomes the session's.
    QTemporaryDir from, to;
    TSSession *session = client->Connection()->Session();
    ASSERT_NE(session, nullptr);
    // Session paths are kept with a trailing slash; the checks on Path below expect the same form.
    session->Path = from.path() + u'/';
    const QString target = to.filePath(u"height.bmp"_s);
    QString title, folder, name;
    QStringList filters;
    // Armed before pmCopyToClick, which does not return until the dialog is closed. The dialog's
    // state is copied out first, because ChooseAndAccept closes it and the checks come later.
    test::WhenShown<QFileDialog>([&](QFileDialog *box) {
        title = box->windowTitle();
        folder = box->directory().absolutePath();
        filters = box->nameFilters();
        name = box->selectedFiles().value(0);
        test::ChooseAndAccept(box, target);
    });
    chart->pmCopyToClick();
    EXPECT_EQ(title, main_->Preferences().LoadStr(182));
    EXPECT_EQ(folder, QDir(from.path()).absolutePath());
    EXPECT_EQ(QFileInfo(name).fileName(), u"height.bmp"_s);
    EXPECT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters.value(0).endsWith(u"(*.bmp)"_s)) << filters.join(u'|').toStdString();
    QImage saved;
    ASSERT_TRUE(saved.load(target, "BMP"));
    EXPECT_EQ(saved.size(), chart->FChart->size());
    EXPECT_EQ(session->Path, QDir(to.path()).absolutePath() + u'/');

    // A cancelled save changes nothing.
    test::WhenShown<QFileDialog>([](QFileDialog *box) { box->reject(); });
    chart->pmCopyToClick();
    // Still the folder of the first, accepted save.
    EXPECT_EQ(session->Path, QDir(to.path()).absolutePath() + u'/');
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    chart->hide();
}

} // namespace
} // namespace vx
