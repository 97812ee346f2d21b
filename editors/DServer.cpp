/*
 * Builds and runs the modal dialog on a connected server, with one tab per subject. The
 * constructor makes the widgets once; Load fills the basic pages for each showing and decides
 * which tabs appear. A list is read when its tab is opened: PageShown calls a List method, which
 * copies the model's objects into a member, and the view's text model draws its cells from that
 * copy. UpdateMenu derives the popup actions from the page and the selection, and the add, edit
 * and delete handlers ask it again before they act. List operations go to the server at once
 * through Connection and end in ListChanged, while Store sends the character set, collation and
 * login statement on OK.
 */
#include "editors/DServer.h"

#include "access/MySQLLibrary.h"
#include "access/ProviderClientText.h"
#include "access/SQLUtils.h"
#include "app/navigator/ObjectDialogs.h"
#include "app/navigator/ProcessStatement.h"
#include "app/client/WClient.h"
#include "editors/AccountDialogRules.h"
#include "editors/CharsetCollationPair.h"
#include "editors/DropDownComboBox.h"
#include "editors/EditorParts.h"
#include "model/Connection.h"
#include "model/Host.h"
#include "model/Hosts.h"
#include "model/Plugins.h"
#include "model/Processes.h"
#include "model/Stati.h"
#include "model/User.h"
#include "model/UserData.h"
#include "model/Users.h"
#include "model/Variables.h"
#include "settings/PreferenceSections.h"
#include "settings/Preferences.h"
#include "settings/forms/ImageList.h"
#include "settings/forms/ListDelegate.h"
#include "settings/forms/TextTableModel.h"
#include "settings/forms/UIFunctions.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace vx {

using namespace Qt::StringLiterals;

// With a limit of 100 and a file of 250 bytes, reading starts at byte 150 and everything up to and
// including the first newline found there is dropped. A tail without a newline is kept whole. An
// empty path, a failed open and a failed seek all give an empty string.
QString FileTail(const QString &path, qint64 limit)
{
    QFile file(path);
    // The empty path is tested first because QFile prints a warning when it is opened without a
    // name.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    // A file no larger than the limit, or one that reports size 0, is read from its start and
    // loses no line.
    const qint64 size = file.size();
    const qint64 start = size > limit ? size - limit : 0;
    if (start > 0 && !file.seek(start))
        return {};
    // The read is bounded by the limit, not by the size taken above, so a log that grows in
    // between cannot enlarge the result.
    QByteArray data = file.read(limit);
    // A line cut by the limit is left out.
    if (start > 0)
        if (const qsizetype end = data.indexOf('\n'); end >= 0)
            data.remove(0, end + 1);
    // Bytes that are not valid UTF-8 become replacement characters. After a cut at a newline the
    // text cannot begin in the middle of a character.
    return QString::fromUtf8(data);
}

namespace {

// The page comes back through a reference so that the caller's member is set in the same call. The
// list gets its model here, still empty, and its rows arrive later from one of the List methods.
QTreeView *ReportList(QTabWidget *pages, QWidget *&page, const QString &pageName, const QString &name)
{
    page = AddPage(pages, pageName);
    auto *list = new QTreeView(page);
    list->setObjectName(name);
    // A view does not own its model, so the list is made the parent and the two go together.
    list->setModel(new TTextTableModel(list));
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the view measure one row instead of each, which matters for long lists such as the
    // variables.
    list->setUniformRowHeights(true);
    TListDelegate::Install(list);
    (new QVBoxLayout(page))->addWidget(list);
    return list;
}

// Sets one header per number. The '&' is taken out because a header would show it as a character
// instead of using it as a shortcut mark.
void Headers(TPPreferences &p, QTreeView *list, std::initializer_list<int> texts)
{
    QStringList labels;
    for (int text : texts)
        labels.append(p.LoadStr(text).remove(u'&'));
    TDServer::Rows(list)->SetHeaders(labels);
}

// Making a row current also selects it, and for lists with a popup that change runs UpdateMenu. An
// empty list is left without a selection.
void SelectFirst(QTreeView *list)
{
    if (list->model()->rowCount())
        list->setCurrentIndex(list->model()->index(0, 0));
}

// Strips the shortcut mark and leaves the words as they are.
QString Plural(QString text) { return text.remove(u'&'); }

} // namespace

