/*
 * Edits one account in a tabbed dialog through the working copy NewObject. Execute makes sure that
 * copy exists and runs the dialog; Load fills the pages from it, OkAllowed collects what the name
 * rule needs, Store writes the fields back and Finish wipes the typed password. Host and right
 * changes don't wait for Store: their button handlers open a sub-dialog, put its result straight
 * into the copy's UserData, refill both lists and call Touch. Both lists are reread after a change
 * to either.
 */
#include "editors/DUser.h"

#include "access/MySQLConnection.h"
#include "access/SQLUtils.h"
#include "editors/AccountDialogRules.h"
#include "editors/DUserHost.h"
#include "editors/DUserRight.h"
#include "editors/EditorParts.h"
#include "editors/NewName.h"
#include "editors/SourcePage.h"
#include "model/Connection.h"
#include "model/Processes.h"
#include "model/User.h"
#include "model/UserData.h"
#include "model/Users.h"
#include "settings/PreferenceSections.h"
#include "settings/Preferences.h"
#include "settings/forms/ImageList.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// A tree widget set up as a flat one-column list. Single selection lets SelectedText speak of one
// row at most.
QTreeWidget *CaptionList(QWidget *parent, const QString &name)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setColumnCount(1);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

QPushButton *Button(QWidget *parent, const QString &name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    // In a dialog a push button is auto-default unless told otherwise, so Enter in a field could
    // press one of these instead of OK.
    button->setAutoDefault(false);
    return button;
}

// A list with New, Edit and Delete beside it.
QWidget *ListPage(QTabWidget *pages, const QString &name, QTreeWidget *&list, QPushButton *&create, QPushButton *&edit,
                  QPushButton *&remove, const QString &prefix)
{
    QWidget *page = AddPage(pages, name);
    // The prefix makes the object names: "Hosts" gives FHosts, FBHostsNew, FBHostsEdit and
    // FBHostsDelete.
    list = CaptionList(page, u"F"_s + prefix);
    create = Button(page, u"FB"_s + prefix + u"New"_s);
    edit = Button(page, u"FB"_s + prefix + u"Edit"_s);
    remove = Button(page, u"FB"_s + prefix + u"Delete"_s);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(create);
    buttons->addWidget(edit);
    buttons->addWidget(remove);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(page);
    layout->addWidget(list);
    layout->addLayout(buttons);
    return page;
}

// The caption of the selected row, or an empty string without a selection, which UpdateButtons
// takes as nothing chosen.
QString SelectedText(const QTreeWidget *list)
{
    const QList<QTreeWidgetItem *> items = list->selectedItems();
    return items.isEmpty() ? QString() : items.first()->text(0);
}

// Rebuilds a list and selects the row equal to select, or the first row when none matches.
// Captions b, A, c with select "c" come out as A, b, c with c current; with select "x" A is
// current. No captions leave no current row.
void Refill(QTreeWidget *list, const QStringList &captions, const QString &select)
{
    // Sorted by the captions' characters, whatever the locale.
    QStringList sorted = captions;
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    list->clear();
    for (const QString &caption : sorted)
        list->addTopLevelItem(new QTreeWidgetItem(QStringList{caption}));
    // The first row is the fallback that a match replaces. Matching is case-sensitive although the
    // sort isn't, and among equal captions the last one wins.
    QTreeWidgetItem *chosen = list->topLevelItemCount() ? list->topLevelItem(0) : nullptr;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == select)
            chosen = list->topLevelItem(i);
    if (chosen) {
        list->setCurrentItem(chosen);
        chosen->setSelected(true);
    }
}

// Returns what SQLSingleLine writes through its output argument, so that Load can use it inside an
// expression.
QString SingleLine(const QString &text)
{
    QString result;
    SQLSingleLine(text, result);
    return result;
}

} // namespace

