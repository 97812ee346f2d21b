// The preferences dialog, opened through the main window's action and filled as a user would.

#include "app/base/DialogRegistry.h"
#include "app/mainwindow/MainDialogs.h"
#include "app/dialogs/DOptions.h"
#include "app/client/ClientActions.h"
#include "app/editor/SQLMemo.h"
#include "app/panes/EditorPane.h"
#include "tests/app/ClientFixture.h"
#include "tests/support/DialogHarness.h"

#include <Qsci/qsciscintilla.h>

#include "app/grid/DBMySQLGrid.h"
#include "app/panes/DataBrowserPane.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>

#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace vx::test {
namespace {

// Drives the preferences dialog inside a running main window and checks the outcome in two places:
// a TPPreferences read anew from setup_, and the windows that are open. Each test hands Options a
// function that works on the open dialog; Options then presses OK or Cancel, and the test looks at
// the results once the dialog is done. Some checks sit inside that function, because they concern
// what the dialog shows on opening. The font tests also open client windows first, since those
// must follow a change while they live.
class PreferencesDialogTest : public ClientFixture {
protected:
    void SetUp() override
    {
        // Before the main window, which enables what is registered.
        RegisterMainDialogs();
        ClientFixture::SetUp();
    }
    void TearDown() override
    {
        // The fixture goes down first, while the dialogs still exist; they are freed next, and
        // their names leave the registry last so that the next SetUp can register them again.
        ClientFixture::TearDown();
        FreeDialogs();
        UnregisterDialog(u"DOptions"_s);
        UnregisterDialog(u"DSplash"_s);
        UnregisterDialog(u"DInstallUpdate"_s);
    }

    // Opens the dialog through its menu action, lets fill work on it and presses the button.
    void Options(const std::function<void(TDOptions *)> &fill, Press press = Press::Ok)
    {
        // A failed ASSERT leaves only this helper. The calling test runs on, and its later checks
        // then see preferences no dialog has touched.
        ASSERT_TRUE(Action(u"aOGlobals"_s)->isEnabled());
        RunDialog<TDOptions>(
            [this] {
                Action(u"aOGlobals"_s)->trigger();
                return true;
            },
            fill, press);
    }

    // What a fresh start reads back.
    std::unique_ptr<TPPreferences> Stored() const { return std::make_unique<TPPreferences>(setup_); }

