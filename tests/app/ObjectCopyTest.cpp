// Copy, paste and drops of objects in client windows on the test server: the clipboard's
// content, the clones seen on a side connection, the replace questions and the transfer wizard.

#include "access/MySQLMonitor.h"
#include "app/base/ActionEnabling.h"
#include "app/client/WClient.h"
#include "app/editor/SQLMemo.h"
#include "app/base/TransferDialog.h"
#include "app/mainwindow/WMain.h"
#include "app/navigator/NavigatorModel.h"
#include "app/base/ObjectKinds.h"
#include "app/navigator/ObjectListModel.h"
#include "app/panes/EditorPane.h"
#include "app/panes/NavigatorPane.h"
#include "model/Connection.h"
#include "settings/Preferences.h"
#include "settings/forms/UIFunctions.h"
#include "tests/app/ClientFixture.h"
#include "tests/app/ScriptedDialog.h"
#include "tests/support/HookGuards.h"
#include "tests/support/TestServer.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QDataStream>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMdiArea>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>
#include <optional>

namespace vx {
namespace {

using namespace Qt::StringLiterals;

// Questions answered in turn (then Cancel); every other box with OK.
struct Answers {
    explicit Answers(QList<int> answers = {}) : queue(std::move(answers)) {}
    QList<int> queue;
    QStringList questions, errors;
    test::MsgBoxHookGuard hook{[this](const QString &text, const QString &, int style) -> int {
        if ((style & MB_ICONQUESTION) != MB_ICONQUESTION) {
            errors.append(text);
            return IDOK;
        }
        questions.append(text);
        return queue.isEmpty() ? IDCANCEL : queue.takeFirst();
    }};
};

// What the transfer wizard was given, call by call.
struct TransferCall {
    bool transfer;
    TCConnection *master;
    QString masterDatabase, masterTable;
    TCConnection *slave;
    QString slaveDatabase, slaveTable;
};

class ObjectCopyTest : public test::ClientFixture {
protected:
    void TearDown() override
    {
        QApplication::clipboard()->clear();
        ClientFixture::TearDown();
        for (const QString &database : std::as_const(dropAfter_))
            side_.Query(u"DROP DATABASE IF EXISTS `%1`"_s.arg(database));
    }

    TWClient *OpenClient(const QString &session) { return OpenActive(AddSession(session)); }

    // The navigator on that node, with the focus; the list shows its children.
    static void FocusNode(TWClient *client, int nodeKind, const QString &database = {}, const QString &table = {})
    {
        ShowNode(client, nodeKind, database, table);
        client->Navigator()->Tree()->setFocus();
        QCoreApplication::processEvents();
    }

    // The list of that node with the items of those captions selected and the focus.
    static bool SelectItems(TWClient *client, int nodeKind, const QString &database, const QString &table,
                            const QStringList &captions, int itemKind)
    {
        FocusNode(client, nodeKind, database, table);
        return ClientFixture::SelectItems(client, captions, itemKind);
    }

    void Run(const char *action)
    {
        TMainAction *item = Action(QString::fromLatin1(action));
        ASSERT_TRUE(item->isEnabled()) << action;
        item->trigger();
        QCoreApplication::processEvents();
    }

    static QString ClipText(int format)
    {
        return QString::fromUtf8(QApplication::clipboard()->mimeData()->data(clipformat::MimeType(format)));
    }
    static bool ClipHasAnyFormat()
    {
        const QMimeData *data = QApplication::clipboard()->mimeData();
        for (int format = clipformat::Databases; format <= clipformat::Users; ++format)
            if (data->hasFormat(clipformat::MimeType(format)))
                return true;
        return false;
    }

    QStringList Tables(const QString &database)
    {
        QStringList names;
        for (const QStringList &row : side_.Query(u"SHOW TABLES FROM `%1`"_s.arg(database)))
            names.append(row.first());
        names.sort();
        return names;
    }
    QString Count(const QString &database, const QString &table)
    {
        return side_.Value(u"SELECT COUNT(*) FROM `%1`.`%2`"_s.arg(database, table));
    }

