// The client window's SQL editor: runs, files, printing, go to line, drops and its actions.

#include "app/WClient.h"

#include "app/DataBrowserPane.h"
#include "app/ExplorerPane.h"
#include "app/MacroMenus.h"

#include "access/SQLUtils.h"
#include "app/ExportDialog.h"
#include "app/ImportDialog.h"
#include "app/LogMemo.h"
#include "app/MainAction.h"
#include "app/NavigatorModel.h"
#include "app/ObjectDialogs.h"
#include "app/ObjectKinds.h"
#include "app/SQLMemo.h"
#include "app/WMain.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Databases.h"
#include "model/ForeignKey.h"
#include "model/Index.h"
#include "settings/MRUList.h"
#include "settings/Preferences.h"
#include "settings/Session.h"
#include "settings/Window.h"
#include "settings/forms/UIFunctions.h"

#include <Qsci/qsciprinter.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QScopeGuard>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// Prints a memo with the title and page numbers above and the address and time below.
class TSQLPrinter : public QsciPrinter {
public:
    // The caller sets these three before printing and formatPage only reads them. CountPages
    // leaves them empty, because their text does not affect how many pages there are.
    QString Title, Address, Time;
    // The total printed after the slash. It has to be known before the first page is drawn, so it
    // comes from a separate counting pass.
    int PageCount = 0;
    // The highest page number formatPage has been called with. After a dry run this is the number
    // of pages.
    int LastPage = 0;

    // The printer calls this for each page, also for pages it only measures (drawing is false).
    // The area must therefore shrink in both cases, or measured and drawn pages would break at
    // different lines.
    void formatPage(QPainter &painter, bool drawing, QRect &area, int page) override
    {
        LastPage = qMax(LastPage, page);
        const QFont font(u"Sans Serif"_s, 8);
        // Measured against the painter's device, so the height is in that device's units and
        // follows its resolution.
        const int height = QFontMetrics(font, painter.device()).height();
        const QRect header(area.left(), area.top(), area.width(), height);
        const QRect footer(area.left(), area.bottom() - height, area.width(), height);
        if (drawing) {
            painter.save();
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter, Title);
            painter.drawText(header, Qt::AlignRight | Qt::AlignVCenter,
                             QString::number(page) + u" / "_s + QString::number(PageCount));
            painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, Address);
            painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter, Time);
            painter.restore();
        }
        // Two line heights go at each end: one for the header or footer itself and one as a gap to
        // the text. With a height of 20, an area from 0 to 999 becomes 40 to 959.
        area.setTop(area.top() + 2 * height);
        area.setBottom(area.bottom() - 2 * height);
    }
};

// The text of a memo laid out as the printer will: the number of pages.
int CountPages(QsciScintilla &memo)
{
    // The dry run uses the same printer class, so the header and footer take the same space from
    // each page as in the real print.
    TSQLPrinter dry;
    // The pages are written as a PDF into memory and thrown away; only LastPage is kept.
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QPdfWriter writer(&sink);
    // Page layout and resolution are copied from the printer, since both decide how many lines fit
    // on a page.
    writer.setPageLayout(dry.pageLayout());
    writer.setResolution(dry.resolution());
    QPainter painter(&writer);
    dry.printRange(&memo, painter);
    painter.end();
    // At least 1, so that the print dialog's range from 1 to the page count stays valid for a text
    // that produced no page.
    return qMax(1, dry.LastPage);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Set-up and bindings

void TWClient::CreateEditor()
{
    fQuery_->setContextMenuPolicy(Qt::CustomContextMenu);
    // MQueryPopup runs before the menu is shown, because it moves the focus and decides which
    // items are visible.
    connect(fQuery_, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        MQueryPopup(at);
        if (QMenu *menu = PopupMenu(u"MQuery"_s))
            menu->popup(fQuery_->mapToGlobal(at));
    });
    // Text, selection and modified flag each decide whether some action is enabled, so all three
    // signals lead to the same update. A mere cursor move needs only the status bar.
    connect(fQuery_, &QsciScintilla::textChanged, this, [this] { FQueryStatusChange(); });
    connect(fQuery_, &QsciScintilla::selectionChanged, this, [this] { FQueryStatusChange(); });
    connect(fQuery_, &QsciScintilla::modificationChanged, this, [this](bool) { FQueryStatusChange(); });
    connect(fQuery_, &QsciScintilla::cursorPositionChanged, this, [this](int, int) { UpdateStatusBar(); });
    fQuery_->OnDragOver = [this](QObject *source) { return FQueryDragOver(source); };
    fQuery_->OnDragDrop = [this](QObject *source) { FQueryDragDrop(source); };
    fQuery_->OnDataDragOver = [this](const QMimeData &data) { return EditorDataDragOver(data); };
    fQuery_->OnDataDrop = [this](const QMimeData &data) { EditorDataDrop(data); };
    recentMenu_ = new QMenu(this);
    recentMenu_->setObjectName(u"RecentFiles"_s);
    // The file entries are made each time the menu is about to open, if it still holds only its
    // placeholder.
    connect(recentMenu_, &QMenu::aboutToShow, this, [this] { aFRecentOpenExecute(); });
    ResetRecentFiles();
    ConnectResultEvents(resultDataSet_.get());

    // The macro menus get callbacks instead of values, so each call reads the preferences, session
    // and server version of that moment. Without a main window or connection they yield empty
    // folders, an empty string or version 0.
    macros_ = new TMacroMenus(
        this,
        [this] {
            TWMain *main = MainWindow();
            TSSession *session = Session();
            if (!main)
                return TMacroMenus::TFolders{};
            TPPreferences &prefs = main->Preferences();
            return TMacroMenus::TFolders{prefs.MySQLMacroPath, prefs.MacroPath, prefs.UserMacroPath,
                                         session ? session->GetMacrosFolder() : QString()};
        },
        [this] { return connection_ ? connection_->ServerVersion : 0; },
        [](int number) { return MainWindow() ? MainWindow()->Preferences().LoadStr(number) : QString(); });
    connect(macros_, &TMacroMenus::PasteRequested, this, [this](const QString &text) { InsertIntoEditor(text); });
    connect(macros_, &TMacroMenus::CopyRequested, this, [this](const QString &folder) { CopyAsMacro(folder); });
    if (auto *button = tbPlainSQL_->findChild<QToolButton *>(u"tbPasteMacro"_s)) {
        button->setMenu(macros_->DropDownMenu());
        button->setPopupMode(QToolButton::InstantPopup);
    }
}

