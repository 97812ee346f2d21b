// The main window's actions: their menus and bars, the handlers of its own, the edit actions on
// the focused control, the tool wizards, the help and the arrangement of the windows.

#include "app/mainwindow/WMain.h"

#include "access/Errors.h"
#include "app/base/DialogRegistry.h"
#include "app/base/FindDialog.h"
#include "app/base/MainAction.h"
#include "app/base/SearchDialog.h"
#include "app/base/TableServiceDialog.h"
#include "app/base/TransferDialog.h"
#include "app/client/WClient.h"
#include "app/launchers/SearchLauncher.h"
#include "app/launchers/TableServiceLauncher.h"
#include "app/launchers/TransferLauncher.h"
#include "app/mainwindow/MainActions.h"
#include "app/mainwindow/WaitCursor.h"
#include "resources/Release.h"
#include "settings/Preferences.h"
#include "settings/Sessions.h"
#include "settings/forms/ImageList.h"
#include "settings/forms/StdCtrls_Ext.h"
#include "settings/forms/ToolBarButtons.h"
#include "settings/forms/UIFunctions.h"

#include <QAbstractEventDispatcher>
#include <QActionGroup>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// Addresses the help actions open.
constexpr auto ManualUrl = "https://mariadb.com/kb/en/documentation/"_L1;

} // namespace

// An unknown name gives null from the hash and ends in the exception, so no caller here tests the
// result. A name misspelled in one of the tables or bindings below therefore throws at the lookup
// instead of crashing later on a null pointer.
TMainAction *TWMain::Action(const QString &name) const
{
    if (TMainAction *action = actionsByName_.value(name))
        return action;
    throw EAccessViolation(u"There is no action \"%1\"."_s.arg(name));
}

// Searches the menus in the order they were made. Unlike Action() it answers null for an unknown
// name, and CreateMenus uses the result untested, so each Menu and Parent name in the tables needs
// an entry of its own in the menu table.
QMenu *TWMain::Menu(const QString &name) const
{
    for (QMenu *menu : menus_)
        if (menu->objectName() == name)
            return menu;
    return nullptr;
}

// Builds one action for each table entry. This has to run before the menus, the bars and the
// handlers are set up, because they all fetch their actions by name through Action().
void TWMain::CreateActions()
{
    actionList_ = new TActionList(u"ActionList"_s, this);
    QHash<QString, QActionGroup *> groups;
    for (const TMainActionEntry &entry : MainActionEntries()) {
        auto *action = new TMainAction(QString::fromLatin1(entry.Name), this);
        action->CaptionText = entry.Caption;
        action->Ellipsis = entry.Ellipsis;
        action->ImageIndex = entry.ImageIndex;
        // The order matters: Qt treats the first key of the list as the primary one, which menus
        // show. An entry without keys passes an empty list and gets no shortcut.
        QList<QKeySequence> keys;
        if (entry.Shortcut)
            keys.append(QKeySequence(QString::fromLatin1(entry.Shortcut)));
        if (entry.Shortcut2)
            keys.append(QKeySequence(QString::fromLatin1(entry.Shortcut2)));
        action->setShortcuts(keys);
        action->setCheckable(entry.Kind != TActionKind::Plain);
        if (entry.Kind == TActionKind::Radio) {
            // A group is made when its first member comes, and later entries with the same group
            // name join it. Checking one radio action then unchecks the others of that group only.
            const QString group = QString::fromLatin1(entry.Group);
            if (!groups.contains(group))
                groups.insert(group, new QActionGroup(this));
            // No item is checked while no client window is active.
            groups.value(group)->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
            groups.value(group)->addAction(action);
        }
        action->setEnabled(entry.InitiallyEnabled);
        // A negative image index means the action has no icon.
        if (entry.ImageIndex >= 0)
            action->setIcon(SmallImages().Icon(entry.ImageIndex));
        // Keys work wherever the focus is inside the main window and its children.
        addAction(action);
        actionList_->Add(action);
        actions_.append(action);
        // A second entry of the same name still becomes an action with its keys and stands in both
        // lists, but lookups by name reach only the first one.
        if (!actionsByName_.contains(action->objectName())) // the first of a name, as before
            actionsByName_.insert(action->objectName(), action);
    }
    SetMainActionList(actionList_);
}