    // The navigator node of those captions below the server, loaded on the way.
    static QModelIndex Node(TWClient *client, const QStringList &path)
    {
        TNavigatorModel *model = client->Navigator()->Model();
        QModelIndex node = model->Root();
        for (const QString &caption : path) {
            model->Expand(node);
            client->Navigator()->Tree()->expand(node);
            node = model->LastChild(node, caption);
            if (!node.isValid())
                return {};
        }
        return node;
    }

    // The data a drag of those indexes carries, from a model that lets them be dragged.
    static std::unique_ptr<QMimeData> DragOf(const QModelIndexList &indexes)
    {
        for (const QModelIndex &index : indexes)
            if (!(index.model()->flags(index) & Qt::ItemIsDragEnabled))
                return nullptr;
        return std::unique_ptr<QMimeData>(indexes.first().model()->mimeData(indexes));
    }

    // Data dropped from outside the program (no drag of ours runs): moved over the point of the
    // widget and dropped there when it is taken; whether it was taken.
    static bool DropAt(QWidget *widget, const QPoint &point, const QMimeData *data)
    {
        QDragEnterEvent enter(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &enter);
        QDragMoveEvent move(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
        if (!enter.isAccepted() || !move.isAccepted())
            return false;
        QDropEvent drop(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &drop);
        QCoreApplication::processEvents();
        return drop.isAccepted();
    }
    static QPoint PointOf(QTreeView *tree, const QModelIndex &node)
    {
        tree->scrollTo(node);
        return tree->visualRect(node).center();
    }

    // Sees whether a drop on the widget is taken: the widget's own handling runs first.
    class DropWatch : public QObject {
    public:
        explicit DropWatch(QWidget *widget) : widget_(widget) { widget->installEventFilter(this); }
        std::optional<bool> Taken;

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (watched != widget_ || event->type() != QEvent::Drop || inside_)
                return false;
            inside_ = true;
            QCoreApplication::sendEvent(widget_, event);
            inside_ = false;
            Taken = event->isAccepted();
            return true;
        }

    private:
        QWidget *widget_;
        bool inside_ = false;
    };

    // A drag as the user makes it with the mouse: pressed on the point of the view, moved past
    // the start distance, over to where to says on the target and let go there. Whether the
    // drop was taken; nullopt when no drag reached the target.
    static std::optional<bool> Drag(QAbstractItemView *view, const QPoint &from, QWidget *target,
                                    const std::function<QPoint()> &to)
    {
        DropWatch watch(target);
        QWidget *viewport = view->viewport();
        bool ran = false;
        // Runs inside the drag's own loop, once the drag has started.
        QTimer::singleShot(0, target, [&] {
            ran = true;
            const QPoint point = to();
            QTest::mouseMove(target, point - QPoint(1, 0));
            QTest::mouseMove(target, point);
            QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, point);
        });
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(viewport, from + QPoint(4, 2));
        QTest::mouseMove(viewport, from + QPoint(40, 12));
        // What the drop leaves for later (questions, the wizard).
        QTest::qWait(50);
        QCoreApplication::processEvents();
        EXPECT_TRUE(ran);
        return watch.Taken;
    }
    // A navigator node dragged onto a node of the same or another window's navigator.
    static std::optional<bool> DragNode(TWClient *client, const QStringList &node, TWClient *onto,
                                        const QStringList &target)
    {
        QTreeView *tree = client->Navigator()->Tree();
        const QModelIndex index = Node(client, node);
        EXPECT_TRUE(index.isValid());
        QTreeView *targetTree = onto->Navigator()->Tree();
        return Drag(tree, PointOf(tree, index), targetTree->viewport(),
                    [onto, targetTree, target] { return PointOf(targetTree, Node(onto, target)); });
    }

    void DropAfter(const QString &database) { dropAfter_.append(database); }

    test::SideConnection side_;
    QStringList dropAfter_;
};

TEST_F(ObjectCopyTest, CopyNamesTheObjectsAndQuotesASingleOne)
{
    test::TestDatabase db;
    side_.Query(u"CREATE TABLE `%1`.orders (id INT)"_s.arg(db.Name()));
    side_.Query(u"CREATE TABLE `%1`.items (id INT)"_s.arg(db.Name()));
    side_.Query(u"CREATE VIEW `%1`.v AS SELECT 1 AS x"_s.arg(db.Name()));
    TWClient *client = OpenClient(u"local.test"_s);
    ASSERT_NE(client, nullptr);

    ASSERT_TRUE(SelectItems(client, kind::Database, db.Name(), {}, {u"orders"_s, u"items"_s}, kind::Table));
    Run("aECopy");
    QStringList expected;
    for (int row : client->Navigator()->SelectedListRows())
        expected.append(u"local\\.test."_s + db.Name() + u'.' + client->Navigator()->ListModel()->Caption(row));
    EXPECT_EQ(ClipText(clipformat::Tables), expected.join(u','));
    EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasText());

