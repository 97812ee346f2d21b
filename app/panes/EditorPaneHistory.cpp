// The SQL editor's history: the entry a successful run writes and the history tree.

#include "app/panes/EditorPane.h"

#include "access/MySQLDataSet.h"
#include "access/MySQLLibrary.h"
#include "access/SQLSecrets.h"
#include "access/SQLUtils.h"
#include "app/base/ActionBinder.h"
#include "app/base/ClientLayout.h"
#include "app/base/EventHook.h"
#include "app/editor/HistoryModel.h"
#include "app/base/MainAction.h"
#include "app/navigator/ObjectDialogs.h"
#include "app/editor/SQLMemo.h"
#include "model/Connection.h"
#include "settings/Preferences.h"
#include "settings/Session.h"
#include "settings/forms/UIFunctions.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QTreeView>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// Separates nodes that carry an entry from iiDay nodes, which only group them.
bool IsEntryImage(int image)
{
    return image == THistoryModel::iiQuery || image == THistoryModel::iiStatement || image == THistoryModel::iiRepeat;
}

// The entry element and its child with the statement are both named sql. The text is read from the
// child, because text() on the entry would run together the database, the date and the other
// children. A missing child gives an empty string.
QString EntrySQL(const QDomElement &entry) { return entry.firstChildElement(u"sql"_s).text(); }

// Whether XML can hold the text: a character it cannot (most control characters, U+FFFE,
// U+FFFF, a lone surrogate) makes the whole file unreadable, even as a reference.
bool XMLCanHold(const QString &text)
{
    // Walks UTF-16 units. For U+1F600, stored as D83D DE00, the high half sees its partner and the
    // loop skips it; DE00 met alone, or D83D at the end of the text, returns false. Empty text
    // passes.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Below 0x20 only tab, line feed and carriage return pass, so 0x09 is fine and 0x0B is
        // not. From 0x20 on only 0xFFFE and 0xFFFF are refused here; surrogates are judged below.
        if (c < 0x20 ? c != u'\t' && c != u'\n' && c != u'\r' : c == 0xFFFE || c == 0xFFFF)
            return false;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            ++i;
        else if (QChar::isSurrogate(c))
            return false;
    }
    return true;
}

// The entry of a statement or repeat node; null for a day node or none.
QDomElement FocusEntry(const THistoryModel *model, const QModelIndex &node)
{
    // The null element is what the commands below test before they do anything, so none of them
    // checks the node again.
    return model && node.isValid() && IsEntryImage(model->ImageIndex(node)) ? model->Entry(node) : QDomElement();
}

} // namespace

