// The SQL editor pane: set-up, runs, files, printing, go to line, drops and its actions.

#include "app/panes/EditorPane.h"

#include "access/MySQLDataSet.h"
#include "access/SQLUtils.h"
#include "app/base/ActionBinder.h"
#include "app/base/ClientLayout.h"
#include "app/base/ExportDialog.h"
#include "app/base/ImportDialog.h"
#include "app/editor/MacroMenus.h"
#include "app/base/MainAction.h"
#include "app/navigator/ObjectDialogs.h"
#include "app/editor/SQLMemo.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Databases.h"
#include "settings/MRUList.h"
#include "settings/Preferences.h"
#include "settings/Session.h"
#include "settings/Window.h"
#include "settings/forms/ToolBarButtons.h"
#include "settings/forms/UIFunctions.h"

#include <Qsci/qsciprinter.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// The editor's least height: no splitter drags it below.
constexpr int EditorMinHeight = 40;

// Prints a memo with the title and page numbers above and the address and time below.
class TSQLPrinter : public QsciPrinter {
public:
    // Drawn by formatPage; CountPages leaves them empty, since its dry run needs just the page
    // count.
    QString Title, Address, Time;
    // The total shown after the slash in the header. PrintSQL sets it before printing, because a
    // page being drawn can't know how many follow.
    int PageCount = 0;
    // The highest page number that formatPage was called with; CountPages reads it after a dry
    // run.
    int LastPage = 0;

    // The printer calls this for each page it lays out, with drawing false where a page is just
    // measured. The area must shrink by the same amount in both cases, or the measured page breaks
    // would differ from the drawn ones.
    void formatPage(QPainter &painter, bool drawing, QRect &area, int page) override
    {
        LastPage = qMax(LastPage, page);
        const QFont font(u"Sans Serif"_s, 8);
        // Measured for the painter's device: a printer's resolution differs from the screen's, and
        // screen metrics would give a far too small line height.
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
        // Two line heights go at each end: one for the line of text, one as a gap. With a height
        // of 100 and an area from 0 to 5000, the memo gets 200 to 4800.
        area.setTop(area.top() + 2 * height);
        area.setBottom(area.bottom() - 2 * height);
    }
};