    ASSERT_TRUE(SelectItems(client, kind::Database, db.Name(), {}, {u"orders"_s}, kind::Table));
    Run("aECopy");
    EXPECT_EQ(ClipText(clipformat::Tables), u"local\\.test."_s + db.Name() + u".orders"_s);
    EXPECT_EQ(QApplication::clipboard()->text(), u"`orders`"_s);

    // A view has no format of its own: its quoted name only.
    ASSERT_TRUE(SelectItems(client, kind::Database, db.Name(), {}, {u"v"_s}, kind::View));
    Run("aECopy");
    EXPECT_FALSE(ClipHasAnyFormat());
    EXPECT_EQ(QApplication::clipboard()->text(), u"`v`"_s);
}

TEST_F(ObjectCopyTest, PasteClonesUnderFreeNamesAndNamesWithSeparatorsSurvive)
{
    test::TestDatabase db, other;
    for (const char *name : {"orders", "orders_copy", "my table", "a.b", "x,y", "c\\d", "Заказы"})
        side_.Query(u"CREATE TABLE `%1`.`%2` (id INT)"_s.arg(db.Name(), QString::fromUtf8(name)));
    side_.Query(u"INSERT INTO `%1`.orders VALUES (1), (2)"_s.arg(db.Name()));
    TWClient *client = OpenClient(u"Paste"_s);
    ASSERT_NE(client, nullptr);

    const struct {
        QString name, copy;
    } cases[] = {{u"orders"_s, u"orders_copy_(2)"_s}, {u"my table"_s, u"my_table_copy"_s}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ASSERT_TRUE(SelectItems(client, kind::Database, db.Name(), {}, {c.name}, kind::Table));
        Run("aECopy");
        FocusNode(client, kind::Database, db.Name());
        Run("aEPaste");
        EXPECT_TRUE(Tables(db.Name()).contains(c.copy));
    }
    EXPECT_EQ(Count(db.Name(), u"orders_copy_(2)"_s), u"2"_s);

    // Into a database without them: under their own names.
    const QStringList odd = {u"a.b"_s, u"x,y"_s, u"c\\d"_s, u"Заказы"_s};
    ASSERT_TRUE(SelectItems(client, kind::Database, db.Name(), {}, odd, kind::Table));
    Run("aECopy");
    FocusNode(client, kind::Database, other.Name());
    Run("aEPaste");
    QStringList expected = odd;
    expected.sort();
    EXPECT_EQ(Tables(other.Name()), expected);
}

TEST_F(ObjectCopyTest, TextOfAnotherSessionOnlyBeeps)
{
    test::TestDatabase db;
    side_.Query(u"CREATE TABLE `%1`.orders (id INT)"_s.arg(db.Name()));
    TWClient *first = OpenClient(u"First"_s);
    TWClient *second = OpenClient(u"Second"_s);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    Activate(first);
    ASSERT_TRUE(SelectItems(first, kind::Database, db.Name(), {}, {u"orders"_s}, kind::Table));
    Run("aECopy");

    Activate(second);
    FocusNode(second, kind::Database, db.Name());
    int beeps = 0;
    test::BeepHookGuard beep([&beeps] { ++beeps; });
    QStringList statements;
    TMySQLMonitor *monitor = second->Connection()->Monitor.get();
    const auto shown = monitor->OnMonitor;
    monitor->OnMonitor = [&statements, shown](TMySQLConnection *connection, const QString &text) {
        statements.append(text);
        if (shown)
            shown(connection, text);
    };
    Run("aEPaste");
    monitor->OnMonitor = shown;
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(statements.isEmpty()) << statements.join(u'\n').toStdString();
    EXPECT_EQ(Tables(db.Name()), QStringList{u"orders"_s});
}

