// The import, export and table maintenance actions of a client window against the test server:
// what each wizard is given for the navigator's node, the object list's selection or the
// focused grid, chosen from the menus with recording wizards in place of the real ones.

#include "access/MySQLMonitor.h"
#include "app/grid/DBMySQLGrid.h"
#include "app/base/ExportDialog.h"
#include "app/base/ImportDialog.h"
#include "app/base/TableServiceDialog.h"
#include "app/base/ObjectKinds.h"
#include "app/navigator/ObjectListModel.h"
#include "app/panes/DataBrowserPane.h"
#include "app/panes/NavigatorPane.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Event.h"
#include "model/Routine.h"
#include "model/Trigger.h"
#include "model/View.h"
#include "settings/Session.h"
#include "tests/app/ClientFixture.h"
#include "tests/app/ScriptedDialog.h"

#include <QDir>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;

// "table:a", "view:v", "routine:p", "event:e", "trigger:t" for each object, in order.
QStringList Describe(const std::vector<TExportObject> &objects)
{
    QStringList names;
    for (const TExportObject &object : objects)
        std::visit(
            [&names](auto *item) {
                using T = std::remove_pointer_t<decltype(item)>;
                // Views have no alternative of their own in the variant: they arrive as TCTable
                // pointers, so only the dynamic_cast tells them from tables.
                if constexpr (std::is_same_v<T, TCTable>)
                    names << (dynamic_cast<TCView *>(item) ? u"view:"_s : u"table:"_s) + item->Name;
                else if constexpr (std::is_same_v<T, TCRoutine>)
                    names << u"routine:"_s + item->Name;
                else if constexpr (std::is_same_v<T, TCEvent>)
                    names << u"event:"_s + item->Name;
                else
                    names << u"trigger:"_s + item->Name;
            },
            object);
    return names;
}

// The kind of each object, tables and views alike (both come from the table list).
QStringList Kinds(QStringList objects)
{
    // "view:v_totals" is cut at the colon to "view" and then becomes "table"; "routine:p_count"
    // becomes "routine". The order of the list is kept, since that is what the caller compares.
    for (QString &object : objects)
        object = object.section(u':', 0, 0).replace(u"view"_s, u"table"_s);
    return objects;
}

QStringList Sorted(QStringList objects)
{
    objects.sort();
    return objects;
}

// The export wizard's place: records what Execute was given and "writes" Next.
class RecordingExport : public QDialog, public TExportDialog {
public:
    // The launcher hands its arguments over in the dialog's fields before the call, so they are
    // copied here at the moment of Execute. Filename is the way back: it carries the "written"
    // file, from which the launcher takes the next start folder.
    bool Execute() override
    {
        ++Calls;
        Type = ExportType;
        Given = Connection;
        Objects = Describe(DBObjects);
        Grid = DBGrid;
        // True if a text or file contents planted by the test is still set, meaning the launcher
        // didn't clear the sources it doesn't use.
        Stale = SQLText.has_value() || FileBytes.has_value();
        Folder = DefaultFilename;
        Filename = Next;
        return true;
    }
    bool ExecuteFile(const QString &) override { return false; }

    // -1 marks that no call has been recorded yet.
    int Calls = 0, Type = -1;
    TCConnection *Given = nullptr;
    QStringList Objects;
    TDBMySQLGrid *Grid = nullptr;
    bool Stale = false;
    QString Folder, Next;
};

// The import wizard's place: records what Execute was given and answers Answer, the chosen
// file's folder in Path.
class RecordingImport : public QDialog, public TImportDialog {
public:
    // Path serves both ways: on entry it holds the folder to start in, on return the chosen one.
    bool Execute() override
    {
        ++Calls;
        Type = ImportType;
        Given = Connection;
        // A missing database or table is recorded as an empty name, so the tests can compare names
        // without checking pointers.
        DatabaseName = Database ? Database->Name : QString();
        TableName = Table ? Table->Name : QString();
        Stale = Text != nullptr || bool(OnLoadStream);
        Folder = Path;
        // A cancelled dialog leaves Path as it was, so the launcher finds no new folder to keep.
        if (Answer)
            Path = Next;
        return Answer;
    }
    bool ExecuteFile(const QString &) override { return false; }