// Sets up the model, the event handling and the popup. The order matters: the view has a selection
// model to connect to only after setModel.
void TEditorPane::CreateHistory()
{
    historyModel_ = new THistoryModel(fSQLHistory_);
    fSQLHistory_->setModel(historyModel_);
    fSQLHistory_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fSQLHistory_->setDragEnabled(true);
    fSQLHistory_->setDragDropMode(QAbstractItemView::DragOnly);
    fSQLHistory_->setContextMenuPolicy(Qt::CustomContextMenu);

    connect(fSQLHistory_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { FSQLHistoryChange(current); });
    connect(fSQLHistory_, &QTreeView::clicked, this, [this](const QModelIndex &node) { FSQLHistoryClick(node); });
    connect(fSQLHistory_, &QTreeView::doubleClicked, this, [this] { FSQLHistoryDblClick(); });
    connect(fSQLHistory_, &QTreeView::expanded, this, [this] { historyExpandClick_ = true; });
    connect(fSQLHistory_, &QTreeView::collapsed, this, [this] { historyExpandClick_ = true; });
    connect(fSQLHistory_, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // Sets historyFocus_ and the state of the entries before the menu appears, since the
        // commands act on historyFocus_ and not on the mouse position.
        MSQLHistoryPopup(at);
        mSQLHistory_->popup(fSQLHistory_->viewport()->mapToGlobal(at));
    });
    // The cast is valid only after the type test. A true result keeps the key from the tree.
    fSQLHistory_->installEventFilter(new TEventHook(fSQLHistory_, [this](QObject *, QEvent *event) {
        return event->type() == QEvent::KeyPress && FSQLHistoryKeyPress(static_cast<QKeyEvent *>(event));
    }));
    // A click that only opens or closes a node is told by the expand and collapse it causes.
    fSQLHistory_->viewport()->installEventFilter(new TEventHook(fSQLHistory_, [this](QObject *, QEvent *event) {
        // The press clears the flag, an expand or collapse caused by the click sets it, and
        // FSQLHistoryClick reads it when the click is complete.
        if (event->type() == QEvent::MouseButtonPress)
            historyExpandClick_ = false;
        return false;
    }));
    pSQLHistory_->installEventFilter(new TEventHook(pSQLHistory_, [this](QObject *, QEvent *event) {
        // SQLHistoryRefresh does nothing while the panel is hidden, so entries written in the
        // meantime are added here. The panel no longer counts as hidden when its Show event
        // arrives.
        if (event->type() == QEvent::Show)
            SQLHistoryRefresh();
        return false;
    }));

    // The popup: the copy entry made elsewhere moves to its place among the others.
    QMenu *popup = mSQLHistory_;
    QAction *copy = FindMenuItem(popup, u"miHCopy"_s);
    // removeAction takes the action out of the menu without deleting it, so the same object can be
    // added again further down.
    if (copy)
        popup->removeAction(copy);
    const auto item = [popup](const QString &name, QAction *action, std::function<void()> onClick) {
        auto *entry = new TMenuItem(name, action, popup);
        if (onClick)
            entry->SetOnClick(std::move(onClick));
        popup->addAction(entry);
        return entry;
    };
    // These entries start without a caption. Their object names are the keys by which
    // SQLHistoryTexts and SQLHistorySetMenuItems find them again, so a renamed entry must be
    // renamed there too.
    const auto own = [this, popup](const QString &name, std::function<void()> onClick) {
        QAction *entry = popup->addAction(QString());
        entry->setObjectName(name);
        connect(entry, &QAction::triggered, this, std::move(onClick));
        return entry;
    };
    item(u"miHExpand"_s, actions_.Client(u"aPExpand"_s), [this] {
        if (historyFocus_.isValid())
            fSQLHistory_->expand(historyFocus_);
    });
    item(u"miHCollapse"_s, actions_.Client(u"aPCollapse"_s), [this] {
        if (historyFocus_.isValid())
            fSQLHistory_->collapse(historyFocus_);
    });
    popup->addSeparator();
    own(u"miHOpen"_s, [this] { miHOpenClick(); });
    own(u"miHStatementIntoPlainSQL"_s, [this] { miHStatementIntoPlainSQLClick(); });
    popup->addSeparator();
    own(u"miHRun"_s, [this] { miHRunClick(); });
    popup->addSeparator();
    if (copy)
        popup->addAction(copy);
    popup->addSeparator();
    miHProperties_ = own(u"miHProperties"_s, [this] { miHPropertiesClick(); });
    // Its short-cut works while the tree has the focus, without the popup open.
    miHProperties_->setShortcutContext(Qt::WidgetShortcut);
    // A widget short-cut fires only for a widget that holds the action. The key itself is set in
    // FSQLHistoryEnter and removed in FSQLHistoryExit.
    fSQLHistory_->addAction(miHProperties_);
    // Comes last because the captions are set by looking up entries that must already be in the
    // popup.
    SQLHistoryTexts();
}

void TEditorPane::SQLHistoryTexts()
{
    QMenu *popup = mSQLHistory_;
    TPPreferences *preferences = actions_.Preferences();
    if (!preferences || !popup)
        return;
    TPPreferences &prefs = *preferences;
    // A name not in the popup is passed over. The caption for the plain SQL entry joins two
    // strings with an arrow; the first loses its ampersand so that it adds no second mnemonic.
    const auto set = [popup](const QString &name, const QString &text) {
        if (QAction *entry = FindMenuItem(popup, name))
            entry->setText(text);
    };
    set(u"miHOpen"_s, prefs.LoadStr(115));
    set(u"miHStatementIntoPlainSQL"_s, prefs.LoadStr(794).remove(u'&') + u" -> "_s + prefs.LoadStr(20));
    set(u"miHRun"_s, actions_.Main(u"aDRun"_s)->text());
    set(u"miHProperties"_s, prefs.LoadStr(684));
}

// ---------------------------------------------------------------------------------------------
// Writing and showing entries