// Points the main window's actions at this client window. The handlers capture this, so
// UnbindEditorActions has to take them away again before another window is served or this one
// goes.
void TWClient::BindEditorActions()
{
    TWMain *main = MainWindow();
    if (!main)
        return;
    main->Action(u"aDRun"_s)->OnExecute = [this] { aDRunExecute(); };
    main->Action(u"aDRunSelection"_s)->OnExecute = [this] { aDRunSelectionExecute(); };
    main->Action(u"aFOpen"_s)->OnExecute = [this] { aFOpenExecute(); };
    main->Action(u"aFSave"_s)->OnExecute = [this] { aFSaveExecute(); };
    main->Action(u"aFSaveAs"_s)->OnExecute = [this] { aFSaveAsExecute(); };
    main->Action(u"aFRecentOpen"_s)->OnExecute = [this] { aFRecentOpenExecute(); };
    // The recent files and the macros hang below the main menu's entries while this window is
    // active; they are read again after each activation.
    ResetRecentFiles();
    if (QAction *item = FindMenuItem(main->menuBar(), u"miFRecentOpen"_s))
        item->setMenu(recentMenu_);
    // The macro menus are reset before they are attached, so the main menu does not show what was
    // read during an earlier activation.
    macros_->Reset();
    if (QAction *item = FindMenuItem(main->menuBar(), u"miECopyMacro"_s))
        item->setMenu(macros_->CopyMenu());
    if (QAction *item = FindMenuItem(main->menuBar(), u"miEPasteMacro"_s))
        item->setMenu(macros_->PasteMenu());
}

void TWClient::UnbindEditorActions()
{
    TWMain *main = MainWindow();
    if (!main)
        return;
    for (const char *name : {"aDRun", "aDRunSelection", "aFOpen", "aFSave", "aFSaveAs", "aFRecentOpen"}) {
        TMainAction *action = main->Action(QString::fromLatin1(name));
        // Clearing the handler drops the captured window pointer; disabling the action keeps the
        // user from triggering one that does nothing.
        action->OnExecute = nullptr;
        action->setEnabled(false);
    }
    // The submenu is detached only if it is still this window's own. If another window has already
    // attached its menu, that one stays.
    if (QAction *item = FindMenuItem(main->menuBar(), u"miFRecentOpen"_s); item && item->menu() == recentMenu_)
        item->setMenu(nullptr);
    for (const auto &[name, menu] : {std::pair{"miECopyMacro", macros_->CopyMenu()}, {"miEPasteMacro", macros_->PasteMenu()}})
        if (QAction *item = FindMenuItem(main->menuBar(), QString::fromLatin1(name)); item && item->menu() == menu)
            item->setMenu(nullptr);
}

// Forwards the data set's events to the data browser. It is called at set-up and again before each
// run, since ResultDataSet() may hand out a data set that is not connected yet.
void TWClient::ConnectResultEvents(TMySQLDataSet *dataSet)
{
    // A set AfterOpen handler marks a data set that is already connected, so a repeated call
    // changes nothing.
    if (!dataSet || dataSet->AfterOpen)
        return;
    // The handlers live in the data set and may fire while or after the window goes. The guarded
    // pointer covers a deleted window, destroyed_ one that is being torn down.
    QPointer<TWClient> self(this);
    // Turns a pane method into an event handler. The pane is looked up when the event fires, not
    // when the handler is made.
    const auto forward = [self](void (TDataBrowserPane::*handler)(TDataSet &)) {
        return [self, handler](TDataSet &set) {
            if (self && !self->destroyed_)
                (self->dataBrowser_.get()->*handler)(set);
        };
    };
    dataSet->BeforeOpen = forward(&TDataBrowserPane::SQLBeforeOpen);
    dataSet->AfterOpen = forward(&TDataBrowserPane::SQLAfterOpen);
    dataSet->BeforeClose = forward(&TDataBrowserPane::SQLBeforeClose);
    dataSet->AfterClose = forward(&TDataBrowserPane::SQLAfterClose);
    dataSet->AfterScroll = forward(&TDataBrowserPane::SQLAfterScroll);
    dataSet->BeforePost = forward(&TDataBrowserPane::SQLBeforePost);
    dataSet->AfterPost = forward(&TDataBrowserPane::SQLAfterPost);
    dataSet->BeforeCancel = forward(&TDataBrowserPane::SQLBeforeCancel);
    dataSet->AfterCancel = forward(&TDataBrowserPane::SQLAfterCancel);
}