TEST_F(ObjectCopyTest, ColumnsRoutinesAndDatabasesPaste)
{
    test::TestDatabase db;
    side_.Query(u"CREATE TABLE `%1`.t (a INT, b INT)"_s.arg(db.Name()));
    side_.Query(u"CREATE PROCEDURE `%1`.p() SELECT 1"_s.arg(db.Name()));
    side_.Query(u"CREATE FUNCTION `%1`.f() RETURNS INT RETURN 1"_s.arg(db.Name()));
    TWClient *client = OpenClient(u"Kinds"_s);
    ASSERT_NE(client, nullptr);
    Answers answers;

    ASSERT_TRUE(SelectItems(client, kind::Table, db.Name(), u"t"_s, {u"a"_s}, kind::Field));
    Run("aECopy");
    FocusNode(client, kind::Table, db.Name(), u"t"_s);
    Run("aEPaste");
    EXPECT_EQ(side_.Value(u"SELECT GROUP_CONCAT(column_name ORDER BY ordinal_position) FROM information_schema.columns "
                          "WHERE table_schema = '%1' AND table_name = 't'"_s.arg(db.Name())),
              u"a,b,a_copy"_s);

    const auto routines = [&] {
        return side_.Value(u"SELECT GROUP_CONCAT(CONCAT(routine_type, ' ', routine_name) ORDER BY routine_name) "
                           "FROM information_schema.routines WHERE routine_schema = '%1'"_s.arg(db.Name()));
    };
    ASSERT_TRUE(SelectItems(client, kind::Database, db.Name(), {}, {u"p"_s}, kind::Procedure));
    Run("aECopy");
    FocusNode(client, kind::Database, db.Name());
    Run("aEPaste");
    ASSERT_TRUE(SelectItems(client, kind::Database, db.Name(), {}, {u"f"_s}, kind::Function));
    Run("aECopy");
    FocusNode(client, kind::Database, db.Name());
    Run("aEPaste");
    EXPECT_EQ(routines(), u"FUNCTION f,FUNCTION f_copy,PROCEDURE p,PROCEDURE p_copy"_s);
    EXPECT_TRUE(answers.errors.isEmpty()) << answers.errors.join(u'\n').toStdString();

    // A database: its tables (the clone names the routines it leaves out).
    DropAfter(db.Name() + u"_copy"_s);
    ASSERT_TRUE(SelectItems(client, kind::Server, {}, {}, {db.Name()}, kind::Database));
    Run("aECopy");
    FocusNode(client, kind::Server);
    Run("aEPaste");
    EXPECT_EQ(Tables(db.Name() + u"_copy"_s), QStringList{u"t"_s});
}

