// The main window against real preferences and sessions in temporary folders.

#include "app/base/Application.h"
#include "app/base/DialogRegistry.h"
#include "app/mainwindow/MainDialogs.h"
#include "app/base/MainAction.h"
#include "app/mainwindow/WMain.h"
#include "settings/IniFile.h"
#include "settings/Preferences.h"
#include "settings/Sessions.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/HookGuards.h"
#include "tests/support/PreferencesFixture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>

namespace vx {
namespace {

using namespace Qt::StringLiterals;

// Gives a fixed answer without touching the network, so the enabled actions do not depend on the
// machine that runs the tests. The one below does the same for the online case.
std::optional<bool> Offline()
{
    return false;
}
std::optional<bool> Online()
{
    return true;
}

// Installs a probe and restores the one it replaced when the scope ends. Copying is ruled out
// because each copy would restore the old probe once more.
class InternetGuard {
public:
    explicit InternetGuard(TInternetProbe probe) : previous_(SetInternetProbe(probe)) {}
    ~InternetGuard() { SetInternetProbe(previous_); }
    InternetGuard(const InternetGuard &) = delete;
    InternetGuard &operator=(const InternetGuard &) = delete;

private:
    TInternetProbe previous_;
};

struct Box {
    QString text, caption;
    int style;
    // Taken from the main window while the box is being answered, as the flag is down again
    // afterwards.
    bool errorBoxVisible;
};

// Records what OpenSessionWindow is asked to open.
class RecordingMain : public TWMain {
public:
    using TWMain::TWMain;
    // Returning false tells the caller that no session window was opened.
    bool OpenSessionWindow(TSSession *session, const QString &param) override
    {
        Opened.append({session, param});
        return false;
    }
    QList<std::pair<TSSession *, QString>> Opened;
};

// Each test makes its window with NewMain on the temporary settings. What the window should find
// at its start, such as stored preferences, skins, a language or registered dialogs, has to be in
// place before that call.
class MainWindowTest : public test::PreferencesFixture {
protected:
    void SetUp() override
    {
        PreferencesFixture::SetUp();
        boxes_.clear();
    }

    // A main window as the program entry makes it: created, then its texts. Opening only
    // records, so a start without parameters does not wait in the session chooser.
    template <class T = RecordingMain> std::unique_ptr<T> NewMain(const QStringList &parameters = {})
    {
        auto main = std::make_unique<T>(setup_, parameters);
        SendMessage(main.get(), CM_CHANGEPREFERENCES);
        return main;
    }

    // Changes the preferences through an object of its own that is gone when this returns, so a
    // window made afterwards starts from the changed values.
    void StorePreferences(const std::function<void(TPPreferences &)> &change)
    {
        TPPreferences preferences(setup_);
        change(preferences);
    }

    // The hook lasts as long as the returned guard, so a test must keep it in a variable. Every
    // box is answered with OK.
    test::MsgBoxHookGuard RecordBoxes()
    {
        return test::MsgBoxHookGuard([this](const QString &text, const QString &caption, int style) {
            boxes_.append({text, caption, style, MainWindow() && MainWindow()->ErrorBoxVisible});
            return int(IDOK);
        });
    }

    // Gathers object names, not captions, so the result does not depend on the language.
    static QSet<QString> EnabledActions(TWMain &main)
    {
        QSet<QString> names;
        for (QAction *action : main.ActionList().Actions())
            if (action->isEnabled())
                names.insert(action->objectName());
        return names;
    }

    // Every key held by two enabled actions.
    static QStringList SharedKeys(TWMain &main)
    {
        // Remembers the last enabled action seen for each key. When aEDelete and then
        // aDDeleteRecord hold Ctrl+Del, the second one adds "Ctrl+Del: aEDelete, aDDeleteRecord"
        // to the result.
        QHash<QKeySequence, QString> owners;
        QStringList shared;
        for (QAction *action : main.ActionList().Actions()) {
            if (!action->isEnabled())
                continue;
            for (const QKeySequence &key : action->shortcuts()) {
                if (owners.contains(key))
                    shared.append(key.toString(QKeySequence::PortableText) + u": "_s + owners.value(key) + u", "_s +
                                  action->objectName());
                owners.insert(key, action->objectName());
            }
        }
        return shared;
    }