    // On the box itself: a stretched check box does not take a click beside its text.
    static void Click(QAbstractButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
    static void Type(QSpinBox *spin, int value)
    {
        spin->setFocus();
        // With everything selected, the first digit replaces the shown number; otherwise 321 typed
        // into a box showing 100 would mix with the old digits.
        spin->selectAll();
        QTest::keyClicks(spin, QString::number(value));
    }
};

TEST_F(PreferencesDialogTest, EachPageStoresWhatItsControlShows)
{
    // Both files lie in the language folder, but only Type=Language counts, so the list must hold
    // the single entry Deutsch.
    WriteFile(Prog(u"Languages/German.ini"_s), "[Global]\nType=Language\nName=Deutsch\n");
    WriteFile(Prog(u"Languages/Note.ini"_s), "[Global]\nType=Readme\nName=Not a language\n");
    // Gives the highlighting case a background to remove: the dialog has to open with the box
    // checked for Keyword, and unchecking it must then store clNone.
    main_->Preferences().Editor->Keyword.Background = Colors::clRed;

    const struct {
        const char *page;
        std::function<void(TDOptions *)> change;
        std::function<void(const TPPreferences &)> check;
    } cases[] = {
        {"view",
         [](TDOptions *d) {
             EXPECT_EQ(d->FLanguage->count(), 1);
             d->FLanguage->setCurrentIndex(d->FLanguage->findText(u"Deutsch"_s));
             // Checked after the loop instead of in this case, because the expected value depends
             // on what it was before.
             Click(d->FToolsInNavigator);
         },
         [this](const TPPreferences &p) { EXPECT_EQ(p.LanguageFile, Prog(u"Languages/German.ini"_s)); }},
        {"data view", [](TDOptions *d) { Type(d->FMaxColumnWidth, 321); },
         [](const TPPreferences &p) { EXPECT_EQ(p.GridMaxColumnWidth, 321); }},
        {"editor", [](TDOptions *d) { Type(d->FEditorTabWidth, 7); },
         [](const TPPreferences &p) { EXPECT_EQ(p.Editor->TabWidth, 7); }},
        {"highlighting",
         [](TDOptions *d) {
             d->Pages->setCurrentIndex(3);
             const QList<QListWidgetItem *> keyword = d->FStyles->findItems(u"Keyword"_s, Qt::MatchExactly);
             ASSERT_EQ(keyword.size(), 1);
             // Making the entry current loads its style into the boxes beside the list, so the
             // next check sees the red background set at the start of the test.
             d->FStyles->setCurrentItem(keyword.first());
             ASSERT_TRUE(d->FBackground->isChecked());
             Click(d->FBackground);
             Click(d->FBold); // on by default: off now
         },
         [](const TPPreferences &p) {
             EXPECT_EQ(p.Editor->Keyword.Background, Colors::clNone);
             // The mask looks at the bold bit alone; other style bits may be set or not.
             EXPECT_EQ(p.Editor->Keyword.Style & fsBold, 0u);
         }},
        {"log", [](TDOptions *d) { Type(d->FLogLineCount, 500); },
         [](const TPPreferences &p) { EXPECT_EQ(p.LogLineCount, 500); }},
        {"files",
         [](TDOptions *d) {
             // Blanks around the path are dropped and a relative path is taken from the program's
             // folder, so "  Lang2/ " is stored as Prog("Lang2/").
             d->FLanguagePath->setText(u"  Lang2/ "_s);
         },
         [this](const TPPreferences &p) { EXPECT_EQ(p.LanguagePath, Prog(u"Lang2/"_s)); }},
        {"updates", [](TDOptions *d) { Click(d->FUpdateCheckDay); },
         [](const TPPreferences &p) { EXPECT_EQ(p.UpdateCheck, 2); }},
    };
    // Must be read before the loop, as the first case flips this box.
    const bool toolsBefore = main_->Preferences().ToolsInNavigator;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        // Every case opens the dialog anew and ends with OK, so the changes pile up: a later page
        // is saved on top of the earlier ones.
        Options(c.change);
        // The check reads a fresh copy from the store, not the main window's object, so a value
        // changed only in memory fails. The copy lives until the check returns.
        c.check(*Stored());
    }
    // Only the "view" case clicks this box, so its new value must also have survived the OK of the
    // six cases after it.
    EXPECT_NE(Stored()->ToolsInNavigator, toolsBefore);
}

// A control that cannot show a stored value shows the nearest it can. OK must not write that
// substitute back unless the user changed the control.
TEST_F(PreferencesDialogTest, UntouchedValuesOutsideTheirRangeStay)
{
    TPPreferences &p = main_->Preferences();
    p.LogLineCount = 0; // no limit
    p.GridMaxColumnWidth = 5000;
    p.Save();
    Options([](TDOptions *d) {
        // The stored 0 lies below what the box accepts, so it shows 10, while the store must still
        // say 0 after OK.
        EXPECT_EQ(d->FLogLineCount->value(), 10);
        // Changes something unrelated, so that OK has a real change to save while the two odd
        // values stay put.
        Click(d->FGridNullText);
    });
    EXPECT_EQ(Stored()->LogLineCount, 0);
    EXPECT_EQ(Stored()->GridMaxColumnWidth, 5000);

    // Cancel writes nothing.
    const bool nullText = Stored()->GridNullText;
    // The comparison value was read after the OK above, so it already holds the flipped setting;
    // this click would flip it back if Cancel saved.
    Options([](TDOptions *d) { Click(d->FGridNullText); }, Press::Cancel);
    EXPECT_EQ(Stored()->GridNullText, nullText);
}

TEST_F(PreferencesDialogTest, ACaptionsKeyGoesToItsControl)
{
    Options(
        [](TDOptions *d) {
            // Qt matches shortcuts against the active window, and hasFocus() is true only inside
            // it, so the Alt key below needs this.
            QApplication::setActiveWindow(d);
            // Every caption with a key has a control to give it to, so "&" never shows.
            QList<QLabel *> labels;
            // isVisible() leaves out captions on pages that are not showing, so this covers the
            // page the dialog opens on.
            for (QLabel *label : d->findChildren<QLabel *>())
                if (label->text().contains(u'&') && label->isVisible())
                    labels.append(label);
            // With no captions found, the loop below would pass without checking anything.
            ASSERT_FALSE(labels.isEmpty());
            for (QLabel *label : labels)
                EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
            QTest::keyClick(d, Qt::Key_S, Qt::AltModifier);
            EXPECT_TRUE(d->FSkin->hasFocus());
        },
        Press::Cancel);
}

TEST_F(PreferencesDialogTest, AssociationsComeAndGo)
{
    const QString mimeApps = dir_.filePath(u"config/mimeapps.list"_s);
    // A missing file counts as not associated: open() fails and the file is never read.
    const auto associated = [&] {
        QFile file(mimeApps);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("application/sql=");
    };
    Options([](TDOptions *d) {
        ASSERT_FALSE(d->FAssociateSQL->isChecked());
        Click(d->FAssociateSQL);
    });
    EXPECT_TRUE(associated());
    Options([](TDOptions *d) {
        // The dialog is a new opening, so a checked box shows that the association was read back;
        // the same click now takes it away.
        ASSERT_TRUE(d->FAssociateSQL->isChecked());
        Click(d->FAssociateSQL);
    });
    EXPECT_FALSE(associated());
}

TEST_F(PreferencesDialogTest, OpenWindowsTakeTheFonts)
{
    TWClient *client = Open(AddSession(u"fonts"_s));
    ASSERT_NE(client, nullptr);
    // Has to be called before the control that brings up the font dialog is used, so that the
    // handler is waiting when the box appears. Family and size are captured by value because the
    // handler runs after choose has returned.
    const auto choose = [](const QString &family, int size) {
        WhenShown<QFontDialog>([family, size](QFontDialog *box) {
            QFont font(family);
            font.setPointSize(size);
            box->setCurrentFont(font);
            box->accept();
        });
    };
    Options([&](TDOptions *d) {
        // The log and time boxes wait for the windows to close.
        EXPECT_FALSE(d->FLogTime->isEnabled());
        choose(u"DejaVu Serif"_s, 13);
        Click(d->FBGridFont);
        EXPECT_EQ(d->FGridFont->text(), u"DejaVu Serif"_s);
        d->Pages->setCurrentIndex(2);
        choose(u"DejaVu Sans Mono"_s, 15);
        d->FEditorFont->setFocus();
        // A letter typed in the font field opens the font dialog instead of changing the text, so
        // the field ends up with the chosen family and no "a".
        QTest::keyClick(d->FEditorFont, Qt::Key_A);
        EXPECT_EQ(d->FEditorFont->text(), u"DejaVu Sans Mono"_s);
    });
    // What the editor shows: its styles' size.
    auto *editor = Child<QsciScintilla>(client, u"FQuery"_s);
    // Asks for the size of style 0. The ul suffix keeps the zero from matching SendScintilla's
    // pointer overloads.
    EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZE, 0ul), 15);
    // The grid too, also without rows shown.
    EXPECT_EQ(client->DataBrowser()->Grid()->font().family(), u"DejaVu Serif"_s);
    EXPECT_EQ(client->DataBrowser()->Grid()->font().pointSize(), 13);
    EXPECT_EQ(Stored()->SQLFont.Name, u"DejaVu Sans Mono"_s);
    // The editor's 15 and the grid's 13 differ on purpose in these checks: a font stored under the
    // wrong setting would show.
    EXPECT_EQ(Stored()->SQLFont.Size, 15);
    EXPECT_EQ(Stored()->GridFont.Size, 13);
    EXPECT_EQ(main_->Preferences().SQLFont.Size, 15);
}