TEST_F(ObjectCopyTest, DragsInOneSessionCopyAndAskBeforeTheyReplace)
{
    test::TestDatabase source, existing, empty;
    side_.Query(u"CREATE TABLE `%1`.orders (id INT, note TEXT)"_s.arg(source.Name()));
    side_.Query(u"INSERT INTO `%1`.orders VALUES (1, 'x')"_s.arg(source.Name()));
    side_.Query(u"CREATE PROCEDURE `%1`.p() SELECT 1"_s.arg(source.Name()));
    side_.Query(u"CREATE TABLE `%1`.more (id INT)"_s.arg(source.Name()));
    side_.Query(u"CREATE TABLE `%1`.orders (id INT)"_s.arg(existing.Name()));
    side_.Query(u"INSERT INTO `%1`.orders VALUES (2), (3)"_s.arg(existing.Name()));
    side_.Query(u"CREATE TABLE `%1`.other (x INT)"_s.arg(existing.Name()));
    TWClient *client = OpenClient(u"Drops"_s);
    ASSERT_NE(client, nullptr);
    const QStringList orders = {source.Name(), u"orders"_s};

    // A table onto a database node of the same session.
    EXPECT_EQ(DragNode(client, orders, client, {empty.Name()}), true);
    EXPECT_EQ(Count(empty.Name(), u"orders"_s), u"1"_s);
    // Not onto its own database.
    EXPECT_NE(DragNode(client, orders, client, {source.Name()}), true);

    // Onto a name that is taken: No keeps both, Yes replaces.
    {
        Answers answers({IDNO});
        EXPECT_EQ(DragNode(client, orders, client, {existing.Name()}), true);
        ASSERT_EQ(answers.questions.size(), 1);
        EXPECT_EQ(answers.questions.first(), main_->Preferences().LoadStr(700, u"orders"_s));
        EXPECT_EQ(Count(existing.Name(), u"orders"_s), u"2"_s);
        EXPECT_EQ(Count(source.Name(), u"orders"_s), u"1"_s);
    }
    {
        Answers answers({IDYES});
        EXPECT_EQ(DragNode(client, orders, client, {existing.Name()}), true);
        EXPECT_EQ(answers.questions.size(), 1);
        EXPECT_EQ(Count(existing.Name(), u"orders"_s), u"1"_s);
    }

    // A column onto another table, not onto its own.
    const QStringList note = {source.Name(), u"orders"_s, u"note"_s};
    EXPECT_NE(DragNode(client, note, client, orders), true);
    EXPECT_EQ(DragNode(client, note, client, {existing.Name(), u"other"_s}), true);
    EXPECT_EQ(side_.Value(u"SELECT GROUP_CONCAT(column_name ORDER BY ordinal_position) FROM information_schema.columns "
                          "WHERE table_schema = '%1' AND table_name = 'other'"_s.arg(existing.Name())),
              u"x,note"_s);

    // A column onto a table that has one of its name and whose definition was not read yet:
    // asked all the same, and No keeps the column.
    {
        Answers answers({IDNO});
        EXPECT_EQ(DragNode(client, {source.Name(), u"orders"_s, u"id"_s}, client, {existing.Name(), u"orders"_s}),
                  true);
        ASSERT_EQ(answers.questions.size(), 1);
        EXPECT_EQ(answers.questions.first(), main_->Preferences().LoadStr(701, u"id"_s));
        EXPECT_EQ(side_.Value(u"SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = '%1' "
                              "AND table_name = 'orders'"_s.arg(existing.Name())),
                  u"2"_s);
    }

    // A procedure from the list onto a database node.
    QTreeView *tree = client->Navigator()->Tree();
    const auto dragItems = [&](const QStringList &captions, int itemKind, const QStringList &target) {
        EXPECT_TRUE(SelectItems(client, kind::Database, source.Name(), {}, captions, itemKind));
        QAbstractItemView *list = client->Navigator()->ListView();
        const QModelIndex item = list->selectionModel()->selectedRows().first();
        return Drag(list, list->visualRect(item).center(), tree->viewport(),
                    [&] { return PointOf(tree, Node(client, target)); });
    };
    EXPECT_EQ(dragItems({u"p"_s}, kind::Procedure, {empty.Name()}), true);
    EXPECT_EQ(side_.Value(u"SELECT COUNT(*) FROM information_schema.routines WHERE routine_schema = '%1' "
                          "AND routine_name = 'p'"_s.arg(empty.Name())),
              u"1"_s);

    // Several list items are no drag that anything takes.
    {
        Answers answers;
        EXPECT_NE(dragItems({u"orders"_s, u"more"_s}, kind::Table, {empty.Name()}), true);
        EXPECT_TRUE(answers.questions.isEmpty());
        EXPECT_EQ(Tables(empty.Name()), QStringList{u"orders"_s});
    }
}