void TEditorPane::SQLHistoryWrite(const QString &sql)
{
    TSSession *session = Session();
    if (!session || !connection_)
        return;
    // Scripts are not recorded, nor a statement that carries a password.
    QString first;
    // Text that goes on after its first statement differs from that statement and is taken for a
    // script.
    SQLFirstStmt(sql, first);
    if (first != sql || KeepOutOfHistory(sql))
        return;
    QDomElement root = session->GetHistoryNode();
    if (root.isNull())
        return;

    TMySQLDataSet *dataSet = ResultDataSet();
    // Without an open data set that has fields, the entry is a statement with 0 fields and 0
    // records. The data set is read for the counts only when this holds, so a null one does no
    // harm.
    const bool result = dataSet && dataSet->Active() && dataSet->FieldCount() > 0;
    QDomDocument document = root.ownerDocument();
    QDomElement entry = document.createElement(u"sql"_s);
    entry.setAttribute(u"type"_s, result ? u"query"_s : u"statement"_s);
    bool storable = true;
    const auto add = [&document, &entry, &storable](const QString &name, const QString &text) {
        // Once false, this stays false. The remaining children are still built, but the whole
        // entry is dropped before it is attached.
        storable = storable && XMLCanHold(text);
        entry.appendChild(document.createElement(name)).appendChild(document.createTextNode(text));
    };
    // Entries carry the server's time: with an offset of 3600000 ms, a statement run at 23:30 is
    // stored as 00:30 of the next day.
    const QDateTime now = THistoryModel::Now().addMSecs(connection_->ServerTimeOffsetMs);
    add(u"database"_s, connection_->DatabaseName());
    add(u"datetime"_s, THistoryModel::NumberText(THistoryModel::DayNumber(now)));
    add(u"fields"_s, QString::number(result ? dataSet->FieldCount() : 0));
    add(u"records"_s, QString::number(result ? dataSet->RecordCount() : 0));
    // A count of 0 is written, a negative one is left out.
    if (dataSet && dataSet->RowsAffected >= 0)
        add(u"rows_affected"_s, QString::number(dataSet->RowsAffected));
    add(u"sql"_s, sql);
    if (dataSet && !dataSet->Info.isEmpty())
        add(u"info"_s, dataSet->Info);
    // Stored divided by 86400: 43.2 becomes 0.0005. Whoever reads the value must multiply it back.
    add(u"execution_time"_s, THistoryModel::NumberText(connection_->LastExecution().ExecutionTime / 86400.0));
    // The id belongs to the last statement on this handle, so it has to be read before another one
    // runs. It is 0 when the statement generated none, and then nothing is written.
    if (connection_->Lib() && connection_->GetHandle())
        if (const quint64 id = quint64(connection_->Lib()->mysql_insert_id(connection_->GetHandle())); id > 0)
            add(u"insert_id"_s, QString::number(id));
    // Kept out rather than changed: running an entry again must run what ran.
    if (!storable)
        return;
    // Until here the entry hangs on no parent, so the returns above leave the history as it was.
    root.appendChild(entry);

    session->SaveHistory();
    SQLHistoryRefresh();
}

void TEditorPane::SQLHistoryRefresh()
{
    // Skipping is harmless: the panel's Show event calls this again.
    if (!historyModel_ || pSQLHistory_->isHidden())
        return;
    TSSession *session = Session();
    if (!session)
        return;
    const QDomElement root = session->GetHistoryNode();
    // The last entry the model took marks where to go on. The walk follows that element's own
    // siblings, so it must belong to the same tree that SQLHistoryWrite appends to.
    const QDomElement shown = historyModel_->LastEntry();
    QModelIndex day;
    // With five entries in the history and three shown, this starts at the fourth; with an empty
    // model it starts at the first child. Nodes that are not sql elements are skipped.
    for (QDomNode node = shown.isNull() ? root.firstChild() : shown.nextSibling(); !node.isNull();
         node = node.nextSibling())
        if (const QDomElement entry = node.toElement(); !entry.isNull() && entry.tagName() == u"sql"_s)
            day = historyModel_->Add(entry);
    if (day.isValid()) {
        fSQLHistory_->expand(day);
        // The expand above has raised the flag through its signal. Left set, it would pass for a
        // click on the node's arrow.
        historyExpandClick_ = false;
        // Waits for the event loop so that the new rows are laid out before the scroll. With the
        // tree as context, the call is dropped if the tree goes first.
        QTimer::singleShot(0, fSQLHistory_, [tree = fSQLHistory_] { tree->scrollToBottom(); });
    }
    // The day of the last added entry takes the focus; when nothing was added there is none.
    historyFocus_ = day;
}