// Works in two passes. The first makes all menus, so that the second can hang a sub-menu into its
// parent whatever the order of the menu table. The items then follow the order of the action
// table.
void TWMain::CreateMenus()
{
    for (const TMainMenuEntry &entry : MainMenuEntries()) {
        auto *menu = new QMenu(this);
        menu->setObjectName(QString::fromLatin1(entry.Name));
        menu->setProperty("CaptionText", entry.Caption);
        menus_.append(menu);
        // Only menus without a parent go to the menu bar at once; the others wait for their first
        // action in the second pass.
        if (!entry.Parent)
            menuBar()->addMenu(menu);
    }
    // Sub-menus already hung into their parent. Adding one again would move it to the parent's
    // end, so without this set it would shift each time another of its actions came.
    QSet<QMenu *> placed;
    for (const TMainActionEntry &entry : MainActionEntries()) {
        // An action without a menu gets no item, but its keys work all the same, since
        // CreateActions added it to the window.
        if (!entry.Menu)
            continue;
        QMenu *menu = Menu(QString::fromLatin1(entry.Menu));
        // A sub-menu takes its place where its first action comes.
        for (const TMainMenuEntry &sub : MainMenuEntries())
            if (sub.Parent && menu->objectName() == QLatin1String(sub.Name) && !placed.contains(menu)) {
                Menu(QString::fromLatin1(sub.Parent))->addMenu(menu);
                placed.insert(menu);
            }
        // The test for an empty menu keeps a menu from starting with a separator line.
        if (entry.SeparatorBefore && !menu->isEmpty())
            menu->addSeparator();
        TMainAction *action = Action(QString::fromLatin1(entry.Name));
        // The item's name comes from the action's by swapping the leading letter for "mi":
        // aFConnect gives miFConnect. The lookup of miFExportExcel below relies on this rule, and
        // on all items being in place by then.
        auto *item = new TMenuItem(u"mi"_s + action->objectName().mid(1), action, menu);
        menu->addAction(item);
    }
    // The export to Excel is not offered.
    FindMenuItem(Menu(u"miFile"_s), u"miFExportExcel"_s)->setVisible(false);
    // Added after the loop, so it stands below all the fixed items of this menu. The object name
    // lets it be found again.
    QAction *separator = Menu(u"miWindow"_s)->addSeparator();
    separator->setObjectName(u"miWSeparator"_s);
}

void TWMain::CreateBars()
{
    toolBar_ = addToolBar(u"ToolBar"_s);
    TToolBarButtons::Install(toolBar_);
    toolBar_->setObjectName(u"ToolBar"_s);
    toolBar_->setMovable(false);
    // The buttons from left to right. A pair of null pointers stands for a separator.
    const struct {
        const char *button;
        const char *action;
    } buttons[] = {
        {"tbFConnect", "aFConnect"}, {"tbClose", "aFClose"},       {nullptr, nullptr},
        {"tbECut", "aECut"},         {"tbECopy", "aECopy"},        {"tbEPaste", "aEPaste"},
        {"tbEDelete", "aEDelete"},   {nullptr, nullptr},           {"tbCancel", "aVCancel"},
        {nullptr, nullptr},          {"tbWCascade", "aWCascade"},  {"tbWTileHorizontal", "aWTileHorizontal"},
        {"tbWTileVertical", "aWTileVertical"},
    };
    for (const auto &button : buttons) {
        if (!button.button) {
            toolBar_->addSeparator();
            continue;
        }
        QAction *action = Action(QString::fromLatin1(button.action));
        // The bar shares the action with the menu, so enabled state, icon and handler are the same
        // in both places.
        toolBar_->addAction(action);
        // The bar makes the button widget itself, so it can be named only after the action was
        // added. The name goes to the button; the action keeps its own, which the lookups need.
        if (QWidget *widget = toolBar_->widgetForAction(action))
            widget->setObjectName(QString::fromLatin1(button.button));
    }

    windowBar_ = new QToolBar(u"WindowBar"_s, this);
    TToolBarButtons::Install(windowBar_);
    windowBar_->setObjectName(u"WindowBar"_s);
    windowBar_->setMovable(false);
    windowBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addToolBar(Qt::BottomToolBarArea, windowBar_);

    statusBar()->setObjectName(u"StatusBar"_s);
}