// A first start takes the desktop's fonts: the grid, the dialog and the store name them.
TEST_F(PreferencesDialogTest, TheDefaultFontsAreTheDesktops)
{
    const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    TWClient *client = Open(AddSession(u"desktop fonts"_s));
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->DataBrowser()->Grid()->font().family(), general.family());
    // pointSize() is -1 for a font whose size is given in pixels; there is no point size to
    // compare then.
    if (general.pointSize() > 0) {
        EXPECT_EQ(client->DataBrowser()->Grid()->font().pointSize(), general.pointSize());
    }
    // OK is pressed without any change, so the store read below must name the same fonts the
    // dialog showed.
    Options([&](TDOptions *d) {
        EXPECT_EQ(d->FGridFont->text(), general.family());
        EXPECT_EQ(d->FEditorFont->text(), fixed.family());
        EXPECT_EQ(d->FLogFont->text(), fixed.family());
    });
    const auto stored = Stored();
    EXPECT_EQ(stored->GridFont.Name, general.family());
    EXPECT_EQ(stored->SQLFont.Name, fixed.family());
    EXPECT_EQ(stored->LogFont.Name, fixed.family());
}

} // namespace
} // namespace vx::test

namespace vx::test {
namespace {

// New fonts reach every window whatever it shows: objects with the side panes, a table's rows,
// the editor's result and history, after a window was closed, one closing and a table dropped.
TEST_F(PreferencesDialogTest, EveryPaneTakesTheFontsWithWindowsClosedAndTablesGone)
{
    test::TestDatabase database;
    test::SideConnection side;
    const QString db = database.Name();
    // The second row has NULL in both nullable columns, so the grid has filled and empty cells to
    // redraw.
    side.Query(u"CREATE TABLE `%1`.t (id INT PRIMARY KEY, b BLOB, d DATETIME)"_s.arg(db));
    side.Query(u"INSERT INTO `%1`.t VALUES (1, 'x', NOW()), (2, NULL, NULL)"_s.arg(db));
    side.Query(u"CREATE TABLE `%1`.u (id INT PRIMARY KEY)"_s.arg(db));
    Boxes boxes;
    TSSession *session = AddSession(u"fonts"_s);
    TWClient *objects = OpenActive(session);
    ASSERT_NE(objects, nullptr);
    ShowNode(objects, kind::Database, db);
    objects->Actions().ClientAction(u"aVList"_s)->trigger();
    for (const char *pane : {"aVBookmarks", "aVExplorer", "aVSQLLog"})
        Action(QString::fromLatin1(pane))->trigger();

    TWClient *browser = OpenActive(session);
    ASSERT_NE(browser, nullptr);
    browser->Navigator()->SelectNode(kind::Table, db, u"t"_s);
    browser->SetView(vwDataBrowser);
    QCoreApplication::processEvents();
    // u in the browser, then dropped while t shows.
    browser->Navigator()->SelectNode(kind::Table, db, u"u"_s);
    QCoreApplication::processEvents();
    browser->Navigator()->SelectNode(kind::Table, db, u"t"_s);
    QCoreApplication::processEvents();

    TWClient *editor = OpenInEditor(session);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor->SQLEditor()->Memo(), u"SELECT * FROM `%1`.t"_s.arg(db));
    QTest::keyClick(editor->SQLEditor()->Memo(), Qt::Key_F9);
    QTest::qWait(300);
    Action(u"aVSQLHistory"_s)->trigger();