// Binds the actions that belong to the editor while it has the focus. OpenSQLFile calls it too, so
// running it twice must stay harmless: it only assigns the same handlers again.
void TWClient::FQueryEnter()
{
    TWMain *main = MainWindow();
    if (!main || !active_)
        return;
    main->Action(u"aERedo"_s)->OnExecute = [this] { EditorRedo(); };
    main->Action(u"aECopyTo"_s)->OnExecute = [this] { EditorCopyToFile(); };
    main->Action(u"aEPasteFrom"_s)->OnExecute = [this] { EditorPasteFromFile(); };
    main->Action(u"aSGoto"_s)->OnExecute = [this] { GotoLine(); };
    main->Action(u"aFPrint"_s)->OnExecute = [this] { PrintSQL(); };
    main->Action(u"aECopyMacro"_s)->OnExecute = [this] { macros_->BuildCopyMenu(); };
    main->Action(u"aEPasteMacro"_s)->OnExecute = [this] { macros_->BuildPasteLevel(macros_->PasteMenu()); };
    // Only now are the actions enabled or disabled; the assignments above leave their state alone.
    FQueryStatusChange();
    UpdateStatusBar();
}

void TWClient::FQueryExit()
{
    TWMain *main = MainWindow();
    if (!main)
        return;
    // This list is longer than the one below: the file actions are disabled here but keep their
    // handlers, which BindEditorActions and UnbindEditorActions manage.
    for (const char *name : {"aFOpen", "aFSave", "aFSaveAs", "aFRecentOpen", "aFImportSQL", "aFExportSQL",
                             "aFPrint", "aERedo", "aECopyTo", "aEPasteFrom", "aECopyMacro", "aEPasteMacro",
                             "aSGoto"})
        main->Action(QString::fromLatin1(name))->setEnabled(false);
    for (const char *name : {"aERedo", "aECopyTo", "aEPasteFrom", "aSGoto", "aFPrint", "aECopyMacro", "aEPasteMacro"})
        main->Action(QString::fromLatin1(name))->OnExecute = nullptr;
}

// Sets the enabled state of the editor's actions in two independent groups: file and run actions
// follow the current view, edit actions follow the focus. An inactive window changes nothing,
// because the actions then serve another one.
void TWClient::FQueryStatusChange()
{
    TWMain *main = MainWindow();
    if (!main || !active_ || destroyed_)
        return;
    const bool empty = fQuery_->Empty();
    const bool selection = fQuery_->hasSelectedText();
    if (GetView() == vwSQLEditor) {
        TSSession *session = Session();
        main->Action(u"aFOpen"_s)->setEnabled(true);
        // Save needs both text and unsaved changes; Save As and the run actions below need only
        // text.
        main->Action(u"aFSave"_s)->setEnabled(!empty && fQuery_->isModified());
        for (const char *name : {"aFSaveAs", "aDRun", "aDRunSelection"})
            main->Action(QString::fromLatin1(name))->setEnabled(!empty);
        main->Action(u"aFRecentOpen"_s)->setEnabled(session && session->Window
                                                    && session->Window->FilenameMRU->Count() > 0);
    }
    // The edit actions are the editor's only while it has the focus.
    if (fQuery_->hasFocus()) {
        for (const char *name : {"aFPrint", "aSGoto"})
            main->Action(QString::fromLatin1(name))->setEnabled(!empty);
        main->Action(u"aERedo"_s)->setEnabled(fQuery_->isRedoAvailable());
        main->Action(u"aECopyTo"_s)->setEnabled(selection);
        main->Action(u"aEPasteFrom"_s)->setEnabled(true);
        main->Action(u"aECopyMacro"_s)->setEnabled(selection);
        main->Action(u"aEPasteMacro"_s)->setEnabled(true);
    }
    UpdateStatusBar();
}

// ---------------------------------------------------------------------------------------------
// Runs

