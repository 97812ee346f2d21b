#include "tools/dialogs/DExport.h"
#include "tools/dialogs/DImport.h"
#include "tools/dialogs/ToolsRunPanel.h"
#include "tools/dialogs/WizardNav.h"

#include "access/CodePage.h"
#include "access/MySQLWaitLoop.h"
#include "model/Procedure.h"
#include "model/Trigger.h"
#include "model/Variables.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

template <class T> T *Child(QWidget *dialog, const QString &name)
{
    T *child = dialog->findChild<T *>(name);
    EXPECT_NE(child, nullptr) << name.toStdString();
    return child;
}

void Click(QWidget *dialog, const QString &name)
{
    if (auto *button = Child<QAbstractButton>(dialog, name)) {
        EXPECT_TRUE(button->isEnabled()) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

// Checks or unchecks a box as a user does: by pressing Space on it when it is not as wanted.
void Set(QWidget *dialog, const QString &name, bool checked)
{
    auto *box = Child<QAbstractButton>(dialog, name);
    if (box && box->isChecked() != checked) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
    }
}

QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class WizardRunTest : public ImportFixture {
protected:
    void SetUp() override
    {
        ImportFixture::SetUp();
        TPExport &e = *preferences_->Export;
        TPImport &i = *preferences_->Import;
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
        WhenShown<TDExport>([&](TDExport *shown) {
            if (prepare)
                prepare(shown);
            Click(shown, u"FBForward"_s);
            Click(shown, u"FBCancel"_s); // Close
        });
        return dialog.ExecuteFile(file);
    }

    TestDatabase db2;
    QTemporaryDir dir;
};

TEST_F(WizardRunTest, AnSQLDumpGoesThroughBothWizardsIntoAFreshDatabase)
{
    QString bytes;
    for (int i = 0; i < 256; ++i)
        bytes += u"%1"_s.arg(i, 2, 16, QLatin1Char('0'));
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
    connection->Invalidate();
    database = connection->DatabaseByName(db.Name());
    ASSERT_NE(database, nullptr);
    std::vector<TExportObject> objects{database->TableByName(u"parent"_s), database->TableByName(u"child"_s),
                                       database->TableByName(u"v"_s),
                                       static_cast<TCRoutine *>(database->ProcedureByName(u"p"_s)),
                                       database->TriggerByName(u"trg"_s)};
    for (const TExportObject &object : objects)
        ASSERT_TRUE(std::visit([](auto *o) { return o != nullptr; }, object));

    const QString file = Out(u"dump.sql"_s);
    ASSERT_TRUE(Export(TExportDialog::etSQL, objects, file, [](TDExport *d) {
        Set(d, u"FSQLObjects"_s, true);
        Set(d, u"FSQLData"_s, true);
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
        EXPECT_EQ(shown->Nav().ActivePage(), TDImport::TSErrors);
        EXPECT_EQ(Child<QPushButton>(shown, u"FBForward"_s)->text(), preferences_->LoadStr(230));
        Click(shown, u"FBForward"_s);
        errors = shown->RunPanel().ErrorList();
        Click(shown, u"FBCancel"_s);
    });
    ASSERT_TRUE(import.ExecuteFile(file));
    EXPECT_EQ(errors, QString());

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
    same(u"SHOW CREATE PROCEDURE `%1`.p"_s, 2);
    same(u"SHOW CREATE TRIGGER `%1`.trg"_s, 2);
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
    ASSERT_TRUE(Read(file).contains("\"p;q\"")) << Read(file).toStdString();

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
            EXPECT_EQ(Child<QCheckBox>(shown, u"FLoadDataFile"_s)->isChecked(), loadData)
                << connection->DataFileAllowed() << side.Value(u"SELECT @@local_infile"_s).toStdString();
            Click(shown, u"FBForward"_s);
            EXPECT_EQ(shown->RunPanel().ErrorList(), QString());
            Click(shown, u"FBCancel"_s);
        });
        ASSERT_TRUE(import.ExecuteFile(file));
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
    for (const auto &[name, stop] : stops) {
        SCOPED_TRACE(name);
        TDImport import(*preferences_);
        import.ImportType = TImportDialog::itSQL;
        import.Connection = connection.get();
        import.Database = database;
        import.CodePage = CP_UTF8;
        QElapsedTimer elapsed;
        int boxes = 0;
        MsgBoxHookGuard guard([&](const QString &, const QString &, int) { return ++boxes, IDABORT; });
        WhenShown<TDImport>([&](TDImport *shown) {
            QTimer::singleShot(1500, shown, [shown, &stop] { stop(shown); });
            elapsed.start();
            Click(shown, u"FBForward"_s);
        });
        EXPECT_FALSE(import.ExecuteFile(file)) << "stopping the run closes the dialog";
        EXPECT_LT(elapsed.elapsed(), 30000);
        EXPECT_EQ(boxes, 0) << "a cancelled statement asks nothing";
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
    EXPECT_TRUE(list.contains(u" (1062)  -  INSERT INTO t   VALUES   (1)"_s)) << list.toStdString();
    EXPECT_EQ(counter, u"2"_s);
    EXPECT_EQ(side.Value(u"SELECT GROUP_CONCAT(id ORDER BY id) FROM `%1`.t"_s.arg(db.Name())), u"1,2"_s);

    // Without Stop no box: the failure is skipped; without Show the list stays empty.
    Run(u"DELETE FROM t"_s);
    answers.clear();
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
        csv.write("1;5\r\n1;6\r\n2;x\r\n");
    }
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
        Click(shown, u"FBForward"_s);
        Click(shown, u"FBForward"_s);
        Set(shown, u"FLoadDataFile"_s, true);
        EXPECT_FALSE(Child<QCheckBox>(shown, u"FShowErrors"_s)->isChecked());
        Click(shown, u"FBForward"_s);
        list = shown->RunPanel().ErrorList();
        counter = shown->RunPanel().ErrorCounter();
        Click(shown, u"FBCancel"_s);
    });
    ASSERT_TRUE(import.ExecuteFile(file));
    EXPECT_TRUE(list.contains(u"Skipped: 1"_s)) << list.toStdString();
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
        out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    }
    TDExport *shownDialog = nullptr;
    int calls = 0;
    auto created = [&](TTExport &tool) {
        shownDialog = qobject_cast<TDExport *>(QApplication::activeModalWidget());
        tool.OnUpdate = [&, handler = tool.OnUpdate](TTools &t, const TToolsProgress &progress, bool force) {
            if (++calls == 1)
                Click(shownDialog, u"FBCancel"_s);
            return handler(t, progress, force);
        };
    };
    Export(TExportDialog::etSQL, {&Table(u"t"_s)}, file, {}, created);
    EXPECT_GE(calls, 1);
    EXPECT_EQ(Read(file), older);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"t.sql"_s});

    // A run to its end replaces the file and keeps its mode.
    calls = 0;
    ASSERT_TRUE(Export(TExportDialog::etSQL, {&Table(u"t"_s)}, file));
    EXPECT_TRUE(Read(file).contains("INSERT INTO"));
    EXPECT_EQ(QFile::permissions(file) & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
}

