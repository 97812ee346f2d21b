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
#include "app/editor/MainHighlighter.h"
#include "app/navigator/ObjectDialogs.h"
#include "app/mainwindow/ShortcutNames.h"
#include "app/base/SearchDialog.h"
#include "app/base/TableServiceDialog.h"
#include "app/base/TransferDialog.h"
#include "app/mainwindow/UpdateInfo.h"
#include "app/client/WClient.h"
#include "model/Connections.h"
#include "resources/Release.h"
#include "settings/Preferences.h"
#include "settings/PreferenceSections.h"
#include "settings/Sessions.h"
#include "settings/forms/CachedStyle.h"
#include "settings/forms/UIFunctions.h"
#include "settings/forms/ImageList.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

TWMain *mainWindow = nullptr;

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

    // The desktop's style, its dearest frames and scroll bars drawn from pictures.
    TCachedStyle::Install();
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

} // namespace vx
