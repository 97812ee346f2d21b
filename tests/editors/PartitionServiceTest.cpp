// The table designer's Partitions page through the partition editor, and its Extras page
// through the table service box: reached through the client window's Properties action, with
// what reached the server read on a second connection.

#include "access/MySQLMonitor.h"
#include "app/panes/NavigatorPane.h"
#include "editors/DPartition.h"
#include "editors/DTable.h"
#include "editors/DTableServiceSmall.h"
#include "editors/ListPage.h"
#include "editors/OptionalIntEdit.h"
#include "model/Connection.h"
#include "tests/editors/EditorWindowFixture.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;
using test::Press;

class PartitionServiceTest : public test::EditorWindowFixture {
protected:
    QString Create(const QString &table)
    {
        const auto rows = side.Query(u"SHOW CREATE TABLE `%1`.`%2`"_s.arg(db.Name(), table));
        return rows.empty() ? QString() : rows.front().value(1);
    }
    // name:description:comment of the table's partitions in their order.
    QString Partitions(const QString &table)
    {
        return side.Value(u"SELECT GROUP_CONCAT(PARTITION_NAME, ':', PARTITION_DESCRIPTION, ':', PARTITION_COMMENT "
                          "ORDER BY PARTITION_ORDINAL_POSITION SEPARATOR '|') FROM information_schema.PARTITIONS "
                          "WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = '%2'"_s.arg(db.Name(), table));
    }
    // The statements the window's connection sends from here on.
    struct Sent {
        explicit Sent(TCConnection *connection)
        {
            monitor.Active = true;
            monitor.OnMonitor = [this](TMySQLConnection *, const QString &text) { texts << text; };
            monitor.SetConnection(connection);
        }
        ~Sent() { monitor.SetConnection(nullptr); }
        QStringList Starting(const QString &verb) const
        {
            QStringList found;
            for (const QString &text : texts)
                if (text.trimmed().startsWith(verb, Qt::CaseInsensitive))
                    found << text;
            return found;
        }
        TMySQLMonitor monitor;
        QStringList texts;
    };

    // Runs the partition editor through the page's New or Properties action.
    void EditPartition(TDTable *d, QAction *action, const std::function<void(TDPartition *)> &fill)
    {
        test::RunDialog<TDPartition>(
            [&] {
                ClickTool(d->PartitionsList->ToolBar, action);
                return true;
            },
            fill, Press::Ok);
    }
};

