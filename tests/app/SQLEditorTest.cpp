// The SQL editor of a client window against the test server: runs and the failing statement's
// selection, the text kept during a run, files in their encodings, recent files, printing,
// go to line, drops, the popup and the execute switch.

#include "access/CodePage.h"
#include "access/MySQLDataSet.h"
#include "app/client/ClientActions.h"
#include "app/editor/MainHighlighter.h"
#include "app/editor/SQLMemo.h"
#include "app/grid/DBMySQLGrid.h"
#include "app/base/ImportDialog.h"
#include "app/navigator/ObjectDialogs.h"
#include "app/base/ObjectKinds.h"
#include "app/panes/DataBrowserPane.h"
#include "app/panes/EditorPane.h"
#include "app/panes/NavigatorPane.h"
#include "model/Connection.h"
#include "settings/MRUList.h"
#include "settings/Session.h"
#include "settings/Window.h"
#include "tests/app/ClientFixture.h"
#include "tests/app/ScriptedDialog.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/TestSupport.h"
#include "tools/dialogs/DExport.h"
#include "tools/dialogs/DImport.h"

#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;

// Adds a second server connection, used to prepare tables and look at results without going
// through the window's connection, and a database for the test's own tables.
class SQLEditorTest : public test::ClientFixture {
protected:
    TWClient *OpenEditor() { return OpenInEditor(AddSession(u"Editor"_s)); }

    // The assertion leaves only this function, so a failed open marks the test as failed but the
    // caller still goes on. The file is closed on return, so its bytes are written out before the
    // caller opens it by name.
    static void WriteFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A file that cannot be opened gives an empty array, which then fails the comparison with the
    // expected bytes.
    static QByteArray ReadFile(const QString &name)
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    test::SideConnection side_;
    const test::TestDatabase database_;
};