    QList<Box> boxes_;
};

TEST_F(MainWindowTest, ActionNamesOfOtherWindowsResolve)
{
    auto main = NewMain();
    // Names the dialogs and client windows look up, and the menu entries they rebind.
    for (const char *name : {"aECopy", "aESelectAll", "aEUndo", "aECut", "aEPaste", "aEDelete", "aFConnect",
                             "aVCancel", "aDRun", "aDDeleteRecord", "aVList", "aVReport", "aVRefresh",
                             "aVRefreshAll", "aFExportExcel", "aWArrangeAll", "aHMySQLManual", "aTSynchro"})
        EXPECT_NO_THROW(FindAction(QString::fromLatin1(name))) << name;
    for (const char *name : {"miVList", "miVReport", "miVRefresh", "miVRefreshAll", "miWSeparator", "miFExportExcel"})
        EXPECT_TRUE(FindMenuItem(main->menuBar(), QString::fromLatin1(name))) << name;
    // An unknown name throws instead of giving null, so a misspelt name shows at the lookup
    // itself.
    EXPECT_THROW(FindAction(u"aNoSuchAction"_s), EAccessViolation);

    QSet<QString> names;
    for (QAction *action : main->ActionList().Actions()) {
        // Actions are looked up by name, so two with the same name would make one of them
        // unreachable.
        EXPECT_FALSE(names.contains(action->objectName())) << action->objectName().toStdString();
        names.insert(action->objectName());
        // Every action but the tool bar's cancel button has a caption in some menu.
        if (action->objectName() != u"aVCancel"_s) {
            EXPECT_FALSE(action->text().isEmpty()) << action->objectName().toStdString();
            EXPECT_TRUE(FindMenuItemByAction(main->menuBar(), action)) << action->objectName().toStdString();
        }
    }
    // Guards the full set: whoever adds or removes an action has to change this number as well.
    EXPECT_EQ(names.size(), 124);
    EXPECT_EQ(main->Action(u"aFConnect"_s)->text(), main->Preferences().LoadStr(427) + u"..."_s);
}

TEST_F(MainWindowTest, ToolBarsAndMenusShowTheSkinsImages)
{
    // The skin the program ships, where the program looks for it.
    const QDir skins(QStringLiteral(VX_SKIN_DIR));
    // The skin goes into the temporary program folder before the window is made, and the images in
    // its sub-folder follow below.
    ASSERT_TRUE(QFile::copy(skins.filePath(u"Smoothie.ini"_s), Prog(u"Skins/Smoothie.ini"_s)));
    QDir().mkpath(Prog(u"Skins/Smoothie"_s));
    for (const QString &icon : QDir(skins.filePath(u"Smoothie"_s)).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(skins.filePath(u"Smoothie/"_s + icon), Prog(u"Skins/Smoothie/"_s + icon)));
    auto main = NewMain();
    main->show();
    QToolBar *bar = main->findChild<QToolBar *>(u"ToolBar"_s);
    ASSERT_NE(bar, nullptr);
    int buttons = 0;
    for (QAction *action : bar->actions()) {
        // Separators are actions of the bar too, but they have no button to look at and do not
        // count towards the ten.
        if (action->isSeparator())
            continue;
        ++buttons;
        auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action));
        ASSERT_NE(button, nullptr);
        // An icon without an image gives a null pixmap, which would leave an empty button because
        // the bar shows no text.
        EXPECT_FALSE(button->icon().pixmap(16).isNull()) << action->objectName().toStdString();
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly) << action->objectName().toStdString();
    }
    EXPECT_EQ(buttons, 10);
    // The actions of the client windows' tool bars.
    for (const char *name : {"aFOpen", "aFSave", "aEUndo", "aERedo", "aSSearchFind", "aSSearchReplace", "aDRun",
                             "aDRunSelection", "aEPasteMacro", "aDInsertRecord", "aDDeleteRecord", "aDEmpty",
                             "aVRefresh", "aDCreateDatabase", "aDCreateTable", "aDCreateIndex", "aDCreateField",
                             "aDCreateConstraint", "aDDeleteDatabase", "aDDeleteTable", "aDDeleteIndex",
                             "aDDeleteField", "aDDeleteConstraint", "aDEditTable"})
        EXPECT_FALSE(main->Action(QString::fromLatin1(name))->icon().pixmap(16).isNull()) << name;
}