// Builds the pages, then the wiring. The texts come last, because CMChangePreferences needs the
// widgets to exist.
TDUser::TDUser(TPPreferences &preferences, QWidget *parent) : TEditorDialog(preferences, parent, preferences.User.get())
{
    setObjectName(u"DUser"_s);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(u"PageControl"_s);

    TSBasics = AddPage(PageControl, u"TSBasics"_s);
    QFormLayout *basics = AddGroupForm(TSBasics, GBasics);
    FName = new QLineEdit(GBasics);
    AddFormRow(basics, FLUser, FName, u"FName"_s);
    FPassword = NewPasswordEdit(GBasics, PasswordLimit);
    AddFormRow(basics, FLPassword, FPassword, u"FPassword"_s);
    auto *basicsPage = new QVBoxLayout(TSBasics);
    basicsPage->addWidget(GBasics);
    basicsPage->addStretch();

    TSInformations = AddPage(PageControl, u"TSInformations"_s);
    QFormLayout *informations = AddGroupForm(TSInformations, GInformations);
    FFullName = new QLineEdit(GInformations);
    AddFormRow(informations, FLName, FFullName, u"FFullName"_s);
    FComment = new QLineEdit(GInformations);
    FComment->setMaxLength(255);
    AddFormRow(informations, FLComment, FComment, u"FComment"_s);
    FEMail = new QLineEdit(GInformations);
    AddFormRow(informations, FLEMail, FEMail, u"FEMail"_s);
    FContactInfo = new QPlainTextEdit(GInformations);
    AddFormRow(informations, FLContactInfo, FContactInfo, u"FContactInfo"_s);
    (new QVBoxLayout(TSInformations))->addWidget(GInformations);

    TSHosts = ListPage(PageControl, u"TSHosts"_s, FHosts, FBHostsNew, FBHostsEdit, FBHostsDelete, u"Hosts"_s);
    TSRights = ListPage(PageControl, u"TSRights"_s, FRights, FBRightsNew, FBRightsEdit, FBRightsDelete, u"Rights"_s);

    TSProcesses = AddPage(PageControl, u"TSProcesses"_s);
    FProcesses = new QTreeWidget(TSProcesses);
    FProcesses->setObjectName(u"FProcesses"_s);
    FProcesses->setColumnCount(8);
    FProcesses->setRootIsDecorated(false);
    (new QVBoxLayout(TSProcesses))->addWidget(FProcesses);

    TSSource = new TSourcePage;
    TSSource->setObjectName(u"TSSource"_s);
    // Reads the working copy at the moment the text is asked for; without a copy, or without its
    // UserData, the text is empty.
    TSSource->Text = [this] { return NewObject && NewObject->UserData ? NewObject->UserData->Source : QString(); };
    PageControl->addTab(TSSource, QString());

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    AddButtons(layout);

    // The host and right lists aren't watched here; the handlers that change them call Touch
    // themselves.
    for (QWidget *control : std::initializer_list<QWidget *>{FName, FPassword, FFullName, FComment, FEMail, FContactInfo})
        Watch(control);
    connect(FHosts, &QTreeWidget::itemSelectionChanged, this, &TDUser::UpdateButtons);
    connect(FRights, &QTreeWidget::itemSelectionChanged, this, &TDUser::UpdateButtons);
    // A double-click goes through the Edit button: click() does nothing on a disabled button, so
    // UpdateButtons governs both ways in.
    connect(FHosts, &QTreeWidget::itemDoubleClicked, FBHostsEdit, &QPushButton::click);
    connect(FRights, &QTreeWidget::itemDoubleClicked, FBRightsEdit, &QPushButton::click);
    connect(FBHostsNew, &QPushButton::clicked, this, &TDUser::HostsNew);
    connect(FBHostsEdit, &QPushButton::clicked, this, &TDUser::HostsEdit);
    connect(FBHostsDelete, &QPushButton::clicked, this, &TDUser::HostsDelete);
    connect(FBRightsNew, &QPushButton::clicked, this, &TDUser::RightsNew);
    connect(FBRightsEdit, &QPushButton::clicked, this, &TDUser::RightsEdit);
    connect(FBRightsDelete, &QPushButton::clicked, this, &TDUser::RightsDelete);
    // Processes are listed when their tab is shown, not in Load. A list that came out empty is
    // asked for again at the next visit.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] {
        if (PageControl->currentWidget() == TSProcesses && FProcesses->topLevelItemCount() == 0)
            ListProcesses();
    });
    SetDesignSize(DesignWidth, DesignHeight);
    CMChangePreferences();
}

