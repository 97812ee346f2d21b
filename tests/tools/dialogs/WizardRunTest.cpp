/*
 * Runs the export and import wizards from first page to last against a live MySQL server and
 * compares what ends up in files and tables. A test prepares tables or files, registers with
 * WhenShown what the user would do, and then calls Execute or ExecuteFile, which shows the dialog
 * and lets that callback click through it. The click that leads to the run returns when the run is
 * over, so the error list is read right after it and before Close. Results are mostly read through
 * side rather than through the connection the dialogs use. ODBCWizardTest adds an SQLite database
 * as a source.
 */
#include "tests/support/TestSupport.h"
#include "tools/dialogs/DExport.h"
#include "tools/dialogs/DImport.h"
#include "tools/dialogs/ToolsRunPanel.h"
#include "tools/dialogs/WizardNav.h"

#include "access/CodePage.h"
#include "access/MySQLDataSet.h"
#include "access/MySQLWaitLoop.h"
#include "access/odbc/ODBCSource.h"
#include "model/Procedure.h"
#include "model/Trigger.h"
#include "model/Variables.h"
#include "app/grid/DBMySQLGrid.h"
#include "settings/forms/Dialogs_Ext.h"
#include "settings/forms/UIFunctions.h"
#include "tests/tools/ImportFixture.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/HookGuards.h"
#include "tools/Export.h"
#include "tools/Import.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <utility>

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

// Looks a child up by type and object name. A missing one is reported as a failure but still
// returned as null, so the caller has to reckon with null, as Click and Set do.
template <class T> T *Child(QWidget *dialog, const QString &name)
{
    T *child = dialog->findChild<T *>(name);
    EXPECT_NE(child, nullptr) << name.toStdString();
    return child;
}