// The order matters near the end: the signals are connected once all pages exist, and
// CMChangePreferences comes last because it writes to every page, label and action made above.
TDServer::TDServer(TPPreferences &preferences, QWidget *parent)
    : TEditorDialog(preferences, parent, preferences.Server.get())
{
    setObjectName(u"DServer"_s);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(u"PageControl"_s);

    TSBasics = AddPage(PageControl, u"TSBasics"_s);
    QFormLayout *connection = AddGroupForm(TSBasics, GConnection);
    // Makes a value label whose text can be selected with the mouse, so that a version or host
    // name can be copied.
    const auto value = [](QWidget *parent) {
        auto *label = new QLabel(parent);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    FHost = value(GConnection);
    AddFormRow(connection, FLHost, FHost, u"FHost"_s);
    FVersion = value(GConnection);
    AddFormRow(connection, FLVersion, FVersion, u"FVersion"_s);
    FComment = value(GConnection);
    AddFormRow(connection, FLComment, FComment, u"FComment"_s);
    FLibVersion = value(GConnection);
    AddFormRow(connection, FLLibVersion, FLibVersion, u"FLibVersion"_s);
    FUser = value(GConnection);
    AddFormRow(connection, FLUser, FUser, u"FUser"_s);
    QFormLayout *defaults = AddGroupForm(TSBasics, GBasics);
    FDefaultCharset = new QComboBox(GBasics);
    AddFormRow(defaults, FLDefaultCharset, FDefaultCharset, u"FDefaultCharset"_s);
    FCollation = new TDropDownComboBox(GBasics);
    AddFormRow(defaults, FLCollation, FCollation, u"FCollation"_s);
    auto *basics = new QVBoxLayout(TSBasics);
    basics->addWidget(GConnection);
    basics->addWidget(GBasics);
    basics->addStretch();

    FProcesses = ReportList(PageControl, TSProcesses, u"TSProcesses"_s, u"FProcesses"_s);
    FStati = ReportList(PageControl, TSStati, u"TSStati"_s, u"FStati"_s);
    FVariables = ReportList(PageControl, TSVariables, u"TSVariables"_s, u"FVariables"_s);
    // One variable is edited at a time, so UpdateMenu may take any selection here to mean exactly
    // one row.
    FVariables->setSelectionMode(QAbstractItemView::SingleSelection);
    FUsers = ReportList(PageControl, TSUsers, u"TSUsers"_s, u"FUsers"_s);
    FHosts = ReportList(PageControl, TSHosts, u"TSHosts"_s, u"FHosts"_s);
    TSAutostart = AddPage(PageControl, u"TSAutostart"_s);
    FAutostart = new QPlainTextEdit(TSAutostart);
    FAutostart->setObjectName(u"FAutostart"_s);
    (new QVBoxLayout(TSAutostart))->addWidget(FAutostart);
    FPlugins = ReportList(PageControl, TSPlugins, u"TSPlugins"_s, u"FPlugins"_s);
    TSExtras = AddPage(PageControl, u"TSExtras"_s);
    QFormLayout *service = AddGroupForm(TSExtras, GService);
    FUptime = value(GService);
    AddFormRow(service, FLUptime, FUptime, u"FUptime"_s);
    FBShutdown = new QPushButton(GService);
    FBShutdown->setObjectName(u"FBShutdown"_s);
    // Buttons in a dialog are auto-default unless told otherwise, and Enter could then press the
    // one that shuts the server down.
    FBShutdown->setAutoDefault(false);
    service->addRow(FBShutdown);
    auto *extras = new QVBoxLayout(TSExtras);
    extras->addWidget(GService);
    extras->addStretch();
    TSErrors = AddPage(PageControl, u"TSErrors"_s);
    FErrors = new QPlainTextEdit(TSErrors);
    FErrors->setObjectName(u"FErrors"_s);
    FErrors->setReadOnly(true);
    FErrors->setLineWrapMode(QPlainTextEdit::NoWrap);
    (new QVBoxLayout(TSErrors))->addWidget(FErrors);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    AddButtons(layout);

    // The lists' popup: New (Ins), Remove (Del) and Properties, offered by page and selection.
    miAdd = new QAction(this);
    miAdd->setObjectName(u"miAdd"_s);
    miAdd->setShortcut(QKeySequence(Qt::Key_Insert));
    miDelete = new QAction(this);
    miDelete->setObjectName(u"miDelete"_s);
    miDelete->setShortcut(QKeySequence::Delete);
    miProperties = new QAction(this);
    miProperties->setObjectName(u"miProperties"_s);
    // The four lists share the same three actions. Their state therefore describes the current
    // page, and UpdateMenu has to run whenever the page or the selection changes.
    for (QTreeView *list : {FProcesses, FVariables, FUsers, FHosts}) {
        for (QAction *action : {miAdd, miDelete, miProperties}) {
            // The shortcuts work while a list itself has the focus, so Ins and Del keep their
            // usual meaning in the text field for the login statement.
            action->setShortcutContext(Qt::WidgetShortcut);
            list->addAction(action);
        }
        // Qt builds the popup from the list's own actions and leaves out those UpdateMenu has made
        // invisible.
        list->setContextMenuPolicy(Qt::ActionsContextMenu);
        // Del reaches the list also while its window waits for the activation a shortcut needs.
        list->installEventFilter(this);
        // The selection model is created by setModel, so this connection holds only as long as the
        // list keeps the model ReportList gave it.
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TDServer::UpdateMenu);
        // Enter (with or without Ctrl) and a double click open the selected entry.
        connect(list, &QTreeView::activated, this, [this] {
            if (miProperties->isEnabled())
                miProperties->trigger();
        });
    }
    connect(miAdd, &QAction::triggered, this, &TDServer::AddEntry);
    connect(miDelete, &QAction::triggered, this, &TDServer::DeleteSelected);
    connect(miProperties, &QAction::triggered, this, &TDServer::EditSelected);
    connect(FBShutdown, &QPushButton::clicked, this, &TDServer::Shutdown);
    // Connected after the tabs were added: the first added tab becomes current and would otherwise
    // call PageShown while Connection is not yet set.
    connect(PageControl, &QTabWidget::currentChanged, this, &TDServer::PageShown);

    charsets_ = std::make_unique<TCharsetCollationPair>(FDefaultCharset, FCollation);
    // These three inputs are the ones Store writes, so they are the ones that enable OK.
    connect(FDefaultCharset, &QComboBox::currentIndexChanged, this, &TDServer::Changed);
    connect(FCollation, &QComboBox::currentIndexChanged, this, &TDServer::Changed);
    connect(FAutostart, &QPlainTextEdit::textChanged, this, &TDServer::Changed);
    SetDesignSize(DesignWidth, DesignHeight);
    // Called from a constructor, this runs the version of this class, not one of a derived class.
    CMChangePreferences();
}