TEST_F(SQLEditorTest, ARunSendsTheTrimmedTextWithItsTerminatorAndFollowsAScriptsUse)
{
    // Collects the texts of the message boxes, so the test can count them as well as keep them
    // from waiting for a user.
    test::Boxes boxes;
    TWClient *client = OpenEditor();
    ASSERT_NE(client, nullptr) << boxes.texts.join(u'\n').toStdString();
    TCConnection *connection = client->Connection();

    // No database is current yet: an earlier failure does not make the next run look failed.
    ASSERT_TRUE(connection->GetDatabaseName().isEmpty());
    // Fails because the name carries no database and none is current. The box count after the next
    // run shows that this failure gave exactly one box and the good run none.
    ASSERT_FALSE(client->SQLEditor()->ExecuteSQL(nullptr, u"SELECT * FROM no_such_table"_s));
    EXPECT_TRUE(client->SQLEditor()->ExecuteSQL(nullptr, u"SELECT 1"_s));
    ASSERT_EQ(boxes.texts.size(), 1);
    boxes.texts.clear();

    // Leading comments and blanks and the trailing blanks are dropped and a terminator is added,
    // so only "SELECT 1 AS one;" is recorded as executed.
    client->SQLEditor()->Memo()->setText(u"# a note\n-- another\n\n  SELECT 1 AS one  \n"_s);
    Action(u"aDRun"_s)->trigger();
    EXPECT_EQ(connection->LastExecution().ExecutedSQL, u"SELECT 1 AS one;"_s);
    ASSERT_TRUE(client->SQLEditor()->ResultDataSet()->Active());
    EXPECT_EQ(client->DataBrowser()->Grid()->DataSet(), client->SQLEditor()->ResultDataSet());

    // A database of the navigator is made current first; the script's own USE wins.
    client->Navigator()->SelectNode(kind::Database, u"mysql"_s);
    // The navigator stands on mysql when the run starts. Finding the test's database selected
    // afterwards shows that the window took over the change made by the script.
    client->SQLEditor()->Memo()->setText(u"USE `%1`;\nSELECT DATABASE();"_s.arg(database_.Name()));
    Action(u"aDRun"_s)->trigger();
    EXPECT_EQ(client->Navigator()->SelectedDatabase(), database_.Name());
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

TEST_F(SQLEditorTest, TheEditorsActionsFollowItsTextAndFocus)
{
    test::Boxes boxes;
    TWClient *client = OpenEditor();
    ASSERT_NE(client, nullptr);
    TSQLMemo *editor = client->SQLEditor()->Memo();
    QTemporaryDir folder;
    const QString file = folder.filePath(u"a.sql"_s);
    // The shared export dialog is reached through its own type so that a handler can answer for
    // the user in the "saved" step.
    auto *save = dynamic_cast<TDExport *>(ExportDialog());
    ASSERT_NE(save, nullptr);
    // An entry left in the list would enable aFRecentOpen from the first step on, before the save
    // has added one.
    client->Session()->Window->FilenameMRU->Clear();
    const QStringList names{u"aFOpen"_s,    u"aFSave"_s,         u"aFSaveAs"_s,     u"aFPrint"_s,
                            u"aSGoto"_s,    u"aDRun"_s,          u"aDRunSelection"_s, u"aFRecentOpen"_s,
                            u"aERedo"_s,    u"aECopyTo"_s,       u"aEPasteFrom"_s};
    // Returns the enabled actions in the order of names, so each expected list below has to keep
    // that order too: aFRecentOpen, for example, comes before aERedo.
    const auto enabled = [&] {
        QStringList on;
        for (const QString &name : names)
            if (Action(name)->isEnabled())
                on.append(name);
        return on;
    };
    // The steps build on each other: each starts from the text, selection, file and focus the one
    // before it left, so they cannot be reordered or run alone.
    const struct {
        const char *step;
        std::function<void()> act;
        QStringList on;
    } steps[] = {
        {"empty",
         [&] {
             editor->setText(QString());
             // The first step expects aFSave to be off, so the flag is put down explicitly instead
             // of relying on what replacing the text leaves behind.
             editor->setModified(false);
         },
         {u"aFOpen"_s, u"aEPasteFrom"_s}},
        {"typed",
         [&] { QTest::keyClicks(editor, u"SELECT 1"_s); },
         {u"aFOpen"_s, u"aFSave"_s, u"aFSaveAs"_s, u"aFPrint"_s, u"aSGoto"_s, u"aDRun"_s, u"aDRunSelection"_s,
          u"aEPasteFrom"_s}},
        {"selected",
         [&] { editor->selectAll(); },
         {u"aFOpen"_s, u"aFSave"_s, u"aFSaveAs"_s, u"aFPrint"_s, u"aSGoto"_s, u"aDRun"_s, u"aDRunSelection"_s,
          u"aECopyTo"_s, u"aEPasteFrom"_s}},
        {"saved",
         [&] {
             // Drops the selection of the step before, which turns aECopyTo off again.
             editor->setSelection(0, 0, 0, 0);
             save->OnSaveDialog = [&](TSaveDialog_Ext &dialog) {
                 dialog.FileName = file;
                 return true;
             };
             Action(u"aFSaveAs"_s)->trigger();
             // The handler refers to this test's local file name, so it must be gone before the
             // test ends.
             save->OnSaveDialog = nullptr;
         },
         {u"aFOpen"_s, u"aFSaveAs"_s, u"aFPrint"_s, u"aSGoto"_s, u"aDRun"_s, u"aDRunSelection"_s, u"aFRecentOpen"_s,
          u"aEPasteFrom"_s}},
        {"changed and undone",
         [&] {
             // Undoing the insertion brings the text back to its saved state: aFSave stays off
             // although something was typed in between, and only aERedo is new.
             editor->insert(u" ;"_s);
             editor->undo();
         },
         {u"aFOpen"_s, u"aFSaveAs"_s, u"aFPrint"_s, u"aSGoto"_s, u"aDRun"_s, u"aDRunSelection"_s, u"aFRecentOpen"_s,
          u"aERedo"_s, u"aEPasteFrom"_s}},
        // The navigator then prints its node's objects.
        {"left",
         [&] {
             client->Navigator()->Tree()->setFocus();
             QCoreApplication::processEvents();
         },
         {u"aFPrint"_s, u"aDRun"_s, u"aDRunSelection"_s}},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        // Lets pending events be handled before the states are read, since focus and text changes
        // may reach the actions through them.
        QCoreApplication::processEvents();
        EXPECT_EQ(enabled(), s.on);
    }
}

TEST_F(SQLEditorTest, TextWithoutAColourOfItsOwnIsInTheFontsColour)
{
    test::Boxes boxes;
    TWClient *client = OpenEditor();
    ASSERT_NE(client, nullptr);
    TSQLMemo *editor = client->SQLEditor()->Memo();
    // Asks Scintilla itself for the colour of a style, so the test sees what is drawn with and not
    // what the highlighter was told.
    const auto foreground = [editor](int style) {
        return editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, static_cast<unsigned long>(style));
    };
    // Read before the change, as the reference for the last check: a style with its own colour
    // must not follow the font's.
    const long keyword = foreground(TMainHighlighter::MajorKeyword);
    main_->Preferences().SQLFont.Color = Colors::clRed;
    // Changing the preference alone does not reach the open window; this message makes it take the
    // new colour over.
    SendMessage(client, CM_CHANGEPREFERENCES);
    // Scintilla keeps colours as BGR, as the preferences do.
    EXPECT_EQ(foreground(TMainHighlighter::Default), long(Colors::clRed));
    EXPECT_EQ(foreground(TMainHighlighter::Operator), long(Colors::clRed));
    EXPECT_EQ(foreground(TMainHighlighter::MajorKeyword), keyword);
}