// The text of a memo laid out as the printer will: the number of pages.
int CountPages(QsciScintilla &memo)
{
    // Gives the dry run a fresh printer's page layout and resolution, which are copied to the PDF
    // writer below; page breaks depend on both.
    TSQLPrinter dry;
    // The pages are rendered into memory and dropped with the buffer, so counting leaves no file
    // and no print job.
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QPdfWriter writer(&sink);
    writer.setPageLayout(dry.pageLayout());
    writer.setResolution(dry.resolution());
    QPainter painter(&writer);
    dry.printRange(&memo, painter);
    painter.end();
    // At least 1, so that the print dialog's range from 1 to this count stays valid for an empty
    // memo.
    return qMax(1, dry.LastPage);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Set-up and bindings

TEditorPane::TEditorPane(QWidget *window, TCConnection *connection, TActionBinder &actions, TEditorSight sight)
    : window_(window), connection_(connection), actions_(actions), sight_(std::move(sight))
{
    // The pane's own result set. ExecuteSQL fills it unless SetResultDataSet has named another
    // one.
    resultDataSet_ = std::make_unique<TMySQLDataSet>();
    resultDataSet_->setObjectName(u"SQLPlainSQL"_s);
    if (connection_)
        resultDataSet_->SetConnection(connection_);
}

// Defined here, where the data set's header is included: destroying the unique_ptr needs the
// complete type.
TEditorPane::~TEditorPane() = default;

// Null without a connection, which is also the state after Release; callers test it before they
// use the session's window or folders.
TSSession *TEditorPane::Session() const
{
    return connection_ ? connection_->Session() : nullptr;
}

bool TEditorPane::Active() const
{
    return actions_.Active();
}

// Cuts the pane off from its connection while the widgets live on. Afterwards ExecuteSQL refuses
// to run, Session returns null, and the run actions stop before they read the last execution.
void TEditorPane::Release()
{
    connection_ = nullptr;
    resultDataSet_.reset();
}

// The external data set wins over the pane's own. After Release the result is null unless an
// external one is set.
TMySQLDataSet *TEditorPane::ResultDataSet() const
{
    return externalResult_ ? externalResult_ : resultDataSet_.get();
}

// Takes a borrowed pointer: the pane doesn't delete it, so the caller must keep it alive or pass
// null, which brings back the pane's own data set.
void TEditorPane::SetResultDataSet(TMySQLDataSet *dataSet)
{
    externalResult_ = dataSet;
}

// Makes the bar without its editor buttons. FillToolBar adds those and has to run before Setup,
// because CreateEditor looks for the macro button on this bar.
void TEditorPane::CreateToolBar(QWidget *parent)
{
    tbPlainSQL_ = new QToolBar(u"TBPlainSQL"_s, parent);
    TToolBarButtons::Install(tbPlainSQL_);
    tbPlainSQL_->setObjectName(u"TBPlainSQL"_s);
}

void TEditorPane::CreateHistoryPanel(QWidget *parent)
{
    pSQLHistory_ = new QWidget(parent);
    pSQLHistory_->setObjectName(u"PSQLHistory"_s);
    fSQLHistory_ = new QTreeView(pSQLHistory_);
    fSQLHistory_->setObjectName(u"FSQLHistory"_s);
    fSQLHistory_->setHeaderHidden(true);
    auto *column = new QVBoxLayout(pSQLHistory_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(fSQLHistory_);
}

// Must run before Setup: CreateEditor connects to the memo made here without testing it for null.
void TEditorPane::CreateEditorPanel(QWidget *parent)
{
    pQuery_ = new QWidget(parent);
    pQuery_->setObjectName(u"PQuery"_s);
    pQuery_->setMinimumHeight(EditorMinHeight);
    fQuery_ = new TSQLMemo(pQuery_);
    fQuery_->setObjectName(u"FQuery"_s);
    auto *column = new QVBoxLayout(pQuery_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(fQuery_);
}

// Builds both context menus from pairs of item and action names; a pair of nulls becomes a
// separator. The items wrap the shared actions, so enabling an action in FQueryStatusChange
// reaches the popup too.
void TEditorPane::CreateMenus()
{
    const auto bind = [this](QMenu *popup, const char *item, const char *action) {
        if (!item)
            popup->addSeparator();
        else
            popup->addAction(
                new TMenuItem(QString::fromLatin1(item), actions_.Listed(QString::fromLatin1(action)), popup));
    };
    // The history's own items come with the set-up; the copy item moves to its place then.
    mSQLHistory_ = new QMenu(window_);
    mSQLHistory_->setObjectName(u"MSQLHistory"_s);
    bind(mSQLHistory_, "miHCopy", "aECopy");
    mQuery_ = new QMenu(window_);
    mQuery_->setObjectName(u"MQuery"_s);
    for (const auto &[item, action] :
         {std::pair{"mpECut", "aECut"}, {"mpECopy", "aECopy"}, {"mpEPaste", "aEPaste"}, {"mpEDelete", "aEDelete"},
          {nullptr, nullptr}, {"mpESelectAll", "aESelectAll"}, {nullptr, nullptr}, {"mpECopyTo", "aECopyTo"},
          {"mpEPasteFrom", "aEPasteFrom"}, {nullptr, nullptr}, {"mpDRun", "aDRun"},
          {"mpDRunSelection", "aDRunSelection"}})
        bind(mQuery_, item, action);
}

// Puts the shared actions themselves on the bar, so the buttons follow their enabled state without
// further code. A null pair makes a separator.
void TEditorPane::FillToolBar()
{
    tbPlainSQL_->addSeparator();
    for (const auto &[name, action] : {std::pair{"tbOpen", "aFOpen"}, {"tbSave", "aFSave"}, {nullptr, nullptr},
                                       {"tbUndo", "aEUndo"}, {"tbRedo", "aERedo"}, {nullptr, nullptr},
                                       {"tbSearchFind", "aSSearchFind"}, {"tbSearchReplace", "aSSearchReplace"},
                                       {nullptr, nullptr}, {"tbRun", "aDRun"}, {"tbRunSelection", "aDRunSelection"},
                                       {"tbPasteMacro", "aEPasteMacro"}}) {
        if (!name) {
            tbPlainSQL_->addSeparator();
            continue;
        }
        QAction *main = actions_.Listed(QString::fromLatin1(action));
        tbPlainSQL_->addAction(main);
        // The button that the bar made for the action gets the name; CreateEditor finds
        // "tbPasteMacro" by it to attach the macro menu.
        if (QWidget *widget = tbPlainSQL_->widgetForAction(main))
            widget->setObjectName(QString::fromLatin1(name));
    }
}

// Expects the tool bar, the panels and the menus to exist already, since the steps below connect
// to them rather than create them.
void TEditorPane::Setup()
{
    CreateHistory();
    CreateEditor();
    SetupCompletion();
}

void TEditorPane::CreateEditor()
{
    // With this policy Qt emits a signal instead of opening the editor's built-in menu, so
    // MQueryPopup can bring the items up to date before the popup shows.
    fQuery_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(fQuery_, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        MQueryPopup(at);
        mQuery_->popup(fQuery_->mapToGlobal(at));
    });
    // Text, selection and modification decide which actions are enabled, so these three signals
    // recompute them. A caret move changes none of those conditions and just reports a new status.
    connect(fQuery_, &QsciScintilla::textChanged, this, [this] { FQueryStatusChange(); });
    connect(fQuery_, &QsciScintilla::selectionChanged, this, [this] { FQueryStatusChange(); });
    connect(fQuery_, &QsciScintilla::modificationChanged, this, [this](bool) { FQueryStatusChange(); });
    connect(fQuery_, &QsciScintilla::cursorPositionChanged, this, [this](int, int) { Q_EMIT StatusChanged(); });
    fQuery_->OnDragOver = [this](QObject *source) { return FQueryDragOver(source); };
    fQuery_->OnDragDrop = [this](QObject *source) { FQueryDragDrop(source); };
    // Filled when it is about to show, not when the list changes: the file checks then cost
    // nothing until someone opens the menu.
    recentMenu_ = new QMenu(window_);
    recentMenu_->setObjectName(u"RecentFiles"_s);
    connect(recentMenu_, &QMenu::aboutToShow, this, [this] { aFRecentOpenExecute(); });
    ResetRecentFiles();
    sight_.BindResult(resultDataSet_.get());

    // The callbacks read the preferences, session and connection when they are called, not now.
    // They therefore stay usable after Release, giving server version 0 and an empty session
    // folder.
    macros_ = new TMacroMenus(
        window_,
        [this] {
            TPPreferences *prefs = actions_.Preferences();
            TSSession *session = Session();
            if (!prefs)
                return TMacroMenus::TFolders{};
            return TMacroMenus::TFolders{prefs->MySQLMacroPath, prefs->MacroPath, prefs->UserMacroPath,
                                         session ? session->GetMacrosFolder() : QString()};
        },
        [this] { return connection_ ? connection_->ServerVersion : 0; },
        [this](int number) { return actions_.Preferences() ? actions_.Preferences()->LoadStr(number) : QString(); });
    connect(macros_, &TMacroMenus::PasteRequested, this, [this](const QString &text) { InsertIntoEditor(text); });
    connect(macros_, &TMacroMenus::CopyRequested, this, [this](const QString &folder) { CopyAsMacro(folder); });
    // The button opens the drop-down menu at a click instead of triggering its action. If
    // FillToolBar hasn't run, no button is found and the menu isn't attached.
    if (auto *button = tbPlainSQL_->findChild<QToolButton *>(u"tbPasteMacro"_s)) {
        button->setMenu(macros_->DropDownMenu());
        button->setPopupMode(QToolButton::InstantPopup);
    }
}

// Points the main window's shared actions at this pane, replacing whatever handlers they had.
// UnbindEditorActions is the counterpart; Setup must have run, as macros_ is used untested.
void TEditorPane::BindEditorActions()
{
    if (!actions_.HasMain())
        return;
    actions_.Main(u"aDRun"_s)->OnExecute = [this] { aDRunExecute(); };
    actions_.Main(u"aDRunSelection"_s)->OnExecute = [this] { aDRunSelectionExecute(); };
    actions_.Main(u"aFOpen"_s)->OnExecute = [this] { aFOpenExecute(); };
    actions_.Main(u"aFSave"_s)->OnExecute = [this] { aFSaveExecute(); };
    actions_.Main(u"aFSaveAs"_s)->OnExecute = [this] { aFSaveAsExecute(); };
    actions_.Main(u"aFRecentOpen"_s)->OnExecute = [this] { aFRecentOpenExecute(); };
    // The recent files and the macros hang below the main menu's entries while this window is
    // active; they are read again after each activation.
    ResetRecentFiles();
    if (QAction *item = actions_.MainMenuItem(u"miFRecentOpen"_s))
        item->setMenu(recentMenu_);
    macros_->Reset();
    if (QAction *item = actions_.MainMenuItem(u"miECopyMacro"_s))
        item->setMenu(macros_->CopyMenu());
    if (QAction *item = actions_.MainMenuItem(u"miEPasteMacro"_s))
        item->setMenu(macros_->PasteMenu());
}

// Clears the handlers as well as disabling the actions: they capture this pane and would otherwise
// outlive its turn as the active one.
void TEditorPane::UnbindEditorActions()
{
    if (!actions_.HasMain())
        return;
    for (const char *name : {"aDRun", "aDRunSelection", "aFOpen", "aFSave", "aFSaveAs", "aFRecentOpen"}) {
        TMainAction *action = actions_.Main(QString::fromLatin1(name));
        action->OnExecute = nullptr;
        action->setEnabled(false);
    }
    // A menu is taken off just if it is still this pane's; one that another window has hung there
    // in the meantime stays.
    if (QAction *item = actions_.MainMenuItem(u"miFRecentOpen"_s); item && item->menu() == recentMenu_)
        item->setMenu(nullptr);
    for (const auto &[name, menu] : {std::pair{"miECopyMacro", macros_->CopyMenu()}, {"miEPasteMacro", macros_->PasteMenu()}})
        if (QAction *item = actions_.MainMenuItem(QString::fromLatin1(name)); item && item->menu() == menu)
            item->setMenu(nullptr);
}

// Binds the actions that work on the focused editor, on top of those from BindEditorActions.
// OpenSQLFile also calls it after a load, so running it twice in a row must stay harmless: it
// merely assigns the same handlers again.
void TEditorPane::FQueryEnter()
{
    if (!actions_.HasMain() || !Active())
        return;
    actions_.Main(u"aERedo"_s)->OnExecute = [this] { EditorRedo(); };
    actions_.Main(u"aECopyTo"_s)->OnExecute = [this] { EditorCopyToFile(); };
    actions_.Main(u"aEPasteFrom"_s)->OnExecute = [this] { EditorPasteFromFile(); };
    actions_.Main(u"aSGoto"_s)->OnExecute = [this] { GotoLine(); };
    actions_.Main(u"aFPrint"_s)->OnExecute = [this] { PrintSQL(); };
    actions_.Main(u"aECopyMacro"_s)->OnExecute = [this] { macros_->BuildCopyMenu(); };
    actions_.Main(u"aEPasteMacro"_s)->OnExecute = [this] { macros_->BuildPasteLevel(macros_->PasteMenu()); };
    FQueryStatusChange();
    Q_EMIT StatusChanged();
}

// The two lists differ on purpose. The file actions are disabled but keep the handlers from
// BindEditorActions, so FQueryStatusChange can enable them again; the handlers set by FQueryEnter
// are removed. The run actions are in neither list and keep their state when the focus leaves.
void TEditorPane::FQueryExit()
{
    if (!actions_.HasMain())
        return;
    for (const char *name : {"aFOpen", "aFSave", "aFSaveAs", "aFRecentOpen", "aFImportSQL", "aFExportSQL",
                             "aFPrint", "aERedo", "aECopyTo", "aEPasteFrom", "aECopyMacro", "aEPasteMacro",
                             "aSGoto"})
        actions_.Main(QString::fromLatin1(name))->setEnabled(false);
    for (const char *name : {"aERedo", "aECopyTo", "aEPasteFrom", "aSGoto", "aFPrint", "aECopyMacro", "aEPasteMacro"})
        actions_.Main(QString::fromLatin1(name))->OnExecute = nullptr;
}

// Recomputes the enabled states from the editor's current content. It does nothing for an inactive
// or closing window, because the actions are shared and may belong to another window by then.
void TEditorPane::FQueryStatusChange()
{
    if (!actions_.HasMain() || !Active() || closing_)
        return;
    const bool empty = fQuery_->Empty();
    const bool selection = fQuery_->hasSelectedText();
    // In another view these file and run actions are left as they are, not disabled.
    if (sight_.View() == vwSQLEditor) {
        TSSession *session = Session();
        actions_.Main(u"aFOpen"_s)->setEnabled(true);
        // Needs both text and a change: a script that was modified down to nothing can't be saved
        // here, and neither can one just loaded.
        actions_.Main(u"aFSave"_s)->setEnabled(!empty && fQuery_->isModified());
        for (const char *name : {"aFSaveAs", "aDRun", "aDRunSelection"})
            actions_.Main(QString::fromLatin1(name))->setEnabled(!empty);
        actions_.Main(u"aFRecentOpen"_s)->setEnabled(session && session->Window
                                                    && session->Window->FilenameMRU->Count() > 0);
    }
    // The edit actions are the editor's only while it has the focus.
    if (fQuery_->hasFocus()) {
        for (const char *name : {"aFPrint", "aSGoto"})
            actions_.Main(QString::fromLatin1(name))->setEnabled(!empty);
        actions_.Main(u"aERedo"_s)->setEnabled(fQuery_->isRedoAvailable());
        actions_.Main(u"aECopyTo"_s)->setEnabled(selection);
        actions_.Main(u"aEPasteFrom"_s)->setEnabled(true);
        actions_.Main(u"aECopyMacro"_s)->setEnabled(selection);
        actions_.Main(u"aEPasteMacro"_s)->setEnabled(true);
    }
    Q_EMIT StatusChanged();
}

// ---------------------------------------------------------------------------------------------
// Runs

bool TEditorPane::ExecuteSQL(QObject *, const QString &sql)
{
    // A second run would give up the running one, and with it its session.
    if (!connection_ || editorRunning_ || connection_->GetExecuting())
        return false;
    // The result is bound before the run, and rows of an earlier run are closed, so a run that
    // fails doesn't leave the old result standing as if it were the new one.
    TMySQLDataSet *result = ResultDataSet();
    sight_.BindResult(result);
    if (result->Active())
        result->Close();

    // The text is what the failing statement's position is counted in: it stays as it is
    // while the run waits.
    const bool wasReadOnly = fQuery_->isReadOnly();
    fQuery_->setReadOnly(true);
    // Blocks a second run from here, and from the two run actions, until the guard below resets
    // it.
    editorRunning_ = true;
    // The pane may be destroyed while the run waits. This pointer then turns null, and the code
    // after the run can tell without touching a member.
    QPointer<TEditorPane> self(this);
    // Runs on each return below, including a failed database selection. It restores the earlier
    // read-only state instead of plain false, so an editor that was read-only before stays so.
    const auto restore = qScopeGuard([self, wasReadOnly] {
        if (self) {
            self->editorRunning_ = false;
            self->fQuery_->setReadOnly(wasReadOnly);
        }
    });

    // The navigator's selection decides where the script runs, so it is made the connection's
    // current database first. With nothing selected, the current one is kept.
    const QString selected = sight_.SelectedDatabase();
    if (!selected.isEmpty() && !connection_->SelectDatabase(selected))
        return false;
    // Null when the current database isn't known to the connection; the script then runs on the
    // connection itself, without UseDatabase.
    TCDatabase *database = connection_->DatabaseByName(connection_->GetDatabaseName());

    // The text sent differs from the editor's: outer blanks are gone and a missing closing
    // semicolon is added, so "  SELECT 1" runs as "SELECT 1;". That is why aDRunExecute adds the
    // leading length back when it marks an error.
    QString text = SQLTrimStmt(sql).trimmed();
    if (!text.endsWith(u';'))
        text += u';';

    result->SetConnection(connection_);
    // A charset left on the data set by an earlier use must not carry over to this result.
    result->Charset.clear();
    bool succeeded;
    if (database)
        succeeded = database->UseDatabase() && database->RunSQL(result, text);
    else
        succeeded = connection_->RunSQL(result, text);
    // The order of the test matters: closing_ is a member and can be read just while the pane
    // still exists.
    if (!self || closing_)
        return false;

    if (succeeded)
        SQLHistoryWrite(text); // refreshes the history tree itself
    // Runs after a failure too: statements ahead of the failing one may already have changed the
    // schema.
    ForgetChangedSchema(text);
    // A script's own USE moves the navigator.
    sight_.SelectDatabaseNode(connection_->GetDatabaseName());
    // Statements without a result set, such as an UPDATE, have no fields and announce nothing.
    if (succeeded && result->Active() && result->FieldCount() > 0)
        Q_EMIT ResultOpened(result);
    return succeeded;
}

// Objects a script made, dropped or renamed show in the navigator without a refresh: the lists
// it may have changed are read again on their next use.
void TEditorPane::ForgetChangedSchema(const QString &sql)
{
    // Group 7 holds the kind of object; groups 1 to 6 are the verb and the optional clauses before
    // it. "CREATE OR REPLACE VIEW v" gives VIEW. The search is purely textual, so a match inside a
    // string or comment also counts, at the price of one more reading of the lists.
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
    // One match on a database is enough to widen the reset. For "CREATE TABLE t (i INT); DROP
    // DATABASE d;" the first match is TABLE, and this loop finds DATABASE.
    for (auto more = change.globalMatch(sql); more.hasNext();) {
        const QString next = more.next().captured(7).toUpper();
        databases = databases || next == u"DATABASE"_s || next == u"SCHEMA"_s;
    }
    // A change to databases clears the whole list; otherwise just the objects of the database that
    // is current after the run are forgotten.
    if (databases)
        connection_->Databases->Clear();
    else if (TCDatabase *database = connection_->DatabaseByName(connection_->GetDatabaseName()))
        database->Clear();
}

// Runs the whole text and, when a statement of a longer script fails, selects that statement. Its
// position is rebuilt from the lengths of what ran before it.
void TEditorPane::aDRunExecute()
{
    if (editorRunning_)
        return;
    // Closes an open completion list, which would otherwise hang over the editor during the run.
    fQuery_->SendScintilla(QsciScintillaBase::SCI_AUTOCCANCEL);
    const QString text = fQuery_->text();
    // Besides success, a connection released during the run ends this here: there is no last
    // execution left to ask.
    if (ExecuteSQL(this, text) || !connection_)
        return;
    const TMySQLExecution &execution = connection_->LastExecution();
    if (execution.ErrorSQL.isEmpty())
        return;
    // Splits off the failing statement's leading part, so that the selection starts at its body.
    // With a Body of 20, a trimmed script of 25 characters leaves the selection alone, while one
    // of 26 moves it.
    const TSQLSplit failing = SQLSplitStmtLengths(execution.ErrorSQL);
    // Only a script that held more than the failing statement moves the selection.
    if (SQLTrimStmt(text).size() <= failing.Body + 5)
        return;
    // ExecuteSQL cut the leading part of the text, so it is added back. With 1 leading character
    // in the editor, 9 characters executed and 1 leading character in the failing statement, the
    // selection starts at 1 + 9 + 1 = 11, counted from 0.
    const TSQLSplit editor = SQLSplitStmtLengths(text);
    fQuery_->SelectUtf16(editor.Leading + execution.ExecutedSQL.size() + failing.Leading, failing.Body);
}

// Runs the selected text or, without a selection, the statement at the caret. Both branches leave
// the text to run and its 1-based start in the editor, so an error can be marked by the same sum.
void TEditorPane::aDRunSelectionExecute()
{
    if (editorRunning_)
        return;
    fQuery_->SendScintilla(QsciScintillaBase::SCI_AUTOCCANCEL);
    QString text;
    qsizetype base; // 1-based
    // The statement at the caret ends where the session's quoting says.
    const TSQLQuoting quoting = connection_ ? connection_->SessionQuoting() : TSQLQuoting();
    if (fQuery_->hasSelectedText()) {
        text = fQuery_->selectedText();
        // The search serves just to learn where the first statement starts. The statement it finds
        // is dropped, because the whole selection runs, even if it holds several.
        int start = 1;
        QString statement;
        SQLFindStmt(text, 1, start, statement, false, quoting);
        base = fQuery_->SelectionStartUtf16() + start;
    } else {
        const QString all = fQuery_->text();
        int start = 1;
        // The caret counts from 0 and SQLFindStmt from 1, hence the added 1. The statement found
        // goes straight into text, and start receives its position.
        SQLFindStmt(all, int(fQuery_->CaretUtf16() + 1), start, text, false, quoting);
        base = start;
    }
    if (ExecuteSQL(this, text) || !connection_)
        return;
    const TMySQLExecution &execution = connection_->LastExecution();
    if (execution.ErrorSQL.isEmpty())
        return;
    const TSQLSplit split = SQLSplitStmtLengths(text);
    // The last 1 turns the 1-based base into the editor's 0-based position. A selection at 10 with
    // start 1 gives base 11; with no leading part and nothing executed before the error, the mark
    // starts at 0 + 11 + 0 - 1 = 10.
    fQuery_->SelectUtf16(split.Leading + base + execution.ExecutedSQL.size() - 1, execution.ErrorSQL.trimmed().size());
}

// ---------------------------------------------------------------------------------------------
// Files

void TEditorPane::CopyAsMacro(const QString &folder)
{
    // The export dialog is shared and keeps its fields between uses. Grid, objects and file bytes
    // from another export are therefore cleared first, and the text is dropped at the end.
    TExportDialog *save = ExportDialog();
    if (!save || folder.isEmpty())
        return;
    save->Connection = connection_;
    save->DBObjects.clear();
    save->DBGrid = nullptr;
    save->FileBytes.reset();
    save->SQLText = fQuery_->selectedText();
    save->ExportType = TExportDialog::etSQL;
    // A folder rather than a file: the dialog starts there and the user supplies the macro's name.
    save->DefaultFilename = folder;
    save->Execute();
    save->SQLText.reset();
}

// Puts the menu back to its unfilled state. The single disabled item with a blank as its text is
// the mark by which aFRecentOpenExecute knows it has to read the list.
void TEditorPane::ResetRecentFiles()
{
    if (!recentMenu_)
        return;
    recentMenu_->clear();
    // A placeholder: the entries are made when the menu opens.
    QAction *placeholder = recentMenu_->addAction(u" "_s);
    placeholder->setEnabled(false);
}

// An empty name asks the user for a file, a given name is loaded directly. The editor's text is
// replaced without a question, so aFOpenExecute and RecentFileClick call CloseQuery first.
bool TEditorPane::OpenSQLFile(const QString &fileName)
{
    sight_.SetView(vwSQLEditor);
    Q_EMIT ViewRefreshNeeded(true);
    TImportDialog *import = ImportDialog();
    if (!import)
        return false;
    import->ImportType = TImportDialog::itSQL;
    import->Connection = connection_;
    import->Database = connection_ ? connection_->DatabaseByName(sight_.SelectedDatabase()) : nullptr;
    import->Table = nullptr;
    import->Text = nullptr;
    import->CodePage = 0;
    import->OnLoadStream = [this](QByteArrayView bytes, unsigned codePage) { fQuery_->LoadBytes(bytes, codePage); };
    import->Path = sight_.ExplorerFolder() + QDir::separator();
    // The dialog outlives this call and the callback captures the pane, so it is removed on each
    // way out, including cancel and failure.
    const auto clear = qScopeGuard([import] { import->OnLoadStream = nullptr; });
    if (!(fileName.isEmpty() ? import->Execute() : import->ExecuteFile(fileName)))
        return false;
    // A big script the user chose to import went into the server, not into the editor.
    if (import->Imported) {
        // The editor, its file name and its modified state stay untouched here, since the script
        // didn't pass through the editor.
        sight_.SetExplorerFolder(import->Path);
        if (connection_)
            connection_->Invalidate();
        return true;
    }

    sight_.SetExplorerFolder(import->Path);
    // Loading counts as a change to the editor; without this, the close query would ask to save a
    // file that was just opened.
    fQuery_->setModified(false);
    // The lists are read again for the script; a window still opening has just read them, and
    // a request now would run inside another window's opening on the shared connection.
    if (connection_ && !sight_.Opening())
        connection_->Invalidate();
    // Made absolute, so that the recent files entry still works when the current folder changes.
    SQLFileName = QFileInfo(import->Filename).absoluteFilePath();
    FQueryEnter();
    if (TSSession *session = Session(); session && session->Window)
        session->Window->FilenameMRU->Add(SQLFileName);
    if (actions_.HasMain() && Active())
        actions_.Main(u"aFRecentOpen"_s)->setEnabled(true);
    // Drops the entries built earlier, so the file just added appears the next time the menu
    // opens.
    ResetRecentFiles();
    Q_EMIT AddressChanged();
    FQueryStatusChange();
    return true;
}

// Returns whether the editor's text may be given up. Yes counts just after the file was really
// written: a cancelled or failed save keeps the window open, like Cancel itself.
bool TEditorPane::EditorCloseQuery()
{
    if (!fQuery_->isModified())
        return true;
    TPPreferences &prefs = *actions_.Preferences();
    // Shows the script in question behind the message, even if the user was in another view.
    sight_.SetView(vwSQLEditor);
    fQuery_->setFocus();
    const QString text =
        SQLFileName.isEmpty() ? prefs.LoadStr(589) : prefs.LoadStr(584, QFileInfo(SQLFileName).fileName());
    switch (MsgBox(text, prefs.LoadStr(101), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: {
        TExportDialog *save = ExportDialog();
        if (!save)
            return false;
        save->ExportType = 0;
        save->Connection = connection_;
        save->SQLText = fQuery_->text();
        save->DefaultFilename = SQLFileName;
        // A script that has a file is written there without a dialog; one without a name asks for
        // it.
        const bool saved = SQLFileName.isEmpty() ? save->Execute() : save->ExecuteFile(SQLFileName);
        if (!saved)
            return false;
        SQLFileName = save->Filename;
        fQuery_->setModified(false);
        return true;
    }
    case IDNO:
        return true;
    default:
        return false;
    }
}

void TEditorPane::aFOpenExecute()
{
    if (sight_.CloseQuery())
        OpenSQLFile({});
}

// An empty name opens the dialog, so plain save on an unnamed script behaves like save as. The
// pane's file name, recent list and modified state change just after a successful write.
bool TEditorPane::SaveSQLFile(const QString &fileName)
{
    // Emitted on each return, after a cancelled dialog as well as after a save.
    const auto viewChanged = qScopeGuard([this] { Q_EMIT ViewRefreshNeeded(false); });
    TExportDialog *save = ExportDialog();
    if (!save)
        return false;
    save->Connection = connection_;
    save->SQLText = fQuery_->text();
    save->ExportType = TExportDialog::etSQL;
    // Without a file name, the folder with its closing separator makes the dialog start in that
    // folder with no name filled in.
    save->DefaultFilename = SQLFileName.isEmpty() ? sight_.ExplorerFolder() + QDir::separator() : SQLFileName;
    const bool saved = fileName.isEmpty() ? save->Execute() : save->ExecuteFile(fileName);
    save->SQLText.reset();
    if (!saved)
        return false;
    SQLFileName = QFileInfo(save->Filename).absoluteFilePath();
    if (TSSession *session = Session(); session && session->Window)
        session->Window->FilenameMRU->Add(SQLFileName);
    ResetRecentFiles();
    fQuery_->setModified(false);
    sight_.SetExplorerFolder(QFileInfo(SQLFileName).absolutePath());
    FQueryStatusChange();
    return true;
}

void TEditorPane::aFSaveExecute() { SaveSQLFile(SQLFileName); }

void TEditorPane::aFSaveAsExecute() { SaveSQLFile({}); }

// Fills the menu once. Entries built earlier stay until ResetRecentFiles brings the placeholder
// back.
void TEditorPane::aFRecentOpenExecute()
{
    if (!recentMenu_)
        return;
    const QList<QAction *> items = recentMenu_->actions();
    if (items.size() == 1 && items.first()->text() == u" "_s) {
        TSSession *session = Session();
        const QStringList files = session && session->Window ? session->Window->FilenameMRU->Values() : QStringList();
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString file = files[i];
            // A missing file gets no entry but keeps its number.
            if (!QFileInfo(file).isFile())
                continue;
            QString caption = file;
            // The key digit comes from the position in the list: index 0 gets 1, index 9 gets 0,
            // and index 10 gets 1 again. An ampersand in the path is doubled, because Qt would
            // take a single one as a shortcut mark: "R&D.sql" becomes "R&&D.sql".
            QAction *item = recentMenu_->addAction(u'&' + QString::number((i + 1) % 10) + u' '
                                                   + caption.replace(u'&', u"&&"_s));
            connect(item, &QAction::triggered, this, [this, file] { RecentFileClick(file); });
        }
        // The placeholder goes only when a real entry stands beside it. If all files are missing,
        // it stays, and the next opening tries again.
        if (recentMenu_->actions().size() > 1)
            recentMenu_->removeAction(items.first());
    }
    if (recentMenu_->isEmpty())
        recentMenu_->addAction(u" "_s)->setEnabled(false);
}

void TEditorPane::RecentFileClick(const QString &fileName)
{
    if (sight_.CloseQuery())
        OpenSQLFile(fileName);
}

void TEditorPane::EditorRedo()
{
    fQuery_->redo();
    FQueryStatusChange();
}

void TEditorPane::EditorCopyToFile()
{
    TExportDialog *save = ExportDialog();
    if (!save)
        return;
    save->Connection = connection_;
    save->SQLText = fQuery_->selectedText();
    save->ExportType = TExportDialog::etSQL;
    // Proposes the selected database as the name: with "shop" selected the file is shop.sql, with
    // none selected it is query.sql.
    save->DefaultFilename = sight_.ExplorerFolder() + QDir::separator()
                            + (sight_.SelectedDatabase().isEmpty() ? u"query"_s : sight_.SelectedDatabase()) + u".sql"_s;
    const bool saved = save->Execute();
    save->SQLText.reset();
    if (saved)
        sight_.SetExplorerFolder(QFileInfo(save->Filename).absolutePath());
}

void TEditorPane::EditorPasteFromFile()
{
    TImportDialog *import = ImportDialog();
    if (!import)
        return;
    // Receives the file's content through the pointer set below. The guard clears that pointer
    // before this variable dies, so the shared dialog isn't left pointing at it.
    QString text;
    import->ImportType = TImportDialog::itSQL;
    import->Connection = connection_;
    import->Database = nullptr;
    import->Table = nullptr;
    import->OnLoadStream = nullptr;
    import->Text = &text;
    import->CodePage = 0;
    import->Path = sight_.ExplorerFolder() + QDir::separator();
    const auto clear = qScopeGuard([import] { import->Text = nullptr; });
    if (!import->Execute())
        return;
    sight_.SetExplorerFolder(import->Path);
    // The selection is replaced just after the dialog succeeded; a cancelled dialog leaves the
    // editor as it was.
    fQuery_->removeSelectedText();
    fQuery_->insert(text);
}

// ---------------------------------------------------------------------------------------------
// Printing and go to line

QWidget *TEditorPane::FocusedMemo() const
{
    // The focus may sit on a child inside a memo, so the parent is tried as well. The result is
    // null when neither is a memo.
    QWidget *focused = window_->focusWidget();
    auto *memo = qobject_cast<QsciScintilla *>(focused);
    if (!memo && focused)
        memo = qobject_cast<QsciScintilla *>(focused->parentWidget());
    return memo;
}

void TEditorPane::PrintSQL()
{
    // Prints the log if it has the focus, otherwise the SQL editor; other memos in the window fall
    // back to the editor too.
    auto *memo = qobject_cast<QsciScintilla *>(FocusedMemo());
    if (!memo || (memo != fQuery_ && memo != sight_.Log()))
        memo = fQuery_;
    TPPreferences &prefs = *actions_.Preferences();

    const bool selection = memo->hasSelectedText();
    TSQLPrinter printer;
    printer.setWrapMode(QsciScintilla::WrapWord);
    // Counted before the dialog opens, which needs it as the upper limit of its page range.
    const int pages = CountPages(*memo);

    QPrintDialog dialog(&printer, window_);
    dialog.setMinMax(1, pages);
    dialog.setFromTo(1, pages);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, pages > 1);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, selection);
    // Preselects what the user most likely wants: the selection if there is one, else the whole
    // text.
    dialog.setPrintRange(selection ? QAbstractPrintDialog::Selection : QAbstractPrintDialog::AllPages);
    // A handler that is set replaces the modal dialog and decides by its return value whether to
    // print.
    const bool confirmed = OnPrintDialog ? OnPrintDialog(dialog) : dialog.exec() == QDialog::Accepted;
    if (!confirmed)
        return;

    printer.Title = SQLFileName.isEmpty() ? prefs.LoadStr(6).remove(u'&') : QFileInfo(SQLFileName).fileName();
    printer.Address = sight_.Address();
    printer.Time = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    if (dialog.printRange() == QAbstractPrintDialog::Selection && selection) {
        // The selected text alone, laid out like the memo (the printer counts whole lines).
        QsciScintilla part;
        part.setUtf8(true);
        // The copy takes over lexer, tab width and first margin before its pages are counted,
        // because each of them affects how the lines wrap.
        if (memo->lexer())
            part.setLexer(memo->lexer());
        part.setTabWidth(memo->tabWidth());
        part.setMarginType(0, memo->marginType(0));
        part.setMarginWidth(0, memo->marginWidth(0));
        part.setText(memo->selectedText());
        // Counted anew, since the selection has its own page breaks: the header must not show the
        // whole memo's total.
        printer.PageCount = CountPages(part);
        // Zero for both ends means no limit. The dialog was given a range of 1 to the memo's page
        // count, which doesn't fit the selection.
        printer.setFromTo(0, 0);
        printer.printRange(&part);
    } else {
        printer.PageCount = pages;
        // Just an explicit page range keeps its limits. The total remains the whole memo's, so
        // printing page 3 of 7 alone still shows "3 / 7".
        if (dialog.printRange() != QAbstractPrintDialog::PageRange)
            printer.setFromTo(0, 0);
        printer.printRange(memo);
    }
}

