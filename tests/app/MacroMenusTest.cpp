// The SQL editor's macros against the test server: hint lines and the server's version, the
// order and state of a folder's entries, paths that captions cannot tell, and a selection
// saved as a macro into a folder made for it.

#include "app/editor/MacroMenus.h"
#include "app/editor/SQLMemo.h"
#include "app/panes/EditorPane.h"
#include "model/Connection.h"
#include "tests/app/ClientFixture.h"
#include "tools/dialogs/DExport.h"

#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;

// The mark counts only at the start of the line and in either case. A number before the colon
// becomes the version, and anything else there gives version 0. Without a colon the whole rest is
// the hint, so "#!HINT 50100" yields version 0 and the hint "50100".
TEST(MacroFiles, HintLinesGiveVersionAndHint)
{
    const struct {
        const char *line;
        int version;
        const char *hint;
    } cases[] = {
        {"#!HINT 50100:hint", 50100, "hint"},
        {"#!HINT:  for every server ", 0, "for every server"},
        {"#!hint 50100: lower case", 50100, "lower case"},
        {"#!HINT soon:not a number", 0, "not a number"},
        {"#!HINT only a hint", 0, "only a hint"},
        {"#!HINT 50100", 0, "50100"},
        {"-- #!HINT 50100:not first", 0, ""},
    };
    for (const auto &c : cases) {
        const TMacroHint hint = TMacroMenus::ParseHint(QString::fromUtf8(c.line));
        EXPECT_EQ(hint.Version, c.version) << c.line;
        EXPECT_EQ(hint.Hint, QString::fromUtf8(c.hint)) << c.line;
    }
}

// ReadFile has to return the same text for all three encodings, line breaks included. PasteText
// then drops the versionless hint line and the final line break.
TEST(MacroFiles, TextsComeByTheirMarkElseAsUTF8AndLoseOnlyAVersionlessHint)
{
    QTemporaryDir folder;
    // The Cyrillic letters lie outside ASCII, so bytes decoded in the wrong encoding would not
    // compare equal.
    const QString text = u"#!HINT:\u0417\u0430\u043a\u0430\u0437\u044b\r\nSELECT '\u0417\u0430\u043a\u0430\u0437\u044b';\r\n"_s;
    const struct {
        const char *name;
        QByteArray bytes;
    } files[] = {
        {"utf8.sql", text.toUtf8()},
        {"marked.sql", "\xEF\xBB\xBF" + text.toUtf8()},
        {"utf16.sql", QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)(text)},
    };
    for (const auto &file : files) {
        QFile out(folder.filePath(QString::fromLatin1(file.name)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.bytes);
        // Closing writes the buffered bytes out before ReadFile opens the same path.
        out.close();
        const QString read = TMacroMenus::ReadFile(out.fileName());
        EXPECT_EQ(read, text) << file.name;
        EXPECT_EQ(TMacroMenus::PasteText(read), u"SELECT '\u0417\u0430\u043a\u0430\u0437\u044b';"_s) << file.name;
    }
    // A hint with a version stays in the pasted text and just the last line break goes. A text
    // that is nothing but a versionless hint leaves nothing to paste.
    EXPECT_EQ(TMacroMenus::PasteText(u"#!HINT 50100:kept\nSELECT 1;\n"_s), u"#!HINT 50100:kept\nSELECT 1;"_s);
    EXPECT_EQ(TMacroMenus::PasteText(u"#!HINT:only the hint"_s), QString());
}

