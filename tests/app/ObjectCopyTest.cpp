// Copy, paste and drops of objects in client windows on the test server: the clipboard's
// content, the clones seen on a side connection, the replace questions and the transfer wizard.

#include "access/MySQLMonitor.h"
#include "app/client/ActionEnabling.h"
#include "app/client/WClient.h"
#include "app/editor/SQLMemo.h"
#include "app/launchers/TransferDialog.h"
#include "app/mainwindow/WMain.h"
#include "app/navigator/NavigatorModel.h"
#include "app/navigator/ObjectKinds.h"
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
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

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

    // Moves the drag over the point of the widget and drops it there when it is taken; whether
    // it was taken.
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
    static bool DropOnNode(TWClient *client, const QModelIndex &node, const QMimeData *data)
    {
        QTreeView *tree = client->Navigator()->Tree();
        tree->scrollTo(node);
        return DropAt(tree->viewport(), tree->visualRect(node).center(), data);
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

TEST_F(ObjectCopyTest, DropsInOneSessionCopyAndAskBeforeTheyReplace)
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

    // A table onto a database node of the same session.
    std::unique_ptr<QMimeData> table = DragOf({Node(client, {source.Name(), u"orders"_s})});
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(DropOnNode(client, Node(client, {empty.Name()}), table.get()));
    EXPECT_EQ(Count(empty.Name(), u"orders"_s), u"1"_s);
    // Not onto its own database.
    EXPECT_FALSE(DropOnNode(client, Node(client, {source.Name()}), table.get()));

    // Onto a name that is taken: No keeps both, Yes replaces.
    {
        Answers answers({IDNO});
        EXPECT_TRUE(DropOnNode(client, Node(client, {existing.Name()}), table.get()));
        ASSERT_EQ(answers.questions.size(), 1);
        EXPECT_EQ(answers.questions.first(), main_->Preferences().LoadStr(700, u"orders"_s));
        EXPECT_EQ(Count(existing.Name(), u"orders"_s), u"2"_s);
        EXPECT_EQ(Count(source.Name(), u"orders"_s), u"1"_s);
    }
    {
        Answers answers({IDYES});
        EXPECT_TRUE(DropOnNode(client, Node(client, {existing.Name()}), table.get()));
        EXPECT_EQ(answers.questions.size(), 1);
        EXPECT_EQ(Count(existing.Name(), u"orders"_s), u"1"_s);
    }

    // A column onto another table, not onto its own.
    std::unique_ptr<QMimeData> column = DragOf({Node(client, {source.Name(), u"orders"_s, u"note"_s})});
    ASSERT_NE(column, nullptr);
    EXPECT_FALSE(DropOnNode(client, Node(client, {source.Name(), u"orders"_s}), column.get()));
    EXPECT_TRUE(DropOnNode(client, Node(client, {existing.Name(), u"other"_s}), column.get()));
    EXPECT_EQ(side_.Value(u"SELECT GROUP_CONCAT(column_name ORDER BY ordinal_position) FROM information_schema.columns "
                          "WHERE table_schema = '%1' AND table_name = 'other'"_s.arg(existing.Name())),
              u"x,note"_s);

    // A column onto a table that has one of its name and whose definition was not read yet:
    // asked all the same, and No keeps the column.
    {
        std::unique_ptr<QMimeData> id = DragOf({Node(client, {source.Name(), u"orders"_s, u"id"_s})});
        ASSERT_NE(id, nullptr);
        Answers answers({IDNO});
        EXPECT_TRUE(DropOnNode(client, Node(client, {existing.Name(), u"orders"_s}), id.get()));
        ASSERT_EQ(answers.questions.size(), 1);
        EXPECT_EQ(answers.questions.first(), main_->Preferences().LoadStr(701, u"id"_s));
        EXPECT_EQ(side_.Value(u"SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = '%1' "
                              "AND table_name = 'orders'"_s.arg(existing.Name())),
                  u"2"_s);
    }

    // A procedure from the list onto a database node.
    FocusNode(client, kind::Database, source.Name());
    ASSERT_TRUE(SelectItems(client, kind::Database, source.Name(), {}, {u"p"_s}, kind::Procedure));
    std::unique_ptr<QMimeData> procedure = DragOf(client->Navigator()->ListView()->selectionModel()->selectedRows());
    ASSERT_NE(procedure, nullptr);
    EXPECT_TRUE(DropOnNode(client, Node(client, {empty.Name()}), procedure.get()));
    EXPECT_EQ(side_.Value(u"SELECT COUNT(*) FROM information_schema.routines WHERE routine_schema = '%1' "
                          "AND routine_name = 'p'"_s.arg(empty.Name())),
              u"1"_s);

    // Several list items are no drag that anything takes.
    ASSERT_TRUE(SelectItems(client, kind::Database, source.Name(), {}, {u"orders"_s, u"more"_s}, kind::Table));
    std::unique_ptr<QMimeData> several = DragOf(client->Navigator()->ListView()->selectionModel()->selectedRows());
    ASSERT_NE(several, nullptr);
    EXPECT_FALSE(DropOnNode(client, Node(client, {empty.Name()}), several.get()));
}

TEST_F(ObjectCopyTest, DropsOpenTheTransferWizardWithEveryPreset)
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

    // From another session's window: transfer, both sides preset.
    std::unique_ptr<QMimeData> table = DragOf({Node(first, {source.Name(), u"orders"_s})});
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(DropOnNode(second, Node(second, {target.Name()}), table.get()));
    // A table onto a table in one session: synchronisation, though the last run transferred.
    std::unique_ptr<QMimeData> own = DragOf({Node(second, {source.Name(), u"orders"_s})});
    EXPECT_TRUE(DropOnNode(second, Node(second, {target.Name(), u"orders"_s}), own.get()));
    // A list item of another session onto a database's list.
    FocusNode(second, kind::Database, target.Name());
    ASSERT_TRUE(SelectItems(first, kind::Database, source.Name(), {}, {u"orders"_s}, kind::Table));
    std::unique_ptr<QMimeData> item = DragOf(first->Navigator()->ListView()->selectionModel()->selectedRows());
    ASSERT_NE(item, nullptr);
    QAbstractItemView *list = second->Navigator()->ListView();
    EXPECT_TRUE(
        DropAt(list->viewport(), QPoint(list->viewport()->width() - 5, list->viewport()->height() - 5), item.get()));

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

TEST_F(ObjectCopyTest, ANavigatorNodeDroppedIntoTheEditorInsertsItsQuotedName)
{
    test::TestDatabase db;
    side_.Query(u"CREATE TABLE `%1`.`we``ird` (a INT)"_s.arg(db.Name()));
    TWClient *client = OpenClient(u"Editor"_s);
    ASSERT_NE(client, nullptr);
    client->SetView(vwSQLEditor);
    QCoreApplication::processEvents();
    TSQLMemo *editor = client->SQLEditor()->Memo();
    editor->setText(u"SELECT * FROM ;"_s);
    editor->setCursorPosition(0, 14);
    std::unique_ptr<QMimeData> table = DragOf({Node(client, {db.Name(), u"we`ird"_s})});
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(DropAt(editor->viewport(), QPoint(2, 2), table.get()));
    EXPECT_TRUE(editor->text().contains(u"`we``ird`"_s)) << editor->text().toStdString();
}

} // namespace
} // namespace vx
