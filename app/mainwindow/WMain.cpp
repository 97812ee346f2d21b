#include "app/mainwindow/WMain.h"

#include "access/Abort.h"
#include "access/Errors.h"
#include "app/base/Application.h"
#include "app/base/CommandLine.h"
#include "app/base/DialogRegistry.h"
#include "app/mainwindow/CheckUpdateThread.h"
#include "app/mainwindow/ClearTextTunnelQuestion.h"
#include "app/mainwindow/ErrorTexts.h"
#include "app/base/MainAction.h"
#include "app/mainwindow/MainActions.h"
#include "app/editor/MainHighlighter.h"
#include "app/navigator/ObjectDialogs.h"
#include "app/mainwindow/ShortcutNames.h"
#include "app/base/SearchDialog.h"
#include "app/launchers/ExportLauncher.h"
#include "app/launchers/ImportLauncher.h"
#include "app/launchers/SearchLauncher.h"
#include "app/base/TableServiceDialog.h"
#include "app/launchers/TableServiceLauncher.h"
#include "app/base/TransferDialog.h"
#include "app/launchers/TransferLauncher.h"
#include "app/mainwindow/UpdateInfo.h"
#include "app/client/WClient.h"
#include "app/dialogs/DDBLogin.h"
#include "app/base/FindDialog.h"
#include "app/dialogs/DOpenConnection.h"
#include "app/dialogs/DSessions.h"
#include "model/Connections.h"
#include "resources/Release.h"
#include "settings/IniFile.h"
#include "settings/Preferences.h"
#include "settings/PreferenceSections.h"
#include "settings/Sessions.h"
#include "settings/forms/Dialogs_Ext.h"
#include "settings/forms/StdCtrls_Ext.h"
#include "settings/forms/UIFunctions.h"
#include "settings/forms/ImageList.h"

#include <QAbstractEventDispatcher>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

TWMain *mainWindow = nullptr;

// Addresses the help actions open.
constexpr auto ManualUrl = "https://mariadb.com/kb/en/documentation/"_L1;

const QKeySequence CtrlDel(u"Ctrl+Del"_s);

// Whether the exception in flight is that very object (not a copy).
bool IsException(const std::exception_ptr &inFlight, const std::exception &error)
{
    if (!inFlight)
        return false;
    try {
        std::rethrow_exception(inFlight);
    } catch (const std::exception &thrown) {
        return &thrown == &error;
    } catch (...) {
        return false;
    }
}

// The hourglass for as long as it lives, whatever leaves the scope.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};

} // namespace

TWMain *MainWindow()
{
    return mainWindow;
}

QToolBar *MainWindowBar()
{
    return mainWindow ? mainWindow->WindowBar() : nullptr;
}

TMainHighlighter *MainHighlighter()
{
    return mainWindow ? mainWindow->Highlighter() : nullptr;
}

TWMain::TWMain(const TPPreferencesSetup &setup, const QStringList &parameters)
    : parameters_(parameters)
{
    setObjectName(u"WMain"_s);
    setMinimumSize(520, 400);
    resize(780, 560);
    mainWindow = this;
    SetProgramServices(this);
    InstallClearTextTunnelQuestion();
    RegisterClientDialogs();

    TApplication::SetExceptionHandler(
        [this](QObject *sender, const std::exception &error) { ApplicationException(sender, error); });
    // Server errors of the model's own statements are shown, not raised.
    previousModelHandler_ = TCConnection::SetExceptionHandler(
        [this](TCConnection &sender, const std::exception &error) { ApplicationException(&sender, error); });

    // The default fonts are the desktop's own.
    TPPreferencesSetup withFonts = setup;
    if (!withFonts.desktopFonts)
        withFonts.desktopFonts = DesktopFonts();
    preferences_ = std::make_unique<TPPreferences>(withFonts);
    // The skin's icons first: the sessions append theirs behind them.
    InstallSkinReload(*preferences_);
    ReloadSkinIcons(*preferences_);
    sessions_ = std::make_unique<TSSessions>(
        *preferences_, preferences_->UserPath,
        [this](TSSessions &, const QString &caption, bool openMode, QString &database) {
            return SelectSession(caption, openMode, database);
        },
        [this](TSSession &session, bool firstAttempt) { return DBLogin(session, firstAttempt); },
        [](const QString &iconFile) { return AppendIcon(iconFile); });
    connections_ = std::make_unique<TCConnections>(
        [this](TCConnection &connection, const QString &databaseName, bool &cancelled) {
            return OpenConnection(connection, databaseName, cancelled);
        });

    shortcutNames_ = new TShortcutNames(this);
    waitLoop_ = new TMySQLWaitLoop(this);
    highlighter_ = new TMainHighlighter(this);
    highlighter_->setObjectName(u"Highlighter"_s);

    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName(u"MdiArea"_s);
    mdiArea_->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(mdiArea_);
    // The client window activated last serves the actions; the one before gives them up.
    // None activated means the frame itself lost the activation (a box, another program):
    // the modal and application handlers look after that.
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *window) {
        if (ErrorBoxVisible || !window)
            return;
        auto *now = dynamic_cast<TForm_ExtBase *>(window->widget());
        auto *before = dynamic_cast<TForm_ExtBase *>(activeClient_.data());
        if (before && before != now)
            before->Deactivate();
        activeClient_ = window->widget();
        if (now)
            now->Activate();
    });

    CreateActions();
    CreateMenus();
    CreateBars();
    BindOwnHandlers();
    UpdateDialogActions();

    waitLoop_->CancelEnabledChanged = [this](bool enabled) { Action(u"aVCancel"_s)->setEnabled(enabled); };
}