// Sets up macro folders below one temporary directory and offers helpers that work the menus with
// real mouse clicks. A test first sets the state it needs (version, paths, selection), then calls
// Show on a main menu entry, reads Entries and goes down with Click.
class MacroMenusTest : public test::ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        ASSERT_TRUE(folder_.isValid());
        TPPreferences &prefs = main_->Preferences();
        prefs.MySQLMacroPath = folder_.filePath(u"database"_s) + u'/';
        prefs.MacroPath = folder_.filePath(u"global"_s) + u'/'; // not there
        prefs.UserMacroPath = folder_.filePath(u"user"_s) + u'/';
        // The two files that ask for 50100 differ in the case of their mark. Both must vanish on
        // an older server and both must give their hint on a newer one.
        Write(u"database/hinted.sql"_s, "#!HINT 50100:Needs 5.1\nSELECT 51;\n");
        Write(u"database/lower.sql"_s, "#!hint 50100:lower case\nSELECT 2;\n");
        Write(u"database/plain.sql"_s, "#!HINT:Any server\nSELECT 1;\n");
        Write(u"database/B.sql"_s, "SELECT 'B';");
        Write(u"database/sub/inner.sql"_s, "SELECT 'inner';");
        // A folder whose only file is no .sql file holds no macros, so its entry is shown
        // disabled.
        Write(u"database/empty/notes.txt"_s, "no macro here");
        // This folder has the name of a top-level entry, so a lookup by caption would confuse the
        // two.
        Write(u"user/Global/own.sql"_s, "SELECT 'own';");
        Write(u"user/R&D.sql"_s, "SELECT 'R&D';");
    }

    // Creates the parent folders as needed. A failed assertion leaves just this helper, not the
    // caller, though the test is still marked as failed. The file is closed when it goes out of
    // scope.
    void Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = folder_.filePath(name);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    TWClient *OpenEditor() { return OpenInEditor(AddSession(u"Macros"_s)); }

    // Gives null both for an unknown entry and for one without a sub-menu, so callers check the
    // result before they show it.
    QMenu *MainMenu(const char *item) const
    {
        QAction *entry = FindMenuItem(main_->menuBar(), QString::fromLatin1(item));
        return entry ? entry->menu() : nullptr;
    }

    // The entries of a shown menu: text, and "-" before the text of a disabled one.
    static QStringList Entries(QMenu *menu)
    {
        QStringList entries;
        for (QAction *item : menu->actions())
            entries.append((item->isEnabled() ? QString() : u"-"_s) + item->text());
        return entries;
    }

    // Clicks an entry of a shown menu by its text; a folder's sub-menu is returned once shown.
    static QMenu *Click(QMenu *menu, const QString &text)
    {
        // The text must match exactly, with its mnemonic mark: "&User", not "User". A macro entry
        // has no sub-menu and returns null after a successful click, so a null result means
        // failure only where a folder was clicked.
        for (QAction *item : menu->actions())
            if (item->text() == text) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
                if (item->menu() && !QTest::qWaitFor([item] { return item->menu()->isVisible(); }))
                    return nullptr;
                return item->menu();
            }
        ADD_FAILURE() << "no entry " << text.toStdString() << " in " << Entries(menu).join(u',').toStdString();
        return nullptr;
    }

    // popup returns at once, unlike exec, so the test can go on to click in the open menu. The
    // content follows the state at this moment, which is why versions and paths are changed
    // beforehand.
    static QMenu *Show(QMenu *menu)
    {
        menu->popup(QPoint(50, 50));
        return QTest::qWaitFor([menu] { return menu->isVisible(); }) ? menu : nullptr;
    }

    // Removes the folders and files when the fixture is destroyed.
    QTemporaryDir folder_;
};

TEST_F(MacroMenusTest, TheServersVersionChoosesTheMacrosAndTheirFirstLines)
{
    test::Boxes boxes;
    TWClient *client = OpenEditor();
    ASSERT_NE(client, nullptr) << boxes.texts.join(u'\n').toStdString();
    TCConnection *connection = client->Connection();
    const int real = connection->ServerVersion;
    // The second half expects the macros for 50100 to appear, which needs a server of at least
    // that version.
    ASSERT_GE(real, 50100);

    // An older server: the main menu's macros leave out what needs 5.1.
    QMenu *paste = MainMenu("miEPasteMacro");
    ASSERT_NE(paste, nullptr);
    ASSERT_TRUE(Action(u"aEPasteMacro"_s)->isEnabled());
    // One below 50100, the version the two hinted macros ask for, so the comparison is tried right
    // at its edge.
    connection->ServerVersion = 50099;
    // Puts the real version back even when an assertion leaves the test early.
    const auto restore = qScopeGuard([connection, real] { connection->ServerVersion = real; });
    ASSERT_NE(Show(paste), nullptr);
    // The global entry is disabled because its folder was not created.
    EXPECT_EQ(Entries(paste), (QStringList{u"&Database"_s, u"-&Global"_s, u"&User"_s, u"-&Session"_s}));
    QMenu *database = Click(paste, u"&Database"_s);
    ASSERT_NE(database, nullptr);
    // Folders first, then files, each in ordinal order; a folder without macros is disabled.
    EXPECT_EQ(Entries(database), (QStringList{u"-empty"_s, u"sub"_s, u"B"_s, u"plain"_s}));
    Click(database, u"plain"_s);
    EXPECT_EQ(client->SQLEditor()->Memo()->text(), u"SELECT 1;"_s) << "a versionless hint line is left out";
    // The second half needs the real version now, before the scope guard runs.
    connection->ServerVersion = real;

    // The editor's tool button on the real server: the macro with its hint, pasted whole.
    client->SQLEditor()->Memo()->setText(QString());
    auto *button = client->findChild<QToolButton *>(u"tbPasteMacro"_s);
    ASSERT_NE(button, nullptr);
    QStringList seen;
    // The hints are copied out while the menu is open, because they are checked after it has
    // closed.
    QString hint, lowerHint;
    QTimer driver;
    driver.setInterval(20);
    // An open popup can keep the click on the button from returning, so the menu is worked from a
    // timer that is started before the click.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || menu->objectName() != u"MacroMenu"_s)
            return;
        // Click runs the event loop while it waits for the sub-menu. A timer still running would
        // enter this handler again from there.
        driver.stop();
        QMenu *level = Click(menu, u"&Database"_s);
        if (!level) {
            // Without the sub-menu nothing would be chosen, so the menu is closed here to let the
            // click on the button return.
            menu->close();
            return;
        }
        seen = Entries(level);
        for (QAction *item : level->actions()) {
            if (item->text() == u"hinted"_s)
                hint = item->statusTip();
            if (item->text() == u"lower"_s)
                lowerHint = item->statusTip();
        }
        Click(level, u"hinted"_s);
    });
    driver.start();
    QTest::mouseClick(button, Qt::LeftButton);
    // The checks below read what the timer handler collected, so they wait until the menu has
    // closed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !button->menu()->isVisible(); }));
    EXPECT_EQ(seen, (QStringList{u"-empty"_s, u"sub"_s, u"B"_s, u"hinted"_s, u"lower"_s, u"plain"_s}));
    EXPECT_EQ(hint, u"Needs 5.1"_s);
    EXPECT_EQ(lowerHint, u"lower case"_s);
    EXPECT_EQ(client->SQLEditor()->Memo()->text(), u"#!HINT 50100:Needs 5.1\nSELECT 51;"_s);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

