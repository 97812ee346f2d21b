#pragma once

// The SQL editor: the memo with its tool bar, popup, files, printing and runs, the result data
// set the runs fill, the completion box and the SQL history tree. It reaches the main actions
// only through its action binder, reads and moves the window's view and selection through the
// functions it is given, and tells the window what changed by signals.

#include <QModelIndex>
#include <QObject>
#include <QPersistentModelIndex>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QKeyEvent;
class QMenu;
class QPoint;
class QTimer;
class QToolBar;
class QTreeView;
class QWidget;

namespace vx {

class TActionBinder;
class TCConnection;
class THistoryModel;
class TMacroMenus;
class TMySQLDataSet;
class TSQLMemo;
class TSSession;

// What the pane reads of its window and asks of it, when needed.
struct TEditorSight {
    // The view the window shows (vwSQLEditor ...), and a switch to another one.
    std::function<quint8()> View;
    std::function<void(quint8)> SetView;
    // The navigator's selected database and the last table shown; a move to a database.
    std::function<QString()> SelectedDatabase;
    std::function<QString()> LastTable;
    std::function<void(const QString &)> SelectDatabaseNode;
    // The window's address (printed below the pages), and whether the window is still opening.
    std::function<QString()> Address;
    std::function<bool()> Opening;
    // The window's question before its content goes: false keeps it.
    std::function<bool()> CloseQuery;
    // The folder files are chosen in first, and its change after a choice.
    std::function<QString()> ExplorerFolder;
    std::function<void(const QString &)> SetExplorerFolder;
    // The result data set's events go to the grid that shows it.
    std::function<void(TMySQLDataSet *)> BindResult;
    // The other memo the print and go-to actions serve when it has the focus (the log).
    std::function<QWidget *()> Log;
    // A drag of a navigator node over the editor, and its drop.
    std::function<bool(QObject *)> NodeDragOver;
    std::function<void(QObject *)> NodeDrop;
};

class TEditorPane : public QObject {
    Q_OBJECT
public:
    // window: the parent of the pane's widgets, menus and boxes. The window then makes the
    // pane's parts where its own focus order has them: the tool bar, the history, the editor,
    // the menus, the tool bar's content, and the set-up.
    TEditorPane(QWidget *window, TCConnection *connection, TActionBinder &actions, TEditorSight sight);
    ~TEditorPane() override;
    void CreateToolBar(QWidget *parent);
    void CreateHistoryPanel(QWidget *parent);
    void CreateEditorPanel(QWidget *parent);
    void CreateMenus();
    void FillToolBar();
    void Setup();

    // The window gives the connection back: nothing is asked of it any more.
    void Release();
    // The window goes away: nothing is posted or shown any more.
    void SetClosing() { closing_ = true; }

    // The widgets and menus the window lays out and finds by name.
    QToolBar *ToolBar() const { return tbPlainSQL_; }
    QWidget *EditorPanel() const { return pQuery_; }
    TSQLMemo *Memo() const { return fQuery_; }
    QWidget *HistoryPanel() const { return pSQLHistory_; }
    QTreeView *HistoryTree() const { return fSQLHistory_; }
    QMenu *QueryMenu() const { return mQuery_; }
    QMenu *HistoryMenu() const { return mSQLHistory_; }
    QMenu *RecentFilesMenu() const { return recentMenu_; }
    TMacroMenus *Macros() const { return macros_; }

    // The file the editor's text came from or went to last ('' for none).
    QString SQLFileName;

    // The result data set of the runs: the pane's own, or one set in its place (null: the own).
    TMySQLDataSet *ResultDataSet() const;
    void SetResultDataSet(TMySQLDataSet *dataSet);

    // The main actions the editor serves while the window is active.
    void BindEditorActions();
    void UnbindEditorActions();

    // ---- Editor ----
    // Runs a text on the window's connection into the result data set; true on success.
    bool ExecuteSQL(QObject *sender, const QString &sql);
    // Replaces the editor's selection by the text (inserted at the caret), selects it and
    // focuses the editor (dropped names and history entries, menu captions).
    void InsertIntoEditor(const QString &text);
    // Runs the whole text, or the selection (else the statement at the caret); a failure
    // selects the failing statement.
    void aDRunExecute();
    void aDRunSelectionExecute();
    // True while a run of the editor waits for the server: the text is read-only then.
    bool EditorRunning() const { return editorRunning_; }
    // The editor's focus and status: action bindings and enabled states.
    void FQueryEnter();
    void FQueryExit();
    void FQueryStatusChange();
    // The editor's unsaved text: saved, dropped or kept (false) after asking.
    bool EditorCloseQuery();
    // Files: '' asks with the dialog.
    bool OpenSQLFile(const QString &fileName);
    bool SaveSQLFile(const QString &fileName);
    void aFOpenExecute();
    void aFSaveExecute();
    void aFSaveAsExecute();
    // Fills the recent-files menu when it holds only its placeholder.
    void aFRecentOpenExecute();
    void EditorRedo();
    void EditorCopyToFile();
    void EditorPasteFromFile();
    // Prints the focused memo (editor or log). OnPrintDialog, when set, answers the print
    // dialog (a QPrintDialog) in its place.
    void PrintSQL();
    std::function<bool(QWidget &printDialog)> OnPrintDialog;
    void GotoLine();
    // Drops from the navigator and history trees.
    bool FQueryDragOver(QObject *source);
    void FQueryDragDrop(QObject *source);
    // A history entry dropped: its statement, after a USE when its database cannot be selected.
    void DropHistoryEntry(const QString &sql, const QString &database);
    // The popup at a point of the editor (its own coordinates).
    void MQueryPopup(const QPoint &position);