    int Calls = 0, Type = -1;
    TCConnection *Given = nullptr;
    QString DatabaseName, TableName;
    bool Stale = false, Answer = true;
    QString Folder, Next;
};

// Registers a dialog of type T under a name for as long as this object lives. The arrow looks the
// dialog up by that name at each use, so the test reaches the object that the name yields, and the
// cast gives null if that is not a T.
template <class T> class Registered {
public:
    explicit Registered(const QString &name) : name_(name)
    {
        RegisterDialog(name_, [] { return new T; });
    }
    ~Registered() { UnregisterDialog(name_); }
    T *operator->() const { return dynamic_cast<T *>(Dialog(name_)); }

private:
    QString name_;
};

class ToolLaunchersTest : public test::ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        db_ = database_.Name();
        // The quoted database with its dot replaces each %1 below: for a database named x,
        // "%1a_items" becomes "`x`.a_items".
        const QString d = u"`"_s + db_ + u"`."_s;
        // Tables come first because the views and triggers refer to them. a_items has one trigger,
        // b_orders two and c_notes none, which lets the tests see which triggers follow which
        // table. The two rows in b_orders are what the grid test waits for.
        for (const QString &sql : {
                 u"CREATE TABLE %1a_items (id INT PRIMARY KEY, n INT)"_s,
                 u"CREATE TABLE %1b_orders (id INT PRIMARY KEY, total INT)"_s,
                 u"CREATE TABLE %1c_notes (id INT PRIMARY KEY, note VARCHAR(20))"_s,
                 u"CREATE VIEW %1v_totals AS SELECT SUM(total) AS s FROM %1b_orders"_s,
                 u"CREATE TRIGGER %1items_ins BEFORE INSERT ON %1a_items FOR EACH ROW SET NEW.n = 1"_s,
                 u"CREATE TRIGGER %1orders_ins BEFORE INSERT ON %1b_orders FOR EACH ROW SET NEW.total = NEW.total"_s,
                 u"CREATE TRIGGER %1orders_upd BEFORE UPDATE ON %1b_orders FOR EACH ROW SET NEW.total = NEW.total"_s,
                 u"CREATE PROCEDURE %1p_count() SELECT COUNT(*) FROM %1a_items"_s,
                 u"CREATE FUNCTION %1f_one() RETURNS INT DETERMINISTIC RETURN 1"_s,
                 u"CREATE EVENT %1e_tick ON SCHEDULE EVERY 1 DAY DO DELETE FROM %1c_notes"_s,
                 u"INSERT INTO %1b_orders VALUES (1, 10), (2, 20)"_s,
             })
            side_.Query(sql.arg(d));
        // An account that sees the test's database alone (and information_schema), so that
        // "every database" is known.
        user_ = u"vxl%1_launch"_s.arg(QCoreApplication::applicationPid());
        side_.Query(u"CREATE USER '%1'@'%' IDENTIFIED BY 'Launch-1'"_s.arg(user_));
        side_.Query(u"GRANT ALL PRIVILEGES ON `%1`.* TO '%2'@'%'"_s.arg(db_, user_));
    }
    void TearDown() override
    {
        ClientFixture::TearDown();
        // IF EXISTS keeps this valid when SetUp ended before the account was made.
        side_.Query(u"DROP USER IF EXISTS '%1'@'%'"_s.arg(user_));
    }

    // Opens a window under the restricted account and makes it the active one, since the actions
    // under test depend on the focus. It returns null if the window didn't open, so callers assert
    // on it first.
    TWClient *OpenClient()
    {
        TWClient *client = Open(AddSession(u"Launch"_s, user_, u"Launch-1"_s));
        if (client) {
            QApplication::setActiveWindow(main_.get());
            Activate(client);
        }
        return client;
    }

    static void Click(QWidget *widget, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(widget, Qt::LeftButton, modifiers, at);
        QCoreApplication::processEvents();
    }
    // A navigator node chosen by a click (from another node, so that the click moves there).
    void ClickNode(TWClient *client, int kind, const QString &database = {}, const QString &table = {})
    {
        client->Navigator()->SelectNode(kind, database, table); // unfolds it
        QTreeView *tree = client->Navigator()->Tree();
        // The index is persistent because selecting another node may change the model's rows
        // before the click uses it.
        const QPersistentModelIndex node = tree->currentIndex();
        // The selection is moved off the node first, as a click on the current node would change
        // nothing. The server node itself needs a different place to come from, the test's
        // database.
        if (kind == kind::Server)
            client->Navigator()->SelectNode(kind::Database, db_);
        else
            client->Navigator()->SelectNode(kind::Server);
        // The click goes to viewport coordinates, so the node has to be scrolled into view first.
        tree->scrollTo(node);
        Click(tree->viewport(), tree->visualRect(node).center());
        QTest::qWait(50);
    }
    // The list of a navigator node, its items chosen by clicks (the first alone, the others
    // with Ctrl); without names a click on the list's free space.
    void ClickListItems(TWClient *client, int kind, const QString &database, const QString &table,
                        const QStringList &names)
    {
        ClickNode(client, kind, database, table);
        // The list follows the navigator once the window's requests are done.
        ASSERT_TRUE(test::Eventually(5000, [&] { return client->Navigator()->ListModel()->ContainerKind() == kind; }));
        QAbstractItemView *view = client->Navigator()->ListView();
        TObjectListModel *list = client->Navigator()->ListModel();
        // Sorted by name through the column header: the list's order is the server's otherwise.
        QHeaderView *header = client->findChild<QTreeView *>(u"FList"_s)->header();
        // Five pixels into the first section, at half the header's height: a point on the first
        // column's caption.
        Click(header->viewport(), QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
        if (names.isEmpty()) {
            // Ten pixels under the last row lies on no item, so nothing in the list is selected
            // and the action has to go by the list's node.
            const QRect last = view->visualRect(list->index(list->rowCount() - 1, 0));
            Click(view->viewport(), QPoint(last.center().x(), last.bottom() + 10));
        }
        // Rows are found by caption because their position depends on the sort order. The first
        // name replaces the selection and the others extend it. A name that isn't in the list is
        // passed over silently and shows up only in the test's later comparison.
        for (const QString &name : names)
            for (int row = 0; row < list->rowCount(); ++row)
                if (list->Caption(row) == name)
                    Click(view->viewport(), view->visualRect(list->index(row, 0)).center(),
                          name == names.first() ? Qt::NoModifier : Qt::ControlModifier);
    }
    // The statements the window's connection sends from now on.
    void Record(TWClient *client)
    {
        TMySQLMonitor *monitor = client->Connection()->Monitor.get();
        ASSERT_NE(monitor, nullptr);
        // The handler already in place is kept and called after recording, so the window's own log
        // goes on. Each call of Record adds one more layer, and a second call on the same window
        // would record every statement twice.
        const auto shown = monitor->OnMonitor;
        monitor->OnMonitor = [this, shown](TMySQLConnection *connection, const QString &text) {
            sent_ << text;
            if (shown)
                shown(connection, text);
        };
    }

    // Made before the main window, whose start looks for its dialogs.
    Registered<RecordingExport> export_{u"DExport"_s};
    Registered<RecordingImport> import_{u"DImport"_s};
    // Filled by the service_ callback, and declared before it so that it exists as long as the
    // callback can run.
    struct {
        int service = -1;
        TCConnection *connection = nullptr;
        QString database, table;
    } serviceSeen_;
    test::ScriptedDialogGuard<TTableServiceDialog> service_{
        u"DTableService"_s, [this](TTableServiceDialog &d, int) {
            // The presets are copied before the next line changes one of them, so the record shows
            // what the launcher set.
            serviceSeen_ = {d.PresetService, d.Connection, d.Database ? d.Database->Name : QString(),
                            d.Table ? d.Table->Name : QString()};
            d.PresetService = TTableServiceDialog::tsRepair; // as an earlier caller may leave it
            return true;
        }};
    test::SideConnection side_;
    test::TestDatabase database_;
    QString db_, user_;
    QStringList sent_;
    QTemporaryDir files_;
};

