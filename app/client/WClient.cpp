/*
 * Builds and runs one client window. The constructor creates the panes and joins them by signals
 * and callbacks, then makes controls, menus and tool bars, registers for the connection's events
 * and applies the stored settings. The first show posts CM_POSTSHOW, whose handler places the
 * frame, sizes the splitters and opens the start address or file before it clears opening_.
 * Destruction goes through FormDestroy, which stores the layout while panes and session are still
 * there, and then Release, where the panes let go of the connection before it is given back.
 */
#include "app/client/WClient.h"

#include "access/MySQLDataSet.h"
#include "app/base/ActionBinder.h"
#include "app/client/ActionEnabler.h"
#include "app/client/ClientActions.h"
#include "app/client/ClientObjectActions.h"
#include "app/client/ClientStatusBar.h"
#include "app/client/ClientTransactions.h"
#include "app/base/EventHook.h"
#include "app/editor/LogMemo.h"
#include "app/editor/SQLMemo.h"
#include "app/grid/DBMySQLGrid.h"
#include "app/client/ClientWindowEntry.h"
#include "app/base/MainAction.h"
#include "app/base/ProgramServices.h"
#include "app/base/ObjectKinds.h"
#include "app/panes/BookmarksPane.h"
#include "app/panes/DataBrowserPane.h"
#include "app/panes/EditorPane.h"
#include "app/panes/ExplorerPane.h"
#include "app/panes/NavigatorPane.h"
#include "model/Connection.h"
#include "model/Connections.h"
#include "settings/Preferences.h"
#include "settings/Session.h"
#include "settings/URI.h"
#include "settings/forms/ImageList.h"
#include "settings/forms/ToolBarButtons.h"
#include "settings/forms/UIFunctions.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <utility>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// Minimum sizes of the panes: no splitter drags one below them.
constexpr int SideBarMinWidth = 80;
constexpr int ContentMinWidth = 160;
constexpr int ContentMinHeight = 120;
constexpr int LogMinHeight = 40;
constexpr int ListMinHeight = 40;

// The object name is how a panel can be found later, so it is passed at creation.
QWidget *Panel(const QString &name, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(name);
    return panel;
}

QVBoxLayout *Column(QWidget *panel)
{
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// Gives one pane of a splitter its size; the first other visible pane takes up the difference.
void SetSplitterSize(QSplitter *splitter, int index, int size)
{
    // A stored size of 0 means that nothing was kept, and the splitter then stays as it is. The
    // same happens when no other pane is shown, since nothing could take up the difference.
    QList<int> sizes = splitter->sizes();
    if (index >= sizes.size() || size <= 0)
        return;
    int total = 0;
    for (int value : sizes)
        total += value;
    // isHidden asks for the pane's own flag, so a pane counts as shown even while the window
    // around it is not on the screen.
    for (int other = 0; other < sizes.size(); ++other)
        if (other != index && !splitter->widget(other)->isHidden()) {
            // With sizes 200 and 440, index 0 and size 150, the total is 640, wanted is 150 and
            // the other pane gets 440 + 200 - 150 = 490. A size of 700 is cut to the total of 640
            // and leaves the other 0, which the splitter then raises to that pane's minimum.
            const int wanted = qMin(size, total);
            sizes[other] = qMax(0, sizes[other] + sizes[index] - wanted);
            sizes[index] = wanted;
            splitter->setSizes(sizes);
            return;
        }
}

} // namespace