TWMain::~TWMain()
{
    FormHide();
    // Client windows and dialogs go while the globals they use still exist.
    for (QMdiSubWindow *window : mdiArea_->subWindowList())
        DeleteSubWindow(window);
    FreeDialogs();
    TApplication::SetExceptionHandler({});
    TCConnection::SetExceptionHandler(previousModelHandler_);
    SetMainActionList(nullptr);
    sessions_.reset();
    preferences_.reset();
    connections_.reset();
    if (mainWindow == this) {
        RemoveClearTextTunnelQuestion();
        mainWindow = nullptr;
        SetProgramServices(nullptr);
    }
}

TMainAction *TWMain::Action(const QString &name) const
{
    for (TMainAction *action : actions_)
        if (action->objectName() == name)
            return action;
    throw EAccessViolation(u"There is no action \"%1\"."_s.arg(name));
}

QMenu *TWMain::Menu(const QString &name) const
{
    for (QMenu *menu : menus_)
        if (menu->objectName() == name)
            return menu;
    return nullptr;
}

void TWMain::CreateActions()
{
    actionList_ = new TActionList(u"ActionList"_s, this);
    QHash<QString, QActionGroup *> groups;
    for (const TMainActionEntry &entry : MainActionEntries()) {
        auto *action = new TMainAction(QString::fromLatin1(entry.Name), this);
        action->CaptionText = entry.Caption;
        action->Ellipsis = entry.Ellipsis;
        action->ImageIndex = entry.ImageIndex;
        QList<QKeySequence> keys;
        if (entry.Shortcut)
            keys.append(QKeySequence(QString::fromLatin1(entry.Shortcut)));
        if (entry.Shortcut2)
            keys.append(QKeySequence(QString::fromLatin1(entry.Shortcut2)));
        action->setShortcuts(keys);
        action->setCheckable(entry.Kind != TActionKind::Plain);
        if (entry.Kind == TActionKind::Radio) {
            const QString group = QString::fromLatin1(entry.Group);
            if (!groups.contains(group))
                groups.insert(group, new QActionGroup(this));
            // No item is checked while no client window is active.
            groups.value(group)->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
            groups.value(group)->addAction(action);
        }
        action->setEnabled(entry.InitiallyEnabled);
        if (entry.ImageIndex >= 0)
            action->setIcon(SmallImages().Icon(entry.ImageIndex));
        // Keys work wherever the focus is inside the main window and its children.
        addAction(action);
        actionList_->Add(action);
        actions_.append(action);
    }
    SetMainActionList(actionList_);
}