TEST_F(MainWindowTest, InitialEnabledSet)
{
    // What can be used with no client window, no dialog, no help file and no network. The second
    // half below starts from this set and adds to it.
    const QSet<QString> always = {
        "aFConnect"_L1, "aFClose"_L1, "aFExit"_L1, "aEUndo"_L1, "aERedo"_L1, "aESelectAll"_L1, "aERename"_L1,
        "aVObjectBrowser"_L1, "aVDataBrowser"_L1, "aVSQLEditor"_L1,
        "aVWindowBar"_L1, "aVStatusBar"_L1, "aVRefresh"_L1, "aVRefreshAll"_L1, "aWCascade"_L1,
        "aWTileVertical"_L1, "aWTileHorizontal"_L1, "aWMinimizeAll"_L1, "aWArrangeAll"_L1, "aOLoad"_L1,
        "aOSave"_L1, "aOSessions"_L1, "aHMySQLManual"_L1,
    };
    {
        // No dialog registered, no help file, offline, no release addresses: what they would
        // open stays off.
        InternetGuard offline(&Offline);
        auto main = NewMain();
        EXPECT_EQ(EnabledActions(*main), always);
    }
    {
        // Online with the dialogs and the help file present: the main window's own dialogs as
        // the program's start registers them.
        InternetGuard online(&Online);
        RegisterMainDialogs();
        const QStringList others = {u"DSessions"_s, u"DSearch"_s, u"DTransfer"_s, u"DTableService"_s};
        // A plain dialog is enough here, because the test looks at the enabled state and opens
        // none of them.
        for (const QString &dialog : others)
            RegisterDialog(dialog, [] { return new QDialog; });
        const QStringList dialogs = others + QStringList{u"DOptions"_s, u"DSplash"_s, u"DInstallUpdate"_s};
        WriteFile(Prog(u"vellomarix.html"_s), "<html></html>");
        auto main = NewMain();
        QSet<QString> expected = always;
        for (const char *name : {"aOGlobals", "aOSessions", "aHAbout", "aHUpdate", "aTFind", "aTReplace",
                                 "aTTransfer", "aTSynchro", "aTTableService", "aHIndex"})
            expected.insert(QString::fromLatin1(name));
        EXPECT_EQ(EnabledActions(*main), expected);
        // The window goes first. The registrations are not tied to it, so they are removed by hand
        // to keep them out of later tests.
        main.reset();
        for (const QString &dialog : dialogs)
            UnregisterDialog(dialog);
    }
}

TEST_F(MainWindowTest, NoTwoEnabledActionsShareAKey)
{
    // Checked once with the set of a fresh start, before the loop below enables actions that would
    // not be on together there.
    auto main = NewMain();
    EXPECT_EQ(SharedKeys(*main), QStringList());

    // The focus states, each with every action enabled as a client window may make them.
    const struct {
        const char *state;
        bool gridFocused;
        const char *ctrlDelOwner;
    } states[] = {
        {"no client", false, "aEDelete"},
        {"grid focused", true, "aDDeleteRecord"},
        {"grid left again", false, "aEDelete"},
    };
    // With everything enabled, any key held twice shows up, including pairs that are rarely
    // enabled at the same time.
    for (QAction *action : main->ActionList().Actions())
        action->setEnabled(true);
    for (const auto &state : states) {
        SCOPED_TRACE(state.state);
        // Moves Ctrl+Del between the two delete actions. The last state goes back to no grid
        // focus, so the return of the key is tried too.
        main->SetGridFocused(state.gridFocused);
        EXPECT_EQ(SharedKeys(*main), QStringList());
        // Exactly the named owner may hold the key; the other action must have given it up.
        for (const char *name : {"aEDelete", "aDDeleteRecord"})
            EXPECT_EQ(main->Action(QString::fromLatin1(name))->shortcuts().contains(QKeySequence(u"Ctrl+Del"_s)),
                      qstrcmp(name, state.ctrlDelOwner) == 0)
                << name;
    }
}