TEST_F(ObjectCopyTest, DragsOpenTheTransferWizardWithEveryPreset)
{
    test::TestDatabase source, target;
    side_.Query(u"CREATE TABLE `%1`.orders (id INT)"_s.arg(source.Name()));
    side_.Query(u"CREATE TABLE `%1`.orders (id INT)"_s.arg(target.Name()));
    QList<TransferCall> calls;
    test::ScriptedDialogGuard<TTransferDialog> wizard(u"DTransfer"_s, [&calls](TTransferDialog &dialog, int) {
        calls.append({dialog.Transfer, dialog.MasterConnection, dialog.MasterDatabaseName, dialog.MasterTableName,
                      dialog.SlaveConnection, dialog.SlaveDatabaseName, dialog.SlaveTableName});
        // A run in transfer mode: the wizard keeps its mode.
        dialog.Transfer = true;
        return true;
    });
    TWClient *first = OpenClient(u"Master"_s);
    TWClient *second = OpenClient(u"Slave"_s);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Side by side, as the user drags from one to the other.
    main_->MdiArea()->tileSubWindows();
    QCoreApplication::processEvents();

    // From another session's window: transfer, both sides preset.
    EXPECT_EQ(DragNode(first, {source.Name(), u"orders"_s}, second, {target.Name()}), true);
    // A table onto a table in one session: synchronisation, though the last run transferred.
    EXPECT_EQ(DragNode(second, {source.Name(), u"orders"_s}, second, {target.Name(), u"orders"_s}), true);
    // A list item of another session onto a database's list.
    FocusNode(second, kind::Database, target.Name());
    ASSERT_TRUE(SelectItems(first, kind::Database, source.Name(), {}, {u"orders"_s}, kind::Table));
    QAbstractItemView *from = first->Navigator()->ListView();
    QWidget *onto = second->Navigator()->ListView()->viewport();
    EXPECT_EQ(Drag(from, from->visualRect(from->selectionModel()->selectedRows().first()).center(), onto,
                   [onto] { return QPoint(onto->width() - 5, onto->height() - 5); }),
              true);

    ASSERT_EQ(calls.size(), 3);
    const struct {
        bool transfer;
        TCConnection *master;
        QString masterTable;
        QString slaveDatabase, slaveTable;
    } expected[] = {{true, first->Connection(), u"orders"_s, target.Name(), u""_s},
                    {false, second->Connection(), u"orders"_s, target.Name(), u"orders"_s},
                    {true, first->Connection(), u"orders"_s, target.Name(), u""_s}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].transfer, expected[i].transfer);
        EXPECT_EQ(calls[i].master, expected[i].master);
        EXPECT_EQ(calls[i].masterDatabase, source.Name());
        EXPECT_EQ(calls[i].masterTable, expected[i].masterTable);
        EXPECT_EQ(calls[i].slave, second->Connection());
        EXPECT_EQ(calls[i].slaveDatabase, expected[i].slaveDatabase);
        EXPECT_EQ(calls[i].slaveTable, expected[i].slaveTable);
    }
    // Nothing was copied by the drops themselves.
    EXPECT_EQ(Count(target.Name(), u"orders"_s), u"0"_s);
}