TEST_F(ToolLaunchersTest, ExportsTakeTheGridOrTheObjectsOfTheFocusAndKeepNothingOfAnEarlierCall)
{
    test::Boxes boxes;
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    // Opens the rows of b_orders and clicks a cell to move the focus into the grid. A failed
    // ASSERT in here leaves only the lambda, which is why the loop below asks for a fatal failure
    // after each focus step.
    const auto browseGrid = [&] {
        ClickNode(client, kind::Table, db_, u"b_orders"_s);
        QTest::keyClick(client->Navigator()->Tree(), Qt::Key_F7);
        ASSERT_TRUE(test::Eventually(5000, [&] { return client->DataBrowser()->Grid()->model()->rowCount() == 2; }));
        TDBMySQLGrid *grid = client->DataBrowser()->Grid();
        Click(grid->viewport(), grid->visualRect(grid->model()->index(0, 1)).center());
        ASSERT_TRUE(grid->hasFocus());
    };
    const struct {
        const char *name;
        std::function<void()> focus;
        const char *action;
        int type;
        // An empty list also means that the dialog must be given no objects at all, since the
        // recorded list is compared with it.
        QStringList objects; // empty: the grid
        bool anyOrderInItsKind = false;
    } cases[] = {
        {"the root, nothing selected in its list: every table, view, routine and trigger, no event",
         [&] { ClickListItems(client, kind::Server, {}, {}, {}); },
         "aFExportSQL",
         TExportDialog::etSQL,
         {u"table:a_items"_s, u"table:b_orders"_s, u"table:c_notes"_s, u"view:v_totals"_s, u"routine:f_one"_s,
          u"routine:p_count"_s, u"trigger:items_ins"_s, u"trigger:orders_ins"_s, u"trigger:orders_upd"_s},
         true},
        {"two tables and a view in the database's list: each table followed by its triggers",
         [&] {
             // The expected lists follow the names as sorted by ClickListItems, with the triggers
             // put in behind their own table.
             ClickListItems(client, kind::Database, db_, {}, {u"a_items"_s, u"b_orders"_s, u"v_totals"_s});
         },
         "aFExportCSV",
         TExportDialog::etCSV,
         {u"table:a_items"_s, u"trigger:items_ins"_s, u"table:b_orders"_s, u"trigger:orders_ins"_s,
          u"trigger:orders_upd"_s, u"view:v_totals"_s}},
        {"the same printed",
         [&] {
             ClickListItems(client, kind::Database, db_, {}, {u"a_items"_s, u"b_orders"_s, u"v_totals"_s});
         },
         "aFPrint",
         TExportDialog::etPrint,
         {u"table:a_items"_s, u"trigger:items_ins"_s, u"table:b_orders"_s, u"trigger:orders_ins"_s,
          u"trigger:orders_upd"_s, u"view:v_totals"_s}},
        {"the grid focused: its rows, not the table", browseGrid, "aFExportCSV", TExportDialog::etCSV, {}},
        {"a table, a procedure and an event chosen: the event too",
         [&] {
             // The cases build on each other: the one before leaves the focus in the grid, so this
             // key goes there before the list is used again.
             QTest::keyClick(client->DataBrowser()->Grid(), Qt::Key_F6);
             ClickListItems(client, kind::Database, db_, {}, {u"b_orders"_s, u"p_count"_s, u"e_tick"_s});
         },
         "aFExportSQL",
         TExportDialog::etSQL,
         {u"table:b_orders"_s, u"trigger:orders_ins"_s, u"trigger:orders_upd"_s, u"event:e_tick"_s,
          u"routine:p_count"_s}},
        {"a trigger in its table's list",
         [&] { ClickListItems(client, kind::Table, db_, u"b_orders"_s, {u"orders_upd"_s}); },
         "aFExportSQL",
         TExportDialog::etSQL,
         {u"trigger:orders_upd"_s}},
        {"a table node in the navigator: the table and its triggers",
         [&] { ClickNode(client, kind::Table, db_, u"a_items"_s); },
         "aFExportHTML",
         TExportDialog::etHTML,
         {u"table:a_items"_s, u"trigger:items_ins"_s}},
    };
    // Each run "writes" into a folder of its own; the next one starts there (a print's
    // temporary file is no folder to start in).
    QString folder = QDir::cleanPath(client->Session()->Path);
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.focus();
        // Without this check a focus step that failed would let the action run on whatever was
        // selected before.
        if (::testing::Test::HasFatalFailure())
            return;
        // What an earlier call, maybe of another window, may have left.
        export_->DBGrid = c.objects.isEmpty() ? nullptr : client->DataBrowser()->Grid();
        export_->SQLText = u"stale"_s;
        export_->FileBytes = QByteArray("stale");
        // Cleared for the same reason: the dialog must get its connection anew at each call.
        export_->Connection = nullptr;
        const QString next = files_.filePath(QString::number(++run));
        QDir().mkpath(next);
        export_->Next = next + u"/out.txt"_s;
        const int calls = export_->Calls;
        ChooseMenuEntry(QString::fromLatin1(c.action));
        ASSERT_EQ(export_->Calls, calls + 1);
        EXPECT_EQ(export_->Type, c.type);
        EXPECT_EQ(export_->Given, client->Connection());
        // For the root, two looser checks replace the exact one: the sequence of kinds, and the
        // full set of names. Tables and views count as one kind in the first, because the server
        // may mix them.
        if (c.anyOrderInItsKind) {
            // The lists keep the server's order: the kinds' order is the launcher's.
            EXPECT_EQ(Kinds(export_->Objects), Kinds(c.objects));
            EXPECT_EQ(Sorted(export_->Objects), Sorted(c.objects));
        } else {
            EXPECT_EQ(export_->Objects, c.objects);
        }
        EXPECT_EQ(export_->Grid, c.objects.isEmpty() ? client->DataBrowser()->Grid() : nullptr);
        EXPECT_FALSE(export_->Stale);
        // Each call starts where the last real export ended. Run 1 starts in the session's path
        // and run 2 in folder 1. Run 3, the print, starts in folder 2 and leaves it in place, so
        // run 4 starts in folder 2 again and not in folder 3.
        EXPECT_EQ(export_->Folder, folder + u'/');
        if (c.type != TExportDialog::etPrint)
            folder = next;
        EXPECT_EQ(client->ExplorerFolder(), folder);
    }
    // The session keeps the last folder with a trailing slash, while the explorer's folder has
    // none.
    EXPECT_EQ(client->Session()->Path, folder + u'/');
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