// Defined here because the header only forward-declares TCUser, and destroying the working copy
// needs the complete type.
TDUser::~TDUser() = default;

// The same dialog serves later calls too, so callers set IsNew, User and Edited before they
// execute it. Its parent is this editor, which deletes it.
TDUserHost *TDUser::UserHostDialog()
{
    if (!hostDialog_)
        hostDialog_ = new TDUserHost(Preferences(), this);
    return hostDialog_;
}

// Kept like the host dialog; callers also hand over Connection, without which its Execute returns
// false.
TDUserRight *TDUser::UserRightDialog()
{
    if (!rightDialog_)
        rightDialog_ = new TDUserRight(Preferences(), this);
    return rightDialog_;
}

// Sets the icon and the captions but no field contents, so it can run again without losing what
// was typed.
void TDUser::CMChangePreferences()
{
    TEditorDialog::CMChangePreferences();
    TPPreferences &p = Preferences();
    setWindowIcon(SmallImages().Icon(41));
    const auto tab = [this](QWidget *page, const QString &text) { PageControl->setTabText(PageControl->indexOf(page), text); };
    tab(TSBasics, p.LoadStr(281));
    tab(TSInformations, p.LoadStr(121));
    tab(TSHosts, p.LoadStr(288));
    tab(TSRights, p.LoadStr(284));
    tab(TSProcesses, p.LoadStr(24));
    tab(TSSource, p.LoadStr(198));
    GBasics->setTitle(p.LoadStr(85));
    FLUser->setText(LabelText(p, 561));
    FLPassword->setText(LabelText(p, 283));
    GInformations->setTitle(p.LoadStr(121));
    FLName->setText(LabelText(p, 35));
    FLComment->setText(LabelText(p, 111));
    FLEMail->setText(LabelText(p, 785));
    FLContactInfo->setText(LabelText(p, 786));
    // Three dots mark the buttons that open a dialog; Delete acts at once and has none.
    for (QPushButton *button : {FBHostsNew, FBRightsNew})
        button->setText(p.LoadStr(26) + u"..."_s);
    for (QPushButton *button : {FBHostsEdit, FBRightsEdit})
        button->setText(p.LoadStr(27) + u"..."_s);
    for (QPushButton *button : {FBHostsDelete, FBRightsDelete})
        button->setText(p.LoadStr(28));
    QStringList columns;
    // Eight texts for the eight columns, in the order ListProcesses fills them. The ampersand that
    // marks a shortcut in a label would show as a plain character in a header.
    for (int text : {269, 561, 271, 38, 273, 274, 661, 276})
        columns.append(p.LoadStr(text).remove(u'&'));
    FProcesses->setHeaderLabels(columns);
    TSSource->ApplyPreferences(p);
}

// Returns false without a connection, since Load needs one for the name lookup, the server version
// and the capabilities.
bool TDUser::Execute()
{
    if (!Connection)
        return false;
    // The create path hands over no working copy.
    if (!NewObject)
        NewObject = std::make_unique<TCUser>(Connection->Users.get());
    return RunModal();
}

