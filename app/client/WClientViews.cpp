// The client window's views, panes, addresses and texts.

#include "app/client/WClient.h"

#include "access/MySQLDataSet.h"
#include "access/MySQLTable.h"
#include "app/client/ClientActions.h"
#include "app/client/ClientObjectActions.h"
#include "app/client/ClientStatusBar.h"
#include "app/editor/LogMemo.h"
#include "app/editor/SQLMemo.h"
#include "app/grid/DBMySQLGrid.h"
#include "app/base/MainAction.h"
#include "app/base/ProgramServices.h"
#include "app/navigator/NavigatorModel.h"
#include "app/base/ObjectKinds.h"
#include "app/panes/BookmarksPane.h"
#include "app/panes/DataBrowserPane.h"
#include "app/panes/EditorPane.h"
#include "app/panes/ExplorerPane.h"
#include "app/panes/NavigatorPane.h"
#include "model/Connection.h"
#include "model/Table.h"
#include "settings/Preferences.h"
#include "settings/Session.h"
#include "settings/URI.h"
#include "settings/forms/UIFunctions.h"

#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// The text comes in by value, so the caller's string stays as it is. Each ampersand goes, a
// doubled one too: "Cut && &Paste" becomes "Cut  Paste".
QString WithoutAmpersand(QString text)
{
    return text.remove(u'&');
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Views

quint8 TWClient::GetView() const
{
    // The window's own state: a view action is checked by Qt before its handler runs.
    return currentView_;
}

// SetView may refuse, and it reports this only by leaving currentView_ as it was. Comparing the
// view afterwards therefore tells whether the switch took place, and a refused one leaves the
// focus alone.
void TWClient::ViewActionExecute(quint8 view)
{
    SetView(view);
    if (GetView() != view)
        return; // refused
    // ViewControl checks just the panel's own hidden flag. isVisible also needs every parent to be
    // shown, so no focus is asked for while the window itself is still hidden.
    if (QWidget *control = ViewControl(view); control && control->isVisible())
        control->setFocus();
}

// Gives the widget that takes the focus in a view, or null when that view's panel is hidden.
// Callers must test the result.
QWidget *TWClient::ViewControl(quint8 view) const
{
    switch (view) {
    case vwObjectBrowser: return navigator_->ListPanel()->isHidden() ? nullptr : navigator_->ListView();
    case vwDataBrowser: return dataBrowser_->ResultPanel()->isHidden() ? nullptr : dataBrowser_->Grid();
    default: return editor_->EditorPanel()->isHidden() ? nullptr : editor_->Memo();
    }
}

// Switches the view, then lets ViewChanged lay out the window for it. When the navigator refuses,
// neither the view nor the selection changes.
void TWClient::SetView(quint8 view)
{
    // The comparison comes first, so asking for the view that is already open does not put the
    // question to NavigatorChanging.
    if (view != GetView() && navigator_->NavigatorChanging()) {
        // Set before ViewChanged, which reads the view back through GetView and would otherwise
        // lay out the old one.
        currentView_ = view;
        // The two views need different selections. The data browser needs something table-like and
        // falls back on LastTable if there is one. The editor works on a server or a database, so
        // a selected table or table part gives way to its database.
        if (view == vwDataBrowser && !kind::IsTableLike(navigator_->SelectedImageIndex()) &&
            !navigator_->LastTable.isEmpty())
            navigator_->SelectNode(kind::Table, navigator_->SelectedDatabase(), navigator_->LastTable);
        else if (view == vwSQLEditor && navigator_->SelectedImageIndex() != kind::Server &&
                 navigator_->SelectedImageIndex() != kind::Database && navigator_->SelectedImageIndex() != kind::None)
            navigator_->SelectNode(navigator_->SelectedDatabase().isEmpty() ? kind::Server : kind::Database,
                                   navigator_->SelectedDatabase());
        // A null sender still gets the full layout, as it is not this window, but ViewChanged then
        // leaves the focus where it is.
        ViewChanged(nullptr);
        navigator_->LastKind = navigator_->SelectedImageIndex();
    }
    // Outside the condition on purpose: Qt has already checked the clicked action, so a refused
    // switch must set the checks back.
    ShowViewChecks();
}

// The view actions and buttons show the view, also after a refused switch.
void TWClient::ShowViewChecks()
{
    const quint8 current = GetView();
    // The view actions belong to the whole program, so they are touched only while active_ is set.
    // The buttons below are the window's own and follow in any case.
    if (TProgramServices *main = ProgramServices(); main && active_) {
        main->Action(u"aVObjectBrowser"_s)->setChecked(current == vwObjectBrowser);
        main->Action(u"aVDataBrowser"_s)->setChecked(current == vwDataBrowser);
        main->Action(u"aVSQLEditor"_s)->setChecked(current == vwSQLEditor);
    }
    bObjectBrowser_->setChecked(current == vwObjectBrowser);
    bDataBrowser_->setChecked(current == vwDataBrowser);
    bSQLEditor_->setChecked(current == vwSQLEditor);
}

// The sender decides how much is done. This window as sender skips the panes and data, and only
// the actions, address and status bar are brought up to date. Null does everything but move the
// focus, and so does the navigator's tree, which keeps the focus while the user walks through it.
void TWClient::ViewChanged(QObject *sender)
{
    const quint8 view = GetView();
    if (sender != this) {
        // The data set of the view: the selected table's rows, or the editor's result.
        TCTable *table = view == vwDataBrowser && kind::IsTableLike(navigator_->SelectedImageIndex())
                             ? navigator_->SelectedTableObject()
                             : nullptr;
        // In the object browser both choices fall through to null, because table is set only for
        // the data browser. A table may also have no data set yet, so every use below tests for
        // null.
        TMySQLDataSet *dataSet = view == vwSQLEditor ? editor_->ResultDataSet() : table ? table->GetDataSet() : nullptr;
        if (dataSet)
            dataBrowser_->BindErrors(*dataSet);

        tbDefinitions_->setVisible(view == vwObjectBrowser);
        dataBrowser_->ToolBar()->setVisible(view == vwDataBrowser);
        editor_->ToolBar()->setVisible(view == vwSQLEditor);

        // The result's height under the editor is the user's.
        if (QWidget *result = dataBrowser_->ResultPanel();
            !result->isHidden() && !editor_->EditorPanel()->isHidden() && result->height() > 0)
            ResultHeight = result->height();

        if (view == vwObjectBrowser)
            navigator_->SetListStyle(!actions_->ClientAction(u"aVList"_s)->isChecked());
        else if (view == vwDataBrowser)
            navigator_->ShowListView(true);

        // FieldCount is asked only of an open data set; a closed or absent one counts as having no
        // fields.
        const TClientPanes panes =
            ClientPanes(view, navigator_->SelectedImageIndex(), dataSet != nullptr, dataSet && dataSet->Active(),
                        dataSet && dataSet->Active() ? dataSet->FieldCount() : 0);
        ApplyPanes(panes);

        // A closed data set is bound even when the result pane stays hidden. In the remaining
        // cases the grid keeps its former data set, which RefreshContent compares with the view's
        // own.
        if (panes.Result || (dataSet && !dataSet->Active()))
            dataBrowser_->SetGridDataSet(dataSet);

        // Rows that are already open need just their columns set up again. A table without an open
        // data set has to be queried first.
        if (view != vwDataBrowser)
            RefreshContent(sender);
        else if (table && dataSet && dataSet->Active())
            dataBrowser_->GridSetup(sender);
        else if (table)
            dataBrowser_->DataBrowserQuery(sender);

        if (sender && sender != navigator_->Tree() && !kind::IsTablePart(navigator_->SelectedImageIndex()))
            if (QWidget *control = ViewControl(view))
                control->setFocus();
    }
    UpdateViewActions();
    AddressChanged(sender);
    UpdateStatusBar();
    currentView_ = view;
}

// Carries out what ClientPanes decided. ViewChanged must have stored ResultHeight before this
// runs.
void TWClient::ApplyPanes(const TClientPanes &panes)
{
    editor_->EditorPanel()->setVisible(panes.Editor);
    navigator_->ListPanel()->setVisible(panes.List);
    QWidget *result = dataBrowser_->ResultPanel();
    result->setVisible(panes.Result);
    dataBrowser_->ResultStatusBar()->hide();
    // Under the editor the result keeps its height; alone it fills the content.
    if (panes.Result && panes.Editor && ResultHeight > 0) {
        // The result may not push the editor below its minimum. With a total of 400, minimums of
        // 80 for the editor and 50 for the result, and a remembered 350, the upper bound is 320,
        // so the sizes become 0, 80 and 320. The inner qMax keeps the upper bound from falling
        // below the lower one in a very low window, which qBound requires.
        const int total = sResult_->height();
        const int height = qBound(result->minimumHeight(), ResultHeight,
                                  qMax(result->minimumHeight(), total - editor_->EditorPanel()->minimumHeight()));
        sResult_->setSizes({0, qMax(0, total - height), height});
    }
}

// Enables the actions that fit the view, the selection and the editor's text. It changes no view
// and no selection, so ViewChanged can call it for any sender.
void TWClient::UpdateViewActions()
{
    TProgramServices *main = ProgramServices();
    const quint8 view = GetView();
    // The data browser is offered for a table-like selection, or when LastTable lies in the
    // database still selected, because SetView can then go back to it. The test for an empty
    // LastDatabase keeps two empty names from counting as a match.
    const bool dataBrowser =
        kind::IsTableLike(navigator_->SelectedImageIndex()) ||
        (!navigator_->LastDatabase.isEmpty() && navigator_->LastDatabase == navigator_->SelectedDatabase() &&
         !navigator_->LastTable.isEmpty());
    if (main && active_) {
        main->Action(u"aVObjectBrowser"_s)->setEnabled(true);
        main->Action(u"aVSQLEditor"_s)->setEnabled(true);
        main->Action(u"aVDataBrowser"_s)->setEnabled(dataBrowser);
        const bool editor = view == vwSQLEditor;
        const bool text = editor_->Memo()->length() > 0; // without copying a big text
        main->Action(u"aFOpen"_s)->setEnabled(editor);
        // Saving needs changed text, while saving under another name needs just some text.
        main->Action(u"aFSave"_s)->setEnabled(editor && text && editor_->Memo()->isModified());
        main->Action(u"aFSaveAs"_s)->setEnabled(editor && text);
        main->Action(u"aDRun"_s)->setEnabled(editor && text);
        main->Action(u"aDRunSelection"_s)->setEnabled(editor && text);
        TSSession *session = Session();
        main->Action(u"aFRecentOpen"_s)->setEnabled(editor && session && session->Window
                                                    && session->Window->FilenameMRU->Count() > 0);
    }
    actions_->ClientAction(u"aVList"_s)->setEnabled(view == vwObjectBrowser);
    actions_->ClientAction(u"aVReport"_s)->setEnabled(view == vwObjectBrowser);
    tbListViewStyle_->setEnabled(view == vwObjectBrowser);
    dataBrowser_->SetApplyEnabled(kind::IsTableLike(navigator_->SelectedImageIndex()));
    // Repeated here because ViewChanged is also called without SetView, as SetAddress does, and
    // ShowViewChecks does not run then.
    bObjectBrowser_->setChecked(view == vwObjectBrowser);
    bDataBrowser_->setChecked(view == vwDataBrowser);
    bSQLEditor_->setChecked(view == vwSQLEditor);
}

// Brings the content of the current view up to date without touching the panes. A view whose list
// is hidden or whose grid shows another data set is left alone.
void TWClient::RefreshContent(QObject *sender)
{
    if (GetView() == vwObjectBrowser && !navigator_->ListPanel()->isHidden()) {
        navigator_->ListViewRefresh(sender);
    } else if (GetView() == vwDataBrowser && kind::IsTableLike(navigator_->SelectedImageIndex())) {
        TCTable *table = navigator_->SelectedTableObject();
        // The grid already shows this table, so setting up its columns is enough; otherwise the
        // rows are queried.
        if (table && dataBrowser_->Grid()->DataSet() && dataBrowser_->Grid()->DataSet() == table->DataSet.get())
            dataBrowser_->GridSetup(sender);
        else if (table)
            dataBrowser_->DataBrowserQuery(sender);
    } else if (GetView() == vwSQLEditor && dataBrowser_->Grid()->DataSet() &&
               dataBrowser_->Grid()->DataSet() == editor_->ResultDataSet()) {
        // Back from the data browser: the result's columns as they were left.
        dataBrowser_->GridSetup(sender);
    }
}

// ---------------------------------------------------------------------------------------------
// Addresses

QString TWClient::GetAddress() const
{
    // Without a server there is no address, nor a place to ask for.
    if (const TSSession *session = Session(); !session || !session->Connection)
        return {};
    TAddressPlace place;
    // The place is gathered from the window's present state, so the address is worked out anew at
    // each call and nothing has to be kept in step.
    place.View = GetView();
    place.Database = navigator_->SelectedDatabase();
    place.Table = navigator_->SelectedTable();
    // The open table browser's filter and offset come along: the address shows these rows.
    if (GetView() == vwDataBrowser)
        if (auto *rows = qobject_cast<TMySQLTable *>(dataBrowser_->Grid()->DataSet()); rows && rows->Active()) {
            // Filter and offset stay unset when they would say nothing: an offset of 200 is
            // written as "200", one of 0 is left out.
            if (!rows->FilterSQL().isEmpty())
                place.Filter = rows->FilterSQL();
            if (rows->Query().Offset > 0)
                place.Offset = QString::number(rows->Query().Offset);
        }
    if (GetView() == vwSQLEditor && !editor_->SQLFileName.isEmpty()) {
        try {
            // Made absolute so that the address does not depend on the working directory.
            place.File = FilenameToURL(QFileInfo(editor_->SQLFileName).absoluteFilePath());
        } catch (const std::exception &) {
            // A name that makes no file URL stays out of the address.
        }
    }
    return addresses_->AddressOf(place);
}

// Goes to the place an address names. It returns false when the text is no address, or when the
// navigator or the unsaved text holds it back; these tests come before the selection is changed.
bool TWClient::SetAddress(const QString &text, TAddressOrigin origin)
{
    const std::optional<TAddressPlace> address = addresses_->PlaceOf(text);
    if (!address)
        return false;
    quint8 view = address->View;

    if (!navigator_->NavigatorChanging())
        return false;
    // A reference into address, which lives until the end of the method.
    const std::optional<QString> &file = address->File;
    // The editor's unsaved text is asked for before a file takes its place.
    if (file && editor_->Memo()->isModified() && !CloseQuery())
        return false;
    QString database = address->Database;
    if (!database.isEmpty() && connection_) {
        // The database as the server spells it; an unknown one leaves the server selected.
        TCDatabase *found = connection_->Connected() ? connection_->DatabaseByName(database) : nullptr;
        // Only an open connection can tell that a name is unknown. Without one the name is kept as
        // the address gives it.
        if (connection_->Connected() && !found)
            database.clear();
    }
    if (database.isEmpty())
        navigator_->SelectNode(kind::Server);
    else if (address->Table.isEmpty())
        navigator_->SelectNode(kind::Database, database);
    else
        navigator_->SelectNode(kind::Table, database, address->Table);
    // Checked after the selection, because what was really selected decides. A data browser
    // address without a table ends in the object browser, and so does an editor address that names
    // a table.
    if (view == vwDataBrowser && !kind::IsTableLike(navigator_->SelectedImageIndex()))
        view = vwObjectBrowser;
    if (view == vwSQLEditor && navigator_->SelectedImageIndex() == kind::Table)
        view = vwObjectBrowser;
    // GetAddress puts SQLFileName into the editor's address, so a name left from an earlier file
    // would show up in the new one.
    if (!opening_ && view == vwSQLEditor)
        editor_->SQLFileName.clear();

    // Taken only now that the view is final: if the data browser gave way to the object browser,
    // both are dropped.
    const std::optional<QString> filter = view == vwDataBrowser ? address->Filter : std::nullopt;
    const std::optional<QString> offset = view == vwDataBrowser ? address->Offset : std::nullopt;
    // The old query is cleared before the view changes, since ViewChanged may start a query at
    // once.
    if ((filter || offset) && !opening_)
        dataBrowser_->ClearBrowserQuery();

    // SetView does nothing but refresh the checks when the view stays the same, so the new
    // selection is shown by calling ViewChanged directly. The tree as sender leaves the focus
    // alone.
    if (view == GetView())
        ViewChanged(navigator_->Tree());
    else
        SetView(view);
    // Only an address from the window itself has its filter and offset applied. From elsewhere an
    // offset has no effect.
    if (origin == TAddressOrigin::Window && (filter || offset)) {
        dataBrowser_->ApplyAddressQuery(filter, offset);
    } else if (filter) {
        // A filter from outside is shown, never run: the user applies it or not.
        dataBrowser_->SetBrowserFilter(*filter);
    }
    // Opened last, when the selection and view are in place. The origin goes along with the wish
    // to execute, so the receiver knows where it came from.
    if (file)
        addresses_->OpenAddressFile(*file, address->Execute, origin);
    return true;
}

void TWClient::AddressChanged(QObject *sender)
{
    // The two flags tell whether this window sent the change and whether there was a sender at
    // all: null gives false and false, the tree false and true.
    addresses_->AddressChanged(sender == this, sender != nullptr);
    SendMessage(this, CM_UPDATECAPTION);
}

// ---------------------------------------------------------------------------------------------
// Panes

void TWClient::SidePaneExecute(const QString &actionName)
{
    TProgramServices *main = ProgramServices();
    QAction *action = main->Action(actionName);
    // Qt has already toggled the action, so its check mark is the state wanted, not the one
    // before.
    const bool shown = action->isChecked();
    const struct {
        const char *Action;
        QWidget *Pane;
        QWidget *Control;
    } panes[] = {
        {"aVNavigator", navigator_->NavigatorPanel(), navigator_->Tree()},
        {"aVBookmarks", bookmarks_, bookmarks_->List()},
        {"aVExplorer", explorer_, explorer_->Files()},
        {"aVSQLHistory", editor_->HistoryPanel(), editor_->HistoryTree()},
    };
    QWidget *control = nullptr;
    for (const auto &pane : panes) {
        const bool self = actionName == QLatin1String(pane.Action);
        // The side bar holds one pane at a time. setChecked does not emit triggered, so unchecking
        // the others does not count as the user choosing them.
        if (!self)
            main->Action(QString::fromLatin1(pane.Action))->setChecked(false);
        pane.Pane->setVisible(self && shown);
        if (self)
            control = pane.Control;
    }
    pSideBar_->setVisible(shown);
    if (shown) {
        // Must follow the loop, because the caption is taken from the pane that is not hidden.
        UpdateSideBarCaption();
        if (control)
            control->setFocus();
    }
}

void TWClient::UpdateSideBarCaption()
{
    TProgramServices *main = ProgramServices();
    if (!main)
        return;
    const struct {
        QWidget *Pane;
        int Text;
    } panes[] = {{navigator_->NavigatorPanel(), 10}, {bookmarks_, 727}, {explorer_, 435}, {editor_->HistoryPanel(), 807}};
    // isHidden looks at the pane's own flag, so this also works while the side bar or the window
    // is not shown. The numbers above are text numbers for LoadStr.
    for (const auto &pane : panes)
        if (!pane.Pane->isHidden()) {
            bSideBar_->setText(WithoutAmpersand(main->Preferences().LoadStr(pane.Text)) + u':');
            return;
        }
}

void TWClient::SQLLogExecute()
{
    const bool shown = ProgramServices()->Action(u"aVSQLLog"_s)->isChecked();
    pLog_->setVisible(shown);
    if (shown) {
        // Flushed first, so that lines() counts what this adds. Lines are numbered from 0, hence
        // the last is lines() - 1.
        log_->Flush();
        log_->ensureLineVisible(log_->lines() - 1);
    }
}

void TWClient::AddressBarExecute()
{
    pAddressBar_->setVisible(ProgramServices()->Action(u"aVAddressBar"_s)->isChecked());
}

// Makes one of the two refresh actions the default in the menu and on the buttons, and runs it at
// once if asked.
void TWClient::RefreshDefault(bool all, bool run)
{
    QMenu *refresh = actions_->PopupMenu(u"MRefresh"_s);
    const QList<QAction *> items = refresh->actions();
    // value gives null for a missing entry, where indexing would run past the list; a null default
    // action just clears the menu's default.
    refresh->setDefaultAction(items.value(all ? 1 : 0));
    TMainAction *chosen = actions_->ClientAction(all ? u"aVRefreshAll"_s : u"aVRefresh"_s);
    for (QToolButton *button : refreshButtons_)
        button->setDefaultAction(chosen);
    TProgramServices *main = ProgramServices();
    if (main) {
        // The icon moves to the chosen action and the other one loses it.
        actions_->ClientAction(u"aVRefresh"_s)->setIcon(all ? QIcon() : main->Action(u"aVRefresh"_s)->icon());
        actions_->ClientAction(u"aVRefreshAll"_s)->setIcon(all ? main->Action(u"aVRefresh"_s)->icon() : QIcon());
    }
    if (run)
        chosen->trigger();
}

// ---------------------------------------------------------------------------------------------
// Texts and looks

void TWClient::CMChangePreferences()
{
    TProgramServices *main = ProgramServices();
    if (!main)
        return;
    TPPreferences &prefs = main->Preferences();
    // The actions get their texts first, because the view buttons below copy theirs from their
    // default actions.
    actions_->ApplyTexts(prefs);
    UpdateSideBarCaption();
    for (QToolButton *view : {bObjectBrowser_, bDataBrowser_, bSQLEditor_})
        if (view->defaultAction())
            view->setText(WithoutAmpersand(view->defaultAction()->text()));
    // The first button stands for all three: without a default action there is no text to copy, so
    // it is loaded directly.
    if (!bObjectBrowser_->defaultAction()) {
        bObjectBrowser_->setText(WithoutAmpersand(prefs.LoadStr(4)));
        bDataBrowser_->setText(WithoutAmpersand(prefs.LoadStr(5)));
        bSQLEditor_->setText(WithoutAmpersand(prefs.LoadStr(6)));
    }
    tbListViewStyle_->setText(WithoutAmpersand(prefs.LoadStr(9)));
    tbListViewStyle_->setToolTip(tbListViewStyle_->text());
    editor_->SQLHistoryTexts();
    explorer_->ApplyTexts(prefs);

    // The "%1" stays in the text as the place each button's SetTextFormat gets to fill. Buttons
    // named "tbCreate..." take the first format, the others the second.
    const QString create = WithoutAmpersand(prefs.LoadStr(26)) + u" %1"_s;
    const QString remove = WithoutAmpersand(prefs.LoadStr(177)) + u" %1"_s;
    for (TMenuItem *button : definitionButtons_)
        button->SetTextFormat(button->objectName().startsWith(u"tbCreate"_s) ? create : remove);
    SetToolBarHints(tbDefinitions_);
    SetToolBarHints(editor_->ToolBar());
    dataBrowser_->ApplyTexts(prefs);
    dataBrowser_->ApplyGridLook(prefs);

    objectActions_->CMChangeObjectMenuTexts();
    editor_->Memo()->ApplyPreferences(prefs);
    log_->ApplyPreferences(prefs);
    log_->LineLimit = prefs.LogLineCount;

    // The list nodes and their texts follow the preferences once the tree is built.
    if (navigator_->Model() && navigator_->Model()->Root().isValid())
        navigator_->NavigatorRefresh(this);
    RefreshContent(this);
    // Sent last, so the font handler below works on a window that already has its new texts.
    SendMessage(this, CM_SYSFONTCHANGED);
}

void TWClient::CMSysFontChanged()
{
    TMainForm_Ext::CMSysFontChanged();
    // Without a connection only the base class's part is done.
    if (!connection_)
        return;
    // The "X" buttons as high as the window's characters, square.
    const int height = fontMetrics().height() + 4;
    for (QToolButton *close : {fbCloseSelector_, fbCloseLog_})
        close->setFixedSize(height, height);
    SendMessage(this, CM_UPDATECAPTION);
}

} // namespace vx