// Works on whichever memo has the focus and does nothing if none has.
void TEditorPane::GotoLine()
{
    auto *memo = qobject_cast<QsciScintilla *>(FocusedMemo());
    if (!memo)
        return;
    TGotoDialog *dialog = DGoto();
    if (!dialog)
        return;
    dialog->Captions = actions_.Preferences()->LoadStr(678);
    dialog->Values.clear();
    if (!dialog->Execute())
        return;
    int line = 0;
    // Rejects empty input, text that isn't a number, and lines outside 1 to the memo's line count;
    // the caret then stays where it is.
    if (dialog->Values.isEmpty() || !TryStrToIntGrouped(dialog->Values.first(), line) || line < 1
        || line > memo->lines()) {
        Beep();
        return;
    }
    // The user counts lines from 1, the memo from 0.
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
    // An invalid node or an unknown role name gives an invalid QVariant, which the callers read as
    // 0 or as an empty string.
    if (!node.isValid())
        return {};
    const QHash<int, QByteArray> roles = node.model()->roleNames();
    for (auto it = roles.cbegin(); it != roles.cend(); ++it)
        if (it.value() == role)
            return node.data(it.key());
    return {};
}

} // namespace

bool TEditorPane::FQueryDragOver(QObject *source)
{
    if (!source)
        return false;
    // A drag may start from the tree or from its child viewport, so the source's parent is
    // compared as well.
    if (source == fSQLHistory_ || source->parent() == fSQLHistory_) {
        const int kind = HistoryData(fSQLHistory_->currentIndex(), "imageIndex").toInt();
        // Other kinds are refused, including the 0 that comes back when no history node is
        // current.
        return kind >= 82 && kind <= 84;
    }
    return sight_.NodeDragOver(source);
}