TEST_F(WizardRunTest, TwoObjectsGoToCSVAsAFilePerTableAndHTMLPrintsToPDF)
{
    Run(u"CREATE TABLE one (id INT PRIMARY KEY, s VARCHAR(10)) ENGINE=InnoDB"_s);
    Run(u"CREATE TABLE two (id INT PRIMARY KEY) ENGINE=InnoDB"_s);
    Run(u"INSERT INTO one VALUES (1, 'first row'), (2, 'second row')"_s);
    connection->Invalidate();
    database = connection->DatabaseByName(db.Name());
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
    WhenShown<TDExport>([&](TDExport *shown) {
        Set(shown, u"FHTMLData"_s, true);
        Click(shown, u"FBForward"_s);
    });
    QByteArray html;
    dialog.OnPrintDialog = [&](QPrinter &printer) {
        html = Read(dialog.Filename);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    ASSERT_TRUE(dialog.Execute());
    EXPECT_FALSE(QFile::exists(dialog.Filename)) << "the temporary file goes";
    EXPECT_TRUE(html.contains("second row")) << html.toStdString();
    QProcess text;
    text.start(u"pdftotext"_s, {pdf, u"-"_s});
    ASSERT_TRUE(text.waitForFinished());
    const QByteArray printed = text.readAllStandardOutput();
    // The printed table's narrow columns break the cells' words; its caption comes whole.
    EXPECT_TRUE(printed.contains("Table: one")) << printed.toStdString();
}

TEST_F(WizardRunTest, LoadersReadTextsStreamsAndOfferBigScriptsToTheImport)
{
    const QString marked = Out(u"marked.txt"_s);
    {
        QFile f(marked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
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
    import.ImportType = TImportDialog::itFile;
    QByteArray streamed;
    import.OnLoadStream = [&](QByteArrayView bytes, unsigned) { streamed = bytes.toByteArray(); };
    ASSERT_TRUE(import.ExecuteFile(marked));
    EXPECT_EQ(streamed, "\xC3\xA9t\xC3\xA9");

    // From the editor: a script above 102400 bytes asks; Yes imports it into the server.
    Run(u"CREATE TABLE big (id INT PRIMARY KEY, pad MEDIUMTEXT) ENGINE=InnoDB"_s);
    auto script = [&](const QString &name, qsizetype size) {
        QByteArray body = "INSERT INTO big VALUES (1, '";
        const QByteArray tail = "');\n";
        body += QByteArray(size - body.size() - tail.size(), 'p') + tail;
        QFile f(Out(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
        return Out(name);
    };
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
    MsgBoxHookGuard guard([&](const QString &question, const QString &, int style) {
        ++questions;
        EXPECT_EQ(question, preferences_->LoadStr(751));
        EXPECT_EQ(style, MB_YESNOCANCEL | MB_ICONQUESTION);
        return IDYES;
    });
    chosen = exact;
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
    EXPECT_EQ(side.Value(u"SELECT LENGTH(pad) FROM `%1`.big"_s.arg(db.Name())), QString::number(102401 - 32));
}

} // namespace