void TWMain::CreateMenus()
{
    for (const TMainMenuEntry &entry : MainMenuEntries()) {
        auto *menu = new QMenu(this);
        menu->setObjectName(QString::fromLatin1(entry.Name));
        menu->setProperty("CaptionText", entry.Caption);
        menus_.append(menu);
        if (!entry.Parent)
            menuBar()->addMenu(menu);
    }
    QSet<QMenu *> placed;
    for (const TMainActionEntry &entry : MainActionEntries()) {
        if (!entry.Menu)
            continue;
        QMenu *menu = Menu(QString::fromLatin1(entry.Menu));
        // A sub-menu takes its place where its first action comes.
        for (const TMainMenuEntry &sub : MainMenuEntries())
            if (sub.Parent && menu->objectName() == QLatin1String(sub.Name) && !placed.contains(menu)) {
                Menu(QString::fromLatin1(sub.Parent))->addMenu(menu);
                placed.insert(menu);
            }
        if (entry.SeparatorBefore && !menu->isEmpty())
            menu->addSeparator();
        TMainAction *action = Action(QString::fromLatin1(entry.Name));
        auto *item = new TMenuItem(u"mi"_s + action->objectName().mid(1), action, menu);
        menu->addAction(item);
    }
    // The export to Excel is not offered.
    FindMenuItem(Menu(u"miFile"_s), u"miFExportExcel"_s)->setVisible(false);
    QAction *separator = Menu(u"miWindow"_s)->addSeparator();
    separator->setObjectName(u"miWSeparator"_s);
}

void TWMain::CreateBars()
{
    toolBar_ = addToolBar(u"ToolBar"_s);
    toolBar_->setObjectName(u"ToolBar"_s);
    toolBar_->setMovable(false);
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
        toolBar_->addAction(action);
        if (QWidget *widget = toolBar_->widgetForAction(action))
            widget->setObjectName(QString::fromLatin1(button.button));
    }

    windowBar_ = new QToolBar(u"WindowBar"_s, this);
    windowBar_->setObjectName(u"WindowBar"_s);
    windowBar_->setMovable(false);
    windowBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addToolBar(Qt::BottomToolBarArea, windowBar_);

    statusBar()->setObjectName(u"StatusBar"_s);
}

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
            QCoreApplication::processEvents();
            BroadcastChangePreferences(this);
        }
    });
    bind("aOSessions", [this] {
        QString database;
        sessions_->SelectSession(preferences_->LoadStr(2), false, database);
    });
    bind("aOSave", [this] { SaveSettings(); });
    bind("aOLoad", [this] { LoadSettings(); });
    for (const bool find : {true, false})
        bind(find ? "aTFind" : "aTReplace", [this, find] {
            // The active client window presets the wizard; without one it opens bare.
            if (auto *client = qobject_cast<TWClient *>(activeClient_.data()))
                LaunchSearch(*client, find);
            else if (TSearchDialog *dialog = SearchDialog()) {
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
            dialog->MasterConnection = dialog->SlaveConnection = nullptr;
            dialog->MasterDatabaseName.clear();
            dialog->MasterTableName.clear();
            dialog->SlaveDatabaseName.clear();
            dialog->SlaveTableName.clear();
            dialog->Execute();
        }
    };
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
        if (!mdiArea_->subWindowList().isEmpty()) {
            if (MsgBox(preferences_->LoadStr(667), preferences_->LoadStr(47), MB_OKCANCEL | MB_ICONWARNING) != IDOK)
                return;
            CloseAll();
        }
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
        return [this, name, slot] {
            if (ExecuteEditAction(Action(QString::fromLatin1(name))))
                return;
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
    Action(u"aSSearchNext"_s)->SearchFind = Action(u"aSSearchFind"_s);
    // When the program waits for input, the focused control decides what it serves.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] { UpdateFocusedActions(); });
}

void TWMain::UpdateFocusedActions()
{
    for (const char *name : {"aECut", "aECopy", "aEPaste", "aEDelete", "aESelectAll", "aSSearchFind",
                             "aSSearchReplace", "aSSearchNext"})
        UpdateEditAction(Action(QString::fromLatin1(name)));
}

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

void TWMain::RunDialog(const QString &name)
{
    if (QDialog *dialog = Dialog(name))
        dialog->exec();
}

QString TWMain::HelpFile() const
{
    const QFileInfo program(preferences_->ProgramFile());
    const QString file = program.absolutePath() + u'/' + program.completeBaseName() + u".html"_s;
    return QFileInfo::exists(file) ? file : QString();
}

void TWMain::OpenHelp()
{
    const QString file = HelpFile();
    if (!file.isEmpty())
        OpenPage(QUrl::fromLocalFile(file));
}

void TWMain::OpenPage(const QUrl &url)
{
    // Without a program for it the choice would seem to do nothing: say so.
    if (!QDesktopServices::openUrl(url))
        MsgBox(tr("No program could open %1.\nOpen it in a web browser.").arg(url.toDisplayString()),
               preferences_->LoadStr(45), MB_OK | MB_ICONERROR);
}

bool TWMain::StoredPositionFits(const QRect &stored, const QRect &available)
{
    return stored.top() + stored.height() < available.top() + available.height() &&
           stored.left() + stored.width() < available.left() + available.width();
}

void TWMain::CMChangePreferences()
{
    TPPreferences &prefs = *preferences_;
    if (!everShown_) {
        QGuiApplication::setApplicationDisplayName(u"Vellomarix"_s);
        if (prefs.Height > 0 && prefs.Width > 0) {
            const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
            const QRect available = screen ? screen->availableGeometry() : QRect();
            const QRect stored(prefs.Left, prefs.Top, prefs.Width, prefs.Height);
            if (StoredPositionFits(stored, available))
                move(stored.topLeft());
            resize(stored.size());
        } else if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
            // A first start: two thirds of the screen, in its middle.
            const QRect available = screen->availableGeometry();
            QRect first(QPoint(), (available.size() * 2 / 3).expandedTo(minimumSize()));
            first.moveCenter(available.center());
            resize(first.size());
            move(first.topLeft());
        }
        if (prefs.WindowState == TWindowState::Maximized)
            setWindowState(windowState() | Qt::WindowMaximized);
    }
    setWindowTitle(u"Vellomarix"_s);

    // Reinstalled so every shown key text is made again with the new names.
    QCoreApplication::removeTranslator(shortcutNames_);
    shortcutNames_->Load(prefs);
    QCoreApplication::installTranslator(shortcutNames_);

    for (QMenu *menu : menus_)
        menu->setTitle(prefs.LoadStr(menu->property("CaptionText").toInt()));
    for (TMainAction *action : actions_)
        if (action->CaptionText)
            action->setText(prefs.LoadStr(action->CaptionText) + (action->Ellipsis ? u"..."_s : QString()));

    Action(u"aHUpdate"_s)->setEnabled(IsInternetConnected() && DialogRegistered(u"DInstallUpdate"_s));
    UpdateDialogActions();

    const int iconSize = prefs.GetSkinIconSize();
    toolBar_->setIconSize(QSize(iconSize, iconSize));
    windowBar_->setIconSize(QSize(iconSize, iconSize));
    for (TMainAction *action : actions_)
        if (action->ImageIndex >= 0)
            action->setIcon(SmallImages().Icon(action->ImageIndex));

    highlighter_->ApplyEditor(*prefs.Editor);
    SetToolBarHints(toolBar_);
}