TEST_F(MainWindowTest, AMovedKeyLeavesItsSourceFirst)
{
    auto main = NewMain();
    QAction *edit = main->Action(u"aEDelete"_s);
    QAction *record = main->Action(u"aDDeleteRecord"_s);
    const QKeySequence key(u"Ctrl+Del"_s);
    QList<bool> sourceHeldItWhenTargetGotIt;
    // The signal comes on every change of the action, so only those after which it holds the key
    // are recorded, each with whether the old owner still had it.
    QObject::connect(record, &QAction::changed, [&] {
        if (record->shortcuts().contains(key))
            sourceHeldItWhenTargetGotIt.append(edit->shortcuts().contains(key));
    });
    main->SetGridFocused(true);
    // One entry with false means that the key arrived in a single step and the other action had
    // already let go. In the other order both would hold it for a moment, and Qt treats a key with
    // two enabled owners as ambiguous.
    EXPECT_EQ(sourceHeldItWhenTargetGotIt, QList<bool>{false});
    // A second move of a key the source no longer holds gives it nobody twice.
    main->SetGridFocused(true);
    EXPECT_EQ(record->shortcuts(), QList<QKeySequence>{key});
}

TEST_F(MainWindowTest, KeyNamesAndCaptionsComeFromTheLanguage)
{
    // Texts 551 and 549 name the two keys, so Ctrl+Del is expected as "Strg+Entf". Of the long
    // text 537 the first ten characters remain, "Escape key".
    const QString language = WriteFile(Prog(u"Languages/Test.ini"_s), "[Strings]\n427=Verbindung\n549=Entf\n"
                                                                      "551=Strg\n537=Escape key of the keyboard\n");
    // Stored before the window is made, because the language is needed when its captions and key
    // names are set.
    StorePreferences([&](TPPreferences &p) { p.LanguageFile = language; });
    auto main = NewMain();
    EXPECT_EQ(main->Action(u"aFConnect"_s)->text(), u"Verbindung..."_s);
    EXPECT_EQ(main->Action(u"aEDelete"_s)->shortcut().toString(QKeySequence::NativeText), u"Strg+Entf"_s);
    // Each name is cut to 10 characters.
    EXPECT_EQ(main->Action(u"aVCancel"_s)->shortcut().toString(QKeySequence::NativeText), u"Escape key"_s);
    // Gone with its window: the next one starts from Qt's own names again.
    main.reset();
    EXPECT_EQ(QKeySequence(u"Ctrl+Del"_s).toString(QKeySequence::NativeText), u"Ctrl+Del"_s);
}