void TEditorPane::FQueryDragDrop(QObject *source)
{
    // Asks the same question as the drag did, because the current node may have changed before the
    // drop.
    if (!FQueryDragOver(source) || !connection_)
        return;
    if (source != fSQLHistory_ && source->parent() != fSQLHistory_) {
        sight_.NodeDrop(source);
        return;
    }
    const QModelIndex node = fSQLHistory_->currentIndex();
    DropHistoryEntry(HistoryData(node, "sql").toString(), HistoryData(node, "database").toString());
}

// Tries to move the navigator to the entry's database first, so that the statement would run where
// it ran before.
void TEditorPane::DropHistoryEntry(const QString &sql, const QString &database)
{
    if (!database.isEmpty())
        sight_.SelectDatabaseNode(database);
    // Read again after the attempt: if the navigator didn't follow, a USE line goes ahead of the
    // statement to name its database in the script itself.
    if (!database.isEmpty() && sight_.SelectedDatabase() != database && connection_)
        InsertIntoEditor(u"USE "_s + connection_->EscapeIdentifier(database) + u";\r\n"_s + sql);
    else
        InsertIntoEditor(sql);
}

void TEditorPane::InsertIntoEditor(const QString &text)
{
    fQuery_->removeSelectedText();
    // Read after the removal, which moves the caret to where the text goes in. The inserted text
    // is then selected from there, in UTF-16 units like the size of the string.
    const qsizetype start = fQuery_->CaretUtf16();
    fQuery_->insert(text);
    fQuery_->SelectUtf16(start, text.size());
    fQuery_->setFocus();
}

void TEditorPane::MQueryPopup(const QPoint &position)
{
    QMenu *menu = mQuery_;
    if (!menu)
        return;
    // FQueryStatusChange sets the edit actions just while the editor has the focus, so it is given
    // the focus before the states are refreshed.
    if (window_->focusWidget() != fQuery_) {
        fQuery_->setFocus();
        FQueryStatusChange();
    }
    // The edit items follow the focus only once the program idles: too late for this popup.
    actions_.UpdateFocusedActions();
    UpdateMenuItemVisibility(menu);
    // The widths of the margins add up to the gutter. With margins of 30 and 16, a click at x = 46
    // or less hides the items; this comes last, so the visibility update above can't show them
    // again.
    int gutter = 0;
    for (int margin = 0; margin < fQuery_->margins(); ++margin)
        gutter += fQuery_->marginWidth(margin);
    if (position.x() <= gutter)
        for (QAction *item : menu->actions())
            item->setVisible(false);
}

} // namespace vx