// The connection may be null: the code here tests for that, and Session() then gives null as well.
// The order in the body matters, because later steps dereference what earlier ones created.
TWClient::TWClient(QWidget *parent, int imageIndex, const QString &param, TCConnection *connection,
                   TClientTools tools)
    : TMainForm_Ext(parent), connection_(connection), param_(param), tools_(std::move(tools)), imageIndex_(imageIndex)
{
    setObjectName(u"WClient"_s);
    // Closing the window deletes it, so the destructor and with it FormDestroy run after a close
    // without a further call.
    setAttribute(Qt::WA_DeleteOnClose);
    // Painted whole by itself, in the colour its frame fills it with: a change inside the window
    // then leaves its frame and the area under it unpainted, and a frame works out its caption
    // cut to the title bar at every paint, even where no title bar is shown.
    setAutoFillBackground(true);
    // A provisional size; CMPostShow gives the frame its stored bounds or maximises it.
    resize(640, 440);

    // The actions come first, because the binder made next looks up the window's own actions by
    // name in them.
    actions_ = std::make_unique<TClientActions>(this);
    BindClientActions();
    actionBinder_ = std::make_unique<TActionBinder>(
        this, [this](const QString &name) { return actions_->ClientAction(name); }, [this] { return active_; });
    // The connection is asked for through a callback here, so after Release the answer is null.
    // The data browser, editor and navigator are handed the pointer itself, which is why Release
    // has to tell each of those three.
    transactions_ = std::make_unique<TClientTransactions>(this, *actionBinder_, [this] { return connection_; });
    // The callbacks name navigator_ and editor_, which are created further down. That works
    // because they capture the window and read the members when called, so none of them may be
    // called before the constructor has made the panes.
    dataBrowser_ = std::make_unique<TDataBrowserPane>(
        this, connection_, *actionBinder_,
        TBrowserSight{[this] { return GetView(); }, [this] { return navigator_->SelectedImageIndex(); },
                      [this] { return navigator_->SelectedTableObject(); }, [this] { return editor_->ResultDataSet(); },
                      [this] { return ExplorerFolder(); }, [this](const QString &folder) { SetExplorerFolder(folder); },
                      [this]() -> std::optional<TChosenColumn> {
                          // A column is named only while the navigator's tree or one of its object
                          // lists has the focus; with the focus in the editor, for example, the
                          // result is empty. The tree answers with its focused node, a list with
                          // its selected item.
                          QWidget *control = focusWidget();
                          if (!control || (control != navigator_->Tree() && !navigator_->IsObjectList(control)))
                              return std::nullopt;
                          if (control == navigator_->Tree())
                              return TChosenColumn{navigator_->FocusedDatabase(), navigator_->FocusedTable(),
                                                   navigator_->FocusedName()};
                          return TChosenColumn{navigator_->SelectedDatabase(), navigator_->SelectedTable(),
                                               navigator_->SelectedListItemName()};
                      }});
    connect(dataBrowser_.get(), &TDataBrowserPane::StatusChanged, this, [this] { UpdateStatusBar(); });
    connect(dataBrowser_.get(), &TDataBrowserPane::AddressChanged, this, [this] { AddressChanged(this); });
    TEditorSight editorSight;
    editorSight.View = [this] { return GetView(); };
    editorSight.SetView = [this](quint8 view) { SetView(view); };
    editorSight.SelectedDatabase = [this] { return navigator_->SelectedDatabase(); };
    editorSight.LastTable = [this] { return navigator_->LastTable; };
    editorSight.SelectDatabaseNode = [this](const QString &name) { navigator_->SelectDatabaseNode(name); };
    editorSight.Address = [this] { return GetAddress(); };
    editorSight.Opening = [this] { return opening_; };
    editorSight.CloseQuery = [this] { return CloseQuery(); };
    editorSight.ExplorerFolder = [this] { return ExplorerFolder(); };
    editorSight.SetExplorerFolder = [this](const QString &folder) { SetExplorerFolder(folder); };
    editorSight.BindResult = [this](TMySQLDataSet *dataSet) { ConnectResultEvents(dataSet); };
    // log_ is created later, in CreateControls, and is therefore read at the call instead of being
    // passed now.
    editorSight.Log = [this]() -> QWidget * { return log_; };
    editorSight.NodeDragOver = [this](QObject *source) { return navigator_->NavigatorDragOver(source); };
    editorSight.NodeDrop = [this](QObject *source) { navigator_->NavigatorDrop(source); };
    editor_ = std::make_unique<TEditorPane>(this, connection_, *actionBinder_, std::move(editorSight));
    TNavigatorSight navigatorSight;
    navigatorSight.View = [this] { return GetView(); };
    navigatorSight.Opening = [this] { return opening_; };
    navigatorSight.PostRow = [this](bool ask) { return dataBrowser_->PostRow(ask); };
    navigatorSight.GridDataSet = [this] { return dataBrowser_->GridDataSet(); };
    navigatorSight.PopupMenu = [this](const QString &name) { return actions_->PopupMenu(name); };
    navigatorSight.Window = [this] { return this; };
    navigator_ = std::make_unique<TNavigatorPane>(this, connection_, *actionBinder_, std::move(navigatorSight));
    // Dereferences navigator_, so it has to follow the navigator. addresses_, used in the last
    // callback, is set in CreateControls and must not be needed before that.
    objectActions_ = std::make_unique<TClientObjectActions>(
        *actionBinder_, *navigator_,
        TObjectActionsSight{
            [this] { return focusWidget(); }, [this] { return GetView(); },
            [this](const QString &name) { return actions_->PopupMenu(name); }, [this] { UpdateStatusBar(); },
            [this](const QString &name) { editor_->InsertIntoEditor(name); },
            [this] { dataBrowser_->aFExportChartExecute(); },
            [this](int type) {
                // The import and export tools are optional; with an empty function the command
                // does nothing.
                if (tools_.Import)
                    tools_.Import(*this, type);
            },
            [this](int type) {
                if (tools_.Export)
                    tools_.Export(*this, type);
            },
            [this](const QString &database, const QString &table) { addresses_->OpenInNewWindow(database, table); }});
    // The navigator's signals are connected after objectActions_ exists, because the handlers for
    // selection and list changes call it without a test.
    connect(navigator_.get(), &TNavigatorPane::StatusChanged, this, [this] { UpdateStatusBar(); });
    connect(navigator_.get(), &TNavigatorPane::SelectionChanged, this,
            [this] { objectActions_->FNavigatorSetMenuItems(); });
    connect(navigator_.get(), &TNavigatorPane::ListItemChanged, this, [this](int row, bool selected, bool fromPopup) {
        objectActions_->FListSelectItem(row, selected, fromPopup);
    });
    connect(navigator_.get(), &TNavigatorPane::ViewChangeNeeded, this, [this](QObject *sender) { ViewChanged(sender); });
    connect(navigator_.get(), &TNavigatorPane::ViewSwitchNeeded, this, [this](quint8 view) { SetView(view); });
    connect(navigator_.get(), &TNavigatorPane::ContentRefreshNeeded, this, [this] { RefreshContent(nullptr); });
    connect(navigator_.get(), &TNavigatorPane::TableSelected, this,
            [this] { dataBrowser_->RestoreBrowserSettings(navigator_->SelectedTableObject()); });
    connect(navigator_.get(), &TNavigatorPane::GridReleaseNeeded, this, [this] { dataBrowser_->SetGridDataSet(nullptr); });
    connect(navigator_.get(), &TNavigatorPane::NameDropped, this,
            [this](const QString &name) { editor_->InsertIntoEditor(name); });
    connect(editor_.get(), &TEditorPane::StatusChanged, this, [this] { UpdateStatusBar(); });
    connect(editor_.get(), &TEditorPane::AddressChanged, this, [this] { AddressChanged(this); });
    // The flag becomes the sender that ViewChanged gets: the SQL editor's button when the content
    // changed, the window itself otherwise. The cast gives both branches a common type, as a
    // button and a window pointer have none by themselves.
    connect(editor_.get(), &TEditorPane::ViewRefreshNeeded, this,
            [this](bool content) { ViewChanged(content ? static_cast<QObject *>(bSQLEditor_) : this); });
    // A result that the grid already shows is left alone, so the grid is not set up a second time
    // for the same data set.
    connect(editor_.get(), &TEditorPane::ResultOpened, this, [this](TMySQLDataSet *result) {
        if (dataBrowser_->GridDataSet() != result) {
            dataBrowser_->SetGridDataSet(result);
            dataBrowser_->GridSetup(this);
        }
    });
    // The order of these calls is needed. Menus are attached to widgets from CreateControls, such
    // as bSideBar_ and log_, and CreateToolBars fills bars made there and hangs in popups made by
    // CreateMenus. Setting up a tool bar earlier would look up MRefresh and ListViewStyleMenu
    // before they exist.
    CreateControls();
    CreateMenus();
    navigator_->Setup();
    objectActions_->CreateObjectMenus();
    navigator_->SetupCommands();
    CreateToolBars();
    editor_->Setup();
    editor_->Memo()->OnDataDragOver = [this](const QMimeData &data, const QObject *source) {
        return navigator_->EditorDataDragOver(data, source);
    };
    editor_->Memo()->OnDataDrop = [this](const QMimeData &data, const QObject *source) {
        navigator_->EditorDataDrop(data, source);
    };

    // Registered once the panes, menus and bars stand, since an event may touch them. The window
    // itself is the key, and Release unregisters with the same one.
    if (connection_)
        connection_->RegisterEventClient(
            this, [this](const TCClientEvent &event) { ClientEvent(event); },
            [this](std::type_index changedClass) { SessionEvent(changedClass); });

    // The Window-menu entry and the window-bar button; the frame is known once shown.
    TProgramServices *main = ProgramServices();
    windowEntry_ = std::make_unique<TClientWindowEntry>(nullptr, SmallImages().Icon(imageIndex_),
                                                        main ? main->Menu(u"miWindow"_s) : nullptr,
                                                        main ? main->WindowBar() : nullptr);
    if (main)
        windowEntry_->ArrangeIcons = [main] {
            // The handler is looked up at each call and may be empty, in which case nothing is
            // arranged.
            if (main->Action(u"aWArrangeAll"_s)->OnExecute)
                main->Action(u"aWArrangeAll"_s)->OnExecute();
        };
    // FormDestroy sends the same broadcast when the window goes. Without a main window the area is
    // null.
    BroadcastToOtherClients(main ? main->MdiArea() : nullptr, this);

    // The stored settings are applied first, and the preferences message goes out last, when the
    // controls, menus and tool bars are complete.
    FormCreate();
    SendMessage(this, CM_CHANGEPREFERENCES);
}