TEST_F(MainWindowTest, StoredPlacementAgainstTheAvailableScreen)
{
    // Compared with the available area, which leaves out what panels and docks of the desktop
    // take.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size(560, 420);
    // In the edge cases the window just touches the border. If the area ended at row 1079, a
    // height of 420 would give a top of 1079 + 1 - 420 = 660 and a last row of 1079. That already
    // costs the stored position, while the stored size is still used.
    const struct {
        const char *name;
        QRect stored;
        bool positionApplied;
        bool sizeApplied;
    } cases[] = {
        {"fits", QRect(available.topLeft() + QPoint(10, 20), size), true, true},
        {"bottom edge reached", QRect(QPoint(available.left() + 10, available.bottom() + 1 - size.height()), size),
         false, true},
        {"right edge reached", QRect(QPoint(available.right() + 1 - size.width(), available.top() + 10), size), false,
         true},
        {"far off the screen", QRect(QPoint(available.right() + 500, available.bottom() + 500), size), false, true},
        {"nothing stored", QRect(10, 20, 0, 0), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StorePreferences([&](TPPreferences &p) {
            p.Left = c.stored.left();
            p.Top = c.stored.top();
            p.Width = c.stored.width();
            p.Height = c.stored.height();
            p.WindowState = TWindowState::Normal;
        });
        TWMain main(setup_);
        // Noted before the message is sent, because this is where the window has to stay when the
        // stored position is refused.
        const QPoint designPosition = main.pos();
        SendMessage(&main, CM_CHANGEPREFERENCES);
        // Nothing stored is a first start: two thirds of the screen, in its middle.
        QRect first(QPoint(), (available.size() * 2 / 3).expandedTo(main.minimumSize()));
        first.moveCenter(available.center());
        // Three outcomes: the stored position when it fits, the design position when only the size
        // was usable, and the centred position when nothing was stored.
        EXPECT_EQ(main.pos(), c.positionApplied ? c.stored.topLeft() : c.sizeApplied ? designPosition : first.topLeft());
        EXPECT_EQ(main.size(), c.sizeApplied ? c.stored.size() : first.size());
        // Only the first call places the window.
        main.show();
        // Shifts the window a little, so that a second placement by the message below would be
        // noticed.
        main.move(main.pos() + QPoint(3, 3));
        const QPoint moved = main.pos();
        SendMessage(&main, CM_CHANGEPREFERENCES);
        EXPECT_EQ(main.pos(), moved);
    }
}

TEST_F(MainWindowTest, ExitStoresNormalBoundsOnlyFromANormalWindow)
{
    // The bounds stored from an earlier run. They differ from the bounds set below, which shows
    // which of the two an exit has kept.
    const QRect before(30, 40, 600, 450);
    const struct {
        const char *name;
        bool maximise;
        TWindowState state;
    } cases[] = {
        {"normal", false, TWindowState::Normal},
        {"maximised", true, TWindowState::Maximized},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StorePreferences([&](TPPreferences &p) {
            p.Left = before.left();
            p.Top = before.top();
            p.Width = before.width();
            p.Height = before.height();
            p.WindowState = TWindowState::Normal;
            p.StatusBarVisible = true;
        });
        const QRect moved(50, 60, 640, 480);
        {
            auto main = NewMain();
            main->show();
            // Sets normal bounds in both cases. The maximised case has them as well before it
            // grows, and still must not store them.
            main->move(moved.topLeft());
            main->resize(moved.size());
            if (c.maximise)
                main->showMaximized();
            // The status bar was stored as visible, so one trigger hides it, and the exit has to
            // store that too.
            main->Action(u"aVStatusBar"_s)->trigger();
            QCoreApplication::processEvents();
            ASSERT_EQ(main->isMaximized(), c.maximise);
            EXPECT_FALSE(main->statusBar()->isVisible());
            // Closing and then leaving the block ends the window, so the preferences read below
            // are those it left behind.
            main->close();
        }
        TPPreferences stored(setup_);
        EXPECT_EQ(stored.WindowState, c.state);
        // After a maximised exit the earlier bounds remain, so a later return to the normal size
        // does not use those of the full screen.
        EXPECT_EQ(QRect(stored.Left, stored.Top, stored.Width, stored.Height), c.maximise ? before : moved);
        EXPECT_FALSE(stored.StatusBarVisible);
    }
}

TEST_F(MainWindowTest, SettingsExportAndImportRoundTrip)
{
    auto boxes = RecordBoxes();
    auto main = NewMain();
    const QString file = Temp(u"export/settings.ini"_s);
    QDir().mkpath(Temp(u"export"_s));
    // An older export in the way is replaced whole, not merged into.
    WriteFile(file, "[Stale]\nKey=1\n");
    // Others may read the old file. The mode of 0600 checked below therefore cannot come from the
    // file that was there.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    // Stands in for the file dialog and gives the same path for saving and for loading, whatever
    // the argument.
    main->ChooseSettingsFile = [&](bool) { return file; };

    main->Preferences().LogLineCount = 321;
    main->Action(u"aOSave"_s)->trigger();
    ASSERT_TRUE(boxes_.isEmpty()) << boxes_.value(0).text.toStdString();
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &status), 0);
    // The mask takes the file type out of the mode and leaves the nine permission bits.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    {
        const IniFile written(file);
        // This entry marks a file as a settings export, and the next test shows that another value
        // is refused.
        EXPECT_EQ(written.ReadString(u"Global"_s, u"Type"_s, {}), u"Options"_s);
        EXPECT_FALSE(written.SectionExists(u"Stale"_s));
    }

    // Set to another value after the export, so that the 321 expected below can come only from the
    // file.
    main->Preferences().LogLineCount = 5;
    main->Action(u"aOLoad"_s)->trigger();
    EXPECT_TRUE(boxes_.isEmpty());
    EXPECT_EQ(main->Preferences().LogLineCount, 321);
}