void Click(QWidget *dialog, const QString &name)
{
    if (auto *button = Child<QAbstractButton>(dialog, name)) {
        // A disabled button ignores the click, and the test would fail later on the wrong page;
        // this check names the button at once.
        EXPECT_TRUE(button->isEnabled()) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

// Checks or unchecks a box as a user does: by pressing Space on it when it is not as wanted.
void Set(QWidget *dialog, const QString &name, bool checked)
{
    auto *box = Child<QAbstractButton>(dialog, name);
    // Space toggles a check box, so pressing it on one that is already as wanted would undo the
    // state.
    if (box && box->isChecked() != checked) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
    }
}

// Clicks the list's item of that text, with Ctrl to add it to the selection.
void ClickItem(QWidget *dialog, const QString &text, Qt::KeyboardModifiers modifiers = {})
{
    auto *list = Child<QListWidget>(dialog, u"FTables"_s);
    const QList<QListWidgetItem *> found = list ? list->findItems(text, Qt::MatchExactly) : QList<QListWidgetItem *>();
    // A fatal assertion leaves only this helper; the calling test goes on and reports the missing
    // selection itself.
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    // Item rectangles are in viewport coordinates, so the click has to go to the viewport and not
    // to the list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(found.first()).center());
}

// The header texts from left to right, or an empty list for a null tree.
QStringList Captions(QTreeWidget *tree)
{
    QStringList captions;
    for (int i = 0; tree && i < tree->columnCount(); ++i)
        captions.append(tree->headerItem()->text(i));
    return captions;
}

QByteArray Read(const QString &path)
{
    QFile file(path);
    // A missing file gives a marker text, so that it cannot be mistaken for an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class WizardRunTest : public ImportFixture {
protected:
    void SetUp() override
    {
        ImportFixture::SetUp();
        TPExport &e = *preferences_->Export;
        TPImport &i = *preferences_->Import;
        // Export and import get the same separator, quoting and headline, so a file written by one
        // can be read by the other. With quote kind 1 text values are quoted and numbers are not,
        // as the expected files below show.
        e.CSVSeparatorType = i.CSVSeparatorType = stChar;
        e.CSVSeparator = i.CSVSeparator = u';';
        e.CSVQuote = i.CSVQuote = 1;
        e.CSVQuoteChar = i.CSVQuoteChar = u'"';
        e.CSVHeadline = i.CSVHeadline = true;
        i.StopOnError = true;
        i.ShowErrors = true;
        i.LoadDataFile = false;
    }
    void TearDown() override
    {
        // A callback still waiting for a dialog refers to locals of the test that has ended, so it
        // must be dropped before another dialog can set it off.
        DropPendingWhenShown();
        ImportFixture::TearDown();
    }
    QString Out(const QString &name) const { return dir.filePath(name); }

    // Exports the objects through the wizard; prepare sets the option page's boxes.
    bool Export(int type, std::vector<TExportObject> objects, const QString &file,
                std::function<void(TDExport *)> prepare = {}, std::function<void(TTExport &)> created = {})
    {
        TDExport dialog(*preferences_);
        dialog.ExportType = type;
        dialog.Connection = connection.get();
        dialog.DBObjects = std::move(objects);
        dialog.CodePage = CP_UTF8;
        dialog.OnToolCreated = std::move(created);
        // Registered before ExecuteFile, because that call returns only after the dialog has
        // closed; whatever a user would do has to happen inside the callback. The prepare function
        // runs first, on the page the wizard opens with, and may itself move on to a later page.
        WhenShown<TDExport>([&](TDExport *shown) {
            if (prepare)
                prepare(shown);
            // Over the fields page of a single table to the run.
            for (int page = 0; page < TDExport::PageCount && shown->Nav().ActivePage() != TDExport::TSExecute; ++page)
                Click(shown, u"FBForward"_s);
            Click(shown, u"FBCancel"_s); // Close
        });
        return dialog.ExecuteFile(file);
    }

    // The second database, into which the dump is imported, so that both copies can be compared on
    // one server.
    TestDatabase db2;
    QTemporaryDir dir;
};

TEST_F(WizardRunTest, AnSQLDumpGoesThroughBothWizardsIntoAFreshDatabase)
{
    // Every byte value from 00 to FF as 512 hex digits. The blob made from them holds zero bytes,
    // quotes, backslashes and line breaks, which a dump has to carry unharmed.
    QString bytes;
    for (int i = 0; i < 256; ++i)
        bytes += u"%1"_s.arg(i, 2, 16, QLatin1Char('0'));
    // The order matters: parent exists before the foreign key names it, and the trigger comes
    // after the rows, so that row 1 of child keeps its NULL note. The procedure has semicolons
    // both between its statements and inside a string, where splitting the dump at each one would
    // break it.
    for (const QString &sql : {
             u"CREATE TABLE parent (id INT PRIMARY KEY, name VARCHAR(20) CHARACTER SET utf8mb4 NULL) ENGINE=InnoDB"_s,
             u"CREATE TABLE child (id INT PRIMARY KEY, parent_id INT NULL, data LONGBLOB NULL, note VARCHAR(20) "
             "NULL, CONSTRAINT fk_parent FOREIGN KEY (parent_id) REFERENCES parent (id)) ENGINE=InnoDB"_s,
             u"INSERT INTO parent VALUES (1, 'emoji \U0001F600'), (2, NULL)"_s,
             u"INSERT INTO child VALUES (1, 1, UNHEX('"_s + bytes + u"'), NULL), (2, NULL, NULL, 'x')"_s,
             u"CREATE VIEW v AS SELECT id, name FROM parent WHERE id > 0"_s,
             u"CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 'a;b'; END"_s,
             u"CREATE TRIGGER trg BEFORE INSERT ON child FOR EACH ROW SET NEW.note = COALESCE(NEW.note, 'trg')"_s})
        Run(sql);
    // The new tables, view, procedure and trigger have to be visible to the connection's model, so
    // what it knows is discarded, and the database is looked up again instead of using the old
    // pointer.
    connection->Invalidate();
    database = connection->DatabaseByName(db.Name());
    ASSERT_NE(database, nullptr);
    std::vector<TExportObject> objects{database->TableByName(u"parent"_s), database->TableByName(u"child"_s),
                                       database->TableByName(u"v"_s),
                                       static_cast<TCRoutine *>(database->ProcedureByName(u"p"_s)),
                                       database->TriggerByName(u"trg"_s)};
    // An export object is a variant of pointers, so the null check has to visit whichever kind it
    // holds.
    for (const TExportObject &object : objects)
        ASSERT_TRUE(std::visit([](auto *o) { return o != nullptr; }, object));

    const QString file = Out(u"dump.sql"_s);
    ASSERT_TRUE(Export(TExportDialog::etSQL, objects, file, [](TDExport *d) {
        Set(d, u"FSQLObjects"_s, true);
        Set(d, u"FSQLData"_s, true);
        // Has to come before the next line: while Create database is checked, Select database is
        // checked and disabled, and Space could not clear it.
        Set(d, u"FCreateDatabase"_s, false);
        Set(d, u"FUseDatabase"_s, false); // into whichever database the import names
        Set(d, u"FDrop"_s, false);
    }));

    TDImport import(*preferences_);
    import.ImportType = TImportDialog::itSQL;
    import.Connection = connection.get();
    import.Database = connection->DatabaseByName(db2.Name());
    ASSERT_NE(import.Database, nullptr);
    import.CodePage = CP_UTF8;
    QString errors;
    WhenShown<TDImport>([&](TDImport *shown) {
        // An SQL import has no page of options to pass first, so one click on Forward starts the
        // run.
        EXPECT_EQ(shown->Nav().ActivePage(), TDImport::TSErrors);
        EXPECT_EQ(Child<QPushButton>(shown, u"FBForward"_s)->text(), preferences_->LoadStr(230));
        Click(shown, u"FBForward"_s);
        // Read while the dialog is still open and the run is over; Close comes after it.
        errors = shown->RunPanel().ErrorList();
        Click(shown, u"FBCancel"_s);
    });
    ASSERT_TRUE(import.ExecuteFile(file));
    EXPECT_EQ(errors, QString());

    // Runs the same query for the source and the target database and compares one column of the
    // first row. Each database's own name is taken out of its result, since that difference is
    // expected.
    auto same = [&](const QString &sql, int column) {
        // A view of another database than the session's is shown with qualified names.
        QString a = side.Query(sql.arg(db.Name())).at(0).at(column);
        QString b = side.Query(sql.arg(db2.Name())).at(0).at(column);
        a.remove(u'`' + db.Name() + u"`."_s);
        b.remove(u'`' + db2.Name() + u"`."_s);
        EXPECT_EQ(a, b) << sql.toStdString();
    };
    same(u"CHECKSUM TABLE `%1`.parent EXTENDED"_s, 1);
    same(u"CHECKSUM TABLE `%1`.child EXTENDED"_s, 1);
    same(u"SHOW CREATE TABLE `%1`.child"_s, 1);
    same(u"SHOW CREATE VIEW `%1`.v"_s, 1);
    // For procedures and triggers the server puts the SQL mode in column 1, so the statement is in
    // column 2, while tables and views have it in column 1.
    same(u"SHOW CREATE PROCEDURE `%1`.p"_s, 2);
    same(u"SHOW CREATE TRIGGER `%1`.trg"_s, 2);
    // HEX answers in capitals and the digits above were made in small letters, hence toUpper.
    EXPECT_EQ(side.Value(u"SELECT HEX(data) FROM `%1`.child WHERE id = 1"_s.arg(db2.Name())), bytes.toUpper());
    EXPECT_EQ(side.Value(u"SELECT name FROM `%1`.parent WHERE id = 1"_s.arg(db2.Name())), u"emoji \U0001F600"_s);
    EXPECT_EQ(side.Value(u"SELECT note IS NULL FROM `%1`.child WHERE id = 1"_s.arg(db2.Name())), u"1"_s)
        << "the rows arrive before the trigger";
}

TEST_F(WizardRunTest, ACSVFileRoundTripsWithAnUnmappedMiddleColumnOnBothPaths)
{
    Run(u"CREATE TABLE src (a INT PRIMARY KEY, b VARCHAR(20) DEFAULT 'dflt', c VARCHAR(20) NULL) ENGINE=InnoDB"_s);
    Run(u"INSERT INTO src VALUES (1, 'x', 'p;q'), (2, 'y', NULL), (3, 'z', 'emoji \U0001F600')"_s);
    Run(u"CREATE TABLE dst LIKE src"_s);
    const QString file = Out(u"src.csv"_s);
    ASSERT_TRUE(Export(TExportDialog::etCSV, {&Table(u"src"_s)}, file));
    // The value holds the separator, so it must be quoted in the file; otherwise the import would
    // see a fourth column.
    ASSERT_TRUE(Read(file).contains("\"p;q\"")) << Read(file).toStdString();

    // The first pass inserts the rows with statements, the second uses LOAD DATA. Both must give
    // the same table, so dst is emptied before each.
    for (const bool loadData : {false, true}) {
        SCOPED_TRACE(loadData);
        Run(u"DELETE FROM dst"_s);
        TDImport import(*preferences_);
        import.ImportType = TImportDialog::itCSV;
        import.Connection = connection.get();
        import.Database = database;
        import.Table = dynamic_cast<TCBaseTable *>(&Table(u"dst"_s));
        import.CodePage = CP_UTF8;
        connection->Variables->Count(); // the server's local_infile
        WhenShown<TDImport>([&](TDImport *shown) {
            EXPECT_EQ(shown->Nav().ActivePage(), TDImport::TSCSVOptions);
            Click(shown, u"FBForward"_s);
            EXPECT_EQ(shown->Nav().ActivePage(), TDImport::TSFields);
            // The captions' keys lead to the first row.
            EXPECT_EQ(Child<QLabel>(shown, u"FLFields"_s)->buddy(), Child<QComboBox>(shown, u"FField1"_s));
            EXPECT_NE(Child<QLabel>(shown, u"FLSourceFields"_s)->buddy(), nullptr);
            auto *second = Child<QComboBox>(shown, u"FField2"_s);
            EXPECT_EQ(second->currentText(), u"b"_s) << "matched by the headline's name";
            second->setFocus();
            QTest::keyClick(second, Qt::Key_Home); // the empty entry: the column stays out
            EXPECT_EQ(second->currentIndex(), 0);
            Click(shown, u"FBForward"_s);
            EXPECT_EQ(shown->Nav().ActivePage(), TDImport::TSErrors);
            Set(shown, u"FLoadDataFile"_s, loadData);
            // Space does nothing on a disabled box, so the state is checked again. On failure the
            // message shows whether the connection allows data files and what the server's own
            // setting is.
            EXPECT_EQ(Child<QCheckBox>(shown, u"FLoadDataFile"_s)->isChecked(), loadData)
                << connection->DataFileAllowed() << side.Value(u"SELECT @@local_infile"_s).toStdString();
            Click(shown, u"FBForward"_s);
            EXPECT_EQ(shown->RunPanel().ErrorList(), QString());
            Click(shown, u"FBCancel"_s);
        });
        ASSERT_TRUE(import.ExecuteFile(file));
        // Column b was left out, so it holds the table's default in all rows and not x, y or z
        // from the file. IFNULL keeps a real NULL apart from an empty string in row 2.
        EXPECT_EQ(side.Query(u"SELECT a, b, IFNULL(c, '<null>') FROM `%1`.dst ORDER BY a"_s.arg(db.Name())),
                  (std::vector<QStringList>{{u"1"_s, u"dflt"_s, u"p;q"_s},
                                      {u"2"_s, u"dflt"_s, u"<null>"_s},
                                      {u"3"_s, u"dflt"_s, u"emoji \U0001F600"_s}}));
    }
}

TEST_F(WizardRunTest, CancelEndsALongStatementOnTheServerAndKeepsNoRowOfTheScript)
{
    Run(u"CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB"_s);
    const QString file = Out(u"slow.sql"_s);
    {
        QFile script(file);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Two rows go in before the sleep and one would follow it. A stop during the sleep must
        // therefore undo the first two and never reach the third.
        script.write("INSERT INTO t VALUES (1);\nINSERT INTO t VALUES (2);\nDO SLEEP(60);\nINSERT INTO t VALUES (3);\n");
    }
    // The program's wait loop: statements wait while events go on.
    TMySQLWaitLoop loop;
    connection->OnExecute = loop.Handler();
    // Cancel, Esc and closing the window all only ask the run to stop.
    const std::pair<const char *, std::function<void(TDImport *)>> stops[] = {
        {"cancel", [](TDImport *shown) { Click(shown, u"FBCancel"_s); }},
        {"escape", [](TDImport *shown) { QTest::keyClick(shown, Qt::Key_Escape); }},
        {"close", [](TDImport *shown) { shown->close(); }},
    };
    // Every way of stopping gets its own dialog and the same script. The table is not emptied in
    // between, so a row left by one pass would also show in the next.
    for (const auto &[name, stop] : stops) {
        SCOPED_TRACE(name);
        TDImport import(*preferences_);
        import.ImportType = TImportDialog::itSQL;
        import.Connection = connection.get();
        import.Database = database;
        import.CodePage = CP_UTF8;
        QElapsedTimer elapsed;
        int boxes = 0;
        // Counts the box and answers Abort, so that an unexpected question fails the check below
        // without holding up the test.
        MsgBoxHookGuard guard([&](const QString &, const QString &, int) { return ++boxes, IDABORT; });
        WhenShown<TDImport>([&](TDImport *shown) {
            // The timer is set before the click on Forward, because that click does not return
            // until the run ends. It fires inside the wait loop after 1.5 seconds, when the script
            // is in its 60-second sleep. With the dialog as its context, it is dropped if the
            // dialog goes first.
            QTimer::singleShot(1500, shown, [shown, &stop] { stop(shown); });
            elapsed.start();
            Click(shown, u"FBForward"_s);
        });
        EXPECT_FALSE(import.ExecuteFile(file)) << "stopping the run closes the dialog";
        // Well under the 60 seconds of the sleep, so the statement was broken off and not waited
        // out.
        EXPECT_LT(elapsed.elapsed(), 30000);
        EXPECT_EQ(boxes, 0) << "a cancelled statement asks nothing";
        // Asks the server itself whether the sleep still runs, since a client that merely stopped
        // waiting would leave it there. The query does not find itself, because its own text
        // begins with SELECT.
        EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE 'DO SLEEP(60)%'"_s),
                  u"0"_s);
        EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM `%1`.t"_s.arg(db.Name())), u"0"_s);
    }
}

