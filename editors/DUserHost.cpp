/*
 * Edits one host entry of an account in a small modal dialog. The caller sets IsNew, User, Edited
 * and, for an existing host, a filled NewUserHost; Execute then runs the dialog and the result is
 * read from NewUserHost. Load shows that object, OkAllowed checks the name against the account's
 * other hosts and the limits for validity, and Store writes the fields back. User itself is read
 * here but not changed.
 */
#include "editors/DUserHost.h"

#include "editors/AccountDialogRules.h"
#include "editors/EditorParts.h"
#include "model/User.h"
#include "model/UserData.h"
#include "settings/Preferences.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// A limit of 0 shows as an empty field; other values are written in the default locale.
QString LimitText(quint64 value) { return value ? QLocale().toString(value) : QString(); }

} // namespace

TDUserHost::TDUserHost(TPPreferences &preferences, QWidget *parent) : TEditorDialog(preferences, parent, nullptr)
{
    setObjectName(u"DUserHost"_s);
    QFormLayout *basics = AddGroupForm(this, GBasics);
    FHost = new QLineEdit(GBasics);
    AddFormRow(basics, FLHost, FHost, u"FHost"_s);
    FPassword = NewPasswordEdit(GBasics, PasswordLimit);
    AddFormRow(basics, FLPassword, FPassword, u"FPassword"_s);
    QFormLayout *limits = AddGroupForm(this, GLimits);
    FQueries = new QLineEdit(GLimits);
    AddFormRow(limits, FLQueries, FQueries, u"FQueries"_s);
    FUpdates = new QLineEdit(GLimits);
    AddFormRow(limits, FLUpdates, FUpdates, u"FUpdates"_s);
    FConnections = new QLineEdit(GLimits);
    AddFormRow(limits, FLConnections, FConnections, u"FConnections"_s);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GBasics);
    layout->addWidget(GLimits);
    AddButtons(layout);
    FBHelp->hide();
    for (QWidget *control : std::initializer_list<QWidget *>{FHost, FPassword, FQueries, FUpdates, FConnections})
        Watch(control);
    CMChangePreferences();
}

// Defined where TCUserHost is complete, as the unique_ptr member needs for deletion.
TDUserHost::~TDUserHost() = default;

void TDUserHost::CMChangePreferences()
{
    TEditorDialog::CMChangePreferences();
    TPPreferences &p = Preferences();
    GBasics->setTitle(p.LoadStr(293));
    FLHost->setText(LabelText(p, 289));
    FLPassword->setText(LabelText(p, 283));
    GLimits->setTitle(p.LoadStr(294));
    FLQueries->setText(LabelText(p, 290));
    FLUpdates->setText(LabelText(p, 291));
    FLConnections->setText(LabelText(p, 292));
}

// Needs User for the name check. NewUserHost is made when the caller gave none, because Load
// dereferences it.
bool TDUserHost::Execute()
{
    if (!User)
        return false;
    if (!NewUserHost)
        NewUserHost = std::make_unique<TCUserHost>();
    return RunModal();
}

void TDUserHost::Load()
{
    TPPreferences &p = Preferences();
    // The object may still hold the host of an earlier use, so a new one starts from defaults.
    if (IsNew)
        *NewUserHost = TCUserHost();
    const TCUserHost &host = *NewUserHost;
    setWindowTitle(IsNew ? p.LoadStr(296) : p.LoadStr(842, host.GetCaption()));
    FHost->setText(host.Host);
    // A stored password is never shown, not even as its length: the placeholder stands for it,
    // and only what the user types replaces it.
    FPassword->setText(host.NewPassword);
    // A placeholder isn't part of text(), so Store can't mistake the asterisks for a password.
    FPassword->setPlaceholderText(host.PasswordHash.isEmpty() ? QString() : QString(16, u'*'));
    FQueries->setText(LimitText(host.MaxQueries));
    FUpdates->setText(LimitText(host.MaxUpdates));
    FConnections->setText(LimitText(host.MaxConnections));
    FHost->setFocus();
    FBOk->setEnabled(OkAllowed());
}

// Entries are told apart by address, not by name: with Edited null no host is left out.
bool TDUserHost::OkAllowed()
{
    if (!User)
        return false;
    QStringList others;
    TCUserHosts &hosts = *User->GetUserData()->Hosts;
    for (int i = 0; i < hosts.GetCount(); ++i)
        if (hosts.GetHost(i) != Edited)
            others.append(hosts.GetHost(i)->Host);
    // Tests whether a value could be read, not whether it is nonzero, so a limit of 0 is valid.
    const bool limitsValid = LimitValue(FQueries->text()) && LimitValue(FUpdates->text()) && LimitValue(FConnections->text());
    return UserHostOkAllowed(FHost->text(), others, limitsValid);
}

void TDUserHost::Store()
{
    TCUserHost &host = *NewUserHost;
    // The host name is trimmed, the password below isn't. An untouched password field leaves
    // NewPassword alone.
    host.Host = FHost->text().trimmed();
    if (Touched(FPassword))
        host.NewPassword = FPassword->text();
    host.MaxQueries = LimitValue(FQueries->text()).value_or(0);
    host.MaxUpdates = LimitValue(FUpdates->text()).value_or(0);
    host.MaxConnections = LimitValue(FConnections->text()).value_or(0);
}

} // namespace vx
