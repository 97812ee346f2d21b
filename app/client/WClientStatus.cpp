// The client window's status bar, caption, request texts, log and keys.

#include "app/client/WClient.h"

#include "access/MySQLDataSet.h"
#include "app/client/ClientActions.h"
#include "app/client/ClientStatusBar.h"
#include "app/client/ClientTransactions.h"
#include "app/client/RequestStatus.h"
#include "app/editor/LogMemo.h"
#include "app/editor/SQLMemo.h"
#include "app/grid/DBMySQLGrid.h"
#include "app/base/ExportDialog.h"
#include "app/client/ClientWindowEntry.h"
#include "app/base/MainAction.h"
#include "app/base/ProgramServices.h"
#include "app/base/ObjectKinds.h"
#include "app/panes/DataBrowserPane.h"
#include "app/panes/EditorPane.h"
#include "app/panes/NavigatorPane.h"
#include "model/Connection.h"
#include "settings/Preferences.h"
#include "settings/Session.h"
#include "settings/forms/StdCtrls_Ext.h"
#include "settings/forms/UIFunctions.h"

#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTreeView>

namespace vx {

using namespace Qt::StringLiterals;

// ---------------------------------------------------------------------------------------------
// Status bar

void TWClient::UpdateStatusBar()
{
    // Reached from focus changes, connection events and list selections; without a program, or
    // once the window is marked as destroyed, it does nothing.
    TProgramServices *main = ProgramServices();
    if (main && !destroyed_)
        statusBar_->UpdateStatusBar(main->Preferences(), GetView(), focusWidget(), connection_);
}

// ---------------------------------------------------------------------------------------------
// Caption, Window menu, window bar

void TWClient::CMUpdateCaption()
{
    if (destroyed_)
        return;
    TSSession *session = Session();
    // Without a session the name part is empty and the caption begins with the separator.
    caption_ = (session ? session->Name : QString()) + u" - "_s + addresses_->AddressCaption(GetAddress());
    setWindowTitle(caption_);
    // The widget, its frame and its window entry carry the same text; the frame and the entry may
    // be absent, and then they are skipped.
    if (QMdiSubWindow *frame = SubWindow())
        frame->setWindowTitle(caption_);
    if (windowEntry_)
        windowEntry_->SetCaption(caption_);
}

void TWClient::CMWindowStateChanged()
{
    if (destroyed_)
        return;
    QMdiSubWindow *frame = SubWindow();
    const bool minimized = frame && frame->isMinimized();
    // A minimised window can still be the active one, yet its entry is shown as inactive;
    // FormActivate brings such a window back to its former state.
    windowEntry_->SetActive(active_ && !minimized);
    // The size grip only where the window can be sized.
    statusBar_->SetNormalState(frame && !(frame->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)));
    StoreBounds();
}

// ---------------------------------------------------------------------------------------------
// Requests of the connection

namespace {

// The returned function looks a text up only when it is called, so the preferences in force at
// that moment count. The program services must exist by then.
TLanguageText LanguageText()
{
    return [](int number, const QString &p1) { return ProgramServices()->Preferences().LoadStr(number, p1); };
}

} // namespace

void TWClient::ConnectionBeforeConnect()
{
    statusBar_->SetPanelText(0, BeforeConnectText(LanguageText()));
}

void TWClient::ConnectionAfterConnect()
{
    statusBar_->ShowMessage(AfterConnectText(LanguageText()));
    // Auto-commit belongs to the server session, so its value is fetched anew after each connect.
    transactions_->RefreshAutoCommit();
    UpdateStatusBar();
}

void TWClient::ConnectionBeforeExecuteSQL()
{
    statusBar_->SetPanelText(0, BeforeExecuteText(LanguageText()));
    statusBar_->BeginRequest();
}

void TWClient::ConnectionAfterExecuteSQL()
{
    // Comes before the test of connection_, so the transaction side is told of the statement even
    // when there is no connection to report figures from.
    transactions_->AfterExecuteSQL();
    if (!connection_)
        return;
    const TMySQLExecution &execution = connection_->LastExecution();
    statusBar_->ShowMessage(AfterExecuteText(execution.RowsAffected, execution.ExecutionTime,
                                             ProgramFormatSettings(), LanguageText()));
}

void TWClient::ShowRowsChanged(qint64 rows)
{
    // No statement is timed here, so -1.0 is passed, a value that no real duration can have.
    statusBar_->ShowMessage(AfterExecuteText(rows, -1.0, ProgramFormatSettings(), LanguageText()));
}

// Fed by the monitor handler that ConnectionActivate sets, which has already checked that the
// window is alive.
void TWClient::MonitorExecuteSQL(const QString &text)
{
    log_->Append(text);
}

// ---------------------------------------------------------------------------------------------
// Log