TEST_F(ToolLaunchersTest, ImportsTakeTheListItemOrTheNodeAndASuccessReadsEveryListAgain)
{
    test::Boxes boxes;
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    const struct {
        const char *name;
        std::function<void()> focus;
        const char *action;
        int type;
        // Plain markers instead of names, because the test's database has a name of its own that
        // is put in for "db" when comparing.
        const char *database, *table; // "" for none; "db" for the test's
        bool imported;
    } cases[] = {
        {"a table in the database's list, imported",
         [&] { ClickListItems(client, kind::Database, db_, {}, {u"c_notes"_s}); }, "aFImportCSV",
         TImportDialog::itCSV, "db", "c_notes", true},
        {"a database in the server's list, cancelled",
         [&] { ClickListItems(client, kind::Server, {}, {}, {db_}); }, "aFImportSQL", TImportDialog::itSQL, "db",
         "", false},
        {"a table node in the navigator, imported",
         [&] { ClickNode(client, kind::Table, db_, u"b_orders"_s); }, "aFImportExcel", TImportDialog::itExcel,
         "db", "b_orders", true},
    };
    QString folder = QDir::cleanPath(client->Session()->Path);
    int run = 0;
    // Called once, ahead of the loop, because each call would add another recorder.
    Record(client);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.focus();
        // What an earlier call may have left.
        QString text;
        // Points to a variable of this round only. Stale tells whether the launcher had reset it,
        // together with the stream callback, by the time Execute ran.
        import_->Text = &text;
        import_->OnLoadStream = [](QByteArrayView, unsigned) {};
        import_->Connection = nullptr;
        import_->Answer = c.imported;
        const QString next = files_.filePath(QString::number(++run));
        // The import dialog gives back a folder with its slash, where the export dialog gives a
        // file name.
        import_->Next = next + u'/';
        const int calls = import_->Calls;
        // Choosing the item sends statements too. They are dropped here so that only those
        // following the menu entry are judged.
        sent_.clear();
        ChooseMenuEntry(QString::fromLatin1(c.action));
        ASSERT_EQ(import_->Calls, calls + 1);
        EXPECT_EQ(import_->Type, c.type);
        EXPECT_EQ(import_->Given, client->Connection());
        EXPECT_EQ(import_->DatabaseName, qstrcmp(c.database, "db") == 0 ? db_ : QString());
        EXPECT_EQ(import_->TableName, QString::fromLatin1(c.table));
        EXPECT_FALSE(import_->Stale);
        // Run 1 moves the start to folder 1. The cancelled run 2 starts there and changes nothing,
        // so run 3 starts in folder 1 once more.
        EXPECT_EQ(import_->Folder, folder + u'/');
        // A success reads the databases and the list's own objects again; nothing else does.
        const auto reread = [&] {
            // Both are needed: a statement on SCHEMATA for the databases, and one that names the
            // test's database for the list's objects.
            return !sent_.filter(u"SCHEMATA"_s).isEmpty() && !sent_.filter(db_).isEmpty();
        };
        if (c.imported) {
            folder = next;
            EXPECT_TRUE(test::Eventually(5000, reread)) << sent_.join(u'\n').toStdString();
        } else {
            // There is nothing to wait for when no statement is expected, so a fixed time is given
            // in which an unwanted one could appear.
            QTest::qWait(200);
            EXPECT_TRUE(sent_.filter(u"SCHEMATA"_s).isEmpty()) << sent_.join(u'\n').toStdString();
        }
        EXPECT_EQ(client->ExplorerFolder(), folder);
    }
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