// Gives the actions that the main window carries out itself their handlers. The lambdas capture
// this and read members such as mdiArea_ and waitLoop_ only when the action runs, so they see the
// current values then.
void TWMain::BindOwnHandlers()
{
    const auto bind = [this](const char *name, std::function<void()> handler) {
        Action(QString::fromLatin1(name))->OnExecute = std::move(handler);
    };
    bind("aFConnect", [this] { OpenSessionWindow(nullptr, {}); });
    bind("aFClose", [this] { mdiArea_->closeActiveSubWindow(); });
    bind("aFCloseAll", [this] { CloseAll(); });
    bind("aFExit", [this] { close(); });
    bind("aVWindowBar", [this] { ApplyBars(); });
    bind("aVStatusBar", [this] { ApplyBars(); });
    bind("aVCancel", [this] { waitLoop_->CancelCurrent(); });
    bind("aOGlobals", [this] {
        if (auto *dialog = Dialog(u"DOptions"_s); dialog && dialog->exec() == QDialog::Accepted) {
            TWaitCursor wait;
            // Handles pending events first, such as the repainting of what the closed dialog
            // covered, before the changed preferences are sent round. The wait cursor stays until
            // the end of this block.
            QCoreApplication::processEvents();
            BroadcastChangePreferences(this);
        }
    });
    bind("aOSessions", [this] {
        QString database;
        // The chosen session and the database name are both ignored here, so this action does not
        // open a client window by itself.
        sessions_->SelectSession(preferences_->LoadStr(2), false, database);
    });
    bind("aOSave", [this] { SaveSettings(); });
    bind("aOLoad", [this] { LoadSettings(); });
    // Both actions share one handler body. find is captured by value, so each handler keeps its
    // own setting after the loop has moved on. activeClient_ is a guarded pointer that turns null
    // when its window is destroyed, which leads to the bare dialog.
    for (const bool find : {true, false})
        bind(find ? "aTFind" : "aTReplace", [this, find] {
            // The active client window presets the wizard; without one it opens bare.
            if (auto *client = qobject_cast<TWClient *>(activeClient_.data()))
                LaunchSearch(*client, find);
            else if (TSearchDialog *dialog = SearchDialog()) {
                // All presets are set here, the empty ones too, so that values from an earlier run
                // for a client window cannot remain in the dialog.
                dialog->SearchOnly = find;
                dialog->Connection = nullptr;
                dialog->Database = nullptr;
                dialog->Table = nullptr;
                dialog->Field = nullptr;
                dialog->Execute();
            }
        });
    // The active client window presets the wizard; without one it opens bare.
    const auto transfer = [this](bool isTransfer) {
        if (auto *client = qobject_cast<TWClient *>(activeClient_.data()))
            LaunchTransfer(*client, isTransfer);
        else if (TTransferDialog *dialog = TransferDialog()) {
            dialog->Transfer = isTransfer;
            // Both sides are cleared along with their names, for the same reason as in the search
            // dialog: no choice of an earlier run may carry over.
            dialog->MasterConnection = dialog->SlaveConnection = nullptr;
            dialog->MasterDatabaseName.clear();
            dialog->MasterTableName.clear();
            dialog->SlaveDatabaseName.clear();
            dialog->SlaveTableName.clear();
            dialog->Execute();
        }
    };
    // The helper is copied into both handlers, because the local variable is gone by the time an
    // action runs.
    bind("aTTransfer", [transfer] { transfer(true); });
    bind("aTSynchro", [transfer] { transfer(false); });
    bind("aTTableService", [this] {
        // The active client window presets the wizard; without one it opens bare.
        if (auto *client = qobject_cast<TWClient *>(activeClient_.data()))
            LaunchTableService(*client);
        else if (TTableServiceDialog *dialog = TableServiceDialog()) {
            dialog->PresetService = TTableServiceDialog::tsStored;
            dialog->Connection = nullptr;
            dialog->Database = nullptr;
            dialog->Table = nullptr;
            dialog->Execute();
        }
    });
    bind("aHIndex", [this] { OpenHelp(); });
    bind("aHHomepage", [this] { OpenPage(QUrl(QString::fromUtf8(HomepageUrl))); });
    bind("aHForum", [this] { OpenPage(QUrl(QString::fromUtf8(ForumUrl))); });
    bind("aHMySQLManual", [this] { OpenPage(QUrl(ManualUrl)); });
    bind("aHUpdate", [this] {
        // With client windows open the user is asked first, and any answer but OK leaves
        // everything as it is.
        if (!mdiArea_->subWindowList().isEmpty()) {
            if (MsgBox(preferences_->LoadStr(667), preferences_->LoadStr(47), MB_OKCANCEL | MB_ICONWARNING) != IDOK)
                return;
            CloseAll();
        }
        // Checked again because a window may refuse to close. The installation starts only when
        // none is left.
        if (mdiArea_->subWindowList().isEmpty())
            RunDialog(u"DInstallUpdate"_s);
    });
    bind("aHAbout", [this] { RunDialog(u"DSplash"_s); });

    // Window actions work on the MDI children.
    bind("aWCascade", [this] { mdiArea_->cascadeSubWindows(); });
    bind("aWTileHorizontal", [this] { TileSubWindows(Qt::Horizontal); });
    bind("aWTileVertical", [this] { TileSubWindows(Qt::Vertical); });
    bind("aWMinimizeAll", [this] {
        for (QMdiSubWindow *window : mdiArea_->subWindowList())
            window->showMinimized();
    });
    // Lines the minimized windows up along the bottom edge, from left to right. With two of them
    // 160 wide and 30 high in a viewport 600 high, they go to (0, 570) and (160, 570).
    bind("aWArrangeAll", [this] {
        int x = 0;
        for (QMdiSubWindow *window : mdiArea_->subWindowList())
            if (window->isMinimized()) {
                window->move(x, mdiArea_->viewport()->height() - window->height());
                x += window->width();
            }
    });

    // The edit actions work on the focused control: one that serves them itself first.
    const auto onFocused = [this](const char *name, const char *slot) {
        // The two names are captured as bare pointers, so only string literals, which live as long
        // as the program, may be passed in.
        return [this, name, slot] {
            if (ExecuteEditAction(Action(QString::fromLatin1(name))))
                return;
            // The slot is looked up by its name at run time, so any widget that has such a slot
            // works without a cast. On one without it the call fails and nothing is changed.
            if (QWidget *focused = QApplication::focusWidget())
                QMetaObject::invokeMethod(focused, slot);
        };
    };
    bind("aEUndo", onFocused("aEUndo", "undo"));
    bind("aERedo", onFocused("aERedo", "redo"));
    bind("aECut", onFocused("aECut", "cut"));
    bind("aECopy", onFocused("aECopy", "copy"));
    bind("aEPaste", onFocused("aEPaste", "paste"));
    bind("aESelectAll", onFocused("aESelectAll", "selectAll"));

    // The search actions' dialog, lent to the control that searches.
    auto *find = new TFindDialog(this);
    Action(u"aSSearchFind"_s)->Dialog = find;
    Action(u"aSSearchReplace"_s)->Dialog = new TFindDialog(this, true);
    // The next-search action has no dialog of its own; this link leads it to the find action and
    // the dialog set there.
    Action(u"aSSearchNext"_s)->SearchFind = Action(u"aSSearchFind"_s);
    // When the program waits for input, the focused control decides what it serves.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] { UpdateFocusedActions(); });
}