TEST_F(MainWindowTest, AnInvalidSettingsFileChangesNothing)
{
    auto boxes = RecordBoxes();
    auto main = NewMain();
    // The line count in this file would be usable, but the type is wrong. The 77 must therefore
    // not arrive, and the 9 set below stays.
    const QString file = WriteFile(Temp(u"other.ini"_s), "[Global]\nType=Something\n[Preferences]\nLogLineCount=77\n");
    main->ChooseSettingsFile = [&](bool) { return file; };
    main->Preferences().LogLineCount = 9;
    main->Action(u"aOLoad"_s)->trigger();
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_EQ(boxes_[0].text, main->Preferences().LoadStr(451, file));
    EXPECT_EQ(boxes_[0].caption, main->Preferences().LoadStr(45));
    // These four bits of the style hold the icon; the mask leaves the buttons out of the
    // comparison.
    EXPECT_EQ(boxes_[0].style & 0xF0, int(MB_ICONERROR));
    EXPECT_EQ(main->Preferences().LogLineCount, 9);
}

TEST_F(MainWindowTest, AnExportIntoAReadOnlyFolderKeepsTheOldFileAndShowsOneBox)
{
    auto boxes = RecordBoxes();
    auto main = NewMain();
    const QByteArray old("[Global]\nType=Options\nOld=1\n");
    const QString folder = Temp(u"locked"_s);
    const QString file = WriteFile(folder + u"/settings.ini"_s, old.toStdString());
    main->ChooseSettingsFile = [&](bool) { return file; };
    // Without write permission no file can be created or replaced in the folder. Reading and
    // entering stay allowed for others, as the export may run under another user below.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther));
    // Root writes into any folder: export as nobody, whose rights the folder really limits.
    const bool asNobody = geteuid() == 0;
    // Changes the user for file access alone; the process stays root and can switch back. 65534 is
    // the usual number of the user nobody.
    if (asNobody)
        setfsuid(65534);
    main->Action(u"aOSave"_s)->trigger();
    // Switched back before the first assertion, which could otherwise leave the test with the
    // rights of nobody.
    if (asNobody)
        setfsuid(0);
    // The owner gets write permission again, so that the temporary folder can be cleared away.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_TRUE(boxes_[0].text.contains(file)) << boxes_[0].text.toStdString();
    EXPECT_EQ(boxes_[0].caption, main->Preferences().LoadStr(45));
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), old);
    // Hidden files are listed too, so a half-written temporary file left beside the old one would
    // be found.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"settings.ini"_s});
}