// Fills the pages from NewObject. Fields and tabs are set for new and existing accounts alike, so
// nothing stays from an earlier opening.
void TDUser::Load()
{
    TPPreferences &p = Preferences();
    TCUser &user = *NewObject;
    // A new account begins without rights or hosts, whatever the working copy carried.
    if (IsNew) {
        user.Clear();
        user.GetUserData()->Rights->Clear();
        user.GetUserData()->Hosts->Clear();
    }
    TCUserData &data = *user.GetUserData();
    setWindowTitle(IsNew ? p.LoadStr(286) : p.LoadStr(842, user.GetCaption()));
    // FreeName gets the account lookup as a callback, so that the proposed name can be checked
    // against the accounts of the connection.
    const QString name = IsNew ? FreeName(p.LoadStr(280), [this](const QString &candidate) { return Connection->UserByName(candidate); })
                               : user.Name;
    // The limit goes in before the text: QLineEdit cuts a text to the limit in force, which could
    // still be that of an earlier account.
    FName->setMaxLength(UserNameLimit(Connection->ServerVersion, int(name.size())));
    FName->setText(name);
    FPassword->clear();
    // Without user information the tab is hidden and its fields are blanked; Store then sees the
    // hidden tab and leaves those values alone.
    const bool information = Connection->Users->HasUserInfo();
    PageControl->setTabVisible(PageControl->indexOf(TSInformations), information);
    FFullName->setText(information ? user.FullName : QString());
    FComment->setText(information ? SingleLine(user.Description) : QString());
    FEMail->setText(information ? user.Email : QString());
    FContactInfo->setPlainText(information ? user.ContactInformation : QString());
    Q_UNUSED(data);
    ListHosts();
    ListRights();
    // Emptied so that the next visit to the tab lists this account's processes; the tab handler
    // skips a list that has rows.
    FProcesses->clear();
    TSSource->Reset();
    PageControl->setTabVisible(PageControl->indexOf(TSProcesses), !IsNew && Connection->Capabilities().Session);
    PageControl->setTabVisible(PageControl->indexOf(TSSource), !IsNew);
    PageControl->setCurrentWidget(TSBasics);
    FName->setFocus();
    // OK starts disabled here, while the two sub-dialogs start it with their own OkAllowed.
    FBOk->setEnabled(false);
}

// Collects the facts and leaves the verdict to UserOkAllowed. An existing bob left unrenamed gives
// bob as both ownName and foundName; a new account typed as bob, where one exists, gives an empty
// ownName and foundName bob.
bool TDUser::OkAllowed()
{
    if (!NewObject)
        return false;
    TUserInput input;
    input.name = FName->text();
    input.isNew = IsNew;
    input.ownName = IsNew ? QString() : NewObject->Name;
    input.rightCount = NewObject->GetUserData()->Rights->GetCount();
    // A blank name isn't looked up, and foundName then stays empty. The trimming matches the one
    // in Store.
    if (TCUser *found = input.name.trimmed().isEmpty() ? nullptr : Connection->UserByName(input.name.trimmed()))
        input.foundName = found->Name;
    return UserOkAllowed(input);
}

// Hides the source until the next Load: its text comes from UserData->Source, which Store doesn't
// rewrite.
void TDUser::AfterCheck() { PageControl->setTabVisible(PageControl->indexOf(TSSource), false); }

// Writes the basics and information pages. Hosts and rights are in the working copy already, and
// an empty password field leaves NewPassword as it is.
void TDUser::Store()
{
    TCUser &user = *NewObject;
    TCUserData &data = *user.GetUserData();
    // The name is held in the account and in its user data; both are set so that they agree.
    user.Name = FName->text().trimmed();
    data.Name = user.Name;
    // A password is taken exactly as typed: blanks are part of it.
    if (!FPassword->text().isEmpty())
        data.NewPassword = FPassword->text();
    // A hidden tab means that Load blanked these fields; storing them would erase the account's
    // values.
    if (PageControl->isTabVisible(PageControl->indexOf(TSInformations))) {
        // What the user left alone stays as it was, blanks and line breaks too.
        if (IsNew || Touched(FFullName))
            user.FullName = FFullName->text().trimmed();
        // FComment shows the description folded to one line, so the old text is passed in together
        // with the edited one.
        user.Description = SQLSingleLineEdit(user.Description, FComment->text());
        if (IsNew || Touched(FEMail))
            user.Email = FEMail->text().trimmed();
        if (IsNew || Touched(FContactInfo))
            user.ContactInformation = FContactInfo->toPlainText().trimmed();
    }
}