// ---------------------------------------------------------------------------------------------
// Tree events

void TEditorPane::FSQLHistoryChange(const QModelIndex &node)
{
    historyFocus_ = node;
    // Copy is bound to the tree while it has the focus: it follows the node the keys move to.
    if (actions_.HasMain() && Active() && fSQLHistory_->hasFocus()) {
        const int image = historyModel_->ImageIndex(node);
        // Copy is on for query and statement nodes, off for days and repeats. FSQLHistoryEnter and
        // SQLHistorySetMenuItems use the same rule and must change along with this one.
        actions_.Main(u"aECopy"_s)->setEnabled(image == THistoryModel::iiQuery || image == THistoryModel::iiStatement);
    }
}

void TEditorPane::FSQLHistoryClick(const QModelIndex &node)
{
    // A click on a day's caption opens that day and closes the others. If the click already opened
    // or closed a node, the others stay as they are.
    if (!historyExpandClick_ && node.isValid() && historyModel_->ImageIndex(node) == THistoryModel::iiDay) {
        for (int row = 0; row < historyModel_->rowCount(); ++row)
            if (const QModelIndex day = historyModel_->index(row, 0); day != node)
                fSQLHistory_->collapse(day);
        fSQLHistory_->expand(node);
    }
    // The calls above raise the flag again through their signals, so it is cleared at the very
    // end.
    historyExpandClick_ = false;
}

void TEditorPane::FSQLHistoryDblClick()
{
    historyFocus_ = fSQLHistory_->currentIndex();
    // An entry goes into the editor at the caret, as its popup entry does; what was typed stays.
    if (historyModel_ && IsEntryImage(historyModel_->ImageIndex(historyFocus_)))
        miHStatementIntoPlainSQLClick();
}

bool TEditorPane::FSQLHistoryKeyPress(QKeyEvent *event)
{
    // Enter on the numeric keypad arrives with the keypad modifier; without masking it, that key
    // would be refused below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    if ((event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) || modifiers != Qt::NoModifier
        || !fSQLHistory_->currentIndex().isValid()) // the tree edits no captions
        return false;
    historyFocus_ = fSQLHistory_->currentIndex();
    // Chooses the default action for this node: expand if it is closed, collapse if it is open,
    // none if it has no children. Return therefore toggles a node.
    SQLHistorySetMenuItems();
    if (QMenu *popup = mSQLHistory_; popup && popup->defaultAction()
                                                      && popup->defaultAction()->isEnabled())
        popup->defaultAction()->trigger();
    // The key counts as handled even when there was no default action to run.
    return true;
}

void TEditorPane::FSQLHistoryEnter()
{
    if (!Active() || !actions_.HasMain())
        return;
    TMainAction *copy = actions_.Main(u"aECopy"_s);
    // Copy is shared with the rest of the window and is borrowed while the tree has the focus. The
    // handler reads historyFocus_ when it runs, so it follows later moves in the tree.
    copy->OnExecute = [this] {
        if (historyModel_ && historyFocus_.isValid() && IsEntryImage(historyModel_->ImageIndex(historyFocus_)))
            QApplication::clipboard()->setText(EntrySQL(historyModel_->Entry(historyFocus_)));
    };
    copy->setEnabled(historyFocus_.isValid() && (historyModel_->ImageIndex(historyFocus_) == THistoryModel::iiQuery
                                                 || historyModel_->ImageIndex(historyFocus_) == THistoryModel::iiStatement));
    miHProperties_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Return));
}

void TEditorPane::FSQLHistoryExit()
{
    // Active() is not asked here, unlike on entering: the handler holds this pane and has to come
    // off even if the pane is no longer the active one.
    if (actions_.HasMain()) {
        TMainAction *copy = actions_.Main(u"aECopy"_s);
        copy->OnExecute = nullptr;
        copy->setEnabled(false);
    }
    miHProperties_->setShortcut(QKeySequence());
}