// Drops of the object type that no drag of this program made: another program's, which knows
// the type, the window's small number and the names, or even the bytes of one of our drags.
TEST_F(ObjectCopyTest, AnotherProgramsObjectDropsRunNothingAndAskNothing)
{
    test::TestDatabase source, existing, empty;
    side_.Query(u"CREATE TABLE `%1`.orders (id INT)"_s.arg(source.Name()));
    side_.Query(u"INSERT INTO `%1`.orders VALUES (1)"_s.arg(source.Name()));
    side_.Query(u"CREATE TABLE `%1`.orders (id INT)"_s.arg(existing.Name()));
    side_.Query(u"INSERT INTO `%1`.orders VALUES (2), (3)"_s.arg(existing.Name()));
    test::ScriptedDialogGuard<TTransferDialog> wizard(u"DTransfer"_s, [](TTransferDialog &, int) { return true; });
    TWClient *client = OpenClient(u"Forged"_s);
    ASSERT_NE(client, nullptr);
    TNavigatorPane *pane = client->Navigator();

    const auto forged = [&](bool fromList) {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream << pane->WindowId() << fromList << QList<int>{kind::Server, kind::Database, kind::Table}
               << QStringList{u"Forged"_s, source.Name(), u"orders"_s} << qint32(1);
        auto data = std::make_unique<QMimeData>();
        data->setData(u"application/x-vellomarix-object-drag"_s, bytes);
        return data;
    };
    std::vector<std::unique_ptr<QMimeData>> drags;
    drags.push_back(forged(false));
    drags.push_back(forged(true));
    drags.push_back(DragOf({Node(client, {source.Name(), u"orders"_s})})); // our bytes, not our drag
    ASSERT_NE(drags.back(), nullptr);

    QStringList statements;
    TMySQLMonitor *monitor = client->Connection()->Monitor.get();
    const auto shown = monitor->OnMonitor;
    monitor->OnMonitor = [&statements, shown](TMySQLConnection *connection, const QString &text) {
        statements.append(text);
        if (shown)
            shown(connection, text);
    };
    Answers answers({IDYES, IDYES, IDYES});
    QTreeView *tree = pane->Tree();
    // The list item of a database of that name, in the server's or a database's list.
    const auto dropOnItem = [&](int nodeKind, const QString &database, const QString &caption, const QMimeData *data) {
        FocusNode(client, nodeKind, database);
        QAbstractItemView *list = pane->ListView();
        QCoreApplication::processEvents();
        for (int row = 0; row < pane->ListModel()->rowCount(); ++row)
            if (pane->ListModel()->Caption(row) == caption)
                return DropAt(list->viewport(), list->visualRect(pane->ListModel()->index(row, 0)).center(), data);
        ADD_FAILURE() << "no item " << caption.toStdString();
        return false;
    };
    for (size_t i = 0; i < drags.size(); ++i) {
        SCOPED_TRACE(i);
        const QMimeData *data = drags[i].get();
        for (const QStringList &node : {QStringList{empty.Name()}, QStringList{existing.Name()},
                                        QStringList{existing.Name(), u"orders"_s}}) {
            SCOPED_TRACE(node.join(u'.').toStdString());
            EXPECT_FALSE(DropAt(tree->viewport(), PointOf(tree, Node(client, node)), data));
        }
        EXPECT_FALSE(dropOnItem(kind::Server, {}, existing.Name(), data));
        EXPECT_FALSE(dropOnItem(kind::Server, {}, empty.Name(), data));
        EXPECT_FALSE(dropOnItem(kind::Database, existing.Name(), u"orders"_s, data));
        EXPECT_FALSE(DropAt(pane->ListView()->viewport(), QPoint(3, pane->ListView()->viewport()->height() - 3), data));
        // Nor into the editor as a name.
        client->SetView(vwSQLEditor);
        QCoreApplication::processEvents();
        TSQLMemo *editor = client->SQLEditor()->Memo();
        editor->setText(u"SELECT 1"_s);
        DropAt(editor->viewport(), QPoint(2, 2), data);
        EXPECT_EQ(editor->text(), u"SELECT 1"_s);
        client->SetView(vwObjectBrowser);
        QCoreApplication::processEvents();
    }
    monitor->OnMonitor = shown;
    EXPECT_TRUE(answers.questions.isEmpty()) << answers.questions.join(u'\n').toStdString();
    EXPECT_EQ(wizard.Calls(), 0);
    // Reads are no harm: the lists may show the definitions of objects that other programs made.
    for (const QString &statement : std::as_const(statements))
        EXPECT_FALSE(!statement.trimmed().startsWith(u"SHOW "_s, Qt::CaseInsensitive) &&
                     (statement.contains(u"CREATE"_s) || statement.contains(u"DROP"_s) ||
                      statement.contains(u"INSERT"_s)))
            << statement.toStdString();
    EXPECT_TRUE(Tables(empty.Name()).isEmpty());
    EXPECT_EQ(Count(existing.Name(), u"orders"_s), u"2"_s);
}

TEST_F(ObjectCopyTest, ANavigatorNodeDraggedIntoTheEditorInsertsItsQuotedName)
{
    test::TestDatabase db;
    side_.Query(u"CREATE TABLE `%1`.t (`we``ird` INT)"_s.arg(db.Name()));
    TWClient *client = OpenInEditor(AddSession(u"Editor"_s));
    ASSERT_NE(client, nullptr);
    TSQLMemo *editor = client->SQLEditor()->Memo();
    editor->setText(u"SELECT * FROM ;"_s);
    editor->setCursorPosition(0, 14);
    QTreeView *tree = client->Navigator()->Tree();
    // A column: a node the navigator does not select, so the editor stays in sight.
    const QModelIndex column = Node(client, {db.Name(), u"t"_s, u"we`ird"_s});
    ASSERT_TRUE(column.isValid());
    EXPECT_EQ(Drag(tree, PointOf(tree, column), editor->viewport(), [] { return QPoint(2, 2); }), true);
    EXPECT_TRUE(editor->text().contains(u"`we``ird`"_s)) << editor->text().toStdString();
}

} // namespace
} // namespace vx