TDServer::~TDServer() = default;

// Sets all texts by number and can run again at any time. The headers of FUsers are missing here
// because their number depends on the server; Load sets them.
void TDServer::CMChangePreferences()
{
    TEditorDialog::CMChangePreferences();
    TPPreferences &p = Preferences();
    setWindowIcon(SmallImages().Icon(23));
    // The tab's position is looked up by its page. A hidden tab keeps its position, so it gets its
    // text too.
    const auto tab = [this](QWidget *page, const QString &text) { PageControl->setTabText(PageControl->indexOf(page), text); };
    tab(TSBasics, p.LoadStr(108));
    tab(TSProcesses, p.LoadStr(24));
    tab(TSStati, p.LoadStr(23));
    tab(TSVariables, p.LoadStr(22));
    tab(TSUsers, Plural(p.LoadStr(561)));
    tab(TSHosts, Plural(p.LoadStr(335)));
    tab(TSAutostart, p.LoadStr(805));
    tab(TSPlugins, Plural(p.LoadStr(811)));
    tab(TSExtras, Plural(p.LoadStr(73)));
    tab(TSErrors, p.LoadStr(392));
    GConnection->setTitle(p.LoadStr(486));
    FLHost->setText(Plural(p.LoadStr(37)) + u':');
    FLVersion->setText(LabelText(p, 169));
    FLComment->setText(Plural(p.LoadStr(111)) + u':');
    FLLibVersion->setText(Plural(p.LoadStr(568)) + u':');
    FLUser->setText(Plural(p.LoadStr(561)) + u':');
    GBasics->setTitle(p.LoadStr(85));
    FLDefaultCharset->setText(LabelText(p, 682));
    FLCollation->setText(LabelText(p, 702));
    // Eight headers for columns 0 to 7 of ListProcesses, in the same order; the last one is served
    // by the default case there.
    Headers(p, FProcesses, {269, 561, 271, 38, 273, 274, 661, 276});
    Headers(p, FStati, {35, 268});
    Headers(p, FVariables, {35, 268});
    Headers(p, FPlugins, {35, 111});
    Headers(p, FHosts, {289});
    GService->setTitle(Plural(p.LoadStr(73)));
    FLUptime->setText(LabelText(p, 520));
    FBShutdown->setText(p.LoadStr(323));
    miAdd->setText(p.LoadStr(26) + u"..."_s);
    miDelete->setText(p.LoadStr(559));
    miProperties->setText(p.LoadStr(97) + u"..."_s);
}