bool TWMain::event(QEvent *event)
{
    if (IsMessage(event, CM_POSTSHOW)) {
        CMPostShow();
        return true;
    }
    if (IsMessage(event, CM_OPENADDRESS)) {
        CMOpenAddress(static_cast<TProgramMessage *>(event)->Text);
        return true;
    }
    if (IsMessage(event, CM_CLIENTCLOSED)) {
        FormActivate();
        return true;
    }
    switch (event->type()) {
    case QEvent::WindowBlocked:
        ModalBegin();
        break;
    case QEvent::WindowUnblocked:
        ModalEnd();
        break;
    default:
        break;
    }
    return TMainForm_Ext::event(event);
}

void TWMain::showEvent(QShowEvent *event)
{
    TMainForm_Ext::showEvent(event);
    if (!everShown_ && !event->spontaneous())
        FormShow();
}

void TWMain::FormShow()
{
    everShown_ = true;
    const QString pad = PADFileURL(preferences_->ProgramFolder(), QString::fromUtf8(PadFileUrl));
    if (!pad.isEmpty() && IsInternetConnected() && TCheckUpdateThread::Due(*preferences_)) {
        checkUpdate_ = std::make_unique<TCheckUpdateThread>(*preferences_, pad);
        checkUpdate_->Start();
    }
    Action(u"aVWindowBar"_s)->setChecked(preferences_->WindowBarVisible);
    Action(u"aVStatusBar"_s)->setChecked(preferences_->StatusBarVisible);
    ApplyBars();
    // The wizards open their own connections the main window's way.
    const TMySQLExecuteThreadEvent execute = [this](TMySQLConnection &connection,
                                                     const std::shared_ptr<TMySQLThread> &thread) {
        return ConnectionExecute(connection, thread);
    };
    const TSessionLoginEvent login = [this](TSSession &session, bool firstAttempt) {
        return DBLogin(session, firstAttempt);
    };
    if (TTableServiceDialog *dialog = DialogRegistered(u"DTableService"_s) ? TableServiceDialog() : nullptr) {
        dialog->OnExecute = execute;
        dialog->OnDBLogin = login;
    }
    if (TTransferDialog *dialog = DialogRegistered(u"DTransfer"_s) ? TransferDialog() : nullptr) {
        dialog->OnExecute = execute;
        dialog->OnDBLogin = login;
    }
    if (TSearchDialog *dialog = DialogRegistered(u"DSearch"_s) ? SearchDialog() : nullptr) {
        dialog->OnExecute = execute;
        dialog->OnDBLogin = login;
        dialog->OnOpenSessionWindow = [this](TSSession &session, const QString &address) {
            return OpenSessionWindow(&session, address);
        };
    }
    PostMessage(this, CM_POSTSHOW);
}

