// The client window's activation: the connection's events, the main actions and the window's
// own bound while it is the active window, and the focused control's actions.

#include "app/client/WClient.h"

#include "app/base/ExportDialog.h"
#include "app/base/MainAction.h"
#include "app/base/ProgramServices.h"
#include "app/client/ActionEnabler.h"
#include "app/client/ClientActions.h"
#include "app/client/ClientObjectActions.h"
#include "app/client/ClientTransactions.h"
#include "app/client/ClientWindowEntry.h"
#include "app/editor/LogMemo.h"
#include "app/editor/SQLMemo.h"
#include "app/grid/BlobPane.h"
#include "app/panes/BookmarksPane.h"
#include "app/panes/DataBrowserPane.h"
#include "app/panes/EditorPane.h"
#include "app/panes/ExplorerPane.h"
#include "app/panes/NavigatorPane.h"
#include "model/Connection.h"
#include "settings/forms/UIFunctions.h"

#include <QApplication>
#include <QListView>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QToolButton>
#include <QTreeView>

namespace vx {

using namespace Qt::StringLiterals;

// Makes this window the one that the program's shared main actions and menu entries serve, and
// gives them back when it is left. Activation sets active_ first, hooks the connection, binds the
// actions and then enters the focused control, whose own actions come on top. While the window is
// active, FocusChanged leaves the old control before it enters the new one. Deactivation leaves
// the controls, disables and unbinds the actions and returns the menu entries to the program.
void TWClient::FormActivate()
{
    TProgramServices *main = ProgramServices();
    if (destroyed_ || !main)
        return;
    // Must be set before FocusEnter below: UpdateTextFileActions, reached through FTextEnter,
    // leaves the actions alone in a window that is not active.
    active_ = true;
    // Minimised from its button: back as it was.
    if (QMdiSubWindow *frame = SubWindow(); frame && frame->isMinimized())
        windowEntry_->RestoreState();

    ConnectionActivate();
    BindMainActions();
    windowEntry_->SetActive(true);
    ViewChanged(this);
    // FocusChanged drops what happens before activation, so a control that already has the focus
    // is entered by hand.
    if (QWidget *focused = focusWidget())
        FocusEnter(focused);
}

// Hooks by assignment, so running it again on a later activation replaces the handlers instead of
// adding a second set.
void TWClient::ConnectionActivate()
{
    if (!connection_)
        return;
    // These settings are global and follow the window activated last; ConnectionAfterExecuteSQL
    // formats its figures with them.
    ProgramFormatSettings() = connection_->FormatSettings;
    // The connection keeps the handlers and may outlive the window. The guarded pointer turns null
    // once the window is deleted, and destroyed_ covers the time before that in which it is
    // already marked as gone.
    QPointer<TWClient> self(this);
    const auto alive = [self] { return self && !self->destroyed_; };
    TMySQLConnection &events = *connection_;
    events.BeforeConnect = [self, alive](TMySQLConnection &) {
        if (alive())
            self->ConnectionBeforeConnect();
    };
    events.AfterConnect = [self, alive](TMySQLConnection &) {
        if (alive())
            self->ConnectionAfterConnect();
    };
    events.BeforeExecuteSQL = [self, alive](TMySQLConnection &, const QString &) {
        if (alive())
            self->ConnectionBeforeExecuteSQL();
    };
    events.AfterExecuteSQL = [self, alive](TMySQLConnection &, const QString &) {
        if (alive())
            self->ConnectionAfterExecuteSQL();
    };
    events.OnConvertError = [self, alive](TField *field, const QString &text, std::exception_ptr error) {
        if (alive())
            self->dataBrowser_->ConnectionConvertError(field, text, error);
    };
    if (connection_->Monitor)
        connection_->Monitor->OnMonitor = [self, alive](TMySQLConnection *, const QString &text) {
            if (alive())
                self->MonitorExecuteSQL(text);
        };
}

// The handlers capture this without a guard, so FormDeactivate has to clear them again: a name
// newly bound here belongs in its lists too.
void TWClient::BindMainActions()
{
    TProgramServices *main = ProgramServices();
    // Returns the action so that a call below can set the check mark in the same statement.
    const auto bind = [main](const char *name, std::function<void()> handler) {
        TMainAction *action = main->Action(QString::fromLatin1(name));
        action->OnExecute = std::move(handler);
        action->setEnabled(true);
        return action;
    };
    bind("aVObjectBrowser", [this] { ViewActionExecute(vwObjectBrowser); });
    bind("aVDataBrowser", [this] { ViewActionExecute(vwDataBrowser); });
    bind("aVSQLEditor", [this] { ViewActionExecute(vwSQLEditor); });
    // The marks are read from the panes themselves. isHidden() tells whether a pane was hidden on
    // purpose; isVisible() would also be false for a shown pane whose window is not on screen.
    bind("aVAddressBar", [this] { AddressBarExecute(); })->setChecked(!pAddressBar_->isHidden());
    bind("aVNavigator", [this] { SidePaneExecute(u"aVNavigator"_s); })->setChecked(!navigator_->NavigatorPanel()->isHidden());
    bind("aVBookmarks", [this] { SidePaneExecute(u"aVBookmarks"_s); })->setChecked(!bookmarks_->isHidden());
    bind("aVExplorer", [this] { SidePaneExecute(u"aVExplorer"_s); })->setChecked(!explorer_->isHidden());
    bind("aVSQLHistory", [this] { SidePaneExecute(u"aVSQLHistory"_s); })->setChecked(!editor_->HistoryPanel()->isHidden());
    bind("aVSQLLog", [this] { SQLLogExecute(); })->setChecked(!pLog_->isHidden());
    // With the address bar off, its action is triggered first, which runs AddressBarExecute; only
    // then is the box given the focus.
    bind("aSAddress", [this] {
        if (!ProgramServices()->Action(u"aVAddressBar"_s)->isChecked())
            ProgramServices()->Action(u"aVAddressBar"_s)->trigger();
        addresses_->Box()->setFocus();
    });
    transactions_->BindTransactionActions();

    // The default action gives a button its text, enabled state and check mark, so the three
    // buttons follow the shared actions.
    bObjectBrowser_->setDefaultAction(main->Action(u"aVObjectBrowser"_s));
    bDataBrowser_->setDefaultAction(main->Action(u"aVDataBrowser"_s));
    bSQLEditor_->setDefaultAction(main->Action(u"aVSQLEditor"_s));
    for (QToolButton *view : {bObjectBrowser_, bDataBrowser_, bSQLEditor_})
        view->setToolButtonStyle(Qt::ToolButtonTextOnly);

    // The View menu's list and refresh entries show this window's own actions.
    for (const char *name : {"aVList", "aVReport", "aVRefresh", "aVRefreshAll"}) {
        const QString action = QString::fromLatin1(name);
        if (TMenuItem *item = ViewMenuItem(action))
            item->SetAction(actions_->ClientAction(action));
    }

    objectActions_->BindObjectActions();
    editor_->BindEditorActions();
    bookmarks_->BindBookmarkActions();
    transactions_->UpdateTransactionActions();
    // currentView_ holds one value, so at most one of the three ends up checked.
    main->Action(u"aVObjectBrowser"_s)->setChecked(currentView_ == vwObjectBrowser);
    main->Action(u"aVDataBrowser"_s)->setChecked(currentView_ == vwDataBrowser);
    main->Action(u"aVSQLEditor"_s)->setChecked(currentView_ == vwSQLEditor);
}

// Null when there is no program, no such entry, or the entry is not a TMenuItem; the callers skip
// null.
TMenuItem *TWClient::ViewMenuItem(const QString &action)
{
    QPointer<QAction> &item = viewMenuItems_[action];
    // Searched once and then kept per action name; an entry deleted meanwhile reads as null and is
    // searched again. The leading letter gives way to mi, so aVList looks for miVList.
    if (!item)
        if (TProgramServices *main = ProgramServices())
            item = FindMenuItem(main->Frame()->menuBar(), u"mi"_s + action.mid(1));
    return dynamic_cast<TMenuItem *>(item.data());
}

// Does nothing in a window that is already inactive, so a second call is harmless. Without
// withSender the focused control's own exit is skipped, while the grid and blob exits run either
// way.
void TWClient::FormDeactivate(bool withSender)
{
    TProgramServices *main = ProgramServices();
    if (!active_ || !main)
        return;
    if (withSender)
        if (QWidget *focused = focusWidget())
            FocusExit(focused);
    // The grid's keys go back to their owners now: an inactive window hears no focus change.
    dataBrowser_->FGridExit();
    dataBrowser_->FBlobExit();
    active_ = false;

    // The marks describe this window's panes and view; the next window activated sets its own in
    // BindMainActions.
    for (const char *name : {"aVObjectBrowser", "aVDataBrowser", "aVSQLEditor", "aVAddressBar", "aVNavigator",
                             "aVBookmarks", "aVExplorer", "aVSQLHistory", "aVSQLLog"})
        main->Action(QString::fromLatin1(name))->setChecked(false);
    // aFOpen, aFSave, aFSaveAs, aFRecentOpen, aECopy and aEPaste are only disabled in these loops;
    // the next one also clears the handlers of the other fourteen.
    for (const char *name : {"aFOpen", "aFSave", "aFSaveAs", "aFRecentOpen", "aECopy", "aEPaste", "aSAddress",
                             "aVObjectBrowser", "aVDataBrowser", "aVSQLEditor", "aVAddressBar", "aVNavigator",
                             "aVBookmarks", "aVExplorer", "aVSQLHistory", "aVSQLLog", "aBAdd", "aDAutoCommit",
                             "aDCommit", "aDRollback"}) {
        TMainAction *action = main->Action(QString::fromLatin1(name));
        action->setEnabled(false);
    }
    for (const char *name : {"aVObjectBrowser", "aVDataBrowser", "aVSQLEditor", "aVAddressBar", "aVNavigator",
                             "aVBookmarks", "aVExplorer", "aVSQLHistory", "aVSQLLog", "aSAddress", "aBAdd",
                             "aDAutoCommit", "aDCommit", "aDRollback"})
        main->Action(QString::fromLatin1(name))->OnExecute = nullptr;

    // Qt resets a button's default action when that action is removed, so the buttons stop
    // following what another window does with the shared actions.
    for (QToolButton *view : {bObjectBrowser_, bDataBrowser_, bSQLEditor_})
        view->removeAction(view->defaultAction());
    for (const char *name : {"aVList", "aVReport", "aVRefresh", "aVRefreshAll"}) {
        const QString action = QString::fromLatin1(name);
        if (TMenuItem *item = ViewMenuItem(action))
            item->SetAction(main->Action(action));
    }
    objectActions_->Enabler().UnbindObjectActions();
    editor_->UnbindEditorActions();
    bookmarks_->UnbindBookmarkActions();
    windowEntry_->SetActive(false);
}

void TWClient::FocusChanged(QWidget *old, QWidget *now)
{
    if (!active_)
        return;
    // Exit comes before entry because controls share action slots. Going from the log to the blob
    // text, FLogExit clears aECopyTo and FTextEnter then fills it; the other way round the new
    // handler would be wiped.
    if (old && isAncestorOf(old))
        FocusExit(old);
    if (now && isAncestorOf(now))
        FocusEnter(now);
    // FocusEnter and FocusExit have no branch for the bookmark list, so both its gain and its loss
    // of the focus are reported here.
    if (old == bookmarks_->List() || now == bookmarks_->List())
        bookmarks_->FBookmarksChange();
}

void TWClient::FocusEnter(QWidget *control)
{
    if (control == log_)
        FLogEnter();
    else if (control == navigator_->Tree())
        objectActions_->FNavigatorEnter();
    else if (navigator_->IsObjectList(control))
        objectActions_->FListEnter();
    else if (dataBrowser_->OwnsGridControl(control)) {
        // The grid's rows print through the export wizard.
        ProgramServices()->Action(u"aFPrint"_s)->OnExecute = [this] {
            if (tools_.Export)
                tools_.Export(*this, TExportDialog::etPrint);
        };
        dataBrowser_->FGridEnter();
    }
    else if (dataBrowser_->OwnsBlobControl(control)) {
        dataBrowser_->FBlobEnter();
        // The file actions belong to the text editor alone, not to the whole pane.
        if (control == dataBrowser_->BlobPane()->TextEditor())
            FTextEnter();
    }
    else if (control == editor_->HistoryTree())
        editor_->FSQLHistoryEnter();
    else if (control == editor_->Memo())
        editor_->FQueryEnter();
    UpdateStatusBar();
}

// For the grid and the blob pane the exit depends on where the focus is now. When FormDeactivate
// calls this, the focus may still be in the grid and the exit is skipped, which is why that method
// runs FGridExit and FBlobExit itself.
void TWClient::FocusExit(QWidget *control)
{
    if (control == log_)
        FLogExit();
    else if (control == navigator_->Tree())
        objectActions_->FNavigatorExit();
    else if (navigator_->IsObjectList(control))
        objectActions_->FListExit();
    else if (control == editor_->HistoryTree())
        editor_->FSQLHistoryExit();
    else if (control == editor_->Memo())
        editor_->FQueryExit();
    else if (dataBrowser_->OwnsGridControl(control)) {
        // The cell editor is part of the grid: only leaving both gives the keys back.
        if (!dataBrowser_->OwnsGridControl(QApplication::focusWidget()))
            dataBrowser_->FGridExit();
    }
    else if (dataBrowser_->OwnsBlobControl(control)) {
        // The text's file actions end at once, even if the focus only moves to another control of
        // the pane.
        if (control == dataBrowser_->BlobPane()->TextEditor())
            FTextExit();
        if (!dataBrowser_->OwnsBlobControl(QApplication::focusWidget()))
            dataBrowser_->FBlobExit();
    }
}

} // namespace vx
