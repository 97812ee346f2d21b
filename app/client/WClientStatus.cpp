// The client window's status bar, caption, request texts, log, keys and transactions.

#include "app/client/WClient.h"

#include "app/panes/DataBrowserPane.h"

#include "access/MySQLDataSet.h"
#include "access/MySQLTable.h"
#include "app/client/ClientStatusBar.h"
#include "app/panes/EditorPane.h"
#include "app/navigator/ObjectListModel.h"
#include "app/mainwindow/ClientWindowEntry.h"
#include "app/grid/DBMySQLGrid.h"
#include "app/launchers/ExportDialog.h"
#include "app/editor/LogMemo.h"
#include "app/mainwindow/MainAction.h"
#include "app/panes/NavigatorPane.h"
#include "app/navigator/ObjectKinds.h"
#include "app/client/RequestStatus.h"
#include "app/editor/SQLMemo.h"
#include "app/mainwindow/WMain.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Fields.h"
#include "settings/Preferences.h"
#include "settings/Session.h"
#include "settings/forms/UIFunctions.h"

#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTimer>
#include <QTreeView>

namespace vx {

using namespace Qt::StringLiterals;

// ---------------------------------------------------------------------------------------------
// Status bar

void TWClient::UpdateStatusBar()
{
    TWMain *main = MainWindow();
    if (!main || destroyed_)
        return;
    TPPreferences &prefs = main->Preferences();
    const quint8 view = GetView();
    QWidget *focused = focusWidget();
    const TDBMySQLGrid *grid = Grid();
    TMySQLDataSet *gridDataSet = dataBrowser_->GridDataSet();

    // The selection: several items of the focused object list, or rows of the focused grid.
    int selected = 0;
    if (IsObjectList(focused) && ListModel() && navigator_->Report()->selectionModel())
        selected = int(navigator_->Report()->selectionModel()->selectedRows().size());
    else if (focused == grid && grid->selectionModel())
        selected = int(grid->selectionModel()->selectedRows().size());

    // Panel 2: the selection, the part of a table loaded, or the count of the view.
    const TCBaseTable *browsedTable = nullptr;
    if (view == vwDataBrowser && gridDataSet && gridDataSet->Active() && connection_) {
        auto *browsing = qobject_cast<TMySQLTable *>(gridDataSet);
        TCDatabase *database = connection_->DatabaseByName(SelectedDatabase());
        const TCBaseTable *table = database ? database->BaseTableByName(SelectedTable()) : nullptr;
        if (browsing && browsing->LimitedDataReceived() && table && table->Rows >= 0)
            browsedTable = table;
    }
    if (selected >= 2) {
        statusBar_->SetPanelText(2, prefs.LoadStr(688, QString::number(selected)));
    } else if (browsedTable) {
        statusBar_->SetPanelText(2, prefs.LoadStr(691, QString::number(gridDataSet->RecordCount()),
                                                  QString::number(browsedTable->Rows)));
    } else if (view == vwSQLEditor) {
        statusBar_->SetPanelText(2, QString::number(Editor()->lines()) + u' ' + prefs.LoadStr(600).remove(u'&'));
    } else if (view == vwObjectBrowser && ListModel() && !navigator_->ListPanel()->isHidden()) {
        // The list's objects: a grid left open by another view counts nothing here.
        statusBar_->SetPanelText(2, prefs.LoadStr(687, QString::number(ListModel()->rowCount())));
    } else if (gridDataSet && gridDataSet->Active()) {
        statusBar_->SetPanelText(2, prefs.LoadStr(687, QString::number(gridDataSet->RecordCount())));
    }

    // Panel 0: the focused cell's value, unless a message is on show.
    if (!statusBar_->MessageShown()) {
        QString value;
        if (focused == grid && gridDataSet && gridDataSet->Active()) {
            const QModelIndex current = grid->currentIndex();
            if (current.isValid())
                value = current.data().toString();
        }
        statusBar_->SetPanelText(0, value);
    }

    // Panel 3: since when the connection stands.
    if (connection_ && connection_->Connected())
        statusBar_->UpdateConnectedSince();
    else {
        statusBar_->SetPanelText(3, {});
        statusBar_->SetPanelText(4, {});
    }

    // Panel 1: where the caret or the current cell is.
    QString position;
    if (focused == Editor()) {
        int line = 0, column = 0;
        Editor()->getCursorPosition(&line, &column);
        position = QString::number(line + 1) + u':' + QString::number(column + 1);
    } else if (IsObjectList(focused) && ListModel() && navigator_->Report()->selectionModel()) {
        position = ListItemPosition(prefs);
    } else if (focused == grid && grid->currentIndex().isValid()) {
        position = QString::number(grid->currentIndex().row() + 1) + u':'
                   + QString::number(grid->currentIndex().column());
    }
    statusBar_->SetPanelText(1, position);
}

QString TWClient::ListItemPosition(TPPreferences &prefs) const
{
    const QModelIndex current = navigator_->Report()->selectionModel()->currentIndex();
    if (!current.isValid() || !navigator_->Report()->selectionModel()->isRowSelected(current.row(), {}) || !connection_)
        return {};
    TCDatabase *database = connection_->DatabaseByName(SelectedDatabase());
    TCTable *table = database ? database->TableByName(SelectedTable()) : nullptr;
    if (!table)
        return {};
    const int itemKind = ListModel()->ItemKind(current.row());
    void *object = ListModel()->Object(current.row());
    if (itemKind == kind::Index) {
        auto *base = dynamic_cast<TCBaseTable *>(table);
        const TCIndices *indices = base ? base->GetIndices() : nullptr;
        const int at = indices && object ? indices->IndexOf(static_cast<const TCIndex *>(object)) : -1;
        return at >= 0 ? prefs.LoadStr(377) + u": "_s + QString::number(at) : QString();
    }
    if (itemKind == kind::Field) {
        const TCFields *fields = table->GetFields();
        const int at = fields && object ? fields->IndexOf(static_cast<const TCField *>(object)) : -1;
        return at >= 0 ? prefs.LoadStr(372) + u": "_s + QString::number(at) : QString();
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Caption, Window menu, window bar

void TWClient::CMUpdateCaption()
{
    if (destroyed_)
        return;
    TSSession *session = Session();
    caption_ = (session ? session->Name : QString()) + u" - "_s + addresses_->AddressCaption(GetAddress());
    setWindowTitle(caption_);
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
    windowEntry_->SetActive(active_ && !minimized);
    // The size grip only where the window can be sized.
    statusBar_->SetNormalState(frame && !(frame->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)));
    StoreBounds();
}

// ---------------------------------------------------------------------------------------------
// Requests of the connection

namespace {

TLanguageText LanguageText()
{
    return [](int number, const QString &p1) { return MainWindow()->Preferences().LoadStr(number, p1); };
}

} // namespace

void TWClient::ConnectionBeforeConnect()
{
    statusBar_->SetPanelText(0, BeforeConnectText(LanguageText()));
}

void TWClient::ConnectionAfterConnect()
{
    statusBar_->ShowMessage(AfterConnectText(LanguageText()));
    RefreshAutoCommit();
    UpdateStatusBar();
}

void TWClient::ConnectionBeforeExecuteSQL()
{
    statusBar_->SetPanelText(0, BeforeExecuteText(LanguageText()));
    statusBar_->BeginRequest();
}

void TWClient::ConnectionAfterExecuteSQL()
{
    UpdateTransactionActions();
    if (autoCommitStale_)
        QTimer::singleShot(0, this, [this] { RefreshAutoCommit(); });
    if (!connection_)
        return;
    const TMySQLExecution &execution = connection_->LastExecution();
    statusBar_->ShowMessage(AfterExecuteText(execution.RowsAffected, execution.ExecutionTime,
                                             ProgramFormatSettings(), LanguageText()));
}

void TWClient::MonitorExecuteSQL(const QString &text)
{
    log_->Append(text);
}

// ---------------------------------------------------------------------------------------------
// Log

void TWClient::FLogEnter()
{
    TWMain *main = MainWindow();
    main->Action(u"aECopyTo"_s)->OnExecute = [this] { LogCopyToFile(); };
    main->Action(u"aFPrint"_s)->OnExecute = [this] { editor_->PrintSQL(); };
    main->Action(u"aSGoto"_s)->OnExecute = [this] { editor_->GotoLine(); };
    main->Action(u"aFPrint"_s)->setEnabled(true);
    main->Action(u"aECopyTo"_s)->setEnabled(true);
    main->Action(u"aSGoto"_s)->setEnabled(true);
    main->Action(u"aSSearchReplace"_s)->setEnabled(false);
    FLogStatusChange();
    UpdateStatusBar();
}

void TWClient::FLogExit()
{
    TWMain *main = MainWindow();
    main->Action(u"aFPrint"_s)->setEnabled(false);
    main->Action(u"aECopyTo"_s)->setEnabled(false);
    main->Action(u"aSGoto"_s)->setEnabled(false);
    main->Action(u"aECopyTo"_s)->OnExecute = nullptr;
    main->Action(u"aFPrint"_s)->OnExecute = nullptr;
    main->Action(u"aSGoto"_s)->OnExecute = nullptr;
}

void TWClient::FLogStatusChange()
{
    if (pLog_->isHidden())
        return;
    const bool selected = log_->hasSelectedText();
    if (QAction *empty = FindMenuItem(PopupMenu(u"MLog"_s), u"smEEmpty"_s))
        empty->setEnabled(!selected);
    if (focusWidget() == log_ && active_)
        MainWindow()->Action(u"aECopyTo"_s)->setEnabled(selected);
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
    dialog->SQLText = log_->SelectedOrAllText();
    dialog->DefaultFilename = ExplorerFolder() + u'/';
    if (dialog->Execute())
        SetExplorerFolder(QFileInfo(dialog->Filename).absolutePath());
    dialog->SQLText.reset();
}

// ---------------------------------------------------------------------------------------------
// Keys of the window

void TWClient::aEDeleteExecute()
{
    QWidget *focused = focusWidget();
    int k = kind::None;
    if (focused == NavigatorView())
        k = FocusedImageIndex();
    else if (IsObjectList(focused))
        k = ListView()->currentIndex().isValid() ? ListView()->currentIndex().data(Qt::UserRole).toInt() : kind::None;
    const QString action = DeleteActionForKind(k);
    if (!action.isEmpty())
        FindAction(action)->trigger();
}

void TWClient::aEInsertExecute()
{
    QWidget *focused = focusWidget();
    QString action;
    if (focused == NavigatorView()) {
        action = NavigatorInsertAction(FocusedImageIndex());
    } else if (focused == Editor()) {
        Editor()->setOverwriteMode(!Editor()->overwriteMode());
    } else if (IsObjectList(focused)) {
        action = ListInsertAction(SelectedKind());
    } else if (focused == Grid()) {
        // While a cell is edited its editor has the focus, not the grid.
        action = u"aDInsertRecord"_s;
    }
    if (!action.isEmpty())
        FindAction(action)->trigger();
}

void TWClient::aEClearAllExecute()
{
    QWidget *focused = focusWidget();
    if (focused == Editor()) {
        Editor()->selectAll();
        Editor()->removeSelectedText();
    } else if (focused == log_) {
        log_->Clear();
    }
}

void TWClient::BeginLabelEdit()
{
    if (!savedShortcuts_.isEmpty())
        return;
    for (const char *name : {"aECut", "aECopy", "aEPaste", "aEDelete", "aESelectAll"}) {
        QAction *action = FindAction(QString::fromLatin1(name));
        savedShortcuts_.insert(action->objectName(), action->shortcuts());
        action->setShortcuts({});
    }
    for (const char *name : {"aEInsert", "aEDelete"}) {
        TMainAction *own = ClientAction(QString::fromLatin1(name));
        savedShortcuts_.insert(u"own:"_s + own->objectName(), own->shortcuts());
        own->setShortcuts({});
    }
}

void TWClient::EndLabelEdit()
{
    for (auto it = savedShortcuts_.cbegin(); it != savedShortcuts_.cend(); ++it) {
        if (it.key().startsWith(u"own:"_s))
            ClientAction(it.key().mid(4))->setShortcuts(it.value());
        else
            FindAction(it.key())->setShortcuts(it.value());
    }
    savedShortcuts_.clear();
}

// ---------------------------------------------------------------------------------------------
// Transactions

void TWClient::UpdateTransactionActions()
{
    TWMain *main = MainWindow();
    if (!main || !active_)
        return;
    const bool possible = connection_ && connection_->ServerVersion >= 40002 && connection_->Capabilities().Transactions;
    TMainAction *autoCommit = main->Action(u"aDAutoCommit"_s);
    autoCommit->setEnabled(possible);
    main->Action(u"aDCommit"_s)->setEnabled(possible && !autoCommit->isChecked());
    main->Action(u"aDRollback"_s)->setEnabled(possible && !autoCommit->isChecked());
}

void TWClient::aDAutoCommitExecute()
{
    if (!connection_)
        return;
    connection_->SetAutoCommit(!connection_->GetAutoCommit());
    MainWindow()->Action(u"aDAutoCommit"_s)->setChecked(connection_->GetAutoCommit());
    UpdateTransactionActions();
}

void TWClient::RefreshAutoCommit()
{
    // Not connected: the next request's end tries again.
    if (!active_ || !connection_ || destroyed_ || !connection_->Connected())
        return;
    // Never a statement of its own inside another request: later, once that one is done.
    if (connection_->GetExecuting()) {
        QTimer::singleShot(100, this, [this] { RefreshAutoCommit(); });
        return;
    }
    autoCommitStale_ = false;
    MainWindow()->Action(u"aDAutoCommit"_s)->setChecked(connection_->GetAutoCommit());
    UpdateTransactionActions();
}

void TWClient::aDCommitExecute()
{
    if (connection_)
        connection_->ExecuteSQL(u"COMMIT;"_s);
    UpdateTransactionActions();
}

void TWClient::aDRollbackExecute()
{
    if (connection_)
        connection_->ExecuteSQL(u"ROLLBACK;"_s);
    UpdateTransactionActions();
}

} // namespace vx