// Without a connection the dialog is not shown and the result is false. Load relies on this and
// uses Connection untested.
bool TDServer::Execute() { return Connection && RunModal(); }

// SUPER counts only when the right's scope is global; the same right in a narrower scope is passed
// over. An unknown current user gives false, which leaves the server defaults disabled.
bool TDServer::HasSuper()
{
    // The account's global right, wherever it sorts.
    TCUser *user = Connection->GetCurrentUser();
    if (!user)
        return false;
    const TCUserRights &rights = *user->GetUserData()->Rights;
    for (int i = 0; i < rights.GetCount(); ++i)
        if (RightScope(*rights.GetRight(i)) == psGlobal && rights.GetRight(i)->Has(prSuper))
            return true;
    return false;
}

// Prepares one showing: values first, then the visible tabs, then the start page with OK disabled
// and the focus on Cancel. The lists stay empty until their tabs are opened.
void TDServer::Load()
{
    TPPreferences &p = Preferences();
    // Dropped first, so that the uptime looked up below is not one kept from an earlier showing.
    Connection->Stati->Clear();
    const TSConnection &settings = *Connection->Session()->Connection;
    // The standard port 3306 is left out: db1 with port 3307 reads db1:3307, with port 3306 just
    // db1. Shutdown uses the same text in its question.
    hostText_ = settings.Host + (settings.Port != 3306 ? u':' + QString::number(settings.Port) : QString());
    setWindowTitle(hostText_);
    FHost->setText(hostText_);
    FVersion->setText(Connection->ServerVersionStr);
    TCVariable *comment = Connection->VariableByName(u"version_comment"_s);
    FComment->setText(comment ? comment->Value : QString());
    // Caption and value disappear together when there is no comment. The text is tested because
    // isVisible is false for widgets of a dialog not yet on screen.
    FComment->setVisible(!FComment->text().isEmpty());
    FLComment->setVisible(!FComment->text().isEmpty());
    FLibVersion->setText(ProviderClientText(*Connection, p.LoadStr(649)));
    FUser->setText(settings.User);
    charsets_->Fill(Connection);
    // Comes after Fill, which provides the entries these values are chosen from.
    charsets_->SetValues(Connection->GetDefaultCharset(), Connection->GetDefaultCollation());
    const bool super = HasSuper();
    // Versions are numbers of the form 40101 for 4.1.1. Store later reads the enabled state as the
    // permission to write the field.
    FDefaultCharset->setEnabled(Connection->ServerVersion >= 40101 && super);
    FCollation->setVisible(Connection->ServerVersion > 40100);
    FLCollation->setVisible(Connection->ServerVersion > 40100);
    FCollation->setEnabled(super);
    FAutostart->setEnabled(super);
    const QString initConnect = Connection->GetInitConnect().trimmed();
    // The added line end puts the cursor's next line below the statement. Store trims the text, so
    // it is not sent.
    FAutostart->setPlainText(initConnect.isEmpty() ? QString() : initConnect + u"\n"_s);
    TCStatus *uptime = Connection->StatusByName(u"Uptime"_s);
    // The start time is this machine's clock minus the uptime: 3600 seconds at 15:00 give 14:00.
    // Without the status value the label shows question marks instead.
    const QDateTime started = QDateTime::currentDateTime().addSecs(uptime ? -uptime->Value.toLongLong() : 0);
    FUptime->setText(uptime ? QLocale().toString(started, QLocale::ShortFormat) : u"???"_s);
    // The enabled state also decides below whether the TSExtras tab is offered.
    FBShutdown->setEnabled(Connection->CanShutdown());
    // PageShown skips most lists that have rows, so rows left here would be shown for a different
    // connection.
    ForgetLists();
    FErrors->clear();
    TPPreferences &texts = Preferences();
    // ListUsers stores three values per user in both cases; the headers decide how many of them
    // have a column.
    if (Connection->Users->HasUserInfo())
        Headers(texts, FUsers, {561, 35, 111});
    else
        Headers(texts, FUsers, {561});
    const auto show = [this](QWidget *page, bool visible) { PageControl->setTabVisible(PageControl->indexOf(page), visible); };
    show(TSProcesses, Connection->Capabilities().Session);
    // Without a host table (servers since 10.4 have none) nothing about hosts is offered.
    show(TSHosts, Connection->Hosts->Available());
    // The comparisons are strict: this page starts with 4.1.2 (40102) and the plugins with 5.1.5
    // (50105).
    show(TSAutostart, Connection->ServerVersion > 40101);
    show(TSPlugins, Connection->ServerVersion > 50104);
    show(TSExtras, FBShutdown->isEnabled());
    // The path is looked up in this machine's file system, so the page appears when the log can be
    // found from here.
    show(TSErrors, QFile(Connection->GetErrorLogFile()).exists());
    FBOk->setEnabled(false);
    PageControl->setCurrentWidget(TSBasics);
    FBCancel->setFocus();
    // Needed even after setCurrentWidget, which sends no signal when TSBasics is already the
    // current page.
    UpdateMenu();
}