bool TWClient::ExecuteSQL(QObject *, const QString &sql)
{
    // A second run would give up the running one, and with it its session.
    if (!connection_ || editorRunning_ || connection_->GetExecuting())
        return false;
    // The previous result is closed before the new run, and its events are connected first so that
    // the data browser hears of this close.
    TMySQLDataSet *result = ResultDataSet();
    ConnectResultEvents(result);
    if (result->Active())
        result->Close();

    // The text is what the failing statement's position is counted in: it stays as it is
    // while the run waits.
    const bool wasReadOnly = fQuery_->isReadOnly();
    // Typing during the run would shift the offsets by which aDRunExecute and
    // aDRunSelectionExecute select the failing statement.
    fQuery_->setReadOnly(true);
    editorRunning_ = true;
    // The window may be deleted while the run waits, so nothing of it may be touched afterwards
    // until this pointer has been checked.
    QPointer<TWClient> self(this);
    // Runs on each return below, so a failed or abandoned run cannot leave the editor locked. It
    // restores the earlier read-only state instead of assuming the editor was writable.
    const auto restore = qScopeGuard([self, wasReadOnly] {
        if (self) {
            self->editorRunning_ = false;
            self->fQuery_->setReadOnly(wasReadOnly);
        }
    });

    const QString selected = SelectedDatabase();
    if (!selected.isEmpty() && !connection_->SelectDatabase(selected))
        return false;
    // Looked up by the connection's own current database, after the selection above has been
    // applied. It is null when there is none, and the script then runs on the connection directly.
    TCDatabase *database = connection_->DatabaseByName(connection_->GetDatabaseName());

    // The statement is trimmed and ends in a semicolon: "  SELECT 1 " is sent as "SELECT 1;". The
    // leading blanks lost here are added back when an error position is worked out.
    QString text = SQLTrimStmt(sql).trimmed();
    if (!text.endsWith(u';'))
        text += u';';

    result->SetConnection(connection_);
    result->Charset.clear();
    bool succeeded;
    if (database)
        succeeded = database->UseDatabase() && database->RunSQL(result, text);
    else
        succeeded = connection_->RunSQL(result, text);
    // The pointer is tested first: destroyed_ is a member and may be read only if the window still
    // exists.
    if (!self || destroyed_)
        return false;

    if (succeeded)
        SQLHistoryWrite(text); // refreshes the history tree itself
    // Done after a failed run as well, since the statements before the failing one may already
    // have changed the schema.
    ForgetChangedSchema(text);
    // A script's own USE moves the navigator.
    SelectDatabaseNode(connection_->GetDatabaseName());
    // The grid changes over only for an open result with columns, and only if it does not show
    // this data set already. A script without a result leaves the grid as it was.
    if (succeeded && result->Active() && result->FieldCount() > 0 && dataBrowser_->GridDataSet() != result) {
        dataBrowser_->SetGridDataSet(result);
        dataBrowser_->GridSetup(this);
    }
    return succeeded;
}