void TEditorPane::SQLHistorySetMenuItems()
{
    QMenu *popup = mSQLHistory_;
    if (!popup || !historyModel_)
        return;
    const QModelIndex node = historyFocus_;
    const int image = historyModel_->ImageIndex(node);
    const bool entry = IsEntryImage(image);
    const bool expanded = node.isValid() && fSQLHistory_->isExpanded(node);
    // A node without children is neither expandable nor expanded, so it gets no default action
    // below.
    const bool canExpand = node.isValid() && historyModel_->hasChildren(node) && !expanded;
    if (actions_.HasMain())
        actions_.Main(u"aECopy"_s)->setEnabled(image == THistoryModel::iiQuery || image == THistoryModel::iiStatement);
    actions_.Client(u"aPExpand"_s)->setEnabled(canExpand);
    actions_.Client(u"aPCollapse"_s)->setEnabled(expanded);
    // Open and insert are offered only while the SQL editor is showing. Run is offered in every
    // view, because its handler switches to the editor itself.
    const bool editor = sight_.View() == vwSQLEditor;
    FindMenuItem(popup, u"miHOpen"_s)->setEnabled(entry && editor);
    FindMenuItem(popup, u"miHStatementIntoPlainSQL"_s)->setEnabled(entry && editor);
    FindMenuItem(popup, u"miHRun"_s)->setEnabled(entry);
    // An entry with nodes below it has no properties of its own to show here.
    miHProperties_->setEnabled(entry && !historyModel_->hasChildren(node));
    popup->setDefaultAction(canExpand ? FindMenuItem(popup, u"miHExpand"_s)
                            : expanded ? FindMenuItem(popup, u"miHCollapse"_s)
                                       : nullptr);
    UpdateMenuItemVisibility(popup);
}

void TEditorPane::MSQLHistoryPopup(const QPoint &position)
{
    // Beside the nodes this is an invalid index, for which FocusEntry finds no entry.
    historyFocus_ = fSQLHistory_->indexAt(position);
    SQLHistorySetMenuItems();
}

// ---------------------------------------------------------------------------------------------
// Commands on the focus entry

void TEditorPane::miHOpenClick()
{
    const QDomElement entry = FocusEntry(historyModel_, historyFocus_);
    if (entry.isNull())
        return;
    sight_.SetView(vwSQLEditor);
    // The switch may not take place, so the view is read back; the editor's text is replaced only
    // when the editor is really showing.
    if (sight_.View() != vwSQLEditor)
        return;
    fQuery_->setText(EntrySQL(entry));
    fQuery_->setFocus();
}

void TEditorPane::miHStatementIntoPlainSQLClick()
{
    const QDomElement entry = FocusEntry(historyModel_, historyFocus_);
    if (entry.isNull())
        return;
    sight_.SetView(vwSQLEditor);
    if (sight_.View() == vwSQLEditor)
        InsertIntoEditor(EntrySQL(entry));
}

QString TEditorPane::HistoryRunSQL()
{
    const QDomElement entry = FocusEntry(historyModel_, historyFocus_);
    if (entry.isNull())
        return {};
    const QString database = entry.firstChildElement(u"database"_s).text();
    const QString sql = EntrySQL(entry);
    // Selecting the database in the navigator is tried first. If the selection then matches, the
    // statement runs alone; otherwise a USE of that database is put in front of it on a line of
    // its own.
    sight_.SelectDatabaseNode(database);
    if (sight_.SelectedDatabase() == database)
        return sql;
    return u"USE "_s + connection_->EscapeIdentifier(database) + u";\r\n"_s + sql;
}

void TEditorPane::miHRunClick()
{
    if (FocusEntry(historyModel_, historyFocus_).isNull())
        return;
    sight_.SetView(vwSQLEditor);
    // HistoryRunSQL also moves the navigator's selection, so it is called only once the editor is
    // showing and the run goes ahead.
    if (sight_.View() == vwSQLEditor)
        ExecuteSQL(this, HistoryRunSQL());
}

void TEditorPane::miHPropertiesClick()
{
    const QDomElement entry = FocusEntry(historyModel_, historyFocus_);
    TStatementDialog *dialog = DStatement();
    if (entry.isNull() || !dialog)
        return;
    // Fills the dialog from the entry, which has to happen before it is shown.
    THistoryModel::EntryFacts(entry, *dialog);
    dialog->Execute();
}

} // namespace vx