TEST_F(MainWindowTest, AnExceptionInAnActionEndsInOneBox)
{
    auto boxes = RecordBoxes();
    auto main = NewMain();
    // Replaces the action's own handler, so the exception comes from a normal trigger and has to
    // be caught on that path.
    main->Action(u"aFConnect"_s)->OnExecute = [] { throw EDatabaseError(u"Something broke"_s); };
    main->Action(u"aFConnect"_s)->trigger();
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_EQ(boxes_[0].text, u"Something broke"_s);
    EXPECT_EQ(boxes_[0].caption, main->Preferences().LoadStr(45));
    // The flag is up while the box is shown and down again once it has been answered.
    EXPECT_TRUE(boxes_[0].errorBoxVisible);
    EXPECT_FALSE(main->ErrorBoxVisible);

    // The same for an exception that leaves any other event handler.
    TApplication::HandleException(main.get(), std::make_exception_ptr(EMySQLError(u"Gone away"_s, 2006, nullptr)));
    ASSERT_EQ(boxes_.size(), 2);
    // In the program's words; without a connection there is no host to name.
    EXPECT_EQ(boxes_[1].text, main->Preferences().LoadStr(495, QString()));
}

// A client window's close query: it refuses while told to.
class RefusingClient : public TForm_Ext {
public:
    // Can be changed while the window is open, so one test can let the same client refuse first
    // and agree later.
    bool Refuse = false;
    bool CloseQuery() override { return !Refuse; }
};

TEST_F(MainWindowTest, ClientWindowsStopCloseAllTheExitAndTheImport)
{
    auto boxes = RecordBoxes();
    auto main = NewMain();
    main->show();
    // A QPointer becomes null when its window is deleted, which is how the checks below tell
    // closed clients from open ones.
    QList<QPointer<RefusingClient>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.append(new RefusingClient);
        main->MdiArea()->addSubWindow(clients.last())->show();
    }
    clients[1]->Refuse = true;
    // Called directly, here and at the end, to bring the enabled state of the actions in line with
    // the client windows that are open at that moment.
    main->FormActivate();
    EXPECT_TRUE(main->Action(u"aFCloseAll"_s)->isEnabled());
    EXPECT_FALSE(main->Action(u"aOLoad"_s)->isEnabled());

    // Close all stops at the window that refuses; the one before it is gone.
    main->Action(u"aFCloseAll"_s)->trigger();
    // Gives pending events a chance to run, so that a closed client is deleted before the pointers
    // are checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(clients[0].isNull());
    EXPECT_FALSE(clients[1].isNull());
    EXPECT_FALSE(clients[2].isNull());

    // The import does nothing while a client window is open, not even for an invalid file.
    main->ImportSettings(WriteFile(Temp(u"other.ini"_s), "[Other]\nx=1\n"));
    EXPECT_TRUE(boxes_.isEmpty());

    // The exit asks every window before any closes: one refusal keeps them all.
    clients[1]->Refuse = false;
    // The first remaining client would agree and only the last one refuses. An exit that closed
    // each window right after asking it would already have lost the first.
    clients[2]->Refuse = true;
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(clients[1].isNull());
    EXPECT_FALSE(clients[2].isNull());
    clients[2]->Refuse = false;
    // Now that nobody refuses, the same call closes the clients together with the main window.
    EXPECT_TRUE(main->close());
    EXPECT_TRUE(clients[1].isNull());
    main->FormActivate();
    EXPECT_FALSE(main->Action(u"aFCloseAll"_s)->isEnabled());
    EXPECT_TRUE(main->Action(u"aOLoad"_s)->isEnabled());
}

// A client window that holds the main actions while it is active.
class ActionHoldingClient : public TForm_Ext {
public:
    void Activate() override { HoldsActions = true; }
    void Deactivate() override { HoldsActions = false; }
    bool HoldsActions = false;
};