TEST_F(SQLEditorTest, AFailureSelectsTheFailingStatementCountedInUtf16)
{
    test::Boxes boxes;
    TWClient *client = OpenEditor();
    ASSERT_NE(client, nullptr);
    TSQLMemo *editor = client->SQLEditor()->Memo();
    client->Navigator()->SelectNode(kind::Database, database_.Name());

    // The characters before the failing statement have different lengths in bytes and in UTF-16
    // units. The emoji takes 4 bytes but 2 units, and the accented letter 2 bytes but 1 unit, so a
    // position counted in bytes would be 2 too far in the first case and 3 in the second.
    const struct {
        const char *name;
        QString text;
        bool selection; // run the selection (all but the comment lines) instead of the whole text
        QString selected;
    } cases[] = {
        {"whole text, emoji and comment lines before",
         u"-- top\n# more\nSELECT '\U0001F600' AS e;\nSELECT * FROM no_such_table;\nSELECT 3;"_s, false,
         u"SELECT * FROM no_such_table;"_s},
        {"selection", u"-- top\nSELECT '\U0001F600\u00e9';\n  SELECT nope FROM no_such_table;\nSELECT 3;"_s, true,
         u"SELECT nope FROM no_such_table;"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        editor->setText(c.text);
        // The selection starts at index 7, behind "-- top" and its line break. The failing
        // statement's place within the run text therefore has to be moved by 7 to be right in the
        // editor, and the two blanks before it stay out of the selection.
        if (c.selection)
            editor->SelectUtf16(c.text.indexOf(u"SELECT"_s), c.text.size());
        Action(c.selection ? u"aDRunSelection"_s : u"aDRun"_s)->trigger();
        EXPECT_EQ(editor->selectedText(), c.selected);
        // The editor is locked while a statement runs, and a failed run has to unlock it just as a
        // good one does.
        EXPECT_FALSE(editor->isReadOnly());
    }

    // One statement: the selection stays as it was.
    editor->setText(u"SELECT * FROM no_such_table"_s);
    editor->setSelection(0, 0, 0, 6);
    Action(u"aDRun"_s)->trigger();
    EXPECT_EQ(editor->selectedText(), u"SELECT"_s);
    // One box for each of the two cases and one for the single statement; more would mean a
    // failure was reported twice.
    EXPECT_EQ(boxes.texts.size(), 3);
}

TEST_F(SQLEditorTest, TypingDuringARunChangesNothingAndCancelsNothing)
{
    test::Boxes boxes;
    TWClient *client = OpenEditor();
    ASSERT_NE(client, nullptr);
    TSQLMemo *editor = client->SQLEditor()->Memo();
    const QString text = u"SELECT SLEEP(2) AS s"_s;
    editor->setText(text);
    bool readOnly = false;
    // The timer fires while ExecuteSQL below is still waiting, 300 ms into a sleep of 2 s, because
    // the wait lets events through. That is the only way to look at the editor and type into it in
    // the middle of a run.
    QTimer::singleShot(300, editor, [&] {
        readOnly = editor->isReadOnly() && client->SQLEditor()->EditorRunning();
        QTest::keyClicks(editor, u"abc"_s);
    });
    EXPECT_TRUE(client->SQLEditor()->ExecuteSQL(nullptr, editor->text()));
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(editor->text(), text);
    EXPECT_FALSE(editor->isReadOnly());
    ASSERT_TRUE(client->SQLEditor()->ResultDataSet()->Active());
    // SLEEP returns 0 when it was not interrupted and 1 when it was, so this value tells that the
    // typed keys did not cancel the statement.
    EXPECT_EQ(client->SQLEditor()->ResultDataSet()->Fields()[0]->AsString(), u"0"_s) << "the sleep ran to its end";

    // A cancel ends the run as failed.
    QTimer::singleShot(300, client, [this] { Action(u"aVCancel"_s)->trigger(); });
    EXPECT_FALSE(client->SQLEditor()->ExecuteSQL(nullptr, u"SELECT SLEEP(5)"_s));
    EXPECT_FALSE(editor->isReadOnly());
}

TEST_F(SQLEditorTest, TheResultsColumnLayoutSurvivesATripToTheDataBrowser)
{
    test::Boxes boxes;
    side_.Query(u"CREATE TABLE `%1`.t (a INT, b INT, c INT)"_s.arg(database_.Name()));
    TWClient *client = OpenEditor();
    ASSERT_NE(client, nullptr);
    client->Navigator()->SelectNode(kind::Database, database_.Name());
    client->SQLEditor()->Memo()->setText(u"SELECT 1 AS a, 2 AS b, 3 AS c"_s);
    Action(u"aDRun"_s)->trigger();
    QHeaderView *header = client->DataBrowser()->Grid()->horizontalHeader();
    ASSERT_EQ(header->count(), 3);
    // An unusual width for the second column, so that finding it later cannot come from a default
    // width.
    header->resizeSection(1, 177);

    // Showing the table gives the shared grid another data set. On the way back the grid has to
    // take up the editor's result again and, with it, the width the user had set.
    client->Navigator()->SelectNode(kind::Table, database_.Name(), u"t"_s);
    client->SetView(vwDataBrowser);
    QCoreApplication::processEvents();
    client->Navigator()->SelectNode(kind::Database, database_.Name());
    client->SetView(vwSQLEditor);
    QCoreApplication::processEvents();
    ASSERT_EQ(client->DataBrowser()->Grid()->DataSet(), client->SQLEditor()->ResultDataSet());
    EXPECT_EQ(header->sectionSize(1), 177);

    // The same statement gives the same three columns, yet the layout belongs to the former result
    // and must not be carried over.
    Action(u"aDRun"_s)->trigger();
    EXPECT_NE(header->sectionSize(1), 177) << "a new run starts from the defaults";
}

TEST_F(SQLEditorTest, FilesOpenAndSaveInTheirEncodings)
{
    test::Boxes boxes;
    TWClient *client = OpenEditor();
    ASSERT_NE(client, nullptr);
    auto *import = dynamic_cast<TDImport *>(ImportDialog());
    auto *save = dynamic_cast<TDExport *>(ExportDialog());
    ASSERT_TRUE(import && save);
    QTemporaryDir folder;
    const QString text = u"SELECT '\u041f\u0440\u0438\u0432\u0435\u0442';\n"_s;

    // A cp1251 file read as cp1251, saved again as UTF-8.
    const QString cp1251 = folder.filePath(u"cyr.sql"_s);
    // In this code page each Cyrillic letter is one byte: 0xCF is U+041F and 0xF0 is U+0440. Read
    // as UTF-8, the bytes would not give the expected text.
    WriteFile(cp1251, "SELECT '\xCF\xF0\xE8\xE2\xE5\xF2';\n");
    import->OnOpenDialog = [&](TOpenDialog_Ext &dialog) {
        dialog.FileName = cp1251;
        dialog.Encoding = CodePageToEncoding(1251);
        return true;
    };
    Action(u"aFOpen"_s)->trigger();
    EXPECT_EQ(client->SQLEditor()->Memo()->text(), text);
    EXPECT_EQ(client->SQLEditor()->SQLFileName, cp1251);
    EXPECT_FALSE(client->SQLEditor()->Memo()->isModified());
    // The window's address names the open file, so opening has to update it too.
    EXPECT_TRUE(client->GetAddress().contains(u"cyr.sql"_s)) << client->GetAddress().toStdString();

    const QString utf8 = folder.filePath(u"utf8.sql"_s);
    save->OnSaveDialog = [&](TSaveDialog_Ext &dialog) {
        dialog.FileName = utf8;
        dialog.Encoding = CodePageToEncoding(CP_UTF8);
        return true;
    };
    // Saving under a new name is enabled only while the editor has the focus, so the trigger below
    // would do nothing without this.
    client->SQLEditor()->Memo()->setFocus();
    Action(u"aFSaveAs"_s)->trigger();
    // Compares bytes, not text: the same letters now take two bytes each, 0xD0 0x9F for U+041F.
    EXPECT_EQ(ReadFile(utf8), text.toUtf8());
    EXPECT_EQ(client->SQLEditor()->SQLFileName, utf8);

    // The UTF-8 mark says the encoding and stays out of the text; a cancelled dialog changes
    // nothing.
    const QString marked = folder.filePath(u"marked.sql"_s);
    WriteFile(marked, "\xEF\xBB\xBF" + text.toUtf8());
    ASSERT_TRUE(client->SQLEditor()->OpenSQLFile(marked));
    EXPECT_EQ(client->SQLEditor()->Memo()->text(), text);
    import->OnOpenDialog = [](TOpenDialog_Ext &) { return false; };
    // With no name given the file comes from the dialog, which the handler now cancels. The result
    // is false, and both the file name and the head of the recent files stay with the file opened
    // before.
    EXPECT_FALSE(client->SQLEditor()->OpenSQLFile({}));
    EXPECT_EQ(client->SQLEditor()->SQLFileName, marked);
    EXPECT_EQ(client->Session()->Window->FilenameMRU->Values().first(), marked);
    import->OnOpenDialog = nullptr;
    save->OnSaveDialog = nullptr;
}

TEST_F(SQLEditorTest, ABigScriptOpenedInTheEditorIsOfferedToTheImportWizard)
{
    // Every box is answered with Yes, so the offer to use the import wizard is accepted.
    test::Boxes boxes(IDYES);
    TWClient *client = OpenEditor();
    ASSERT_NE(client, nullptr);
    auto *import = dynamic_cast<TDImport *>(ImportDialog());
    ASSERT_NE(import, nullptr);
    side_.Query(u"CREATE TABLE `%1`.big (id INT PRIMARY KEY, pad MEDIUMTEXT)"_s.arg(database_.Name()));
    QTemporaryDir folder;
    const QString script = folder.filePath(u"big.sql"_s);
    QByteArray body = u"INSERT INTO `%1`.big VALUES (1, '"_s.arg(database_.Name()).toUtf8();
    // Makes the script 102401 bytes long, one more than 100 KiB. The 4 taken off are the closing
    // quote, the bracket, the semicolon and the line break added after the padding.
    const qsizetype pad = 102401 - body.size() - 4;
    body += QByteArray(pad, 'p') + "');\n";
    WriteFile(script, body);
    client->SQLEditor()->Memo()->setText(u"SELECT 1;"_s);
    // Marked as unchanged, so that the offer is the only box to be expected when another file is
    // opened.
    client->SQLEditor()->Memo()->setModified(false);
    import->OnOpenDialog = [&](TOpenDialog_Ext &dialog) {
        dialog.FileName = script;
        return true;
    };
    // Yes: the wizard's pages run the script into the server through the import tool.
    test::WhenShown<TDImport>([](TDImport *shown) {
        QTest::mouseClick(shown->findChild<QPushButton *>(u"FBForward"_s), Qt::LeftButton);
        QTest::mouseClick(shown->findChild<QPushButton *>(u"FBCancel"_s), Qt::LeftButton);
    });
    Action(u"aFOpen"_s)->trigger();
    import->OnOpenDialog = nullptr;
    // Exactly one box, and it is the offer: neither the import nor the replaced editor text may
    // raise another.
    EXPECT_EQ(boxes.texts, QStringList{main_->Preferences().LoadStr(751)});
    // LENGTH counts bytes and the padding is plain ASCII, so the value equals pad only if the
    // whole script arrived uncut. It is read over the other connection, which sees what the import
    // really stored.
    EXPECT_EQ(side_.Value(u"SELECT LENGTH(pad) FROM `%1`.big"_s.arg(database_.Name())),
              QString::number(pad));
    EXPECT_EQ(client->SQLEditor()->Memo()->text(), u"SELECT 1;"_s) << "the editor keeps its text";
}

TEST_F(SQLEditorTest, RecentFilesAreNumberedOneToNineAndZeroSkippingMissingOnes)
{
    test::Boxes boxes;
    TWClient *client = OpenEditor();
    ASSERT_NE(client, nullptr);
    QTemporaryDir folder;
    TMRUList &recent = *client->Session()->Window->FilenameMRU;
    recent.Clear();
    // The latest file added comes first, so counting down leaves f1 at the head and f10 at the
    // end. f4 is added to the list but never written, which makes it the missing one.
    for (int i = 10; i >= 1; --i) {
        const QString name = folder.filePath(u"f%1&.sql"_s.arg(i));
        if (i != 4)
            WriteFile(name, "SELECT 1;");
        recent.Add(name);
    }
    Activate(client); // leaves the placeholder
    client->SQLEditor()->aFRecentOpenExecute();
    QStringList captions;
    // Reduces each caption to its number and bare file name, because the temporary folder differs
    // from run to run. The "&" of the name is doubled in the menu, where a single one would mark a
    // shortcut key.
    for (QAction *item : client->SQLEditor()->RecentFilesMenu()->actions())
        captions.append(item->text().section(u' ', 0, 0) + u' ' + QFileInfo(item->text()).fileName());
    // A missing file leaves a gap in the numbers: f5 keeps "&5" although it is the fourth item,
    // and the tenth place is shown as 0.
    EXPECT_EQ(captions, (QStringList{u"&1 f1&&.sql"_s, u"&2 f2&&.sql"_s, u"&3 f3&&.sql"_s, u"&5 f5&&.sql"_s,
                                     u"&6 f6&&.sql"_s, u"&7 f7&&.sql"_s, u"&8 f8&&.sql"_s, u"&9 f9&&.sql"_s,
                                     u"&0 f10&&.sql"_s}));
    // Index 2 is the third item, f3. Opening it also moves it to the head of the recent files.
    client->SQLEditor()->RecentFilesMenu()->actions().at(2)->trigger();
    EXPECT_EQ(client->SQLEditor()->SQLFileName, folder.filePath(u"f3&.sql"_s));
    EXPECT_EQ(recent.Values().first(), folder.filePath(u"f3&.sql"_s));
}

TEST_F(SQLEditorTest, APrintHoldsTitleAddressAndOnlyTheSelection)
{
    test::Boxes boxes;
    TWClient *client = OpenEditor();
    ASSERT_NE(client, nullptr);
    QTemporaryDir folder;
    const QString pdf = folder.filePath(u"print.pdf"_s);
    client->SQLEditor()->Memo()->setText(u"SELECT 'first line';\nSELECT 'second line';\nSELECT 'third line';\n"_s);
    // Covers the 21 characters of the second line without its line break.
    client->SQLEditor()->Memo()->setSelection(1, 0, 1, 21);
    client->SQLEditor()->Memo()->setFocus();
    // Both start with the value that fails the checks below, so a dialog that never appears is
    // noticed as well.
    bool selectionOffered = false, pagesOffered = true;
    // Takes the place of the user: notes what the dialog offers, then sends the output to a PDF
    // file that can be read back as text.
    client->SQLEditor()->OnPrintDialog = [&](QWidget &widget) {
        auto &dialog = static_cast<QPrintDialog &>(widget);
        selectionOffered = dialog.printRange() == QAbstractPrintDialog::Selection;
        pagesOffered = dialog.testOption(QAbstractPrintDialog::PrintPageRange);
        dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog.printer()->setOutputFileName(pdf);
        return true;
    };
    Action(u"aFPrint"_s)->trigger();
    client->SQLEditor()->OnPrintDialog = nullptr;
    EXPECT_TRUE(selectionOffered);
    EXPECT_FALSE(pagesOffered) << "one page offers no page numbers";

    // The last "-" makes pdftotext write to its standard output, where the test picks the text up;
    // -layout keeps the page's arrangement.
    const std::optional<QByteArray> text = test::ProgramOutput(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s}, 10000);
    ASSERT_TRUE(text) << "pdftotext (poppler-utils) missing?";
    const QString printed = QString::fromUtf8(*text);
    EXPECT_TRUE(printed.contains(u"SQL Editor"_s)) << printed.toStdString();
    // The page number and the page count, with or without blanks around the slash.
    EXPECT_TRUE(printed.contains(QRegularExpression(u"1\\s*/\\s*1"_s))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(client->GetAddress())) << printed.toStdString();
    EXPECT_TRUE(printed.contains(u"second line"_s));
    EXPECT_FALSE(printed.contains(u"first line"_s));
    EXPECT_FALSE(printed.contains(u"third line"_s));
}