// Filling the fields in Load sends the same signals as typing, so they are ignored while loading.
// Once enabled, OK stays so even if the old value is typed back.
void TDServer::Changed()
{
    if (!Loading())
        FBOk->setEnabled(true);
}

// Writes every field the user may change, whether it was touched or not. An empty collation is
// skipped, so the server's current one is not replaced by nothing.
void TDServer::Store()
{
    if (FDefaultCharset->isEnabled())
        Connection->SetDefaultCharset(charsets_->Charset());
    if (FCollation->isEnabled() && !charsets_->Collation().isEmpty())
        Connection->SetDefaultCollation(charsets_->Collation());
    // The tab's visibility stands for the server version and the enabled state for the right; both
    // are needed. An emptied field is sent as an empty statement.
    if (PageControl->isTabVisible(PageControl->indexOf(TSAutostart)) && FAutostart->isEnabled())
        Connection->SetInitConnect(FAutostart->toPlainText().trimmed());
}

// Runs the same way after OK and Cancel and releases the copied rows and the log text, which can
// be several megabytes.
void TDServer::Finish(bool)
{
    ForgetLists();
    FErrors->clear();
}

// Handles the keys before the list sees them and reports them as used even when nothing can be
// removed; DeleteSelected makes that decision itself. Combinations such as Shift+Del are passed
// on.
bool TDServer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == FProcesses || watched == FUsers || watched == FHosts) &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete &&
        static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        DeleteSelected();
        return true;
    }
    // Processes are missing here because nothing can be added to their list.
    if (event->type() == QEvent::KeyPress && (watched == FUsers || watched == FHosts) &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Insert &&
        static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        AddEntry();
        return true;
    }
    return TEditorDialog::eventFilter(watched, event);
}

// Processes are read on each visit because they change all the time. The other pages are read
// while they are empty, so a list that has no entries is asked for again on the next visit.
void TDServer::PageShown()
{
    QWidget *page = PageControl->currentWidget();
    if (page == TSProcesses)
        ListProcesses();
    else if (page == TSStati && !Rows(FStati)->rowCount())
        ListStati();
    else if (page == TSVariables && !Rows(FVariables)->rowCount())
        ListVariables();
    else if (page == TSUsers && !Rows(FUsers)->rowCount())
        ListUsers();
    else if (page == TSHosts && !Rows(FHosts)->rowCount())
        ListHosts();
    else if (page == TSPlugins && !Rows(FPlugins)->rowCount())
        ListPlugins();
    else if (page == TSErrors && FErrors->document()->isEmpty()) {
        FErrors->setPlainText(FileTail(Connection->GetErrorLogFile(), ErrorLogLimit));
        // The newest entries stand at the end of a log, so the view starts there.
        FErrors->verticalScrollBar()->setValue(FErrors->verticalScrollBar()->maximum());
    }
    // Comes after the reading, since the List methods change the selection.
    UpdateMenu();
}

TTextTableModel *TDServer::Rows(QTreeView *list) { return TTextTableModel::Of(list); }

// Gives one caption per selected row, in the order the selection model reports them. The handlers
// use these texts as keys to find the model objects again.
QStringList TDServer::SelectedCaptions(QTreeView *list)
{
    QStringList captions;
    for (const QModelIndex &index : list->selectionModel()->selectedRows())
        captions.append(Rows(list)->Text(index.row(), 0));
    return captions;
}

// The rows go first and the members after them, because the rows are drawn from these members and
// must not point into emptied ones.
void TDServer::ForgetLists()
{
    for (QTreeView *list : {FProcesses, FStati, FVariables, FUsers, FHosts, FPlugins})
        Rows(list)->Clear();
    processes_.clear();
    stati_.clear();
    variables_.clear();
    users_.clear();
    hosts_.clear();
    plugins_.clear();
}