TEST_F(MainWindowTest, AModalDialogTakesTheActionsFromTheActiveClientForItsTime)
{
    auto main = NewMain();
    main->show();
    main->activateWindow();
    auto *client = new ActionHoldingClient;
    QMdiSubWindow *window = main->MdiArea()->addSubWindow(client);
    window->show();
    main->MdiArea()->setActiveSubWindow(window);
    // Called by hand, so the client holds the actions before the dialog opens, whether or not the
    // desktop has activated the window.
    client->Activate();
    ASSERT_EQ(main->MdiArea()->activeSubWindow(), window);

    // Stays empty if the dialog is never seen, and an empty value does not equal the expected
    // false, so that case fails too.
    std::optional<bool> heldWhileShown;
    // Set up before exec, because exec does not return until something accepts the dialog.
    test::WhenShown<QDialog>([&](QDialog *dialog) {
        heldWhileShown = client->HoldsActions;
        dialog->accept();
    });
    QDialog dialog(main.get());
    dialog.exec();
    EXPECT_EQ(heldWhileShown, std::optional<bool>(false));
    // A window manager activates the main window again once the dialog is gone; without one the
    // program may count as inactive, which takes the actions away as well.
    main->activateWindow();
    // The window is unblocked through the event queue, which may take a moment on a busy machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return client->HoldsActions; }, 5000));
}

TEST_F(MainWindowTest, PostShowHandsEveryParameterOn)
{
    // In the last row "/execute" sets the switch in lower case too, "/x" is passed over, and the
    // two file names are opened in the order given.
    const struct {
        const char *name;
        QStringList parameters;
        QStringList opened;
        bool execute;
    } cases[] = {
        {"none: the session chooser", {}, {u""_s}, false},
        {"execute switch alone opens nothing", {u"/EXECUTE"_s}, {}, true},
        {"each parameter in order",
         {u"/execute"_s, u"first.sql"_s, u"/x"_s, u"second.sql"_s},
         {u"first.sql"_s, u"second.sql"_s},
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto main = NewMain<RecordingMain>(c.parameters);
        main->show();
        // The parameters are handled after show has returned, so the event loop gets a moment to
        // run.
        QTest::qWait(50);
        QStringList opened;
        for (const auto &[session, param] : main->Opened) {
            // A parameter is handed on without a session, so finding the right one is left to the
            // opening.
            EXPECT_EQ(session, nullptr);
            opened.append(param);
        }
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(main->ExecuteSwitch(), c.execute);
        // Without a client window the execute run does not happen: the window stays.
        EXPECT_TRUE(main->isVisible());
    }
}

} // namespace
} // namespace vx

namespace vx {
namespace {

using namespace Qt::StringLiterals;

TEST_F(MainWindowTest, TilingPutsTheClientsAboveEachOtherOrSideBySide)
{
    auto main = NewMain();
    main->resize(800, 600);
    main->show();
    for (int i = 0; i < 3; ++i)
        main->MdiArea()->addSubWindow(new QWidget)->show();
    // Tiling has to bring a maximised window back to normal first, or it would go on covering the
    // others.
    main->MdiArea()->subWindowList().first()->showMaximized();
    // The inner area of the MDI widget, the space the tiles have to fill.
    const QRect area = main->MdiArea()->viewport()->rect();
    struct Case {
        const char *action;
        // True when the windows lie above each other and each takes the full width; otherwise they
        // stand side by side at full height.
        bool fullWidth;
    };
    for (const Case c : {Case{"aWTileHorizontal", true}, Case{"aWTileVertical", false}}) {
        main->Action(QString::fromLatin1(c.action))->trigger();
        // Adds up the tiles along the direction in which they are lined up.
        int covered = 0;
        for (QMdiSubWindow *window : main->MdiArea()->subWindowList()) {
            EXPECT_FALSE(window->isMaximized());
            const QRect r = window->geometry();
            EXPECT_EQ(c.fullWidth ? r.width() : r.height(), c.fullWidth ? area.width() : area.height()) << c.action;
            covered += c.fullWidth ? r.height() : r.width();
        }
        // The sum must match to the pixel, so the rest of the division has to go somewhere: three
        // tiles of 166 would cover only 498 of a height of 500.
        EXPECT_EQ(covered, c.fullWidth ? area.height() : area.width()) << c.action;
    }
}

} // namespace
} // namespace vx