TEST_F(MacroMenusTest, EntriesOpenTheirOwnFilesWhateverTheirNames)
{
    test::Boxes boxes;
    TWClient *client = OpenEditor();
    ASSERT_NE(client, nullptr) << boxes.texts.join(u'\n').toStdString();
    QMenu *paste = MainMenu("miEPasteMacro");
    ASSERT_NE(paste, nullptr);

    // "Global" in the user's folder is that folder, not the global macros.
    ASSERT_NE(Show(paste), nullptr);
    QMenu *user = Click(paste, u"&User"_s);
    ASSERT_NE(user, nullptr);
    // A single "&" in a menu text marks a mnemonic, so the file name R&D has to appear as "R&&D".
    EXPECT_EQ(Entries(user), (QStringList{u"Global"_s, u"R&&D"_s}));
    QMenu *global = Click(user, u"Global"_s);
    ASSERT_NE(global, nullptr);
    Click(global, u"own"_s);
    EXPECT_EQ(client->SQLEditor()->Memo()->text(), u"SELECT 'own';"_s);

    // Emptied first, so that the next comparison sees the second macro alone.
    client->SQLEditor()->Memo()->setText(QString());
    ASSERT_NE(Show(paste), nullptr);
    user = Click(paste, u"&User"_s);
    ASSERT_NE(user, nullptr);
    Click(user, u"R&&D"_s);
    EXPECT_EQ(client->SQLEditor()->Memo()->text(), u"SELECT 'R&D';"_s);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

TEST_F(MacroMenusTest, ASelectionIsSavedIntoAPrivateFolderMadeForIt)
{
    test::Boxes boxes;
    // Neither of the two folder levels exists yet, so the whole path has to be created.
    const QString userFolder = folder_.filePath(u"new/user"_s);
    main_->Preferences().UserMacroPath = userFolder + u'/';
    TWClient *client = OpenEditor();
    ASSERT_NE(client, nullptr) << boxes.texts.join(u'\n').toStdString();
    auto *save = dynamic_cast<TDExport *>(ExportDialog());
    ASSERT_NE(save, nullptr);
    client->SQLEditor()->Memo()->setText(u"SELECT 1;\nSELECT 2;\n"_s);
    EXPECT_FALSE(Action(u"aECopyMacro"_s)->isEnabled()) << "nothing selected";
    client->SQLEditor()->Memo()->setSelection(1, 0, 1, 9);
    ASSERT_TRUE(Action(u"aECopyMacro"_s)->isEnabled());

    QString startFolder;
    // Answers in place of a file dialog: it notes the folder the dialog would start in, names the
    // target file and accepts.
    save->OnSaveDialog = [&](TSaveDialog_Ext &dialog) {
        startFolder = dialog.InitialDir;
        dialog.FileName = userFolder + u"/second.sql"_s;
        return true;
    };
    // The handler refers to local variables of this test, so it is removed before they go out of
    // scope.
    const auto unset = qScopeGuard([save] { save->OnSaveDialog = nullptr; });
    QMenu *copy = MainMenu("miECopyMacro");
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(Show(copy), nullptr);
    EXPECT_EQ(Entries(copy), (QStringList{u"&Database..."_s, u"-&Global..."_s, u"&User..."_s, u"&Session..."_s}));
    // Nothing has been saved yet, so the folder must have been made by the time the menu was
    // shown.
    const QFileInfo made(userFolder);
    ASSERT_TRUE(made.isDir());
    // Masks out everything but the rights of group and others, and none of these may be left.
    EXPECT_EQ(made.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                    | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    Click(copy, u"&User..."_s);
    EXPECT_EQ(startFolder, userFolder);
    QFile saved(userFolder + u"/second.sql"_s);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file holds the selected characters alone, without an encoding mark or a line break
    // added.
    EXPECT_EQ(saved.readAll(), QByteArray("SELECT 2;"));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

} // namespace
} // namespace vx