TWClient::~TWClient()
{
    // Has to run in this body: the panes held by unique_ptr members are destroyed after it, and
    // FormDestroy still reads their state for the stored layout. Its own flag turns a second call
    // into nothing.
    FormDestroy();
}

TSSession *TWClient::Session() const
{
    return connection_ ? connection_->Session() : nullptr;
}

// Null while the parent is not an MDI frame, as during construction; showEvent, CMPostShow and
// StoreBounds test for that.
QMdiSubWindow *TWClient::SubWindow() const
{
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

void TWClient::ConnectResultEvents(TMySQLDataSet *dataSet)
{
    // A set AfterOpen handler serves as the mark that the data set is already connected, so
    // calling this twice for the same one is harmless. A data set that comes with an AfterOpen of
    // its own keeps its handlers untouched.
    if (!dataSet || dataSet->AfterOpen)
        return;
    // The handlers stay in the data set, which can outlive the window. The QPointer turns null
    // only when the base class destructor runs; destroyed_, set early in FormDestroy, covers the
    // time before that, in which the panes are closing or already gone.
    QPointer<TWClient> self(this);
    // Makes a data set event out of a method of the data browser: the member pointer is kept in
    // the handler and called on the pane that dataBrowser_ holds at that moment.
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

// ---------------------------------------------------------------------------------------------
// The window's file folder

QString TWClient::ExplorerFolder() const
{
    // The session's path goes before the pane's own folder. It is kept with a closing slash, which
    // cleanPath takes off again: "/data/sql/" is returned as "/data/sql". An empty path gives the
    // home directory.
    TSSession *session = Session();
    const QString folder = session ? session->Path : explorer_->Folder();
    return folder.isEmpty() ? QDir::homePath() : QDir::cleanPath(folder);
}

void TWClient::SetExplorerFolder(const QString &folder)
{
    if (folder.isEmpty())
        return;
    const QString path = QDir::cleanPath(folder);
    // The test keeps the root folder right: cleanPath leaves "/" as it is, and adding a slash
    // without looking would store "//".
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
    TProgramServices *main = ProgramServices();
    if (!opening_ && main && explorer_->isVisible())
        PlaySoundFile(main->Preferences().NavigationSound);
}

void TWClient::ExplorerOpenSQLFile(const QString &fileName)
{
    SetView(vwSQLEditor);
    // The file is not loaded when CloseQuery refuses, which happens while a request runs, when the
    // editor's text is to be kept or when the grid's row can't be posted. The window then stays on
    // the SQL editor view chosen above.
    if (CloseQuery())
        editor_->OpenSQLFile(fileName);
}

// ---------------------------------------------------------------------------------------------
// Construction

void TWClient::BindClientActions()
{
    // This method runs before navigator_ and editor_ are created. The handlers capture the window
    // and reach the panes when an action is executed, so binding them this early is possible.
    actions_->ClientAction(u"aVList"_s)->OnExecute = [this] { navigator_->SetListStyle(false); };
    actions_->ClientAction(u"aVReport"_s)->OnExecute = [this] { navigator_->SetListStyle(true); };
    actions_->ClientAction(u"aVRefresh"_s)->OnExecute = [this] { navigator_->aVRefreshExecute(); };
    actions_->ClientAction(u"aVRefreshAll"_s)->OnExecute = [this] { navigator_->aVRefreshAllExecute(); };
    actions_->ClientAction(u"aPExpand"_s)->OnExecute = [this] {
        // The navigator tries first. Only when it returns false is the history tree considered,
        // and that one must have the focus and a current item, or else the action has no effect.
        // aPCollapse below works the same way.
        if (QTreeView *history = editor_->HistoryTree();
            !navigator_->aPExpandExecute() && focusWidget() == history && history->currentIndex().isValid())
            history->expand(history->currentIndex());
    };
    actions_->ClientAction(u"aPCollapse"_s)->OnExecute = [this] {
        if (QTreeView *history = editor_->HistoryTree();
            !navigator_->aPCollapseExecute() && focusWidget() == history && history->currentIndex().isValid())
            history->collapse(history->currentIndex());
    };
    actions_->ClientAction(u"aEDelete"_s)->OnExecute = [this] { aEDeleteExecute(); };
    actions_->ClientAction(u"aEInsert"_s)->OnExecute = [this] { aEInsertExecute(); };
    actions_->ClientAction(u"aEClearAll"_s)->OnExecute = [this] { aEClearAllExecute(); };
}

// Nests the window from outside to inside. The central panel stacks address bar, tool bar row and
// body; in the body sLog_ divides the upper part from the log, sSideBar_ divides side bar from
// content, and sResult_ divides list, editor and result area.
void TWClient::CreateControls()
{
    auto *central = Panel(u"PClient"_s, this);
    QVBoxLayout *rows = Column(central);
    setCentralWidget(central);

    // Address bar.
    pAddressBar_ = Panel(u"PAddressBar"_s, central);
    tbAddressBar_ = new QToolBar(u"TBAddressBar"_s, pAddressBar_);
    TToolBarButtons::Install(tbAddressBar_);
    tbAddressBar_->setObjectName(u"TBAddressBar"_s);
    TAddressSight addressSight;
    addressSight.Session = [this] { return Session(); };
    addressSight.Address = [this] { return GetAddress(); };
    addressSight.Navigate = [this](const QString &address) { return SetAddress(address); };
    addressSight.Moved = [this] { AddressChanged(this); };
    addressSight.View = [this] { return GetView(); };
    addressSight.SelectedDatabase = [this] { return navigator_->SelectedDatabase(); };
    addressSight.SubWindow = [this] { return SubWindow(); };
    // Dereferences editor_ and actionBinder_, which the constructor made before it called
    // CreateControls.
    addresses_ = new TAddressHistory(tbAddressBar_, *actionBinder_, *editor_, std::move(addressSight));
    Column(pAddressBar_)->addWidget(tbAddressBar_);
    rows->addWidget(pAddressBar_);

    // The tool bars of the views.
    pToolBar_ = Panel(u"PToolBar"_s, central);
    auto *bars = new QHBoxLayout(pToolBar_);
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(0);
    tbDefinitions_ = new QToolBar(u"TBDefinitions"_s, pToolBar_);
    TToolBarButtons::Install(tbDefinitions_);
    tbDefinitions_->setObjectName(u"TBDefinitions"_s);
    // Made before the loop below, which asks the editor for this bar and puts it into the row.
    editor_->CreateToolBar(pToolBar_);
    // Only one shows at a time; it takes the whole row, so the filter box can grow.
    for (QToolBar *bar : {tbDefinitions_, dataBrowser_->ToolBar(), editor_->ToolBar()}) {
        bar->setIconSize(QSize(16, 16));
        bars->addWidget(bar, 1);
    }
    rows->addWidget(pToolBar_);

    // The window's body: side bar and content above the log.
    pWindow_ = Panel(u"PWindow"_s, central);
    QVBoxLayout *body = Column(pWindow_);
    sLog_ = new QSplitter(Qt::Vertical, pWindow_);
    sLog_->setObjectName(u"SLog"_s);
    // A drag stops at a pane's minimum size instead of folding the pane away, so a pane disappears
    // only when it is hidden.
    sLog_->setChildrenCollapsible(false);
    body->addWidget(sLog_);
    rows->addWidget(pWindow_, 1);

    // A widget created with a splitter as its parent becomes the splitter's next pane, so the
    // order of creation fixes the indices. In sLog_ this splitter is 0 and the log 1; in sSideBar_
    // the side bar is 0 and the content 1. CMPostShow and the stretch factors address the panes by
    // these numbers, so a new pane in between would shift them.
    sSideBar_ = new QSplitter(Qt::Horizontal, sLog_);
    sSideBar_->setObjectName(u"SSideBar"_s);
    sSideBar_->setChildrenCollapsible(false);

    // Side bar: header with the pane chooser and "X", then one of four panes.
    pSideBar_ = Panel(u"PSideBar"_s, sSideBar_);
    pSideBar_->setMinimumWidth(SideBarMinWidth);
    QVBoxLayout *side = Column(pSideBar_);
    auto *header = Panel(u"PSideBarHeader"_s, pSideBar_);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(2, 1, 2, 1);
    bSideBar_ = new QToolButton(header);
    bSideBar_->setObjectName(u"BSideBar"_s);
    bSideBar_->setPopupMode(QToolButton::InstantPopup);
    bSideBar_->setAutoRaise(true);
    headerRow->addWidget(bSideBar_);
    headerRow->addStretch();
    fbCloseSelector_ = new QToolButton(header);
    fbCloseSelector_->setObjectName(u"FBCloseSelector"_s);
    fbCloseSelector_->setText(u"X"_s);
    fbCloseSelector_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    fbCloseSelector_->setAutoRaise(true);
    connect(fbCloseSelector_, &QToolButton::clicked, this, [] {
        // Closing goes through the action of the pane that is checked, not through the widget, so
        // that the action's state and the side bar can't drift apart here. The loop ends after the
        // first checked action; with none checked, the click does nothing.
        for (const char *name : {"aVNavigator", "aVBookmarks", "aVExplorer", "aVSQLHistory"})
            if (QAction *action = FindAction(QString::fromLatin1(name)); action->isChecked()) {
                action->trigger();
                return;
            }
    });
    headerRow->addWidget(fbCloseSelector_);
    side->addWidget(header);

    navigator_->CreateNavigatorPanel(pSideBar_);
    bookmarks_ = new TBookmarksPane(pSideBar_, *actionBinder_,
                                    {[this]() -> TSBookmarks * {
                                         TSSession *session = Session();
                                         // Bookmarks belong to the session's stored window
                                         // settings; without a session or without those settings
                                         // the pane gets null.
                                         return session && session->Window ? session->Window->Bookmarks.get() : nullptr;
                                     },
                                     [this] { return GetAddress(); },
                                     [this](const QString &address) { return addresses_->AddressCaption(address); }});
    connect(bookmarks_, &TBookmarksPane::OpenAddressRequested, this, [this](const QString &address) { SetAddress(address); });
    explorer_ = new TExplorerPane(pSideBar_);
    connect(explorer_, &TExplorerPane::FolderChanged, this, [this] { ExplorerFolderChanged(); });
    connect(explorer_, &TExplorerPane::OpenSQLFileRequested, this,
            [this](const QString &fileName) { ExplorerOpenSQLFile(fileName); });
    connect(explorer_, &TExplorerPane::OpenInNewWindowRequested, this, [this](const QString &fileName) {
        addresses_->OpenInNewWindow(navigator_->SelectedDatabase(), {}, fileName);
    });
    editor_->CreateHistoryPanel(pSideBar_);
    // The four panes share one column with the same stretch, so a pane that is shown alone fills
    // the side bar. FormCreate shows or hides them by the stored settings.
    for (QWidget *pane : {navigator_->NavigatorPanel(), static_cast<QWidget *>(bookmarks_), static_cast<QWidget *>(explorer_), editor_->HistoryPanel()})
        side->addWidget(pane, 1);

    // Content: view buttons, object list, SQL editor, result area, result status.
    pContent_ = Panel(u"PContent"_s, sSideBar_);
    pContent_->setMinimumSize(ContentMinWidth, ContentMinHeight);
    QVBoxLayout *content = Column(pContent_);
    tbContent_ = new QToolBar(u"TBContent"_s, pContent_);
    TToolBarButtons::Install(tbContent_);
    tbContent_->setObjectName(u"TBContent"_s);
    tbContent_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto viewButton = [this](const char *name, quint8 view) {
        auto *button = new QToolButton(tbContent_);
        button->setObjectName(QString::fromLatin1(name));
        button->setCheckable(true);
        button->setAutoRaise(true);
        // Connected to clicked and not to toggled: setting a button's check mark from code emits
        // no click, so showing the present view on the buttons can't start another view change.
        connect(button, &QToolButton::clicked, this, [this, view] { ViewActionExecute(view); });
        tbContent_->addWidget(button);
        return button;
    };
    bObjectBrowser_ = viewButton("BObjectBrowser", vwObjectBrowser);
    bDataBrowser_ = viewButton("BDataBrowser", vwDataBrowser);
    bSQLEditor_ = viewButton("BSQLEditor", vwSQLEditor);
    content->addWidget(tbContent_);

    sResult_ = new QSplitter(Qt::Vertical, pContent_);
    sResult_->setObjectName(u"SResult"_s);
    sResult_->setChildrenCollapsible(false);
    // The three panels enter sResult_ in the order list, editor, result area, and the stretch
    // factors below count on it. The editor's panel is added explicitly, which also makes sure of
    // its place.
    navigator_->CreateListPanel(sResult_);
    navigator_->ListPanel()->setMinimumHeight(ListMinHeight);
    editor_->CreateEditorPanel(sResult_);
    sResult_->addWidget(editor_->EditorPanel());
    // The data browser's controls have to exist before ConnectBlobPane and before its result panel
    // is added.
    dataBrowser_->CreateControls();
    ConnectBlobPane();
    sResult_->addWidget(dataBrowser_->ResultPanel());
    // The result area at index 2 gets no stretch: when the window grows or shrinks, list and
    // editor take up the change and the result area keeps its height as far as possible.
    for (int i = 0; i < 3; ++i)
        sResult_->setStretchFactor(i, i == 2 ? 0 : 1);
    content->addWidget(sResult_, 1);
    content->addWidget(dataBrowser_->ResultStatusBar());

    // In the same way the side bar keeps its width and the content takes the change. The log,
    // further down, keeps its height.
    sSideBar_->setStretchFactor(0, 0);
    sSideBar_->setStretchFactor(1, 1);

    // The log.
    pLog_ = Panel(u"PLog"_s, sLog_);
    pLog_->setMinimumHeight(LogMinHeight);
    auto *logRow = new QHBoxLayout(pLog_);
    logRow->setContentsMargins(0, 0, 0, 0);
    logRow->setSpacing(0);
    log_ = new TLogMemo(pLog_);
    log_->setObjectName(u"FLog"_s);
    logRow->addWidget(log_, 1);
    auto *closeLog = Panel(u"PCloseLog"_s, pLog_);
    auto *closeColumn = Column(closeLog);
    fbCloseLog_ = new QToolButton(closeLog);
    fbCloseLog_->setObjectName(u"FBCloseLog"_s);
    fbCloseLog_->setText(u"X"_s);
    fbCloseLog_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    fbCloseLog_->setAutoRaise(true);
    connect(fbCloseLog_, &QToolButton::clicked, this, [] { FindAction(u"aVSQLLog"_s)->trigger(); });
    closeColumn->addWidget(fbCloseLog_);
    closeColumn->addStretch();
    logRow->addWidget(closeLog);
    connect(log_, &QsciScintilla::selectionChanged, this, [this] { FLogStatusChange(); });
    sLog_->setStretchFactor(0, 1);
    sLog_->setStretchFactor(1, 0);

    // Texts are loaded at each call; without program services they are empty.
    statusBar_ = new TClientStatusBar(this, [](int number, const QString &p1, const QString &p2) {
        return ProgramServices() ? ProgramServices()->Preferences().LoadStr(number, p1, p2) : QString();
    });
    statusBar_->setObjectName(u"StatusBar"_s);
    setStatusBar(statusBar_);
    statusBar_->SetConnection(connection_);
    statusBar_->SetPanes(navigator_.get(), dataBrowser_.get(), editor_.get());
    connect(statusBar_, &TClientStatusBar::MessageTimeout, this, [this] { UpdateStatusBar(); });

    // The sender is the application, which goes on reporting focus changes while this window is
    // taken down. The connection is kept so that FormDestroy can cut it before the panes go.
    focusConnection_ = connect(qApp, &QApplication::focusChanged, this,
                               [this](QWidget *old, QWidget *now) { FocusChanged(old, now); });
}

void TWClient::CreateMenus()
{
    actions_->CreateMenus([this] { smEEmptyClick(); }, [this](bool all) { RefreshDefault(all, true); });
    // The button was made in CreateControls without a menu; as it pops up instantly, it needs this
    // one to do anything on a click.
    bSideBar_->setMenu(actions_->PopupMenu(u"MSideBar"_s));
    bookmarks_->BookmarksLoad();
    editor_->CreateMenus();
    // The panes' menus, found by name like the window's own.
    dataBrowser_->CreateMenus();
    for (QMenu *popup : {explorer_->FilesMenu(), bookmarks_->PopupMenu(), editor_->HistoryMenu(), editor_->QueryMenu(),
                         dataBrowser_->GridMenu(), dataBrowser_->GridTitleMenu()})
        actions_->AddMenu(popup);
    // The custom policy puts MLog in the place of the memo's built-in context menu.
    log_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(log_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { actions_->PopupMenu(u"MLog"_s)->popup(log_->mapToGlobal(at)); });
}

void TWClient::CreateToolBars()
{
    // The bar shows the shared action itself, so text, icon and enabled state follow it. The
    // widget that the bar makes for the action has no name of its own and gets one here.
    const auto button = [](QToolBar *bar, const char *name, const QString &action) {
        QAction *main = FindAction(action);
        bar->addAction(main);
        if (QWidget *widget = bar->widgetForAction(main))
            widget->setObjectName(QString::fromLatin1(name));
    };
    // Each view's bar gets its own button with the same menu: a click on the button runs the
    // default action, the arrow opens the choice. The buttons are collected in refreshButtons_,
    // and StoreLayout reads the chosen default from the first of them.
    const auto refreshButton = [this](QToolBar *bar, const char *name) {
        auto *refresh = new QToolButton(bar);
        refresh->setObjectName(QString::fromLatin1(name));
        refresh->setPopupMode(QToolButton::MenuButtonPopup);
        refresh->setMenu(actions_->PopupMenu(u"MRefresh"_s));
        refresh->setDefaultAction(actions_->ClientAction(u"aVRefresh"_s));
        bar->addWidget(refresh);
        refreshButtons_.append(refresh);
    };

    refreshButton(tbDefinitions_, "tbRefresh1");
    tbDefinitions_->addSeparator();
    // The create and delete actions share their captions ("Table"): the buttons say which.
    const auto proxyButton = [this](const QString &name, const QString &action) {
        auto *proxy = new TMenuItem(name, FindAction(action), tbDefinitions_);
        tbDefinitions_->addAction(proxy);
        if (QWidget *widget = tbDefinitions_->widgetForAction(proxy))
            widget->setObjectName(name);
        definitionButtons_.append(proxy);
    };
    // "Database" gives the button tbCreateDatabase for the action aDCreateDatabase and
    // tbDeleteDatabase for aDDeleteDatabase. The five names make ten buttons, with a separator
    // after each pair, and a name added here needs both actions to exist.
    for (const char *object : {"Database", "Table", "Index", "Field", "Constraint"}) {
        proxyButton(u"tbCreate"_s + QLatin1String(object), u"aDCreate"_s + QLatin1String(object));
        proxyButton(u"tbDelete"_s + QLatin1String(object), u"aDDelete"_s + QLatin1String(object));
        tbDefinitions_->addSeparator();
    }
    button(tbDefinitions_, "tbDEmpty", u"aDEmpty"_s);
    tbDefinitions_->addSeparator();
    // Edits what the navigator or the list has in focus; its action follows the selection.
    auto *properties = new TMenuItem(u"tbProperties"_s, nullptr, tbDefinitions_);
    // There is no action behind the button yet, so it starts disabled; from here on the enabler
    // looks after it.
    properties->setEnabled(false);
    tbDefinitions_->addAction(properties);
    objectActions_->Enabler().SetPropertiesButton(properties);
    if (QWidget *widget = tbDefinitions_->widgetForAction(properties))
        widget->setObjectName(u"tbProperties"_s);
    tbDefinitions_->addSeparator();
    tbListViewStyle_ = new QToolButton(tbDefinitions_);
    tbListViewStyle_->setObjectName(u"tbListViewStyle"_s);
    tbListViewStyle_->setPopupMode(QToolButton::InstantPopup);
    tbListViewStyle_->setMenu(actions_->PopupMenu(u"ListViewStyleMenu"_s));
    tbDefinitions_->addWidget(tbListViewStyle_);

    // The refresh button goes in before the pane fills its bar, so that it stands ahead of what
    // the pane appends. The editor's bar below is filled in the same order.
    refreshButton(dataBrowser_->ToolBar(), "tbRefresh2");
    dataBrowser_->CreateToolBar();

    refreshButton(editor_->ToolBar(), "tbRefresh3");
    editor_->FillToolBar();

}

void TWClient::FormCreate()
{
    // Both stay hidden until CMPostShow has placed the frame, so the panes are not laid out and
    // painted at the provisional size first. This comes before the early return, because
    // CMPostShow shows them again with or without a session.
    pToolBar_->hide();
    pWindow_->hide();
    TSSession *session = Session();
    if (!session || !session->Window)
        return;
    TSWindow &window = *session->Window;

    // The refresh buttons' default: one list or all of them.
    RefreshDefault(window.ToolBarRefresh != 0);
    pAddressBar_->setVisible(window.AddressBarVisible);

    // Stored most recent first, as the box lists them.
    addresses_->SetRecent(window.AddressMRU->Values());

    // One flag for each pane, and the side bar itself is shown if at least one of the four is set.
    // With all four off it is hidden as a whole, as it would otherwise stand empty with its
    // header.
    navigator_->NavigatorPanel()->setVisible(window.NavigatorVisible);
    bookmarks_->setVisible(window.BookmarksVisible);
    explorer_->setVisible(window.FilesVisible);
    explorer_->SetFilter(window.FilesFilter);
    editor_->HistoryPanel()->setVisible(window.SQLHistoryVisible);
    pSideBar_->setVisible(window.NavigatorVisible || window.BookmarksVisible || window.FilesVisible
                          || window.SQLHistoryVisible);
    UpdateSideBarCaption();
    pLog_->setVisible(window.LogVisible);

    // What the connection logged before this window listened.
    if (connection_ && connection_->Monitor) {
        const QString cached = connection_->Monitor->ExtractCacheText().trimmed();
        if (!cached.isEmpty())
            log_->Append(cached);
    }
}

void TWClient::showEvent(QShowEvent *event)
{
    TMainForm_Ext::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised program
    // returns. postShown_ keeps later shows by the program out as well, so the connection and the
    // message below happen once.
    if (postShown_ || event->spontaneous())
        return;
    postShown_ = true;
    if (QMdiSubWindow *frame = SubWindow()) {
        // The frame becomes the parent after the constructor has run, so the entry was created
        // with a null window and learns it here.
        windowEntry_->SetWindow(frame);
        // The state change is posted, not handled inside the signal, so it is worked on after the
        // frame has finished changing.
        connect(frame, &QMdiSubWindow::windowStateChanged, this,
                [this] { PostMessage(this, CM_WINDOWSTATECHANGED); });
    }
    // Posted for the same reason: CMPostShow resizes the frame and runs whole view changes, which
    // should not happen in the middle of the show event.
    PostMessage(this, CM_POSTSHOW);
}

void TWClient::CMPostShow()
{
    TSSession *session = Session();
    TSWindow *window = session ? session->Window.get() : nullptr;
    QMdiSubWindow *frame = SubWindow();

    if (window && frame) {
        // Nothing stored yet: the session's first window fills the frame.
        if (window->WindowState == wsMaximized || !(window->Top || window->Left || window->Height || window->Width))
            frame->showMaximized();
        else
            frame->setGeometry(window->Left, window->Top, window->Width, window->Height);
    }

    // The frame has its size by now, so the panes are laid out once at their real extent.
    pToolBar_->show();
    pWindow_->show();
    // Sizes only mean something once the panes have theirs.
    if (QLayout *layout = centralWidget()->layout())
        layout->activate();
    // Carries out the waiting layout requests at once. If the splitters still reported sizes of 0,
    // the total in SetSplitterSize would be 0, a stored width of 180 would be cut to 0, and the
    // stored sizes would be lost.
    QCoreApplication::sendPostedEvents(this, QEvent::LayoutRequest);

    if (window) {
        // The numbers are pane positions: 0 is the side bar, 0 in the explorer's splitter the
        // folders, and 1 in the last two the blob pane and the log. Stored sizes of 0 leave the
        // splitter's own division.
        SetSplitterSize(sSideBar_, 0, window->NavigatorWidth);
        SetSplitterSize(explorer_->Splitter(), 0, window->FoldersHeight);
        if (connection_)
            connection_->DetailsShown = window->ListViewStyle == vsReport;
        if (window->ListViewStyle == vsList)
            actions_->ClientAction(u"aVList"_s)->trigger();
        else if (window->ListViewStyle == vsReport)
            actions_->ClientAction(u"aVReport"_s)->trigger();
        // Only remembered at this point, while the other sizes are applied at once. StoreLayout
        // writes the same value back when the result area never stood beside the editor.
        ResultHeight = window->DataHeight;
        SetSplitterSize(dataBrowser_->BlobSplitter(), 1, window->BlobHeight);
        SetSplitterSize(sLog_, 1, window->LogHeight);
    }

    // The navigator starts on the server.
    navigator_->SelectNode(kind::Server);
    // Still opening: the explorer takes the session's folder without a sound.
    explorer_->SetFolder(ExplorerFolder());

    if (!param_.isEmpty() && !param_.startsWith(u"mysql://"_s)) {
        // A file: into the editor, beside the database of the stored address.
        if (window) {
            const TUURI stored(window->GetAddress());
            if (stored.Scheme == u"mysql"_s && !stored.Database.isEmpty())
                navigator_->SelectNode(kind::Database, stored.Database);
        }
        editor_->OpenSQLFile(param_);
        SetView(vwSQLEditor);
        ViewChanged(this);
    } else if (!param_.isEmpty()) {
        SetAddress(param_, paramOrigin_);
    } else {
        const QString stored = window ? window->GetAddress() : QString();
        // With nothing stored, or when SetAddress refuses the stored address, the view is built
        // for the tree's present selection instead. The empty text is tested first, so it is not
        // passed to SetAddress.
        if (stored.isEmpty() || !SetAddress(stored, TAddressOrigin::Outside))
            ViewChanged(navigator_->Tree());
        // The focus goes to the first of these that is visible, in this order: with the navigator
        // hidden and the bookmarks shown, the bookmark list gets it. The casts give the list one
        // element type.
        for (QWidget *control : {static_cast<QWidget *>(navigator_->Tree()), static_cast<QWidget *>(bookmarks_->List()),
                                 static_cast<QWidget *>(navigator_->ListView()),
                                 static_cast<QWidget *>(editor_->Memo()), static_cast<QWidget *>(dataBrowser_->Grid())})
            if (control->isVisible()) {
                control->setFocus();
                break;
            }
    }
    // An address that ran its file closes the program meanwhile, this window with it.
    const QPointer<TWClient> alive(this);
    // Messages posted during the opening are handled here, while opening_ is still set, so a late
    // folder change, for instance, plays no sound. After this call the window may be deleted, so
    // no member may be touched without asking alive.
    QCoreApplication::processEvents();
    if (alive)
        opening_ = false;
}

// ---------------------------------------------------------------------------------------------
// Closing

bool TWClient::CloseQuery()
{
    // The tests go from the cheapest refusal to the one that writes: a running request refuses at
    // once, then the editor is asked, and the row is posted only if the editor agreed.
    // ExplorerOpenSQLFile and the editor use this check too, without closing the window.
    if (connection_ && connection_->GetExecuting())
        return false;
    if (!editor_->EditorCloseQuery())
        return false;
    // An edit of the grid's row is posted; a failing post keeps the window.
    return dataBrowser_->PostRow(false);
}

void TWClient::StoreBounds()
{
    TSSession *session = Session();
    QMdiSubWindow *frame = SubWindow();
    if (!session || !session->Window || !frame)
        return;
    TSWindow &window = *session->Window;
    const Qt::WindowStates state = frame->windowState();
    // The states are flags and can be combined. A frame minimised from maximised has both and is
    // stored as wsMaximized; one that is only minimised is stored as wsNormal with its earlier
    // bounds, since the block below is skipped.
    window.WindowState = state & Qt::WindowMaximized ? wsMaximized : wsNormal;
    // Only a normal frame's bounds are the user's; a minimised one shows its icon's.
    if (!(state & (Qt::WindowMaximized | Qt::WindowMinimized))) {
        // Relative to the MDI area, as is the setGeometry call in CMPostShow that reads these
        // values back.
        const QRect bounds = frame->geometry();
        window.Left = bounds.left();
        window.Top = bounds.top();
        window.Width = bounds.width();
        window.Height = bounds.height();
    }
}

void TWClient::StoreLayout()
{
    TSSession *session = Session();
    if (!session || !session->Window)
        return;
    TSWindow &window = *session->Window;
    StoreBounds();
    // isHidden and not isVisible, here and below: by the time the window is destroyed it is
    // usually off the screen and isVisible would be false for each pane. isHidden tells whether
    // the pane itself was hidden, and that is what the next window should repeat.
    window.AddressBarVisible = !pAddressBar_->isHidden();
    // The oldest first: each goes to the head, so the list reads back in the box's order and
    // the most recent stay when it is full.
    window.AddressMRU->Clear();
    // If the box lists third, second, first, then "first" is added first and "third" last, and the
    // stored list again begins with "third".
    const QStringList recent = addresses_->Recent();
    for (auto address = recent.crbegin(); address != recent.crend(); ++address)
        window.AddressMRU->Add(*address);
    // A hidden pane has no meaningful size, so the stored one is kept; the same goes for the side
    // bar's width and the log's height below. An empty list of sizes falls back to the stored
    // height too.
    if (!explorer_->isHidden())
        window.FoldersHeight = explorer_->Splitter()->sizes().value(0, window.FoldersHeight);
    window.FilesFilter = explorer_->Filter();
    window.NavigatorVisible = !navigator_->NavigatorPanel()->isHidden();
    window.BookmarksVisible = !bookmarks_->isHidden();
    window.FilesVisible = !explorer_->isHidden();
    window.SQLHistoryVisible = !editor_->HistoryPanel()->isHidden();
    if (!pSideBar_->isHidden() && pSideBar_->width() > 0)
        window.NavigatorWidth = pSideBar_->width();
    window.LogVisible = !pLog_->isHidden();
    if (!pLog_->isHidden() && pLog_->height() > 0)
        window.LogHeight = pLog_->height();
    // Filter, offset and file are not kept: the window reopens the plain place.
    QString address = GetAddress();
    // Cuts from the first question mark on. Without one, indexOf gives -1 and the address stays
    // whole.
    if (const qsizetype query = address.indexOf(u'?'); query >= 0)
        address.truncate(query);
    window.SetAddress(address);
    const TMainAction *all = actions_->ClientAction(u"aVRefreshAll"_s);
    // 1 stands for refreshing all lists, 0 for one, as FormCreate reads it. value(0) gives null
    // for an empty list, so first() is reached only when there is a button.
    window.ToolBarRefresh = refreshButtons_.value(0) && refreshButtons_.first()->defaultAction() == all ? 1 : 0;
    // The style is read from the check mark of aVList; anything else counts as the report style.
    // CMPostShow triggers the matching action when the window opens.
    window.ListViewStyle = actions_->ClientAction(u"aVList"_s)->isChecked() ? vsList : vsReport;
    // Only beside the editor is this the height that the splitter divides between the two. In
    // other views the last remembered height is stored, so that a result area filling the window
    // doesn't replace it.
    if (QWidget *result = dataBrowser_->ResultPanel(); !result->isHidden() && !editor_->EditorPanel()->isHidden())
        ResultHeight = result->height();
    window.DataHeight = ResultHeight;
    // A negative height means there is none to store, and the earlier value stays.
    if (const int blob = dataBrowser_->BlobHeight(); blob >= 0)
        window.BlobHeight = blob;
}

void TWClient::FormDestroy()
{
    if (destroyed_)
        return;
    // Done while the window still counts as living; the lines after it switch that off.
    FormDeactivate(false);
    // From here on the data set handlers made in ConnectResultEvents do nothing, even when the
    // grid gives up its data set below. The flag also ends a second FormDestroy at its first line.
    destroyed_ = true;
    dataBrowser_->SetClosing();
    editor_->SetClosing();
    navigator_->SetClosing();
    disconnect(focusConnection_);
    // Must come before Release: the session is reached through connection_, and once that is null
    // there would be nowhere to store to.
    StoreLayout();
    // The table's column state goes to its desktop, as when the grid leaves the table.
    dataBrowser_->SetGridDataSet(nullptr);
    // Takes the entry out of the Window menu and the window bar before the broadcast, so windows
    // that count positions in answer to it no longer find this one.
    windowEntry_.reset();
    if (TProgramServices *main = ProgramServices())
        BroadcastToOtherClients(main->MdiArea(), this);
    Release();
}

void TWClient::Release()
{
    if (!connection_)
        return;
    TCConnection *connection = connection_;
    // Cleared first, so callbacks that ask the window for its session or connection while the
    // panes let go get null. It also makes a second call return at once.
    connection_ = nullptr;
    // These three were given the pointer at construction and have to drop it before the connection
    // list may free the connection.
    dataBrowser_->Release();
    editor_->Release();
    navigator_->Release();
    // Unregistered first: the list frees a connection only when no client is left.
    connection->UnRegisterEventClient(this);
    if (TProgramServices *main = ProgramServices()) {
        main->Connections().Release(connection);
        // Posted, so the main window deals with it after this call has returned.
        PostMessage(main->Frame(), CM_CLIENTCLOSED);
    }
}

// ---------------------------------------------------------------------------------------------
// Messages

bool TWClient::event(QEvent *event)
{
    // These messages arrive as posted events. Returning true marks them as handled, so the base
    // class doesn't see them.
    if (IsMessage(event, CM_POSTSHOW)) {
        CMPostShow();
        return true;
    }
    if (IsMessage(event, CM_UPDATECAPTION)) {
        CMUpdateCaption();
        return true;
    }
    if (IsMessage(event, CM_UPDATEOBJECTS)) {
        CMUpdateObjects();
        return true;
    }
    if (IsMessage(event, CM_WINDOWSTATECHANGED)) {
        CMWindowStateChanged();
        return true;
    }
    if (event->type() == QEvent::StatusTip) {
        // Hints show in the main window's status bar while that one is shown.
        TProgramServices *main = ProgramServices();
        // With the main window's status bar switched off, the event goes on to the base class, and
        // the hint appears in this window's own bar.
        if (main && main->Action(u"aVStatusBar"_s)->isChecked())
            return QCoreApplication::sendEvent(main->Frame(), event);
    }
    return TMainForm_Ext::event(event);
}

void TWClient::resizeEvent(QResizeEvent *event)
{
    TMainForm_Ext::resizeEvent(event);
    // Sizes from before the first show are provisional, starting with the one set in the
    // constructor, and are not reported. Later ones are posted, so the handler runs after the
    // resize is complete.
    if (postShown_)
        PostMessage(this, CM_WINDOWSTATECHANGED);
}

} // namespace vx