// Objects a script made, dropped or renamed show in the navigator without a refresh: the lists
// it may have changed are read again on their next use.
void TWClient::ForgetChangedSchema(const QString &sql)
{
    // Compiled once and kept. Group 7 is the kind of object: "CREATE OR REPLACE VIEW v" gives VIEW
    // there, with the optional parts in groups 2 to 6. A match inside a string or comment costs no
    // more than one extra read of the lists.
    static const QRegularExpression change(
        QStringLiteral(R"(\b(CREATE|DROP|ALTER|RENAME)\s+(OR\s+REPLACE\s+)?(TEMPORARY\s+)?(ALGORITHM\s*=\s*\w+\s+)?)"
                       R"((DEFINER\s*=\s*\S+\s+)?(SQL\s+SECURITY\s+\w+\s+)?)"
                       R"((TABLES?|VIEW|DATABASE|SCHEMA|PROCEDURE|FUNCTION|EVENT|TRIGGER)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch found = change.match(sql);
    if (!connection_ || !found.hasMatch())
        return;
    const QString what = found.captured(7).toUpper();
    bool databases = what == u"DATABASE"_s || what == u"SCHEMA"_s;
    // One statement about a whole database is enough to drop the list of databases. In "CREATE
    // TABLE a (x INT); DROP DATABASE b" the first match gives TABLE, and this loop then finds
    // DATABASE.
    for (auto more = change.globalMatch(sql); more.hasNext();) {
        const QString next = more.next().captured(7).toUpper();
        databases = databases || next == u"DATABASE"_s || next == u"SCHEMA"_s;
    }
    // Clearing the list of databases is the wider step; otherwise only the connection's current
    // database forgets its objects.
    if (databases)
        connection_->Databases->Clear();
    else if (TCDatabase *database = connection_->DatabaseByName(connection_->GetDatabaseName()))
        database->Clear();
}

// Start and length count UTF-16 units, as QString does, not the UTF-8 bytes Scintilla uses for its
// positions.
void TWClient::SelectUtf16(qsizetype start, qsizetype length)
{
    fQuery_->SelectUtf16(start, length);
}

// Runs the whole text and, after an error in a longer script, selects the statement that failed.
// The position is put together from the lengths the connection reports for its last execution.
void TWClient::aDRunExecute()
{
    if (editorRunning_)
        return;
    // An open completion list is closed first, so it does not stay over the editor during the run.
    fQuery_->SendScintilla(QsciScintillaBase::SCI_AUTOCCANCEL);
    const QString text = fQuery_->text();
    if (ExecuteSQL(this, text) || !connection_)
        return;
    const TMySQLExecution &execution = connection_->LastExecution();
    // A run can also fail before any statement is reported as failing; there is nothing to select
    // then.
    if (execution.ErrorSQL.isEmpty())
        return;
    const TSQLSplit failing = SQLSplitStmtLengths(execution.ErrorSQL);
    // Only a script that held more than the failing statement moves the selection.
    if (SQLTrimStmt(text).size() <= failing.Body + 5)
        return;
    const TSQLSplit editor = SQLSplitStmtLengths(text);
    // Adds the blanks trimmed before the run, the text already executed and the blanks before the
    // failing statement. For "\nSELECT 1;\nSELEC 2;" with "SELECT 1;" executed and "\nSELEC 2;"
    // failing, this is 1 + 9 + 1 = 11, the index of the S in SELEC.
    SelectUtf16(editor.Leading + execution.ExecutedSQL.size() + failing.Leading, failing.Body);
}

void TWClient::aDRunSelectionExecute()
{
    if (editorRunning_)
        return;
    fQuery_->SendScintilla(QsciScintillaBase::SCI_AUTOCCANCEL);
    QString text;
    // Where the text that is run begins in the editor, counted from 1 in both branches below.
    qsizetype base; // 1-based
    if (fQuery_->hasSelectedText()) {
        text = fQuery_->selectedText();
        int start = 1;
        QString statement;
        // The whole selection is run; this call only serves to find where its first statement
        // starts, and the statement it returns is not used.
        SQLFindStmt(text, 1, start, statement, false);
        // A start counted from 0 plus one counted from 1 gives a base counted from 1: a selection
        // at 20 with start 1 gives 21.
        base = fQuery_->SelectionStartUtf16() + start;
    } else {
        const QString all = fQuery_->text();
        int start = 1;
        // Without a selection the statement around the caret is run. The caret counts from 0 and
        // SQLFindStmt from 1, hence the + 1.
        SQLFindStmt(all, int(fQuery_->CaretUtf16() + 1), start, text, false);
        base = start;
    }
    if (ExecuteSQL(this, text) || !connection_)
        return;
    const TMySQLExecution &execution = connection_->LastExecution();
    if (execution.ErrorSQL.isEmpty())
        return;
    const TSQLSplit split = SQLSplitStmtLengths(text);
    // The - 1 turns the base back into an offset from 0. With base 21, no leading blanks and
    // nothing executed yet, the selection starts at 20.
    SelectUtf16(split.Leading + base + execution.ExecutedSQL.size() - 1, execution.ErrorSQL.trimmed().size());
}

// ---------------------------------------------------------------------------------------------
// Files

QString TWClient::ExplorerFolder() const
{
    TSSession *session = Session();
    const QString folder = session ? session->Path : explorer_->Folder();
    // Does not return an empty path: the home folder stands in. Callers add a separator
    // themselves, since cleanPath drops a trailing one.
    return folder.isEmpty() ? QDir::homePath() : QDir::cleanPath(folder);
}

void TWClient::SetExplorerFolder(const QString &folder)
{
    if (folder.isEmpty())
        return;
    const QString path = QDir::cleanPath(folder);
    // The session keeps its path with a slash at the end, the explorer pane gets it without:
    // "/home/a/" is cleaned to "/home/a" and stored as "/home/a/". The root already ends in one
    // and gets no second.
    if (TSSession *session = Session())
        session->Path = path.endsWith(u'/') ? path : path + u'/';
    explorer_->SetFolder(path);
}

void TWClient::ExplorerFolderChanged()
{
    const QString folder = explorer_->Folder();
    if (TSSession *session = Session())
        session->Path = folder.endsWith(u'/') ? folder : folder + u'/';
    // Not for the folder a window opens on, nor for a hidden pane.
    TWMain *main = MainWindow();
    if (!opening_ && main && explorer_->isVisible())
        PlaySoundFile(main->Preferences().NavigationSound);
}

void TWClient::ExplorerOpenSQLFile(const QString &fileName)
{
    SetView(vwSQLEditor);
    // CloseQuery decides whether the current text may be replaced; if it refuses, the file is not
    // opened.
    if (CloseQuery())
        OpenSQLFile(fileName);
}

void TWClient::CopyAsMacro(const QString &folder)
{
    TExportDialog *save = ExportDialog();
    if (!save || folder.isEmpty())
        return;
    save->Connection = connection_;
    // The export dialog is shared with other uses, so their sources are cleared and only the
    // selected text is left to export.
    save->DBObjects.clear();
    save->DBGrid = nullptr;
    save->FileBytes.reset();
    save->SQLText = fQuery_->selectedText();
    save->ExportType = TExportDialog::etSQL;
    save->DefaultFilename = folder;
    save->Execute();
    // Cleared whether or not the user saved, so that this text is not taken for the source of the
    // next export.
    save->SQLText.reset();
}

void TWClient::ResetRecentFiles()
{
    if (!recentMenu_)
        return;
    recentMenu_->clear();
    // A placeholder: the entries are made when the menu opens.
    QAction *placeholder = recentMenu_->addAction(u" "_s);
    // This single disabled entry with a blank as its text is the mark by which aFRecentOpenExecute
    // knows that the menu still has to be filled.
    placeholder->setEnabled(false);
}

// Loads a file into the editor, or asks for one if the name is empty. It does not ask about
// unsaved text, so callers go through CloseQuery first. True also covers a script that was
// imported straight into the server.
bool TWClient::OpenSQLFile(const QString &fileName)
{
    SetView(vwSQLEditor);
    ViewChanged(bSQLEditor_);
    TImportDialog *import = ImportDialog();
    if (!import)
        return false;
    import->ImportType = TImportDialog::itSQL;
    import->Connection = connection_;
    import->Database = connection_ ? connection_->DatabaseByName(SelectedDatabase()) : nullptr;
    import->Table = nullptr;
    import->Text = nullptr;
    import->CodePage = 0;
    import->OnLoadStream = [this](QByteArrayView bytes, unsigned codePage) { fQuery_->LoadBytes(bytes, codePage); };
    import->Path = ExplorerFolder() + QDir::separator();
    // The callback captures this window while the dialog outlives the call, so it is removed on
    // each way out.
    const auto clear = qScopeGuard([import] { import->OnLoadStream = nullptr; });
    if (!(fileName.isEmpty() ? import->Execute() : import->ExecuteFile(fileName)))
        return false;
    // A big script the user chose to import went into the server, not into the editor.
    if (import->Imported) {
        SetExplorerFolder(import->Path);
        if (connection_)
            connection_->Invalidate();
        // The editor's text was not replaced, so its file name, modified flag and the recent files
        // stay as they are.
        return true;
    }

    SetExplorerFolder(import->Path);
    // Loading counts as a change to the text. The flag is cleared before the status update below,
    // so that Save starts out disabled.
    fQuery_->setModified(false);
    // The lists are read again for the script; a window still opening has just read them, and
    // a request now would run inside another window's opening on the shared connection.
    if (connection_ && !opening_)
        connection_->Invalidate();
    SQLFileName = QFileInfo(import->Filename).absoluteFilePath();
    FQueryEnter();
    // The file joins the recent list before ResetRecentFiles empties the menu, so the next opening
    // of the menu shows it.
    if (TSSession *session = Session(); session && session->Window)
        session->Window->FilenameMRU->Add(SQLFileName);
    if (TWMain *main = MainWindow(); main && active_)
        main->Action(u"aFRecentOpen"_s)->setEnabled(true);
    ResetRecentFiles();
    AddressChanged(this);
    FQueryStatusChange();
    return true;
}

void TWClient::aFOpenExecute()
{
    if (CloseQuery())
        OpenSQLFile({});
}

// An empty name asks the user, any other is written directly. The file name, recent files and
// modified flag change only after a successful save, so a cancelled one leaves the text marked as
// unsaved.
bool TWClient::SaveSQLFile(const QString &fileName)
{
    // Runs on every return, also when the user cancels.
    const auto viewChanged = qScopeGuard([this] { ViewChanged(this); });
    TExportDialog *save = ExportDialog();
    if (!save)
        return false;
    save->Connection = connection_;
    save->SQLText = fQuery_->text();
    save->ExportType = TExportDialog::etSQL;
    save->DefaultFilename = SQLFileName.isEmpty() ? ExplorerFolder() + QDir::separator() : SQLFileName;
    const bool saved = fileName.isEmpty() ? save->Execute() : save->ExecuteFile(fileName);
    save->SQLText.reset();
    if (!saved)
        return false;
    SQLFileName = QFileInfo(save->Filename).absoluteFilePath();
    if (TSSession *session = Session(); session && session->Window)
        session->Window->FilenameMRU->Add(SQLFileName);
    ResetRecentFiles();
    fQuery_->setModified(false);
    SetExplorerFolder(QFileInfo(SQLFileName).absolutePath());
    FQueryStatusChange();
    return true;
}

// A text that has no file yet passes an empty name, so Save then asks for one just as Save As
// does.
void TWClient::aFSaveExecute() { SaveSQLFile(SQLFileName); }

void TWClient::aFSaveAsExecute() { SaveSQLFile({}); }

void TWClient::aFRecentOpenExecute()
{
    if (!recentMenu_)
        return;
    const QList<QAction *> items = recentMenu_->actions();
    // Fills the menu only while it holds nothing but the placeholder; entries made earlier stay
    // until ResetRecentFiles.
    if (items.size() == 1 && items.first()->text() == u" "_s) {
        TSSession *session = Session();
        const QStringList files = session && session->Window ? session->Window->FilenameMRU->Values() : QStringList();
        for (qsizetype i = 0; i < files.size(); ++i) {
            // The handler below needs the plain path, while replace() changes the caption in
            // place, so the two are separate strings.
            const QString file = files[i];
            // A missing file gets no entry but keeps its number.
            if (!QFileInfo(file).isFile())
                continue;
            QString caption = file;
            // The digit is the shortcut key: 1 to 9, then 0 for the tenth file, after which the
            // digits repeat. Ampersands in the path are doubled to show as text, so "a&b.sql" in
            // tenth place becomes "&0 a&&b.sql".
            QAction *item = recentMenu_->addAction(u'&' + QString::number((i + 1) % 10) + u' '
                                                   + caption.replace(u'&', u"&&"_s));
            connect(item, &QAction::triggered, this, [this, file] { RecentFileClick(file); });
        }
        // If no file was found the placeholder stays, and the menu still has something to show.
        if (recentMenu_->actions().size() > 1)
            recentMenu_->removeAction(items.first());
    }
    if (recentMenu_->isEmpty())
        recentMenu_->addAction(u" "_s)->setEnabled(false);
}

void TWClient::RecentFileClick(const QString &fileName)
{
    if (CloseQuery())
        OpenSQLFile(fileName);
}

void TWClient::EditorRedo()
{
    fQuery_->redo();
    FQueryStatusChange();
}

// Writes the selection to a file of its own. The editor's file name and modified flag are left
// alone, since the text as a whole has not been saved.
void TWClient::EditorCopyToFile()
{
    TExportDialog *save = ExportDialog();
    if (!save)
        return;
    save->Connection = connection_;
    save->SQLText = fQuery_->selectedText();
    save->ExportType = TExportDialog::etSQL;
    // Suggests the selected database as the name, for example "world.sql" in the explorer's
    // folder, or "query.sql" if none is selected.
    save->DefaultFilename = ExplorerFolder() + QDir::separator()
                            + (SelectedDatabase().isEmpty() ? u"query"_s : SelectedDatabase()) + u".sql"_s;
    const bool saved = save->Execute();
    save->SQLText.reset();
    if (saved)
        SetExplorerFolder(QFileInfo(save->Filename).absolutePath());
}

void TWClient::EditorPasteFromFile()
{
    TImportDialog *import = ImportDialog();
    if (!import)
        return;
    // The dialog writes the file's content here through its Text pointer; OnLoadStream is empty,
    // so the editor is not loaded directly.
    QString text;
    import->ImportType = TImportDialog::itSQL;
    import->Connection = connection_;
    import->Database = nullptr;
    import->Table = nullptr;
    import->OnLoadStream = nullptr;
    import->Text = &text;
    import->CodePage = 0;
    import->Path = ExplorerFolder() + QDir::separator();
    // The dialog must not keep a pointer to a local variable after this method returns.
    const auto clear = qScopeGuard([import] { import->Text = nullptr; });
    if (!import->Execute())
        return;
    SetExplorerFolder(import->Path);
    // The selection is replaced only now, after a file was read; a cancelled dialog leaves it
    // untouched.
    fQuery_->removeSelectedText();
    fQuery_->insert(text);
}

// ---------------------------------------------------------------------------------------------
// Printing and go to line

void TWClient::PrintSQL()
{
    QWidget *focused = focusWidget();
    auto *memo = qobject_cast<QsciScintilla *>(focused);
    // The focus may be on a child of the memo, so its parent is tried as well.
    if (!memo && focused)
        memo = qobject_cast<QsciScintilla *>(focused->parentWidget());
    // Only the editor and the log are printed from here; with the focus elsewhere the editor is
    // taken.
    if (!memo || (memo != fQuery_ && memo != static_cast<QWidget *>(log_)))
        memo = fQuery_;
    TPPreferences &prefs = MainWindow()->Preferences();

    const bool selection = memo->hasSelectedText();
    TSQLPrinter printer;
    printer.setWrapMode(QsciScintilla::WrapWord);
    // Counted before the dialog opens, because it needs the page range and the choice of pages
    // makes sense only for more than one page.
    const int pages = CountPages(*memo);

    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, pages);
    dialog.setFromTo(1, pages);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, pages > 1);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, selection);
    dialog.setPrintRange(selection ? QAbstractPrintDialog::Selection : QAbstractPrintDialog::AllPages);
    // A set OnPrintDialog answers in place of the user, and the dialog is then not shown.
    const bool confirmed = OnPrintDialog ? OnPrintDialog(dialog) : dialog.exec() == QDialog::Accepted;
    if (!confirmed)
        return;

    printer.Title = SQLFileName.isEmpty() ? prefs.LoadStr(6).remove(u'&') : QFileInfo(SQLFileName).fileName();
    printer.Address = GetAddress();
    printer.Time = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    if (dialog.printRange() == QAbstractPrintDialog::Selection && selection) {
        // The selected text alone, laid out like the memo (the printer counts whole lines).
        QsciScintilla part;
        // Set before the text goes in, so that characters outside Latin-1 survive in the temporary
        // memo.
        part.setUtf8(true);
        if (memo->lexer())
            part.setLexer(memo->lexer());
        part.setTabWidth(memo->tabWidth());
        part.setMarginType(0, memo->marginType(0));
        part.setMarginWidth(0, memo->marginWidth(0));
        part.setText(memo->selectedText());
        // Counted again, since the selection usually fills fewer pages than the whole memo.
        printer.PageCount = CountPages(part);
        // A range from 0 to 0 means no page limit. It removes the range preset for the dialog,
        // which was counted for the whole memo.
        printer.setFromTo(0, 0);
        printer.printRange(&part);
    } else {
        printer.PageCount = pages;
        // The page limits stay only if the user chose a page range. The total in the header is
        // still that of the whole memo.
        if (dialog.printRange() != QAbstractPrintDialog::PageRange)
            printer.setFromTo(0, 0);
        printer.printRange(memo);
    }
}