TEST_F(PartitionServiceTest, RangePartitionsAreAddedAndChangedThroughTheEditor)
{
    side.Query(u"CREATE TABLE `%1`.r (id int NOT NULL) PARTITION BY RANGE (id) (PARTITION p0 VALUES LESS THAN (10) "
               "COMMENT 'first\\nsecond', PARTITION p1 VALUES LESS THAN (20))"_s.arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    test::Boxes boxes;

    Choose(client, db.Name(), {{u"r"_s, kind::Table}});
    Run<TDTable>("aDEditTable", {[&](TDTable *d) {
                     ShowPage(d->PageControl, d->TSPartitions);
                     EXPECT_TRUE(d->PartitionsList->ACreate->isEnabled());
                     EditPartition(d, d->PartitionsList->ACreate, [&](TDPartition *p) {
                         EXPECT_EQ(p->windowTitle(), u"Add Partition"_s);
                         EXPECT_TRUE(p->FMinRows->text().isEmpty());
                         EXPECT_TRUE(p->FMaxRows->text().isEmpty());
                         EXPECT_FALSE(p->FBOk->isEnabled());
                         Type(p->FName, u"p1"_s);
                         Type(p->FExpression, u"30"_s);
                         EXPECT_FALSE(p->FBOk->isEnabled()) << "taken";
                         Type(p->FName, u"p2"_s);
                         EXPECT_TRUE(p->FBOk->isEnabled());
                     });
                     EditPartition(d, d->PartitionsList->ACreate, [&](TDPartition *p) {
                         Type(p->FName, u"p3"_s);
                         Type(p->FExpression, u"40"_s);
                         Type(p->FMinRows, u"10"_s);
                         Type(p->FMaxRows, u"100"_s);
                     });
                     EXPECT_EQ(Captions(d->FPartitions), (QStringList{u"p0"_s, u"p1"_s, u"p2"_s, u"p3"_s}));
                     return Press::Ok;
                 }});
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    EXPECT_EQ(Partitions(u"r"_s), u"p0:10:first\nsecond|p1:20:|p2:30:|p3:40:"_s);
    QString create = Create(u"r"_s);
    static const QRegularExpression p2(uR"(PARTITION `p2` VALUES LESS THAN \(30\) ENGINE)"_s);
    static const QRegularExpression p3(uR"(PARTITION `p3` VALUES LESS THAN \(40\) MAX_ROWS = 100 MIN_ROWS = 10)"_s);
    EXPECT_TRUE(create.contains(p2)) << "no row limits: no clause\n" << create.toStdString();
    EXPECT_TRUE(create.contains(p3)) << create.toStdString();

    // The last one's bound raised; the first one's limit set, its comment of two lines untouched.
    Choose(client, db.Name(), {{u"r"_s, kind::Table}});
    Run<TDTable>("aDEditTable", {[&](TDTable *d) {
                     ShowPage(d->PageControl, d->TSPartitions);
                     ClickRow(d->FPartitions, u"p3"_s);
                     EditPartition(d, d->PartitionsList->AEdit, [&](TDPartition *p) {
                         EXPECT_EQ(p->windowTitle(), u"Properties of p3"_s);
                         EXPECT_EQ(p->FMinRows->text(), u"10"_s);
                         Type(p->FExpression, u"50"_s);
                     });
                     ClickRow(d->FPartitions, u"p0"_s);
                     EditPartition(d, d->PartitionsList->AEdit, [&](TDPartition *p) {
                         EXPECT_FALSE(p->FComment->text().contains(u'\n'));
                         Type(p->FMaxRows, u"1000"_s);
                         EXPECT_TRUE(p->FBOk->isEnabled());
                     });
                     return Press::Ok;
                 }});
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    EXPECT_EQ(Partitions(u"r"_s), u"p0:10:first\nsecond|p1:20:|p2:30:|p3:50:"_s);
    create = Create(u"r"_s);
    EXPECT_TRUE(create.contains(u"PARTITION `p0` VALUES LESS THAN (10) MAX_ROWS = 1000 COMMENT = 'first\\nsecond'"_s))
        << create.toStdString();
}

TEST_F(PartitionServiceTest, OptimizeOfThreeTablesIsOneStatement)
{
    for (const char *name : {"t1", "t2", "t3"})
        side.Query(u"CREATE TABLE `%1`.%2 (a int) ENGINE=InnoDB"_s.arg(db.Name(), QString::fromLatin1(name)));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    Choose(client, db.Name());
    SelectListItems(client, [&](int row) { return client->Navigator()->ListModel()->ItemKind(row) == kind::Table; });
    test::Boxes boxes;
    Sent sent(client->Connection());
    Run<TDTable>("aDEditTable", {[&](TDTable *d) {
                     ShowPage(d->PageControl, d->TSExtras);
                     QTest::mouseClick(d->FBOptimize, Qt::LeftButton);
                     EXPECT_FALSE(d->FBOptimize->isEnabled()) << "once per show";
                     EXPECT_EQ(d->FBCancel->text(), u"Close"_s);
                     return Press::Cancel;
                 }});
    // InnoDB answers with a note, then OK: a success without a box.
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    const QStringList optimize = sent.Starting(u"OPTIMIZE"_s);
    ASSERT_EQ(optimize.size(), 1) << sent.texts.join(u'\n').toStdString();
    for (const char *name : {"`t1`", "`t2`", "`t3`"})
        EXPECT_TRUE(optimize.first().contains(QString::fromLatin1(name))) << optimize.first().toStdString();
}

TEST_F(PartitionServiceTest, CancelEndsAnOptimizeThatWaitsForALock)
{
    side.Query(u"CREATE TABLE `%1`.t (a int) ENGINE=InnoDB"_s.arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    test::SideConnection locker;
    const auto waiting = [&] {
        return side
            .Value(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE 'OPTIMIZE TABLE %%%1%%'"_s.arg(
                db.Name()))
            .toInt();
    };
    // Clicks the box's button once its statement waits on the server; unlocks after a while so
    // that a failing test cannot hang.
    const auto cancelWhenWaiting = [&](TDTableServiceSmall *box, QTimer &timer, bool &clicked) {
        QObject::connect(&timer, &QTimer::timeout, [&, box] {
            if (!clicked && box->Running() && waiting() > 0) {
                clicked = true;
                QTest::mouseClick(box->FBCancel, Qt::LeftButton);
            }
        });
        timer.start(50);
        QTimer::singleShot(15000, &timer, [&] { locker.Query(u"UNLOCK TABLES"_s); });
    };
    test::Boxes boxes;
    Choose(client, db.Name(), {{u"t"_s, kind::Table}});
    Run<TDTable>("aDEditTable", {[&](TDTable *d) {
                     ShowPage(d->PageControl, d->TSExtras);
                     TDTableServiceSmall *box = d->ServiceBox();
                     // Through the button.
                     {
                         locker.Query(u"LOCK TABLES `%1`.t WRITE"_s.arg(db.Name()));
                         QTimer timer;
                         bool clicked = false;
                         cancelWhenWaiting(box, timer, clicked);
                         QTest::mouseClick(d->FBOptimize, Qt::LeftButton);
                         EXPECT_TRUE(clicked);
                         EXPECT_FALSE(box->isVisible());
                         EXPECT_TRUE(test::Eventually(5000, [&] { return waiting() == 0; }));
                         locker.Query(u"UNLOCK TABLES"_s);
                     }
                     // What the button ran answers false.
                     {
                         locker.Query(u"LOCK TABLES `%1`.t WRITE"_s.arg(db.Name()));
                         QTimer timer;
                         bool clicked = false;
                         cancelWhenWaiting(box, timer, clicked);
                         box->Database = d->Database;
                         box->Service = TDTableServiceSmall::sOptimize;
                         box->TableNames = {u"t"_s};
                         EXPECT_FALSE(box->Execute());
                         EXPECT_TRUE(clicked);
                         EXPECT_TRUE(test::Eventually(5000, [&] { return waiting() == 0; }));
                         locker.Query(u"UNLOCK TABLES"_s);
                     }
                     return Press::Cancel;
                 }});
    // A cancel is no error.
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

// Each answer gets a table of its own, damaged just before, as a parallel run's flush may close
// it any time. The test server never mends crashed tables itself: its backup files would keep
// the test database from being dropped.
TEST_F(PartitionServiceTest, ADamagedMyISAMTableIsRepairedOnlyWhenTheUserSaysYes)
{
    const auto damaged = [&](const QString &table) {
        side.Query(u"CREATE TABLE `%1`.`%2` (id int PRIMARY KEY, v varchar(40)) ENGINE=MyISAM"_s.arg(db.Name(), table));
        side.Query(
            u"INSERT INTO `%1`.`%2` SELECT seq, CONCAT('row ', seq) FROM `%1`.seq_1_to_1000"_s.arg(db.Name(), table));
        side.Query(u"FLUSH TABLES `%1`.`%2`"_s.arg(db.Name(), table));
        // The test's server keeps its data in a folder the test owns.
        QFile index(side.Value(u"SELECT @@datadir"_s) + u'/' + db.Name() + u'/' + table + u".MYI"_s);
        if (!index.open(QIODevice::ReadWrite) || index.size() <= 2048 + 512 || !index.seek(2048))
            return false;
        return index.write(QByteArray(512, '\xFF')) == 512;
    };
    ASSERT_TRUE(damaged(u"m"_s));
    ASSERT_TRUE(damaged(u"n"_s));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    const QString question = u"Do you want to repair this table?"_s;
    test::Boxes boxes(IDNO);
    Sent sent(client->Connection());

    // The designer's Check button, once.
    const auto check = [&](const QString &table) {
        Choose(client, db.Name(), {{table, kind::Table}});
        Run<TDTable>("aDEditTable", {[&](TDTable *d) {
                         ShowPage(d->PageControl, d->TSExtras);
                         QTest::mouseClick(d->FBCheck, Qt::LeftButton);
                         return Press::Cancel;
                     }});
    };
    check(u"m"_s);
    ASSERT_EQ(boxes.texts.size(), 2) << boxes.texts.join(u'\n').toStdString();
    EXPECT_FALSE(boxes.texts.at(0).isEmpty()) << "the server's text";
    EXPECT_EQ(boxes.texts.at(1), question);
    EXPECT_TRUE(sent.Starting(u"REPAIR"_s).isEmpty()) << sent.texts.join(u'\n').toStdString();

    // Now the user says Yes.
    boxes.texts.clear();
    boxes.answer = IDYES;
    check(u"n"_s);
    ASSERT_EQ(boxes.texts.size(), 2) << boxes.texts.join(u'\n').toStdString();
    EXPECT_EQ(boxes.texts.at(1), question);
    const QStringList repairs = sent.Starting(u"REPAIR"_s);
    ASSERT_EQ(repairs.size(), 1) << sent.texts.join(u'\n').toStdString();
    EXPECT_TRUE(repairs.front().contains(u"`n`"_s)) << repairs.front().toStdString();
    EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM `%1`.n"_s.arg(db.Name())), u"1000"_s);
    const auto status = side.Query(u"CHECK TABLE `%1`.n"_s.arg(db.Name()));
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back().value(3), u"OK"_s);
}

} // namespace
} // namespace vx