    // ---- Code completion ----
    // The editor's text changed: a pending opening waits the configured time again; an open box
    // narrows to what is typed.
    void FQueryChange();
    // A character was typed: a name's character (or ".") opens the box the configured time
    // later, any other one calls a pending opening off.
    void FQueryCharAdded(int character);
    // Opens the box at once with the names at the caret (Ctrl+Space, and the box's timer).
    void FQueryCompletionExecute();
    // The box closed: the editor's focus bindings come back.
    void FQueryCompletionClose();

    // ---- SQL history ----
    // After a successful run: records a single statement (the prepared text) in the history.
    void SQLHistoryWrite(const QString &sql);
    // Adds the entries not yet shown to the history tree.
    void SQLHistoryRefresh();
    THistoryModel *HistoryModel() const { return historyModel_; }
    // The node the popup's commands act on; invalid: none.
    QModelIndex HistoryFocusNode() const { return historyFocus_; }
    // The tree's events; the key handler answers whether it took the key.
    void FSQLHistoryChange(const QModelIndex &node);
    void FSQLHistoryClick(const QModelIndex &node);
    void FSQLHistoryDblClick();
    bool FSQLHistoryKeyPress(QKeyEvent *event);
    void FSQLHistoryEnter();
    void FSQLHistoryExit();
    // The popup's state for the node at position (viewport coordinates); showing is the caller's.
    void MSQLHistoryPopup(const QPoint &position);
    void miHOpenClick();
    void miHStatementIntoPlainSQLClick();
    void miHRunClick();
    void miHPropertiesClick();
    // What Run sends for the focus entry: the statement, after "USE" when the navigator cannot
    // select the entry's database. Selects that database.
    QString HistoryRunSQL();
    // The popup's texts from the preferences.
    void SQLHistoryTexts();

signals:
    // The status bar's figures changed (lines, caret).
    void StatusChanged();
    // The address changed (a file opened).
    void AddressChanged();
    // The view is to be shown again: with its content (a file opened), or only its actions.
    void ViewRefreshNeeded(bool content);
    // A run left rows for the grid to show.
    void ResultOpened(TMySQLDataSet *dataSet);

private:
    TSSession *Session() const;
    bool Active() const;
    void CreateEditor();
    void CreateHistory();
    void SetupCompletion();
    // Shows the items of the last computation that start with prefix; closes the box when none
    // is left or one is typed out.
    void ShowCompletionList(const QString &prefix);
    void SQLHistorySetMenuItems();
    void ForgetChangedSchema(const QString &sql);
    void ResetRecentFiles();
    void RecentFileClick(const QString &fileName);
    // The editor's selection saved as a macro file, the save dialog starting in folder.
    void CopyAsMacro(const QString &folder);
    // The memo the print and go-to actions serve: the focused one of the editor and the log.
    QWidget *FocusedMemo() const;

    QWidget *window_;
    TCConnection *connection_;
    TActionBinder &actions_;
    TEditorSight sight_;
    bool closing_ = false;

    QToolBar *tbPlainSQL_ = nullptr;
    QWidget *pQuery_ = nullptr;
    TSQLMemo *fQuery_ = nullptr;
    QWidget *pSQLHistory_ = nullptr;
    QTreeView *fSQLHistory_ = nullptr;
    QMenu *mQuery_ = nullptr;
    QMenu *mSQLHistory_ = nullptr;
    QMenu *recentMenu_ = nullptr;
    TMacroMenus *macros_ = nullptr;

    std::unique_ptr<TMySQLDataSet> resultDataSet_;
    TMySQLDataSet *externalResult_ = nullptr;
    bool editorRunning_ = false;

    QTimer *completionTimer_ = nullptr;
    QStringList completionItems_;

    THistoryModel *historyModel_ = nullptr;
    QPersistentModelIndex historyFocus_;
    // The latest click only opened or closed a node.
    bool historyExpandClick_ = false;
    QAction *miHProperties_ = nullptr;
};

} // namespace vx