// Works on whichever Scintilla memo has the focus, and does nothing if there is none; unlike
// PrintSQL it does not fall back to the editor.
void TWClient::GotoLine()
{
    QWidget *focused = focusWidget();
    auto *memo = qobject_cast<QsciScintilla *>(focused);
    if (!memo && focused)
        memo = qobject_cast<QsciScintilla *>(focused->parentWidget());
    if (!memo)
        return;
    TGotoDialog *dialog = DGoto();
    if (!dialog)
        return;
    dialog->Captions = MainWindow()->Preferences().LoadStr(678);
    dialog->Values.clear();
    if (!dialog->Execute())
        return;
    int line = 0;
    // Accepts whole numbers from 1 to the number of lines. The order matters: the first value is
    // read only if there is one, and line is compared only after it was parsed.
    if (dialog->Values.isEmpty() || !TryStrToIntGrouped(dialog->Values.first(), line) || line < 1
        || line > memo->lines()) {
        Beep();
        return;
    }
    memo->setCursorPosition(line - 1, 0);
    const long visible = memo->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN);
    memo->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(qMax(0L, line - 1 - visible / 2)));
}

// ---------------------------------------------------------------------------------------------
// Drops and insertion

namespace {

// The kind, statement and database of a history node, by the names its model gives its roles.
QVariant HistoryData(const QModelIndex &node, const QByteArray &role)
{
    if (!node.isValid())
        return {};
    // The role numbers are the model's own, so the role is searched by name. An unknown name gives
    // an invalid value, which callers read as 0 or an empty string.
    const QHash<int, QByteArray> roles = node.model()->roleNames();
    for (auto it = roles.cbegin(); it != roles.cend(); ++it)
        if (it.value() == role)
            return node.data(it.key());
    return {};
}

} // namespace