// Each list is emptied before its rows are read: the read turns the event loop, which may paint it.
void TDServer::ListProcesses()
{
    Rows(FProcesses)->Clear();
    TCProcesses &processes = *Connection->Processes;
    // Cleared so that Count reads the processes of this moment.
    processes.Clear();
    const int count = processes.Count();
    // A copy: the connection's list may be read again while the dialog shows this one.
    processes_.clear();
    processes_.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        processes_.push_back(*processes.GetProcess(i));
    TTextTableModel *rows = Rows(FProcesses);
    rows->SetIcon(SmallImages().Icon(43));
    // The function given to the model captures the dialog and reads processes_ at each paint. The
    // member must keep at least count entries for as long as the rows are shown.
    rows->Reset(count, [this](int row, int column) {
        const TCProcess &process = processes_[size_t(row)];
        switch (column) {
        case 0:
            return QString::number(process.Id);
        case 1:
            return process.UserName;
        case 2:
            return process.Host;
        case 3:
            return process.DatabaseName;
        case 4:
            return process.Command;
        case 5: {
            // The row shows a shortened statement; EditProcess opens the process itself by its id.
            QString statement;
            SQLShorten(process.SQL, 30, statement);
            return statement;
        }
        case 6:
            return ExecutionTimeToStr(0, double(process.Time));
        default:
            return process.State;
        }
    });
    SelectFirst(FProcesses);
}

// The connection's status values are cleared first, since counters read earlier are out of date.
void TDServer::ListStati()
{
    Rows(FStati)->Clear();
    TCStati &stati = *Connection->Stati;
    stati.Clear();
    stati_.clear();
    for (int i = 0; i < stati.Count(); ++i)
        stati_.push_back({stati.GetStatus(i)->Name, stati.GetStatus(i)->Value});
    ListPairs(FStati, stati_);
    FStati->resizeColumnToContents(0);
    SelectFirst(FStati);
}

// Unlike ListStati, this does not clear the connection's own list but shows what it holds.
void TDServer::ListVariables()
{
    Rows(FVariables)->Clear();
    TCVariables &variables = *Connection->Variables;
    variables_.clear();
    for (int i = 0; i < variables.Count(); ++i)
        variables_.push_back({variables.GetVariable(i)->Name, variables.GetVariable(i)->Value});
    ListPairs(FVariables, variables_);
    // The names whole; the values take the rest.
    FVariables->resizeColumnToContents(0);
    SelectFirst(FVariables);
}

// The vector is captured by reference, not copied. It has to be a member that outlives the rows; a
// local vector would be gone at the next paint.
void TDServer::ListPairs(QTreeView *list, const std::vector<std::pair<QString, QString>> &pairs)
{
    Rows(list)->Reset(int(pairs.size()), [&pairs](int row, int column) {
        return column == 0 ? pairs[size_t(row)].first : pairs[size_t(row)].second;
    });
}

void TDServer::ListUsers()
{
    Rows(FUsers)->Clear();
    TCUsers &users = *Connection->Users;
    users_.clear();
    for (int i = 0; i < users.GetCount(); ++i) {
        const TCUser &user = *users.GetUser(i);
        users_.push_back({user.GetCaption(), user.FullName, user.Description});
    }
    TTextTableModel *rows = Rows(FUsers);
    rows->SetIcon(SmallImages().Icon(41));
    // The column indexes an array of three, so FUsers must not get more than three headers.
    rows->Reset(int(users_.size()), [this](int row, int column) { return users_[size_t(row)][size_t(column)]; });
    for (int column = 0; column < rows->columnCount(); ++column)
        FUsers->resizeColumnToContents(column);
    SelectFirst(FUsers);
}

void TDServer::ListHosts()
{
    Rows(FHosts)->Clear();
    TCHosts &hosts = *Connection->Hosts;
    hosts_.clear();
    for (int i = 0; i < hosts.GetCount(); ++i)
        hosts_.append(hosts.GetHost(i)->GetCaption());
    TTextTableModel *rows = Rows(FHosts);
    rows->SetIcon(SmallImages().Icon(71));
    rows->Reset(int(hosts_.size()), [this](int row, int) { return hosts_.at(row); });
    SelectFirst(FHosts);
}

// No row is selected at the end because this page has no popup that would need one.
void TDServer::ListPlugins()
{
    Rows(FPlugins)->Clear();
    TCPlugins &plugins = *Connection->Plugins;
    plugins_.clear();
    for (int i = 0; i < plugins.Count(); ++i)
        plugins_.push_back({plugins.GetPlugin(i)->Name, plugins.GetPlugin(i)->Description});
    ListPairs(FPlugins, plugins_);
}