void TWMain::ApplyBars()
{
    windowBar_->setVisible(Action(u"aVWindowBar"_s)->isChecked());
    statusBar()->setVisible(Action(u"aVStatusBar"_s)->isChecked());
}

void TWMain::CMPostShow()
{
    if (postShown_)
        return;
    postShown_ = true;
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { ApplicationStateChanged(state); });
    QCoreApplication::processEvents();

    const TCommandLineScan scan = ScanParameters(parameters_);
    executeSwitch_ = scan.Execute;
    if (scan.ChangeDirectory)
        QDir::setCurrent(QCoreApplication::applicationDirPath());

    if (parameters_.isEmpty())
        OpenSessionWindow(nullptr, {});
    else
        for (const QString &param : parameters_)
            HandleParam(param);
    QCoreApplication::processEvents();

    // Runs only the SQL of exactly one client window.
    const QList<QMdiSubWindow *> windows = mdiArea_->subWindowList();
    if (executeSwitch_ && windows.size() == 1 && windows.first()->widget() &&
        windows.first()->widget()->inherits("vx::TWClient")) {
        Action(u"aDRun"_s)->trigger();
        close();
    }
}

bool TWMain::HandleParam(const QString &param)
{
    TParamHandler handler;
    handler.Sessions = sessions_.get();
    handler.OpenSessionWindow = [this](TSSession *session, const QString &text) {
        return OpenSessionWindow(session, text);
    };
    return handler.HandleParam(param);
}

void TWMain::WMCopyData(const QString &text)
{
    ReceiveHandOver(this, text, [this](const QString &param) {
        // Queued: the sending start waits for the answer, and opening may run the chooser.
        QMetaObject::invokeMethod(this, [this, param] { HandleParam(param); }, Qt::QueuedConnection);
    });
}

void TWMain::ApplicationStateChanged(Qt::ApplicationState state)
{
    if (ErrorBoxVisible)
        return;
    QMdiSubWindow *active = mdiArea_->currentSubWindow();
    auto *form = active ? dynamic_cast<TForm_ExtBase *>(active->widget()) : nullptr;
    if (state == Qt::ApplicationActive)
        form ? form->Activate() : FormActivate();
    else
        form ? form->Deactivate() : FormDeactivate();
}

void TWMain::ModalBegin()
{
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focusBeforeModal_ = focused;
    if (ErrorBoxVisible)
        return;
    // The last active one: by the time the block arrives the dialog may hold the activation.
    QMdiSubWindow *active = mdiArea_->currentSubWindow();
    if (auto *form = active ? dynamic_cast<TForm_ExtBase *>(active->widget()) : nullptr) {
        form->Deactivate();
        modalDeactivated_ = active->widget();
    } else {
        modalDeactivated_ = nullptr;
    }
}

void TWMain::ModalEnd()
{
    if (auto *form = dynamic_cast<TForm_ExtBase *>(modalDeactivated_.data()))
        form->Activate();
    modalDeactivated_ = nullptr;
    // Once the dialog is gone: without a window manager nobody else gives the activation back,
    // and until then the window's keys and actions are dead.
    QMetaObject::invokeMethod(this, [this] { TakeBackActivation(); }, Qt::QueuedConnection);
}