TEST_F(WizardRunTest, DatabaseErrorsAreListedOnOneLineAndRetryAddsNothing)
{
    Run(u"CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB"_s);
    const QString file = Out(u"dup.sql"_s);
    {
        QFile script(file);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The second statement repeats key 1 and is spread over three lines, so its listed form
        // shows how line breaks are treated. The third must still run after the failure is
        // ignored.
        script.write("INSERT INTO t VALUES (1);\nINSERT INTO t\n  VALUES\n  (1);\nINSERT INTO t VALUES (2);\n");
    }
    std::vector<int> answers{IDRETRY, IDIGNORE};
    QStringList lists;
    TDImport import(*preferences_);
    import.ImportType = TImportDialog::itSQL;
    import.Connection = connection.get();
    import.Database = database;
    import.CodePage = CP_UTF8;
    TDImport *running = &import;
    MsgBoxHookGuard guard([&](const QString &text, const QString &, int) {
        EXPECT_TRUE(text.contains(u"1062"_s)) << text.toStdString();
        // Takes the list and the counter as they stand while the box is open, joined by a bar:
        // "|0" is an empty list with a counter of 0. Both boxes see that, so the failed first
        // attempt has not been listed by the time of the second.
        lists.append(running->RunPanel().ErrorList() + u'|' + running->RunPanel().ErrorCounter());
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
    QString list, counter;
    WhenShown<TDImport>([&](TDImport *shown) {
        Set(shown, u"FStopOnError"_s, true);
        Set(shown, u"FShowErrors"_s, true);
        Click(shown, u"FBForward"_s);
        list = shown->RunPanel().ErrorList();
        counter = shown->RunPanel().ErrorCounter();
        Click(shown, u"FBCancel"_s);
    });
    ASSERT_TRUE(import.ExecuteFile(file));
    EXPECT_EQ(lists, (QStringList{u"|0"_s, u"|0"_s})) << "a retry adds no line";
    ASSERT_EQ(list.count(u'\n'), 0) << list.toStdString();
    // Each line break became one space and the two spaces of indentation stayed, which makes three
    // before VALUES and three before the bracket.
    EXPECT_TRUE(list.contains(u" (1062)  -  INSERT INTO t   VALUES   (1)"_s)) << list.toStdString();
    // Both attempts count, the one that was retried and the one that was ignored, although only
    // one line is listed.
    EXPECT_EQ(counter, u"2"_s);
    EXPECT_EQ(side.Value(u"SELECT GROUP_CONCAT(id ORDER BY id) FROM `%1`.t"_s.arg(db.Name())), u"1,2"_s);

    // Without Stop no box: the failure is skipped; without Show the list stays empty.
    Run(u"DELETE FROM t"_s);
    // No answers are left on purpose: a box would have nothing to take, and in this run none may
    // come.
    answers.clear();
    // The same dialog object is run a second time, so the callback has to be registered again; one
    // registration serves one showing.
    WhenShown<TDImport>([&](TDImport *shown) {
        Set(shown, u"FStopOnError"_s, false);
        Set(shown, u"FShowErrors"_s, false);
        Click(shown, u"FBForward"_s);
        list = shown->RunPanel().ErrorList();
        counter = shown->RunPanel().ErrorCounter();
        Click(shown, u"FBCancel"_s);
    });
    ASSERT_TRUE(import.ExecuteFile(file));
    EXPECT_EQ(list, QString());
    // One attempt, one error: the counter began again at 0 and did not go on from the 2 of the
    // first run.
    EXPECT_EQ(counter, u"1"_s);
    EXPECT_EQ(side.Value(u"SELECT GROUP_CONCAT(id ORDER BY id) FROM `%1`.t"_s.arg(db.Name())), u"1,2"_s);
}

TEST_F(WizardRunTest, LoadDataListsWhatTheServerSkippedAndWarnedOf)
{
    Run(u"CREATE TABLE ld (id INT PRIMARY KEY, n INT NULL) ENGINE=InnoDB"_s);
    const QString file = Out(u"ld.csv"_s);
    {
        QFile csv(file);
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        // The second line repeats key 1, which the server skips, and the third has a text for an
        // INT column, which it stores with a warning.
        csv.write("1;5\r\n1;6\r\n2;x\r\n");
    }
    // The first line is data here; taken as a headline it would be lost, and key 1 would no longer
    // appear twice.
    preferences_->Import->CSVHeadline = false;
    TDImport import(*preferences_);
    import.ImportType = TImportDialog::itCSV;
    import.Connection = connection.get();
    import.Database = database;
    import.Table = dynamic_cast<TCBaseTable *>(&Table(u"ld"_s));
    import.CodePage = CP_UTF8;
    connection->Variables->Count();
    QString list, counter;
    WhenShown<TDImport>([&](TDImport *shown) {
        // The two clicks pass the CSV options and the fields page; the third, further down, starts
        // the run.
        Click(shown, u"FBForward"_s);
        Click(shown, u"FBForward"_s);
        Set(shown, u"FLoadDataFile"_s, true);
        // SetUp switched the preference on, yet the box is off once LOAD DATA is chosen. The
        // server's report must be listed all the same, which is what the checks after the run are
        // about.
        EXPECT_FALSE(Child<QCheckBox>(shown, u"FShowErrors"_s)->isChecked());
        Click(shown, u"FBForward"_s);
        list = shown->RunPanel().ErrorList();
        counter = shown->RunPanel().ErrorCounter();
        Click(shown, u"FBCancel"_s);
    });
    ASSERT_TRUE(import.ExecuteFile(file));
    EXPECT_TRUE(list.contains(u"Skipped: 1"_s)) << list.toStdString();
    // The message may put the value in single or double quotes, so either is accepted.
    EXPECT_TRUE(list.contains(u"'x'"_s) || list.contains(u"\"x\""_s)) << list.toStdString();
    EXPECT_GT(counter.toInt(), 0);
}

TEST_F(WizardRunTest, ACancelledExportLeavesTheOlderFileByteForByte)
{
    Run(u"CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB"_s);
    Run(u"INSERT INTO t VALUES (1), (2)"_s);
    const QByteArray older = "older content\n";
    const QString file = Out(u"t.sql"_s);
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(older);
        // Readable by the group but not by others, a mode unlike the usual defaults, so that the
        // second export can show that it was carried over.
        out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    }
    TDExport *shownDialog = nullptr;
    int calls = 0;
    auto created = [&](TTExport &tool) {
        // Export creates its dialog itself, so the only way to reach it from here is as the active
        // modal window, at the moment the tool is created.
        shownDialog = qobject_cast<TDExport *>(QApplication::activeModalWidget());
        // Wraps the dialog's own handler. The original is copied into the closure before it is
        // replaced; without the copy the new handler could not pass the call on. Cancel is clicked
        // before passing on the first call, so that very call already answers that the run should
        // stop.
        tool.OnUpdate = [&, handler = tool.OnUpdate](TTools &t, const TToolsProgress &progress, bool force) {
            if (++calls == 1)
                Click(shownDialog, u"FBCancel"_s);
            return handler(t, progress, force);
        };
    };
    // The result is not looked at, since the run is meant to be cancelled; what counts is the
    // state of the directory afterwards.
    Export(TExportDialog::etSQL, {&Table(u"t"_s)}, file, {}, created);
    EXPECT_GE(calls, 1);
    EXPECT_EQ(Read(file), older);
    // Hidden files are listed too, so a temporary file left beside the target would be found.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"t.sql"_s});

    // A run to its end replaces the file and keeps its mode.
    calls = 0;
    ASSERT_TRUE(Export(TExportDialog::etSQL, {&Table(u"t"_s)}, file));
    EXPECT_TRUE(Read(file).contains("INSERT INTO"));
    // The mask keeps the bits for owner, group and others and leaves out those for the current
    // user, which Qt reports in addition and which would spoil the comparison.
    EXPECT_EQ(QFile::permissions(file) & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
}

TEST_F(WizardRunTest, TwoObjectsGoToCSVAsAFilePerTableAndHTMLPrintsToPDF)
{
    Run(u"CREATE TABLE one (id INT PRIMARY KEY, s VARCHAR(10)) ENGINE=InnoDB"_s);
    Run(u"CREATE TABLE two (id INT PRIMARY KEY) ENGINE=InnoDB"_s);
    Run(u"INSERT INTO one VALUES (1, 'first row'), (2, 'second row')"_s);
    connection->Invalidate();
    database = connection->DatabaseByName(db.Name());
    // The target ends in a slash and so names a directory; each table goes into a file of its own
    // there, named after the table.
    ASSERT_TRUE(Export(TExportDialog::etCSV, {database->TableByName(u"one"_s), database->TableByName(u"two"_s)},
                       dir.path() + u'/'));
    EXPECT_TRUE(Read(Out(u"one.csv"_s)).contains("second row"))
        << QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden).join(u' ').toStdString();
    EXPECT_TRUE(QFile::exists(Out(u"two.csv"_s)));

    const QString pdf = Out(u"printed.pdf"_s);
    TDExport dialog(*preferences_);
    dialog.ExportType = TExportDialog::etPrint;
    dialog.Connection = connection.get();
    dialog.DBObjects = {&Table(u"one"_s)};
    dialog.OnPrintDialog = [&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    // One click runs the export and nothing clicks Close afterwards, so Execute has to come back
    // by itself once the printing is done.
    WhenShown<TDExport>([&](TDExport *shown) {
        Set(shown, u"FHTMLData"_s, true);
        Click(shown, u"FBForward"_s);
    });
    QByteArray html;
    dialog.OnPrintDialog = [&](QPrinter &printer) {
        // The temporary HTML file exists only during the run, so it is read here, at the moment
        // the printer is asked for. After Execute it must be gone.
        html = Read(dialog.Filename);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    ASSERT_TRUE(dialog.Execute());
    EXPECT_FALSE(QFile::exists(dialog.Filename)) << "the temporary file goes";
    EXPECT_TRUE(html.contains("second row")) << html.toStdString();
    // The "-" makes pdftotext write to its standard output. If the program fails, an empty text
    // takes its place and the check below reports it.
    const QByteArray printed = test::ProgramOutput(u"pdftotext"_s, {pdf, u"-"_s}, 30000).value_or(QByteArray());
    // The printed table's narrow columns break the cells' words; its caption comes whole.
    EXPECT_TRUE(printed.contains("Table: one")) << printed.toStdString();
}

TEST_F(WizardRunTest, LoadersReadTextsStreamsAndOfferBigScriptsToTheImport)
{
    const QString marked = Out(u"marked.txt"_s);
    {
        QFile f(marked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A UTF-8 byte order mark followed by "été". The dialog is told code page 1252, but the
        // mark wins: the text is decoded as UTF-8, the mark is not part of it, and CodePage is
        // changed to match.
        f.write("\xEF\xBB\xBF\xC3\xA9t\xC3\xA9");
    }
    TDImport import(*preferences_);
    QString text;
    import.ImportType = TImportDialog::itText;
    import.Text = &text;
    import.CodePage = 1252;
    ASSERT_TRUE(import.ExecuteFile(marked));
    EXPECT_EQ(text, u"été"_s);
    EXPECT_EQ(import.CodePage, CP_UTF8);

    import.Text = nullptr;
    // A file to read with no place to put it, or a type no caller has: refused before the file
    // dialog, as the callers' fault.
    int asked = 0;
    import.OnOpenDialog = [&asked](TOpenDialog_Ext &) { return ++asked < 0; };
    // The first two types are real ones that lack their receiver, Text and OnLoadStream, and 7 is
    // no type at all. Both ways in, with the file dialog and with a given file, must refuse with
    // the same message.
    for (const int type : {int(TImportDialog::itText), int(TImportDialog::itFile), 7}) {
        SCOPED_TRACE(type);
        import.ImportType = type;
        const QString refusal =
            u"Import type %1 reads a file into a text or a receiver, and the caller gave neither."_s.arg(type);
        for (const bool pick : {true, false}) {
            try {
                pick ? import.Execute() : import.ExecuteFile(marked);
                // Reached only when nothing was thrown, that is, when the dialog accepted the
                // call.
                ADD_FAILURE() << "taken";
            } catch (const EVxError &error) {
                EXPECT_EQ(error.Message(), refusal);
            }
        }
    }
    EXPECT_EQ(asked, 0);
    import.OnOpenDialog = nullptr;

    import.ImportType = TImportDialog::itFile;
    QByteArray streamed;
    import.OnLoadStream = [&](QByteArrayView bytes, unsigned) { streamed = bytes.toByteArray(); };
    ASSERT_TRUE(import.ExecuteFile(marked));
    // The receiver gets the bytes as they are in the file, but without the mark.
    EXPECT_EQ(streamed, "\xC3\xA9t\xC3\xA9");

    // From the editor: a script above 102400 bytes asks; Yes imports it into the server.
    Run(u"CREATE TABLE big (id INT PRIMARY KEY, pad MEDIUMTEXT) ENGINE=InnoDB"_s);
    // Writes a script of exactly size bytes. The text before the padding has 28 bytes and the tail
    // 4, so the padding is size - 32 bytes long, which the last check of this test relies on.
    auto script = [&](const QString &name, qsizetype size) {
        QByteArray body = "INSERT INTO big VALUES (1, '";
        const QByteArray tail = "');\n";
        body += QByteArray(size - body.size() - tail.size(), 'p') + tail;
        QFile f(Out(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
        return Out(name);
    };
    // One script at the limit and one a single byte above it, to show that 102400 bytes still load
    // without a question.
    const QString exact = script(u"exact.sql"_s, 102400), over = script(u"over.sql"_s, 102401);
    import.ImportType = TImportDialog::itSQL;
    import.Connection = connection.get();
    import.Database = database;
    QString chosen;
    import.OnOpenDialog = [&](TOpenDialog_Ext &dialog) {
        dialog.FileName = chosen;
        return true;
    };
    int questions = 0;
    // Answers Yes to every question and counts them, so the two runs below can tell whether they
    // were asked.
    MsgBoxHookGuard guard([&](const QString &question, const QString &, int style) {
        ++questions;
        EXPECT_EQ(question, preferences_->LoadStr(751));
        EXPECT_EQ(style, MB_YESNOCANCEL | MB_ICONQUESTION);
        return IDYES;
    });
    chosen = exact;
    // Emptied before each run, so that its content afterwards can only come from that run.
    streamed.clear();
    ASSERT_TRUE(import.Execute());
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(streamed.size(), 102400);
    EXPECT_FALSE(import.Imported);

    chosen = over;
    streamed.clear();
    WhenShown<TDImport>([&](TDImport *shown) {
        Click(shown, u"FBForward"_s);
        Click(shown, u"FBCancel"_s);
    });
    ASSERT_TRUE(import.Execute());
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(streamed.isEmpty()) << "not loaded into the editor";
    EXPECT_TRUE(import.Imported);
    EXPECT_TRUE(import.OnLoadStream) << "the caller's loader stays";
    // The whole value has arrived: 102401 bytes less the 32 around the padding are 102369.
    EXPECT_EQ(side.Value(u"SELECT LENGTH(pad) FROM `%1`.big"_s.arg(db.Name())), QString::number(102401 - 32));
}

// One table to CSV: a field left out, another named anew; two equal names (case aside) stop the run.
TEST_F(WizardRunTest, TheFieldsPageChoosesAndNamesTheColumnsOfOneTable)
{
    Run(u"CREATE TABLE f (id INT PRIMARY KEY, name VARCHAR(20), note VARCHAR(20)) ENGINE=InnoDB"_s);
    Run(u"INSERT INTO f VALUES (1, 'a', 'n')"_s);
    const QString file = Out(u"f.csv"_s);
    // The callback stops on the fields page with its changes made, and the loop in Export then
    // goes on from there to the run.
    ASSERT_TRUE(Export(TExportDialog::etCSV, {&Table(u"f"_s)}, file, [&](TDExport *shown) {
        Click(shown, u"FBForward"_s);
        ASSERT_EQ(shown->Nav().ActivePage(), TDExport::TSFields);
        auto *name = Child<QComboBox>(shown, u"FField2"_s);
        EXPECT_EQ(name->currentText(), u"name"_s);
        name->setFocus();
        // Home chooses the empty entry of the list, which leaves the column out; its target name
        // is cleared and locked with it.
        QTest::keyClick(name, Qt::Key_Home);
        EXPECT_FALSE(Child<QLineEdit>(shown, u"FDestField2"_s)->isEnabled());
        EXPECT_EQ(Child<QLineEdit>(shown, u"FDestField2"_s)->text(), QString());
        auto *note = Child<QLineEdit>(shown, u"FDestField3"_s);
        note->setFocus();
        // Selects the old name first, so that the typing replaces it and is not added to it.
        QTest::keyClick(note, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(note, u"ID"_s);
        EXPECT_FALSE(Child<QPushButton>(shown, u"FBForward"_s)->isEnabled()) << "two columns named id";
        QTest::keyClick(note, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(note, u"remark"_s);
        EXPECT_TRUE(Child<QPushButton>(shown, u"FBForward"_s)->isEnabled());
    }));
    // The headline quotes as its column's values do.
    EXPECT_EQ(Read(file), "id;\"remark\"\r\n1;\"n\"\r\n");
}

// The focused grid's rows: the chosen ones in the order chosen, the shown columns in the order
// shown; a run cancelled at its first progress call leaves the older file as it was.
TEST_F(WizardRunTest, AGridsChosenRowsGoOutWithItsShownColumnsAndACancelKeepsTheOlderFile)
{
    Run(u"CREATE TABLE g (id INT PRIMARY KEY, name VARCHAR(20), hidden VARCHAR(20)) ENGINE=InnoDB"_s);
    Run(u"INSERT INTO g VALUES (1, 'a', 'h'), (2, 'b', 'h'), (3, 'c', 'h')"_s);
    TMySQLDataSet dataSet;
    dataSet.SetConnection(connection.get());
    dataSet.SetCommandText(u"SELECT * FROM `%1`.g ORDER BY id"_s.arg(db.Name()));
    dataSet.Open();
    TDBMySQLGrid grid;
    grid.resize(600, 300);
    grid.show();
    grid.SetDataSet(&dataSet);
    // A widget receives the keyboard focus only while its window is active, and the export takes
    // the rows of the focused grid.
    QApplication::setActiveWindow(&grid);
    QCoreApplication::processEvents();
    grid.setColumnHidden(2, true);
    // Moves name in front of id on the screen only; the data set's column order stays as it was.
    grid.horizontalHeader()->moveSection(1, 0);
    grid.setFocus();
    // The third row, then the first, each chosen by Ctrl+Space.
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_Space, Qt::ControlModifier);
    QTest::keyClick(&grid, Qt::Key_Up);
    QTest::keyClick(&grid, Qt::Key_Up);
    QTest::keyClick(&grid, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(grid.RowSelected(0) && grid.RowSelected(2) && !grid.RowSelected(1));

    const QString file = Out(u"g.csv"_s);
    const QByteArray older = "older content\n";
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(older);
    }
    // Exports the grid once, with or without a Cancel at the first progress call. As in the test
    // of the cancelled table export, the dialog's own update handler is wrapped and still called.
    const auto run = [&](bool cancel) {
        TDExport dialog(*preferences_);
        dialog.ExportType = TExportDialog::etCSV;
        dialog.Connection = connection.get();
        dialog.DBGrid = &grid;
        int calls = 0;
        dialog.OnToolCreated = [&](TTExport &tool) {
            tool.OnUpdate = [&, handler = tool.OnUpdate](TTools &t, const TToolsProgress &progress, bool force) {
                // The count comes first in the condition, so calls are counted in both kinds of
                // run and the check for at least one holds for each.
                if (++calls == 1 && cancel)
                    Click(&dialog, u"FBCancel"_s);
                return handler(t, progress, force);
            };
        };
        WhenShown<TDExport>([&](TDExport *shown) {
            Click(shown, u"FBForward"_s);
            // A cancelled run may have closed the dialog already, and then there is no Close to
            // click.
            if (shown->isVisible())
                Click(shown, u"FBCancel"_s); // Close
        });
        dialog.ExecuteFile(file);
        EXPECT_GE(calls, 1);
    };
    // The cancelled run has to come first, because the full one replaces the older content it is
    // checked against.
    run(true);
    EXPECT_EQ(Read(file), older);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"g.csv"_s});
    run(false);
    // The chosen order shows in row 3 before row 1, and the column order in name before id. The
    // file ends with a line break, so splitting gives one empty string at the end.
    EXPECT_EQ(QString::fromUtf8(Read(file)).split(u"\r\n"_s),
              (QStringList{u"\"name\";id"_s, u"\"c\";3"_s, u"\"a\";1"_s, QString()}));
    EXPECT_EQ(dataSet.RecNo(), 0) << "the grid's record stays";
}

// The workbooks Debian's writers make with their defaults: cells from B2 on, a headline of names.
TEST_F(WizardRunTest, ASheetOfBothWorkbookKindsGoesIntoATableWithAColumnLeftOut)
{
    // Runs the script that writes both workbooks into the test's directory. Nothing below makes
    // sense without them, so a failure ends the test here.
    ASSERT_TRUE(test::ProgramOutput(u"/usr/bin/python3"_s, {QStringLiteral(VX_IMPORT_SHEET_FIXTURES), dir.path()},
                                    120000))
        << "the workbook writers failed";
    Run(u"CREATE TABLE dst (id INT PRIMARY KEY, name VARCHAR(40) DEFAULT 'dflt', n VARCHAR(40), "
        "note VARCHAR(10) NULL) ENGINE=InnoDB"_s);

    for (const QString &file : {u"import.xls"_s, u"import.xlsx"_s}) {
        SCOPED_TRACE(file.toStdString());
        Run(u"DELETE FROM dst"_s);
        TDImport import(*preferences_);
        import.ImportType = TImportDialog::itExcel;
        import.Connection = connection.get();
        import.Database = database;
        import.Table = dynamic_cast<TCBaseTable *>(&Table(u"dst"_s));
        QString filter;
        import.OnOpenDialog = [&](TOpenDialog_Ext &dialog) {
            filter = dialog.Filter;
            dialog.FileName = Out(file);
            return true;
        };
        WhenShown<TDImport>([&](TDImport *shown) {
            EXPECT_EQ(shown->Nav().ActivePage(), TDImport::TSTables);
            EXPECT_FALSE(Child<QPushButton>(shown, u"FBForward"_s)->isEnabled()) << "no sheet chosen";
            ClickItem(shown, u"Data"_s);
            Click(shown, u"FBForward"_s);
            EXPECT_EQ(shown->Nav().ActivePage(), TDImport::TSExcelOptions);
            auto *preview = Child<QTreeWidget>(shown, u"FExcelPreview"_s);
            Set(shown, u"FExcelHeadline"_s, false);
            // Without a headline the captions are the sheet's column letters. They begin with B
            // because column A is empty, and the row of names then counts as data.
            EXPECT_EQ(Captions(preview).mid(0, 3), (QStringList{u"B"_s, u"C"_s, u"D"_s}));
            EXPECT_EQ(preview->topLevelItem(0)->text(0), u"id"_s) << "column B gives the caption";
            Set(shown, u"FExcelHeadline"_s, true);
            EXPECT_EQ(Captions(preview).mid(0, 3), (QStringList{u"id"_s, u"name"_s, u"n"_s}));
            // Four rows remain once the headline has become the captions.
            EXPECT_EQ(preview->topLevelItemCount(), 4) << "the empty row is left out";
            Click(shown, u"FBForward"_s);
            EXPECT_EQ(shown->Nav().ActivePage(), TDImport::TSFields);
            EXPECT_EQ(Child<QLineEdit>(shown, u"FSourceField2"_s)->text(), u"name"_s);
            EXPECT_EQ(Child<QComboBox>(shown, u"FField4"_s)->currentIndex(), 0) << "amount names no field";
            auto *name = Child<QComboBox>(shown, u"FField2"_s);
            EXPECT_EQ(name->currentText(), u"name"_s);
            name->setFocus();
            QTest::keyClick(name, Qt::Key_Home); // the column stays out: the field keeps its default
            Click(shown, u"FBForward"_s);
            // Chooses plain statements, so the values pass through the import's own quoting.
            Set(shown, u"FLoadDataFile"_s, false);
            Click(shown, u"FBForward"_s);
            EXPECT_EQ(shown->RunPanel().ErrorList(), QString());
            Click(shown, u"FBCancel"_s);
        });
        ASSERT_TRUE(import.Execute());
        EXPECT_TRUE(filter.contains(u"*.xlsx;*.xls"_s)) << filter.toStdString();
        // The field n holds text, so numbers must arrive without a decimal point or exponent, as
        // 1234567 does. The last row's value looks like the end of a statement and has to be
        // stored as plain text.
        EXPECT_EQ(side.Query(u"SELECT id, name, n, IFNULL(note, '<null>') FROM `%1`.dst ORDER BY id"_s.arg(db.Name())),
                  (std::vector<QStringList>{{u"1"_s, u"dflt"_s, u"42"_s, u"x"_s},
                                            {u"2"_s, u"dflt"_s, u"-7"_s, u"<null>"_s},
                                            {u"3"_s, u"dflt"_s, u"1234567"_s, u"\u00FC"_s},
                                            {u"4"_s, u"dflt"_s, u"1); DROP TABLE t; --"_s, u"y"_s}}));
    }
}

class ODBCWizardTest : public WizardRunTest {
protected:
    void SetUp() override
    {
        WizardRunTest::SetUp();
        // Builds the source with the sqlite3 program. One table has a quote and a non-ASCII letter
        // in its name, to test how names are quoted on both sides, and the other has a NULL and an
        // accented text. If this fails, the fatal assertion keeps the test body from running.
        ASSERT_TRUE(test::ProgramOutput(u"sqlite3"_s,
                                        {Out(u"source.db"_s),
                                         QString::fromUtf8("CREATE TABLE items (id INTEGER PRIMARY KEY, note VARCHAR(20), qty INT);"
                                                           "INSERT INTO items VALUES (1, 'caf\xC3\xA9', 5), (2, NULL, 7);"
                                                           "CREATE TABLE \"q'\xC3\xA4\" (v INT);"
                                                           "INSERT INTO \"q'\xC3\xA4\" VALUES (9);")},
                                        30000))
            << "sqlite3 is missing or refused the statements";
    }
    // The dialog with the SQLite file open as the picker would leave it.
    std::unique_ptr<TDImport> Dialog()
    {
        auto import = std::make_unique<TDImport>(*preferences_);
        import->ImportType = TImportDialog::itODBC;
        import->Connection = connection.get();
        import->Database = database;
        import->OnPickSource = [this](TODBCSource &source) {
            // Opens the file by a connection string, which needs an ODBC driver registered as
            // SQLite3 on the machine.
            source.Open(u"DRIVER=SQLite3;Database="_s + Out(u"source.db"_s));
            return true;
        };
        return import;
    }
};

TEST_F(ODBCWizardTest, WholeTablesComeWithTheirStructureAndTheWhatBoxesFollowEachOther)
{
    auto import = Dialog();
    WhenShown<TDImport>([&](TDImport *shown) {
        EXPECT_EQ(shown->Nav().ActivePage(), TDImport::TSTables);
        ClickItem(shown, u"items"_s);
        // Ctrl adds the second table to the selection. With no target table set, several source
        // tables can be taken at once.
        ClickItem(shown, u"q'\u00E4"_s, Qt::ControlModifier);
        Click(shown, u"FBForward"_s);
        EXPECT_EQ(shown->Nav().ActivePage(), TDImport::TSODBCOptions);
        EXPECT_TRUE(Child<QGroupBox>(shown, u"GODBCDatabaseHow"_s)->isVisible());
        EXPECT_FALSE(Child<QGroupBox>(shown, u"GODBCTableHow"_s)->isVisible());
        // The two boxes pull each other along: clearing the structure clears the data too, which
        // leaves nothing to import, and checking the data brings the structure back.
        Set(shown, u"FObjects"_s, false);
        EXPECT_FALSE(Child<QCheckBox>(shown, u"FData"_s)->isChecked()) << "no data without structure";
        EXPECT_FALSE(Child<QPushButton>(shown, u"FBForward"_s)->isEnabled()) << "nothing to import";
        Set(shown, u"FData"_s, true);
        EXPECT_TRUE(Child<QCheckBox>(shown, u"FObjects"_s)->isChecked()) << "data brings its structure";
        Click(shown, u"FBForward"_s);
        EXPECT_EQ(shown->Nav().ActivePage(), TDImport::TSErrors);
        Click(shown, u"FBForward"_s);
        EXPECT_EQ(shown->RunPanel().ErrorList(), QString());
        Click(shown, u"FBCancel"_s);
    });
    ASSERT_TRUE(import->Execute());
    // No table was created for this beforehand, so both the structure and the rows come from the
    // import.
    EXPECT_EQ(side.Query(u"SELECT id, IFNULL(note, '<null>'), qty FROM `%1`.items ORDER BY id"_s.arg(db.Name())),
              (std::vector<QStringList>{{u"1"_s, u"caf\u00E9"_s, u"5"_s}, {u"2"_s, u"<null>"_s, u"7"_s}}));
    EXPECT_EQ(side.Value(u"SELECT v FROM `%1`.`q'\u00E4`"_s.arg(db.Name())), u"9"_s);
}

// Run twice (Back, then Forward again): the caller's table outlives the first run.
TEST_F(ODBCWizardTest, ASourceTableGoesIntoTheTargetTableWithAColumnLeftOutAndRunsAgain)
{
    Run(u"CREATE TABLE dst (id INT PRIMARY KEY, note VARCHAR(20) DEFAULT 'dflt', qty INT) ENGINE=InnoDB"_s);
    auto import = Dialog();
    import->Table = dynamic_cast<TCBaseTable *>(&Table(u"dst"_s));
    import->Database = database; // read again with the table
    WhenShown<TDImport>([&](TDImport *shown) {
        ClickItem(shown, u"items"_s);
        ClickItem(shown, u"q'\u00E4"_s, Qt::ControlModifier);
        // With a target table given, the list holds one choice, so the click with Ctrl does not
        // add to it. The next click chooses items again, whichever of the two was selected.
        EXPECT_EQ(Child<QListWidget>(shown, u"FTables"_s)->selectedItems().size(), 1) << "one source table";
        ClickItem(shown, u"items"_s);
        Click(shown, u"FBForward"_s);
        EXPECT_TRUE(Child<QGroupBox>(shown, u"GODBCTableHow"_s)->isVisible());
        // The target table already has its structure, so only the data can be imported.
        EXPECT_FALSE(Child<QCheckBox>(shown, u"FObjects"_s)->isEnabled());
        EXPECT_TRUE(Child<QCheckBox>(shown, u"FData"_s)->isChecked());
        // Lets a later run write rows whose keys are already there. Without it the second run
        // below would meet keys 1 and 2 again.
        Set(shown, u"FODBCUpdateData"_s, true);
        Click(shown, u"FBForward"_s);
        EXPECT_EQ(shown->Nav().ActivePage(), TDImport::TSFields);
        EXPECT_EQ(Child<QLabel>(shown, u"FLSourceFields"_s)->text(), preferences_->LoadStr(610) + u':');
        auto *note = Child<QComboBox>(shown, u"FField2"_s);
        EXPECT_EQ(note->currentText(), u"note"_s);
        note->setFocus();
        QTest::keyClick(note, Qt::Key_Home);
        Click(shown, u"FBForward"_s);
        Click(shown, u"FBForward"_s);
        EXPECT_EQ(shown->RunPanel().ErrorList(), QString());
        // Goes back from the finished run to the page before it, from where Forward starts the
        // whole import once more on the same target table.
        Click(shown, u"FBBack"_s);
        Click(shown, u"FBForward"_s);
        EXPECT_EQ(shown->RunPanel().ErrorList(), QString()) << "the second run replaces the rows";
        Click(shown, u"FBCancel"_s);
    });
    ASSERT_TRUE(import->Execute());
    // Two runs still leave two rows, and note keeps its default in both because the column was
    // left out.
    EXPECT_EQ(side.Query(u"SELECT id, note, qty FROM `%1`.dst ORDER BY id"_s.arg(db.Name())),
              (std::vector<QStringList>{{u"1"_s, u"dflt"_s, u"5"_s}, {u"2"_s, u"dflt"_s, u"7"_s}}));
}

// The Access file goes through the ODBC wrapper: a ";" or brace is refused before any driver
// sees the string, and a file the driver cannot read ends with its message; no wizard opens.
TEST_F(WizardRunTest, AnAccessFileThatCannotBeOpenedIsSaidAndNoWizardOpens)
{
    {
        QFile f(Out(u"not.mdb"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is no database");
    }
    // In the first case the semicolon would begin another attribute of the connection string, in
    // the second the brace would end a quoted value early. The file of the second case is never
    // created, since its name alone has to be refused. The third passes these checks and fails in
    // the driver.
    const struct {
        const char *name;
        QString file, password, says;
    } cases[] = {
        {"password with a semicolon", Out(u"not.mdb"_s), u"x;DRIVER=other"_s, u"password"_s},
        {"file name with a brace", Out(u"a}b.mdb"_s), QString(), u"file name"_s},
        {"no Access file", Out(u"not.mdb"_s), u"secret"_s, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TDImport import(*preferences_);
        import.ImportType = TImportDialog::itAccess;
        import.Connection = connection.get();
        import.Database = database;
        QString filter;
        import.OnOpenDialog = [&](TOpenDialog_Ext &dialog) {
            filter = dialog.Filter;
            dialog.FileName = c.file;
            return true;
        };
        import.OnLogin = [&](QString &user, QString &password) {
            // The login starts with this user name already filled in; only the password is
            // supplied here.
            EXPECT_EQ(user, u"Admin"_s);
            password = c.password;
            return true;
        };
        QStringList boxes;
        MsgBoxHookGuard guard([&](const QString &text, const QString &, int) {
            boxes.append(text);
            return IDOK;
        });
        int beeps = 0;
        BeepHookGuard beep([&] { ++beeps; });
        bool shown = false;
        // Should the wizard open against expectation, this records it and closes it with Esc, so
        // that the test fails and does not hang.
        WhenShown<TDImport>([&](TDImport *dialog) {
            shown = true;
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        EXPECT_FALSE(import.Execute());
        // The callback has not run and refers to variables of this pass of the loop, so it is
        // dropped before the next pass registers its own.
        DropPendingWhenShown();
        EXPECT_FALSE(shown);
        EXPECT_TRUE(filter.contains(u"*.mdb"_s));
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(beeps, 1);
        EXPECT_TRUE(boxes.first().contains(c.says)) << boxes.first().toStdString();
        // An empty text is contained in every string, so the check makes sense only for a case
        // that has a password.
        if (!c.password.isEmpty()) {
            EXPECT_FALSE(boxes.first().contains(c.password)) << "the password is never shown";
        }
    }
}

} // namespace