// Runs each time the event loop is about to wait, so it must stay quick. An update that posted a
// new event every time would keep the loop from ever resting. Undo and redo are not in the list,
// so their states are not touched here.
void TWMain::UpdateFocusedActions()
{
    for (const char *name : {"aECut", "aECopy", "aEPaste", "aEDelete", "aESelectAll", "aSSearchFind",
                             "aSSearchReplace", "aSSearchNext"})
        UpdateEditAction(Action(QString::fromLatin1(name)));
}

// Only switches actions off and never on again, so a dialog registered after this call does not
// bring its action back. The actions must exist already.
void TWMain::UpdateDialogActions()
{
    // What a dialog not (yet) built would open stays off.
    const struct {
        const char *action;
        const char *dialog;
    } needs[] = {
        {"aOGlobals", "DOptions"},       {"aHAbout", "DSplash"},
        {"aHUpdate", "DInstallUpdate"},  {"aTFind", "DSearch"},          {"aTReplace", "DSearch"},
        {"aTTransfer", "DTransfer"},     {"aTSynchro", "DTransfer"},     {"aTTableService", "DTableService"},
    };
    for (const auto &need : needs)
        if (!DialogRegistered(QString::fromLatin1(need.dialog)))
            Action(QString::fromLatin1(need.action))->setEnabled(false);
    if (HelpFile().isEmpty())
        Action(u"aHIndex"_s)->setEnabled(false);
    // A build without these addresses has no page to open.
    if (!*HomepageUrl)
        Action(u"aHHomepage"_s)->setEnabled(false);
    if (!*ForumUrl)
        Action(u"aHForum"_s)->setEnabled(false);
}