void TWMain::TakeBackActivation()
{
    if (ErrorBoxVisible || !isVisible() || QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    // Another window of the program that took the activation keeps it.
    if (QApplication::activeWindow() && QApplication::activeWindow() != this)
        return;
    // The focus goes back to the control that had it, unless the dialog put it elsewhere.
    if (QWidget *focused = focusWidget(); (!focused || !focused->isVisible()) && focusBeforeModal_
        && focusBeforeModal_->isVisible() && focusBeforeModal_->window() == this)
        focusBeforeModal_->setFocus(Qt::ActiveWindowFocusReason);
    focusBeforeModal_ = nullptr;
    if (QApplication::activeWindow() != this) {
        activateWindow();
        return; // the activation event activates the client window
    }
    // Active all along, but the client gave up its actions for the box.
    QMdiSubWindow *active = mdiArea_->currentSubWindow();
    if (auto *client = active ? qobject_cast<TWClient *>(active->widget()) : nullptr; client && !client->IsActiveClient())
        client->Activate();
}

void TWMain::FormActivate()
{
    // A closed window may wait for its deferred deletion still: it is hidden by then.
    const QList<QMdiSubWindow *> windows = mdiArea_->subWindowList();
    const bool clients = std::any_of(windows.cbegin(), windows.cend(), [](const QMdiSubWindow *window) {
        return !window->isHidden();
    });
    Action(u"aFCloseAll"_s)->setEnabled(clients);
    Action(u"aOLoad"_s)->setEnabled(!clients);
}

void TWMain::FormDeactivate()
{
    Action(u"aOLoad"_s)->setEnabled(false);
}

void TWMain::DeleteSubWindow(QMdiSubWindow *window)
{
    // The client first, while its frame is whole: on its way it tells the other windows.
    delete window->widget();
    delete window;
}

void TWMain::CloseAll()
{
    while (!mdiArea_->subWindowList().isEmpty()) {
        QMdiSubWindow *first = mdiArea_->subWindowList().first();
        if (!first->close())
            return;
        DeleteSubWindow(first);
    }
}

void TWMain::closeEvent(QCloseEvent *event)
{
    // Every client window is asked first; one refusal keeps them all open. Once all agreed
    // they go without being asked again.
    const QList<QMdiSubWindow *> windows = mdiArea_->subWindowList();
    for (QMdiSubWindow *window : windows) {
        auto *form = dynamic_cast<TForm_ExtBase *>(window->widget());
        if (form ? !form->CloseQuery() : !window->widget()->close()) {
            event->ignore();
            return;
        }
    }
    for (QMdiSubWindow *window : windows)
        DeleteSubWindow(window);
    FormHide();
    TMainForm_Ext::closeEvent(event);
}

void TWMain::FormHide()
{
    // The start-up check ends before the preferences it writes go.
    checkUpdate_.reset();
    if (stateStored_ || !everShown_)
        return;
    stateStored_ = true;
    TPPreferences &prefs = *preferences_;
    const Qt::WindowStates state = windowState();
    prefs.WindowState = state & Qt::WindowMaximized ? TWindowState::Maximized : TWindowState::Normal;
    // Bounds only from a normal window: the maximised or minimised ones are not the user's.
    if (!(state & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) {
        prefs.Left = pos().x();
        prefs.Top = pos().y();
        prefs.Width = width();
        prefs.Height = height();
    }
    prefs.WindowBarVisible = Action(u"aVWindowBar"_s)->isChecked();
    prefs.StatusBarVisible = Action(u"aVStatusBar"_s)->isChecked();
}

void TWMain::MoveShortcut(const QKeySequence &key, QAction *from, QAction *to)
{
    QList<QKeySequence> source = from->shortcuts();
    if (!source.removeAll(key))
        return;
    // Never two owners, not even for a moment.
    from->setShortcuts(source);
    QList<QKeySequence> target = to->shortcuts();
    target.append(key);
    to->setShortcuts(target);
}

void TWMain::SetGridFocused(bool focused)
{
    if (focused)
        MoveShortcut(CtrlDel, Action(u"aEDelete"_s), Action(u"aDDeleteRecord"_s));
    else
        MoveShortcut(CtrlDel, Action(u"aDDeleteRecord"_s), Action(u"aEDelete"_s));
}

// ---------------------------------------------------------------------------------------------
// Callbacks

void TWMain::ApplicationException(QObject *, const std::exception &error)
{
    if (dynamic_cast<const EAbort *>(&error))
        return; // reported before it was raised
    std::exception_ptr held = std::current_exception();
    if (!IsException(held, error))
        held = nullptr;
    if (held && held == lastShownError_)
        return; // a caller let an error go on that a box already showed
    lastShownError_ = held;
    const QString text = ErrorBoxText(error, preferences_->ProgramFolder(), [this](int number) {
        return preferences_->LoadStr(number, u"%1"_s, u"%2"_s, u"%3"_s);
    });
    const bool wasVisible = ErrorBoxVisible;
    ErrorBoxVisible = true;
    try {
        MsgBox(text, preferences_->LoadStr(45), MB_OK | MB_ICONERROR);
    } catch (...) {
        ErrorBoxVisible = wasVisible;
        throw;
    }
    ErrorBoxVisible = wasVisible;
    QMetaObject::invokeMethod(this, [this] { TakeBackActivation(); }, Qt::QueuedConnection);
}

bool TWMain::OpenSessionWindow(TSSession *session, const QString &param)
{
    const TSessionLoginEvent login = [this](TSSession &which, bool firstAttempt) { return DBLogin(which, firstAttempt); };
    const TMySQLExecuteThreadEvent execute = [this](TMySQLConnection &connection,
                                                    const std::shared_ptr<TMySQLThread> &thread) {
        return ConnectionExecute(connection, thread);
    };
    TSSession *chosen = session;
    TCConnection *connection = nullptr;
    bool cancelled = false;
    do {
        QString database;
        if (session)
            database = session->GetDatabase();
        else
            chosen = sessions_->SelectSession(preferences_->LoadStr(1), true, database);
        if (!chosen)
            break;
        connection = connections_->Open(chosen, database, true, login, execute, cancelled);
    } while (!connection && !cancelled && !session);
    if (!connection)
        return false;

    auto *client =
        new TWClient(nullptr, chosen->ImageIndex, param, connection, TClientTools{LaunchImport, LaunchExport});
    client->SetParamOrigin(windowAddress_ ? TWClient::TAddressOrigin::Window : TWClient::TAddressOrigin::Outside);
    client->setWindowIcon(SmallImages().Icon(chosen->ImageIndex));
    const QSize size = client->size();
    QMdiSubWindow *window = mdiArea_->addSubWindow(client);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The frame around the window's own size, not around its (empty) size hint.
    window->resize(window->sizeHint().expandedTo(size + (window->size() - window->contentsRect().size())));
    client->show();
    Action(u"aFCloseAll"_s)->setEnabled(true);
    return true;
}

void TWMain::CMOpenAddress(const QString &address)
{
    TSSession *session = nullptr;
    try {
        session = sessions_->SessionByAddress(address);
    } catch (const EConvertError &) {
        session = nullptr;
    }
    if (!session) {
        Beep();
        return;
    }
    // A window's own address: the new window takes it as its own, not as one from outside.
    windowAddress_ = true;
    const auto reset = qScopeGuard([this] { windowAddress_ = false; });
    OpenSessionWindow(session, address);
}

bool TWMain::ConnectionExecute(TMySQLConnection &connection, const std::shared_ptr<TMySQLThread> &thread)
{
    return waitLoop_->Execute(connection, thread);
}

TSSession *TWMain::SelectSession(const QString &caption, bool openMode, QString &)
{
    TDSessions *dialog = DSessions();
    dialog->setWindowTitle(caption);
    dialog->OpenMode = openMode;
    return dialog->Execute() ? dialog->Session : nullptr;
}

bool TWMain::OpenConnection(TCConnection &connection, const QString &databaseName, bool &cancelled)
{
    cancelled = false;
    // Statements wait through the main window's loop unless the opener chose otherwise.
    if (!connection.OnExecute)
        connection.OnExecute = [this](TMySQLConnection &sender, const std::shared_ptr<TMySQLThread> &thread) {
            return ConnectionExecute(sender, thread);
        };
    TDOpenConnection *dialog = DOpenConnection();
    dialog->Connection = &connection;
    dialog->DatabaseName = databaseName;
    const bool connected = dialog->Execute();
    cancelled = dialog->Cancelled;
    dialog->Connection = nullptr;
    return connected;
}

bool TWMain::DBLogin(TSSession &session, bool)
{
    TDDBLogin *dialog = DDBLogin();
    dialog->Session = &session;
    return dialog->Execute();
}

// ---------------------------------------------------------------------------------------------
// Settings export and import

QString TWMain::SettingsFileName() const
{
    return QFileInfo(preferences_->ProgramFile()).completeBaseName() + u".ini"_s;
}

void TWMain::SaveSettings()
{
    QString fileName;
    if (ChooseSettingsFile) {
        fileName = ChooseSettingsFile(true);
    } else {
        TSaveDialog_Ext dialog(this);
        dialog.Title = preferences_->LoadStr(185);
        dialog.InitialDir = QDir::currentPath();
        dialog.Filter = GetFileTypeDescription(u"ini"_s, preferences_.get()) + u" (*.ini)|*.ini"_s;
        dialog.DefaultExt = u"ini"_s;
        dialog.FileName = SettingsFileName();
        if (dialog.Execute())
            fileName = dialog.FileName;
    }
    if (!fileName.isEmpty())
        ExportSettings(fileName);
}

void TWMain::ExportSettings(const QString &fileName)
{
    TWaitCursor wait;
    // The old file stays whole until the new one is complete (written beside it, then renamed).
    IniFile file(fileName);
    for (const QString &section : file.ReadSections())
        file.EraseSection(section);
    file.WriteString(u"Global"_s, u"Type"_s, u"Options"_s);
    preferences_->ExportToIni(file);
    sessions_->ExportToIni(file);
    // Exports may hold passwords: owner only, also for a file that was there before.
    if (file.FileExisted())
        QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!file.Save())
        throw EVxError(file.ErrorString());
}

void TWMain::LoadSettings()
{
    if (!mdiArea_->subWindowList().isEmpty())
        return;
    QString fileName;
    if (ChooseSettingsFile) {
        fileName = ChooseSettingsFile(false);
    } else {
        TOpenDialog_Ext dialog(this);
        dialog.Title = preferences_->LoadStr(115).remove(u'&');
        dialog.InitialDir = QDir::currentPath();
        dialog.Filter = GetFileTypeDescription(u"ini"_s, preferences_.get()) + u" (*.ini)|*.ini|"_s +
                        GetFileTypeDescription(u"reg"_s, preferences_.get()) + u" (*.reg)|*.reg"_s;
        dialog.DefaultExt = u"ini"_s;
        dialog.FileName = SettingsFileName();
        if (dialog.Execute())
            fileName = dialog.FileName;
    }
    if (!fileName.isEmpty())
        ImportSettings(fileName);
}

void TWMain::ImportSettings(const QString &fileName)
{
    if (!mdiArea_->subWindowList().isEmpty())
        return;
    IniFile file(fileName);
    if (file.ReadString(u"Global"_s, u"Type"_s, {}) != u"Options"_s &&
        !file.SectionExists(TPPreferences::OldExportSection.toString())) {
        MsgBox(preferences_->LoadStr(451, fileName), preferences_->LoadStr(45), MB_OK | MB_ICONERROR);
        return;
    }
    TWaitCursor wait;
    QCoreApplication::processEvents();
    preferences_->ImportFromIni(file);
    sessions_->ImportFromIni(file);
    BroadcastChangePreferences(this);
}

void TWMain::TileSubWindows(Qt::Orientation orientation)
{
    // Horizontally: one above the other, each as wide as the frame; vertically: side by side.
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *window : mdiArea_->subWindowList())
        if (window->isVisible() && !window->isMinimized())
            windows.append(window);
    if (windows.isEmpty())
        return;
    const QRect area = mdiArea_->viewport()->rect();
    const int count = int(windows.size());
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow *window = windows[i];
        if (window->isMaximized())
            window->showNormal();
        if (orientation == Qt::Horizontal) {
            const int top = area.height() * i / count, bottom = area.height() * (i + 1) / count;
            window->setGeometry(0, top, area.width(), bottom - top);
        } else {
            const int left = area.width() * i / count, right = area.width() * (i + 1) / count;
            window->setGeometry(left, 0, right - left, area.height());
        }
    }
}

} // namespace vx