bool TWClient::FQueryDragOver(QObject *source)
{
    if (!source)
        return false;
    // A drag may start from the tree or from a child such as its viewport, so the source's parent
    // is compared too.
    if (source == fNavigator_ || (source && source->parent() == fNavigator_)) {
        // The pressed node comes first because it is the one being dragged; the current one may
        // differ. FQueryDragDrop has to choose in the same way, or it would insert another node
        // than the one accepted here.
        const QModelIndex node = pressedNode_.isValid() ? QModelIndex(pressedNode_) : fNavigator_->currentIndex();
        const int kind = navigatorModel_->Kind(node);
        // These are range checks, so they depend on the order of the kind constants: a kind added
        // between the limits becomes droppable.
        return (kind >= kind::Database && kind <= kind::ForeignKey)
               || (kind >= kind::View && kind <= kind::SystemViewField) || kind == kind::Event;
    }
    if (source == fSQLHistory_ || source->parent() == fSQLHistory_) {
        const int kind = HistoryData(fSQLHistory_->currentIndex(), "imageIndex").toInt();
        // A node without this role reads as 0 and is refused.
        return kind >= 82 && kind <= 84;
    }
    return false;
}

void TWClient::FQueryDragDrop(QObject *source)
{
    // The source is checked again here, so the code below can rely on it being the navigator or
    // the history, with a node of an accepted kind.
    if (!FQueryDragOver(source) || !connection_)
        return;
    if (source == fNavigator_ || source->parent() == fNavigator_) {
        const QModelIndex node = pressedNode_.isValid() ? QModelIndex(pressedNode_) : fNavigator_->currentIndex();
        // For an index or foreign key the parent is its table and the grandparent its database.
        // For other kinds these captions mean other levels, but InsertNodeName does not use them
        // then.
        const QModelIndex tableNode = node.parent();
        InsertNodeName(navigatorModel_->Kind(node), navigatorModel_->Caption(tableNode.parent()),
                       navigatorModel_->Caption(tableNode), navigatorModel_->Caption(node));
        return;
    }
    const QModelIndex node = fSQLHistory_->currentIndex();
    DropHistoryEntry(HistoryData(node, "sql").toString(), HistoryData(node, "database").toString());
}