// Shows the dialog modally and drops its result. A name that yields no dialog does nothing.
void TWMain::RunDialog(const QString &name)
{
    if (QDialog *dialog = Dialog(name))
        dialog->exec();
}

// The help is looked for beside the program, under the program's name. Only the last suffix is
// replaced: a program file tool.2.exe leads to tool.2.html in the same directory. An empty answer
// means there is no such file.
QString TWMain::HelpFile() const
{
    const QFileInfo program(preferences_->ProgramFile());
    const QString file = program.absolutePath() + u'/' + program.completeBaseName() + u".html"_s;
    return QFileInfo::exists(file) ? file : QString();
}

void TWMain::OpenHelp()
{
    // Looked up anew on each call, so a help file removed after the action was enabled simply
    // opens nothing.
    const QString file = HelpFile();
    if (!file.isEmpty())
        OpenPage(QUrl::fromLocalFile(file));
}

// Success means only that the system took the request. A page that then fails to load in the
// browser brings no box here.
void TWMain::OpenPage(const QUrl &url)
{
    // Without a program for it the choice would seem to do nothing: say so.
    if (!QDesktopServices::openUrl(url))
        MsgBox(tr("No program could open %1.\nOpen it in a web browser.").arg(url.toDisplayString()),
               preferences_->LoadStr(45), MB_OK | MB_ICONERROR);
}

void TWMain::TileSubWindows(Qt::Orientation orientation)
{
    // Horizontally: one above the other, each as wide as the frame; vertically: side by side.
    QList<QMdiSubWindow *> windows;
    // Hidden and minimized windows get no share of the area and stay where they are.
    for (QMdiSubWindow *window : mdiArea_->subWindowList())
        if (window->isVisible() && !window->isMinimized())
            windows.append(window);
    // Without this return the program would go on with nothing to arrange; below it count is at
    // least 1, so the divisions are valid.
    if (windows.isEmpty())
        return;
    const QRect area = mdiArea_->viewport()->rect();
    const int count = int(windows.size());
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow *window = windows[i];
        // A maximized window has to be restored first, or it would keep filling the area instead
        // of taking its share.
        if (window->isMaximized())
            window->showNormal();
        if (orientation == Qt::Horizontal) {
            // Multiplying before dividing spreads the rounding, and each bottom equals the next
            // top, so no gap or overlap arises. A height of 100 for three windows gives the edges
            // 0, 33, 66 and 100, so the heights are 33, 33 and 34.
            const int top = area.height() * i / count, bottom = area.height() * (i + 1) / count;
            window->setGeometry(0, top, area.width(), bottom - top);
        } else {
            // The same division across the width: 800 for three windows gives the edges 0, 266,
            // 533 and 800.
            const int left = area.width() * i / count, right = area.width() * (i + 1) / count;
            window->setGeometry(left, 0, right - left, area.height());
        }
    }
}

} // namespace vx