// Starts with all three actions off, so a page without a branch here offers none. The actions are
// disabled as well as hidden, because the handlers ask for the enabled state.
void TDServer::UpdateMenu()
{
    QWidget *page = PageControl->currentWidget();
    bool add = false, remove = false, edit = false;
    if (page == TSProcesses) {
        const QStringList selected = SelectedCaptions(FProcesses);
        // The dialog's own connection is never killed from here.
        remove = !selected.isEmpty() && !selected.contains(QString::number(Connection ? Connection->ThreadId : 0));
        // The captions are process ids, and only a single process can be opened.
        edit = selected.size() == 1;
    } else if (page == TSVariables) {
        edit = FVariables->selectionModel()->hasSelection();
    } else if (page == TSUsers) {
        const QStringList selected = SelectedCaptions(FUsers);
        // New is offered while nothing is selected; the other two need a selection.
        add = selected.isEmpty();
        edit = !selected.isEmpty();
        // The session's own account is never dropped from here.
        remove = !selected.isEmpty();
        // One own or unknown account among the selected ones blocks the removal of them all: with
        // a, b and the session's account selected, nothing can be removed.
        const QString own = Connection && Connection->Session() ? Connection->Session()->Connection->User : QString();
        for (const QString &caption : selected)
            if (TCUser *user = Connection->UserByCaption(caption); !user || user->Name == own)
                remove = false;
    } else if (page == TSHosts) {
        add = !FHosts->selectionModel()->hasSelection();
        remove = edit = !add;
    }
    miAdd->setEnabled(add);
    miAdd->setVisible(add);
    miDelete->setEnabled(remove);
    miDelete->setVisible(remove);
    miProperties->setEnabled(edit);
    miProperties->setVisible(edit);
}

// Reading the list again also selects its first row. Cancel gets another text because the
// operation has already run and leaving the dialog does not undo it.
void TDServer::ListChanged(QTreeView *list)
{
    if (list == FProcesses)
        ListProcesses();
    else if (list == FVariables)
        ListVariables();
    else if (list == FUsers)
        ListUsers();
    else if (list == FHosts)
        ListHosts();
    FBCancel->setText(Preferences().LoadStr(231));
}