void TWClient::InsertNodeName(int nodeKind, const QString &database, const QString &table, const QString &caption)
{
    if (!connection_)
        return;
    QString name = caption;
    // An index or foreign key may be shown under a caption that is not its name, so the real one
    // is looked up in the table. If database, table or key is not found, the caption is used.
    if (nodeKind == kind::Index || nodeKind == kind::ForeignKey) {
        TCDatabase *owner = connection_->DatabaseByName(database);
        auto *baseTable = owner ? dynamic_cast<TCBaseTable *>(owner->TableByName(table)) : nullptr;
        if (baseTable && nodeKind == kind::Index) {
            if (TCIndex *index = baseTable->IndexByCaption(name))
                name = index->Name;
        } else if (baseTable) {
            if (TCForeignKey *key = baseTable->ForeignKeyByName(name))
                name = key->Name;
        }
    }
    InsertIntoEditor(connection_->EscapeIdentifier(name));
}

void TWClient::DropHistoryEntry(const QString &sql, const QString &database)
{
    // The entry's database is selected first. Only if that did not take effect does the text get a
    // USE line in front, so that the statement still runs where it ran before.
    if (!database.isEmpty())
        SelectDatabaseNode(database);
    if (!database.isEmpty() && SelectedDatabase() != database && connection_)
        InsertIntoEditor(u"USE "_s + connection_->EscapeIdentifier(database) + u";\r\n"_s + sql);
    else
        InsertIntoEditor(sql);
}

void TWClient::InsertIntoEditor(const QString &text)
{
    // The selection is removed before the caret is read, so that start is the place where the new
    // text begins.
    fQuery_->removeSelectedText();
    const qsizetype start = fQuery_->CaretUtf16();
    fQuery_->insert(text);
    // The inserted text is left selected, so that it can be replaced or dragged on at once.
    fQuery_->SelectUtf16(start, text.size());
    fQuery_->setFocus();
}

void TWClient::MQueryPopup(const QPoint &position)
{
    QMenu *menu = PopupMenu(u"MQuery"_s);
    if (!menu)
        return;
    if (focusWidget() != fQuery_) {
        // The popup's edit actions need the editor to have the focus: FQueryStatusChange sets them
        // only then.
        fQuery_->setFocus();
        FQueryStatusChange();
    }
    // The edit items follow the focus only once the program idles: too late for this popup.
    if (TWMain *main = MainWindow())
        main->UpdateFocusedActions();
    // Comes after the updates above, so that the items are judged by the current state of their
    // actions.
    UpdateMenuItemVisibility(menu);
    // The margins lie side by side at the left edge, so the sum of their widths is where the text
    // begins. With widths of 30 and 10, a click at x = 40 or less counts as in the margin and
    // hides every item.
    int gutter = 0;
    for (int margin = 0; margin < fQuery_->margins(); ++margin)
        gutter += fQuery_->marginWidth(margin);
    if (position.x() <= gutter)
        for (QAction *item : menu->actions())
            item->setVisible(false);
}

} // namespace vx