void TWClient::FLogEnter()
{
    // These action slots are shared with other controls, which is why they are filled on entry and
    // emptied again in FLogExit.
    TProgramServices *main = ProgramServices();
    main->Action(u"aECopyTo"_s)->OnExecute = [this] { LogCopyToFile(); };
    main->Action(u"aFPrint"_s)->OnExecute = [this] { editor_->PrintSQL(); };
    main->Action(u"aSGoto"_s)->OnExecute = [this] { editor_->GotoLine(); };
    main->Action(u"aFPrint"_s)->setEnabled(true);
    main->Action(u"aECopyTo"_s)->setEnabled(true);
    main->Action(u"aSGoto"_s)->setEnabled(true);
    main->Action(u"aSSearchReplace"_s)->setEnabled(false);
    // Has to follow the enabling above: with no text selected, it switches aECopyTo off again.
    FLogStatusChange();
    UpdateStatusBar();
}

void TWClient::FLogExit()
{
    TProgramServices *main = ProgramServices();
    // Disabled before the handlers are cleared, so none of the three is left enabled with nothing
    // to run.
    main->Action(u"aFPrint"_s)->setEnabled(false);
    main->Action(u"aECopyTo"_s)->setEnabled(false);
    main->Action(u"aSGoto"_s)->setEnabled(false);
    main->Action(u"aECopyTo"_s)->OnExecute = nullptr;
    main->Action(u"aFPrint"_s)->OnExecute = nullptr;
    main->Action(u"aSGoto"_s)->OnExecute = nullptr;
}

void TWClient::FLogStatusChange()
{
    // While the log is hidden its entries are left as they are; FLogEnter calls this again when
    // the log gets the focus.
    if (pLog_->isHidden())
        return;
    const bool selected = log_->hasSelectedText();
    if (QAction *empty = FindMenuItem(actions_->PopupMenu(u"MLog"_s), u"smEEmpty"_s))
        empty->setEnabled(!selected);
    // The blob pane's text uses aECopyTo as well, so the log sets its state only while it has the
    // focus in the active window.
    if (focusWidget() == log_ && active_)
        ProgramServices()->Action(u"aECopyTo"_s)->setEnabled(selected);
}

void TWClient::smEEmptyClick()
{
    log_->Clear();
}

void TWClient::LogCopyToFile()
{
    TExportDialog *dialog = ExportDialog();
    if (!dialog)
        return;
    dialog->ExportType = 0;
    dialog->Connection = connection_;
    // The selection, or the whole log when nothing is selected.
    dialog->SQLText = log_->SelectedOrAllText();
    dialog->DefaultFilename = ExplorerFolder() + u'/';
    // Only a confirmed export changes the remembered folder; a cancelled one leaves it alone.
    if (dialog->Execute())
        SetExplorerFolder(QFileInfo(dialog->Filename).absolutePath());
    // Reached after success and cancel alike, so the log's text does not stay in the dialog.
    dialog->SQLText.reset();
}

// ---------------------------------------------------------------------------------------------
// Keys of the window

void TWClient::aEDeleteExecute()
{
    // One delete command serves many object kinds: the focused node or the list's current item
    // gives the kind, and the kind gives the action. With any other focus, or no current item, the
    // kind is None.
    QWidget *focused = focusWidget();
    int k = kind::None;
    if (focused == navigator_->Tree())
        k = navigator_->FocusedImageIndex();
    else if (navigator_->IsObjectList(focused))
        k = navigator_->ListView()->currentIndex().isValid()
                ? navigator_->ListView()->currentIndex().data(Qt::UserRole).toInt()
                : kind::None;
    const QString action = DeleteActionForKind(k);
    // An empty name means that this kind has no delete action, and nothing is triggered.
    if (!action.isEmpty())
        FindAction(action)->trigger();
}

void TWClient::aEInsertExecute()
{
    // Each branch either names an action, which is triggered at the end, or switches a text
    // control between insert and overwrite and leaves action empty.
    QWidget *focused = focusWidget();
    QString action;
    if (focused == navigator_->Tree()) {
        action = NavigatorInsertAction(navigator_->FocusedImageIndex());
    } else if (focused == editor_->Memo()) {
        editor_->Memo()->setOverwriteMode(!editor_->Memo()->overwriteMode());
    } else if (auto *memo = dynamic_cast<TMemo_Ext *>(focused)) {
        // The blob pane's text.
        memo->SetInsertMode(!memo->InsertMode());
    } else if (navigator_->IsObjectList(focused)) {
        // Here the navigator's selected node decides, not the list's current item, since the list
        // shows that node's content and the new object goes there.
        action = ListInsertAction(navigator_->SelectedImageIndex());
    } else if (focused == dataBrowser_->Grid()) {
        // While a cell is edited its editor has the focus, not the grid.
        action = u"aDInsertRecord"_s;
    }
    if (!action.isEmpty())
        FindAction(action)->trigger();
}

void TWClient::aEClearAllExecute()
{
    // Only the SQL editor and the log are emptied; with any other control focused nothing happens.
    QWidget *focused = focusWidget();
    if (focused == editor_->Memo()) {
        editor_->Memo()->selectAll();
        editor_->Memo()->removeSelectedText();
    } else if (focused == log_) {
        log_->Clear();
    }
}

} // namespace vx