    TWClient *closed = OpenActive(session);
    ASSERT_NE(closed, nullptr);
    closed->Navigator()->SelectNode(kind::Table, db, u"t"_s);
    closed->SetView(vwDataBrowser);
    QCoreApplication::processEvents();
    ASSERT_TRUE(Close(closed));
    editor->SQLEditor()->Memo()->setFocus();
    // Typed behind the SELECT, so the semicolon parts two statements, and F9 ends with u gone
    // although the browser window had shown it.
    QTest::keyClicks(editor->SQLEditor()->Memo(), u";DROP TABLE `%1`.u"_s.arg(db));
    QTest::keyClick(editor->SQLEditor()->Memo(), Qt::Key_F9);
    QTest::qWait(300);

    const auto choose = [](const QString &family, int size) {
        WhenShown<QFontDialog>([family, size](QFontDialog *box) {
            QFont font(family);
            font.setPointSize(size);
            box->setCurrentFont(font);
            box->accept();
        });
    };
    TWClient *closing = OpenActive(session);
    ASSERT_NE(closing, nullptr);
    closing->Navigator()->SelectNode(kind::Table, db, u"t"_s);
    closing->SetView(vwDataBrowser);
    QCoreApplication::processEvents();
    // No events are processed between this and the first round, so whatever the close leaves to
    // the event loop is still pending when the dialog is opened. The window named closed was done
    // with long before.
    closing->SubWindow()->close();
    // Round 0 sets DejaVu Serif at 13, round 1 DejaVu Sans at 14. The second change meets windows
    // that already took one, and only its family may remain at the end.
    for (int round = 0; round < 2; ++round) {
        Options([&](TDOptions *d) {
            choose(round ? u"DejaVu Sans"_s : u"DejaVu Serif"_s, 13 + round);
            Click(d->FBGridFont);
            d->Pages->setCurrentIndex(2);
            choose(u"DejaVu Sans Mono"_s, 15);
            d->FEditorFont->setFocus();
            QTest::keyClick(d->FEditorFont, Qt::Key_A);
        });
        QTest::qWait(200);
    }
    for (TWClient *client : Clients())
        EXPECT_EQ(client->DataBrowser()->Grid()->font().family(), u"DejaVu Sans"_s);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}
} // namespace
} // namespace vx::test