// Does the same for accept and cancel, so a typed password doesn't stay in the field after the
// dialog closes.
void TDUser::Finish(bool)
{
    FPassword->clear();
    PageControl->setCurrentWidget(TSBasics);
}

// Reads the hosts from the working copy again. The default empty caption falls back to the first
// row.
void TDUser::ListHosts(const QString &select)
{
    QStringList captions;
    TCUserHosts &hosts = *NewObject->GetUserData()->Hosts;
    for (int i = 0; i < hosts.GetCount(); ++i)
        captions.append(hosts.GetHost(i)->GetCaption());
    Refill(FHosts, captions, select);
    UpdateButtons();
}

// Rows hold captions alone, so the handlers find the right again through RightByCaption.
void TDUser::ListRights(const QString &select)
{
    QStringList captions;
    const TCUserRights &rights = *NewObject->GetUserData()->Rights;
    for (int i = 0; i < rights.GetCount(); ++i)
        captions.append(rights.GetRight(i)->GetCaption());
    Refill(FRights, captions, select);
    UpdateButtons();
}

// Runs on selection changes and again after a Refill, which can trigger it while the list is still
// being built. The last call settles the buttons on the finished list.
void TDUser::UpdateButtons()
{
    const bool host = !SelectedText(FHosts).isEmpty();
    FBHostsEdit->setEnabled(host);
    FBHostsDelete->setEnabled(FHosts->topLevelItemCount() > 0 && host);
    const QString caption = SelectedText(FRights);
    const TCUserRight *right = NewObject && !caption.isEmpty() ? NewObject->GetUserData()->RightByCaption(caption) : nullptr;
    // A caption that finds no right gives a null pointer here, which disables Edit.
    FBRightsEdit->setEnabled(right);
    // A global right stands for its host's account: it goes with the host, never alone.
    FBRightsDelete->setEnabled(right && RightScope(*right) != psGlobal);
}

// Shows the processes whose user name is that of the working copy, from whatever host. A new name
// typed in FName doesn't matter, as Store hasn't run yet.
void TDUser::ListProcesses()
{
    FProcesses->clear();
    TCProcesses &processes = *Connection->Processes;
    // The list is emptied before it is counted, so that rows from an earlier look aren't shown
    // again.
    processes.Clear();
    const int count = processes.Count();
    for (int i = 0; i < count; ++i) {
        const TCProcess &process = *processes.GetProcess(i);
        if (process.UserName.compare(NewObject->Name, Qt::CaseInsensitive) != 0)
            continue;
        QString statement;
        // The statement is shortened with a limit of 30, to keep its column narrow.
        SQLShorten(process.SQL, 30, statement);
        auto *item = new QTreeWidgetItem(QStringList{QString::number(process.Id), process.UserName, process.Host, process.DatabaseName,
                                                     process.Command, statement, ExecutionTimeToStr(0, double(process.Time)),
                                                     process.State});
        item->setIcon(0, SmallImages().Icon(43));
        FProcesses->addTopLevelItem(item);
    }
    if (FProcesses->topLevelItemCount())
        FProcesses->setCurrentItem(FProcesses->topLevelItem(0));
}

// Adds a host from the sub-dialog. If the dialog is cancelled or AddHost refuses, the lists stay
// as they are and nothing is marked as changed.
void TDUser::HostsNew()
{
    TDUserHost *dialog = UserHostDialog();
    dialog->IsNew = true;
    dialog->User = NewObject.get();
    dialog->Edited = nullptr;
    if (dialog->Execute() && NewObject->GetUserData()->Hosts->AddHost(*dialog->NewUserHost)) {
        ListRights();
        ListHosts(dialog->NewUserHost->GetCaption());
        Touch(FHosts);
    }
    // The sub-dialog is kept for the next use, so the password is wiped from it, after a cancel
    // too.
    dialog->NewUserHost->NewPassword.clear();
    FHosts->setFocus();
}