// Reached from the action and directly from eventFilter, so it checks the state itself. The rows
// are read again only after success; a refused removal leaves list and selection as they were.
void TDServer::DeleteSelected()
{
    UpdateMenu();
    QWidget *page = PageControl->currentWidget();
    QTreeView *list = page == TSProcesses ? FProcesses
                      : page == TSUsers   ? FUsers
                      : page == TSHosts   ? FHosts
                                          : nullptr;
    if (!miDelete->isEnabled() || !list)
        return;
    // Taken before the question, so the answer applies to the rows that were asked about.
    const QStringList captions = SelectedCaptions(list);
    TPPreferences &p = Preferences();
    QString question = p.LoadStr(413);
    // A single user or host is named in the question. Several entries share one general text.
    if (captions.size() == 1)
        question = list == FProcesses ? p.LoadStr(534) : p.LoadStr(list == FUsers ? 428 : 429, captions.first());
    if (MsgBox(question, p.LoadStr(101), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    bool done = false;
    if (list == FProcesses) {
        done = Connection->DeleteProcesses(captions);
    } else if (list == FUsers) {
        // Captions are turned into names through the model; an account that can no longer be found
        // is left out.
        QStringList names;
        for (const QString &caption : captions)
            if (const TCUser *user = Connection->UserByCaption(caption))
                names.append(user->Name);
        done = Connection->DeleteUsers(names);
    } else {
        std::vector<TCHost *> hosts;
        for (const QString &caption : captions)
            if (TCHost *host = Connection->HostByCaption(caption))
                hosts.push_back(host);
        done = Connection->DeleteHosts(hosts);
    }
    if (done)
        ListChanged(list);
    UpdateMenu();
}

// Sends each page to its own method; the variables are handled below. With several rows selected,
// the first reported one is opened.
void TDServer::EditSelected()
{
    UpdateMenu();
    if (!miProperties->isEnabled())
        return;
    QWidget *page = PageControl->currentWidget();
    if (page == TSProcesses)
        EditProcess();
    else if (page == TSUsers)
        EditUser();
    else if (page == TSHosts)
        EditHost();
    if (page != TSVariables)
        return;
    const QStringList selected = SelectedCaptions(FVariables);
    TCVariable *variable = selected.isEmpty() ? nullptr : Connection->VariableByName(selected.first());
    TVariableDialog *dialog = variable ? DVariable() : nullptr;
    if (!dialog)
        return;
    // Copied because the variable object may be replaced when the list is read again, while the
    // name is still needed to find the row.
    const QString name = variable->Name;
    dialog->IsNew = false;
    dialog->Connection = Connection;
    dialog->NewObject = std::make_unique<TCVariable>();
    // The dialog works on a copy, so Cancel leaves the connection's variable unchanged and
    // UpdateVariable can compare old with new.
    dialog->NewObject->Assign(*variable);
    if (dialog->Execute() && Connection->UpdateVariable(*variable, *dialog->NewObject, dialog->Flags)) {
        ListChanged(FVariables);
        // ListVariables has selected the first row; this goes back to the edited variable if it is
        // still listed.
        if (const int row = Rows(FVariables)->Find(name); row >= 0)
            FVariables->setCurrentIndex(Rows(FVariables)->index(row, 0));
    }
    FVariables->setFocus();
}

// The caption is the process id as text and is turned back into a number here.
void TDServer::EditProcess()
{
    const QStringList selected = SelectedCaptions(FProcesses);
    if (!selected.isEmpty())
        ShowProcessStatement(*Connection, selected.first().toULongLong());
    FProcesses->setFocus();
}

// Opens the dialog only for an account whose user data is at hand, and gives it a copy to edit.
// The list is read again only when both the dialog and the server agreed.
void TDServer::EditUser()
{
    const QStringList selected = SelectedCaptions(FUsers);
    TCUser *user = selected.isEmpty() ? nullptr : Connection->UserByCaption(selected.first());
    TObjectDialog<TCUser> *dialog = user && user->GetUserData() ? DUser() : nullptr;
    if (!dialog)
        return;
    dialog->IsNew = false;
    dialog->Connection = Connection;
    dialog->NewObject = std::make_unique<TCUser>(Connection->Users.get());
    dialog->NewObject->Assign(user);
    const bool done = dialog->Execute() && Connection->UpdateUser(user, *dialog->NewObject);
    // Typed passwords do not outlive the operation.
    dialog->NewObject.reset();
    if (done)
        ListChanged(FUsers);
    FUsers->setFocus();
}

void TDServer::EditHost()
{
    const QStringList selected = SelectedCaptions(FHosts);
    TCHost *host = selected.isEmpty() ? nullptr : Connection->HostByCaption(selected.first());
    TObjectDialog<TCHost> *dialog = host ? DHost() : nullptr;
    if (!dialog)
        return;
    dialog->IsNew = false;
    dialog->Connection = Connection;
    dialog->NewObject = std::make_unique<TCHost>(Connection->Hosts.get());
    dialog->NewObject->Assign(*host);
    // The update gets the host as it was and the edited copy, and is not tried when the dialog was
    // cancelled.
    if (dialog->Execute() && Connection->UpdateHost(host, *dialog->NewObject))
        ListChanged(FHosts);
    FHosts->setFocus();
}

// Serves users and hosts. Ins arrives here through eventFilter without regard to the action's
// state, hence the check of miAdd.
void TDServer::AddEntry()
{
    UpdateMenu();
    QWidget *page = PageControl->currentWidget();
    if (!miAdd->isEnabled())
        return;
    if (page == TSUsers) {
        TObjectDialog<TCUser> *dialog = DUser();
        if (!dialog)
            return;
        dialog->IsNew = true;
        dialog->Connection = Connection;
        // The dialog prepares its working copy itself.
        const bool done = dialog->Execute() && dialog->NewObject && Connection->AddUser(*dialog->NewObject);
        dialog->NewObject.reset();
        if (done)
            ListChanged(FUsers);
        FUsers->setFocus();
    } else if (page == TSHosts) {
        TObjectDialog<TCHost> *dialog = DHost();
        if (!dialog)
            return;
        dialog->IsNew = true;
        dialog->Connection = Connection;
        // No working copy is given to the dialog here, so NewObject is tested before it is used.
        if (dialog->Execute() && dialog->NewObject && Connection->AddHost(*dialog->NewObject))
            ListChanged(FHosts);
        FHosts->setFocus();
    }
}

// The conditions run in order and stop at the first refusal: the user's answer, then the client
// window's consent to close, then the shutdown itself. A refusal keeps the dialog open with the
// focus on Cancel.
void TDServer::Shutdown()
{
    TPPreferences &p = Preferences();
    if (MsgBox(p.LoadStr(679, hostText_), p.LoadStr(101), MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES &&
        (!ClientWindow || ClientWindow->CloseQuery()) && Connection->Shutdown()) {
        // Held in a local variable so that the window can still be closed after reject has ended
        // this showing.
        TWClient *window = ClientWindow;
        reject();
        if (window)
            window->close();
        return;
    }
    FBCancel->setFocus();
}

} // namespace vx