TEST_F(SQLEditorTest, GoToLineMovesToAValidLineAndBeepsOtherwise)
{
    test::Boxes boxes;
    TWClient *client = OpenEditor();
    ASSERT_NE(client, nullptr);
    QStringList lines;
    for (int i = 1; i <= 1000; ++i)
        lines.append(u"SELECT %1;"_s.arg(i));
    client->SQLEditor()->Memo()->setText(lines.join(u'\n'));
    client->SQLEditor()->Memo()->setFocus();
    int beeps = 0;
    // Counts the beeps instead of sounding them, which is how a refused line number shows itself
    // here.
    test::BeepHookGuard beep([&beeps] { ++beeps; });
    QString answer;
    // The dialog reads answer through a reference, so the loop only has to change the variable
    // before each trigger.
    test::ScriptedDialogGuard<TGotoDialog> goTo(u"DGoto"_s, [&answer](TGotoDialog &dialog, int) {
        dialog.Values = {answer};
        return true;
    });
    // The editor has 1000 lines. "1,000" is accepted with its separator and gives index 999; 0 and
    // 1001 lie just outside the range and "x" is no number. Refused values leave the caret at 999,
    // and beeps counts from the start of the loop, so the order of the cases matters.
    const struct {
        const char *value;
        int line; // 0-based after the move
        int beeps;
    } cases[] = {{"300", 299, 0}, {"1,000", 999, 0}, {"0", 999, 1}, {"1001", 999, 2}, {"x", 999, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        answer = QString::fromLatin1(c.value);
        Action(u"aSGoto"_s)->trigger();
        int line = 0, index = 0;
        client->SQLEditor()->Memo()->getCursorPosition(&line, &index);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(beeps, c.beeps);
    }
    // The last line must not be scrolled up to the top edge: lines before it stay in view.
    int first = client->SQLEditor()->Memo()->firstVisibleLine();
    EXPECT_LT(first, 999);
}

TEST_F(SQLEditorTest, DropsInsertQuotedNamesAndHistoryEntries)
{
    test::Boxes boxes;
    // The doubled backtick in the statement stands for one in the name, so the table is called
    // we`ird.
    side_.Query(u"CREATE TABLE `%1`.`we``ird` (a INT)"_s.arg(database_.Name()));
    TWClient *client = OpenEditor();
    ASSERT_NE(client, nullptr);
    TSQLMemo *editor = client->SQLEditor()->Memo();
    editor->setText(u"SELECT * FROM ;"_s);
    // Position 14 is just before the semicolon, where the dropped name has to go.
    editor->setCursorPosition(0, 14);

    client->Navigator()->SelectNode(kind::Table, database_.Name(), u"we`ird"_s);
    // The drop is tried only after the editor has accepted the tree as a source, the order in
    // which a real drag asks.
    ASSERT_TRUE(client->SQLEditor()->FQueryDragOver(client->Navigator()->Tree()));
    client->SQLEditor()->FQueryDragDrop(client->Navigator()->Tree());
    EXPECT_EQ(editor->text(), u"SELECT * FROM `we``ird`;"_s);
    // The inserted name stays selected, quotes included.
    EXPECT_EQ(editor->selectedText(), u"`we``ird`"_s);

    // A history entry of a database the navigator cannot select gets its USE.
    editor->setText(QString());
    client->SQLEditor()->DropHistoryEntry(u"SELECT 1;"_s, u"gone`db"_s);
    EXPECT_EQ(editor->text(), u"USE `gone``db`;\r\nSELECT 1;"_s);
    editor->setText(QString());
    // This database exists, so the navigator selects it and the entry goes in without a USE line.
    client->SQLEditor()->DropHistoryEntry(u"SELECT 2;"_s, database_.Name());
    EXPECT_EQ(editor->text(), u"SELECT 2;"_s);
    EXPECT_EQ(client->Navigator()->SelectedDatabase(), database_.Name());
}

TEST_F(SQLEditorTest, TheGutterGivesAnEmptyPopup)
{
    test::Boxes boxes;
    TWClient *client = OpenEditor();
    ASSERT_NE(client, nullptr);
    client->SQLEditor()->Memo()->setText(u"SELECT 1;"_s);
    QMenu *menu = client->Actions().PopupMenu(u"MQuery"_s);
    // Counts the items a user would see; separators do not count, as they offer nothing.
    const auto visible = [menu] {
        int count = 0;
        for (QAction *item : menu->actions())
            count += item->isVisible() && !item->isSeparator();
        return count;
    };
    // First a point in the middle of the text, to show that the menu does have items to hide when
    // the gutter is clicked.
    client->SQLEditor()->MQueryPopup(QPoint(client->SQLEditor()->Memo()->width() / 2, 5));
    EXPECT_GT(visible(), 0);
    // Without a margin, the point at x = 1 below would lie in the text and the last check would
    // test the wrong place.
    ASSERT_GT(client->SQLEditor()->Memo()->marginWidth(0), 0);
    client->SQLEditor()->MQueryPopup(QPoint(1, 5));
    EXPECT_EQ(visible(), 0);
}

TEST_F(SQLEditorTest, ThePopupCutsCopiesPastesAndDeletesTheEditorsText)
{
    test::Boxes boxes;
    TWClient *client = OpenEditor();
    ASSERT_NE(client, nullptr);
    TSQLMemo *editor = client->SQLEditor()->Memo();
    QMenu *menu = client->Actions().PopupMenu(u"MQuery"_s);
    // Opened from another control: the editor takes the focus and the items follow it at once.
    const auto popup = [&] {
        client->Navigator()->Tree()->setFocus();
        QCoreApplication::processEvents();
        client->SQLEditor()->MQueryPopup(QPoint(editor->width() / 2, 5));
        QStringList shown;
        for (QAction *item : menu->actions())
            if (item->isVisible() && !item->isSeparator())
                shown << item->objectName();
        return shown;
    };
    const auto click = [menu](const char *item) { FindMenuItem(menu, QString::fromLatin1(item))->trigger(); };

    editor->setText(u"SELECT 1;"_s);
    // With an empty clipboard and no selection, the items for pasting, cutting, copying and
    // deleting have to be missing from the first list.
    QApplication::clipboard()->clear();
    EXPECT_EQ(popup(), (QStringList{u"mpESelectAll"_s, u"mpEPasteFrom"_s, u"mpDRun"_s, u"mpDRunSelection"_s}));

    QApplication::clipboard()->setText(u"2"_s);
    // Selects the "1". The clipboard holds "2" at this time, so finding "1" there after the cut
    // proves that the cut has replaced it.
    editor->setSelection(0, 7, 0, 8);
    EXPECT_EQ(popup(), (QStringList{u"mpECut"_s, u"mpECopy"_s, u"mpEPaste"_s, u"mpEDelete"_s, u"mpESelectAll"_s,
                                    u"mpECopyTo"_s, u"mpEPasteFrom"_s, u"mpDRun"_s, u"mpDRunSelection"_s}));
    click("mpECut");
    EXPECT_EQ(editor->text(), u"SELECT ;"_s);
    EXPECT_EQ(QApplication::clipboard()->text(), u"1"_s);
    // Each click is preceded by a new popup, which brings the items up to date with the text,
    // selection and clipboard the last click left. The caret is still where the "1" was cut, so
    // pasting restores the statement.
    popup();
    click("mpEPaste");
    EXPECT_EQ(editor->text(), u"SELECT 1;"_s);
    popup();
    click("mpESelectAll");
    popup();
    click("mpECopy");
    EXPECT_EQ(QApplication::clipboard()->text(), u"SELECT 1;"_s);
    popup();
    click("mpEDelete");
    EXPECT_EQ(editor->text(), QString());
}

// Opens the session named "Execute" whichever one is asked for, so the test does not depend on a
// session being chosen, and passes the parameter on unchanged.
class ExecuteSwitchMain : public TWMain {
public:
    using TWMain::TWMain;
    bool OpenSessionWindow(TSSession *, const QString &param) override
    {
        return TWMain::OpenSessionWindow(Sessions().SessionByName(u"Execute"_s), param);
    }
};

TEST_F(SQLEditorTest, TheExecuteSwitchRunsTheOneWindowsEditorAndCloses)
{
    test::Boxes boxes;
    QTemporaryDir folder;
    const QString one = folder.filePath(u"one.sql"_s), two = folder.filePath(u"two.sql"_s);
    WriteFile(one, u"CREATE TABLE `%1`.made_one (a INT)"_s.arg(database_.Name()).toUtf8());
    WriteFile(two, u"CREATE TABLE `%1`.made_two (a INT)"_s.arg(database_.Name()).toUtf8());
    AddSession(u"Execute"_s);
    // The switch is the program's: a main window of its own, started with it.
    main_.reset();
    // The number of tables in the test's database, as text: it tells from outside the program
    // whether a script has run.
    const auto tables = [this] {
        return side_.Value(u"SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '%1'"_s.arg(
            database_.Name()));
    };
    // Two windows come first because nothing may run then and the count stays 0. The single window
    // afterwards creates made_one and raises it to 1, so the other order would break the expected
    // counts.
    for (const bool twoWindows : {true, false}) {
        SCOPED_TRACE(twoWindows ? "two windows" : "one window");
        QStringList parameters{u"/EXECUTE"_s, one};
        if (twoWindows)
            parameters.append(two);
        auto main = std::make_unique<ExecuteSwitchMain>(setup_, parameters);
        SendMessage(main.get(), CM_CHANGEPREFERENCES);
        main->show();
        QApplication::setActiveWindow(main.get());
        // With one window this waits for the program to close after its run. With two the
        // condition holds from the start, so it proves little by itself.
        EXPECT_TRUE(test::Eventually(10000, [&] { return twoWindows ? tables() == u"0"_s : !main->isVisible(); }));
        // Gives a script that should not run the time to do so before the tables are counted.
        QTest::qWait(200);
        EXPECT_EQ(tables(), twoWindows ? u"0"_s : u"1"_s);
        EXPECT_EQ(main->isVisible(), twoWindows);
    }
}

} // namespace
} // namespace vx