// Edits a copy of the selected host, so a cancel leaves the working copy as it was. Edited points
// at the original, which lets the name check skip it.
void TDUser::HostsEdit()
{
    TCUserData &data = *NewObject->GetUserData();
    TCUserHost *host = data.HostByCaption(SelectedText(FHosts));
    if (!host)
        return;
    TDUserHost *dialog = UserHostDialog();
    dialog->IsNew = false;
    dialog->User = NewObject.get();
    dialog->Edited = host;
    // Execute would make this object too, but the copy below needs it earlier.
    if (!dialog->NewUserHost)
        dialog->NewUserHost = std::make_unique<TCUserHost>();
    dialog->NewUserHost->Assign(*host);
    if (dialog->Execute()) {
        data.Hosts->UpdateHost(host, *dialog->NewUserHost);
        ListRights();
        ListHosts(dialog->NewUserHost->GetCaption());
        Touch(FHosts);
    }
    dialog->NewUserHost->NewPassword.clear();
    FHosts->setFocus();
}

void TDUser::HostsDelete()
{
    TCUserData &data = *NewObject->GetUserData();
    if (TCUserHost *host = data.HostByCaption(SelectedText(FHosts))) {
        // A copy is passed, so that DeleteHost doesn't compare against an entry it is just
        // removing.
        const TCUserHost gone = *host;
        data.Hosts->DeleteHost(gone);
        ListRights();
        ListHosts();
        Touch(FHosts);
    }
    FHosts->setFocus();
}

// Adds the right from the sub-dialog. Edited is null because no existing right is to be left out
// of the overlap check.
void TDUser::RightsNew()
{
    TDUserRight *dialog = UserRightDialog();
    dialog->IsNew = true;
    dialog->Connection = Connection;
    dialog->User = NewObject.get();
    dialog->Edited = nullptr;
    if (dialog->Execute()) {
        NewObject->GetUserData()->Rights->AddRight(*dialog->NewUserRight);
        // Hosts is cleared after the rights have changed and before ListHosts reads it, so the
        // host list follows the new rights.
        NewObject->GetUserData()->Hosts->Clear();
        ListRights(dialog->NewUserRight->GetCaption());
        ListHosts();
        Touch(FRights);
    }
    FRights->setFocus();
}

// Works on a copy like HostsEdit: right stays untouched until UpdateRight puts the accepted copy
// in its place.
void TDUser::RightsEdit()
{
    TCUserData &data = *NewObject->GetUserData();
    TCUserRight *right = data.RightByCaption(SelectedText(FRights));
    if (!right)
        return;
    TDUserRight *dialog = UserRightDialog();
    dialog->IsNew = false;
    dialog->Connection = Connection;
    dialog->User = NewObject.get();
    dialog->Edited = right;
    if (!dialog->NewUserRight)
        dialog->NewUserRight = std::make_unique<TCUserRight>();
    // The whole row, so that what the dialog has no box for stays with it.
    *dialog->NewUserRight = *right;
    if (dialog->Execute()) {
        data.Rights->UpdateRight(right, *dialog->NewUserRight);
        data.Hosts->Clear();
        ListRights(dialog->NewUserRight->GetCaption());
        ListHosts();
        Touch(FRights);
    }
    FRights->setFocus();
}

// Tests the scope again, so a global right stays even if this is reached without the button's own
// check.
void TDUser::RightsDelete()
{
    TCUserData &data = *NewObject->GetUserData();
    TCUserRight *right = data.RightByCaption(SelectedText(FRights));
    if (right && RightScope(*right) != psGlobal) {
        data.Rights->DeleteRight(right);
        data.Hosts->Clear();
        ListRights();
        ListHosts();
        Touch(FRights);
    }
    FRights->setFocus();
}

} // namespace vx