TEST_F(ToolLaunchersTest, TheMaintenanceActionPresetsTheWindowsTableAndOpensBareWithoutAWindow)
{
    test::Boxes boxes;
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    ClickNode(client, kind::Table, db_, u"b_orders"_s);
    ChooseMenuEntry(u"aTTableService"_s);
    ASSERT_EQ(service_.Calls(), 1);
    // The preset must come from the launcher at each call. The callback leaves tsRepair in the
    // field, so the same check after the second call fails if the launcher relies on what is
    // there.
    EXPECT_EQ(serviceSeen_.service, TTableServiceDialog::tsStored);
    EXPECT_EQ(serviceSeen_.connection, client->Connection());
    EXPECT_EQ(serviceSeen_.database, db_);
    EXPECT_EQ(serviceSeen_.table, u"b_orders"_s);

    // With its only client window closed, the action still opens the dialog. The connection,
    // database and table of the first call must be gone, as nothing stands behind them any more.
    ASSERT_TRUE(Close(client));
    ChooseMenuEntry(u"aTTableService"_s);
    ASSERT_EQ(service_.Calls(), 2);
    EXPECT_EQ(serviceSeen_.service, TTableServiceDialog::tsStored);
    EXPECT_EQ(serviceSeen_.connection, nullptr);
    EXPECT_EQ(serviceSeen_.database, QString());
    EXPECT_EQ(serviceSeen_.table, QString());
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

} // namespace
} // namespace vx
