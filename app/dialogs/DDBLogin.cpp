/*
 * Runs the modal login dialog and leaves the entered user and password in UserName and Password.
 * The caller sets Session, or nullptr for an ODBC source, before Execute; showEvent then fills the
 * fields and shows or hides controls to suit. On OK, done copies the entry out and, with a
 * session, into its Connection as well. Settings opens the session editor on a copy and then
 * refills the fields. The one shared instance keeps Session between uses.
 */
#include "app/dialogs/DDBLogin.h"
#include "app/dialogs/OkCancelButtons.h"
#include "app/base/ProgramServices.h"
#include "app/dialogs/DSession.h"
#include "settings/Preferences.h"
#include "settings/Sessions.h"

#include <QMainWindow>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx {

TDDBLogin::TDDBLogin(TPPreferences &preferences, QWidget *parent)
    : TDialogForm_Ext(parent), preferences_(preferences)
{
    setObjectName(QStringLiteral("DDBLogin"));
    GSession = new QGroupBox(this);
    FLUser = new QLabel(GSession);
    FUser = new QLineEdit(GSession);
    FUser->setObjectName(QStringLiteral("FUser"));
    FUser->setMaxLength(50);
    FLPassword = new QLabel(GSession);
    FPassword = new QLineEdit(GSession);
    FPassword->setObjectName(QStringLiteral("FPassword"));
    FPassword->setEchoMode(QLineEdit::Password);
    FPassword->setMaxLength(MaxPasswordLength);
    FSavePassword = new QCheckBox(GSession);
    FSavePassword->setObjectName(QStringLiteral("FSavePassword"));
    FLUser->setBuddy(FUser);
    FLPassword->setBuddy(FPassword);

    auto *fields = new QFormLayout(GSession);
    fields->addRow(FLUser, FUser);
    fields->addRow(FLPassword, FPassword);
    fields->addRow(QString(), FSavePassword);

    FBSettings = new QPushButton(this);
    FBSettings->setObjectName(QStringLiteral("FBSettings"));
    // Otherwise this button could become the dialog's default while focused, and Enter would open
    // the settings instead of logging in.
    FBSettings->setAutoDefault(false);
    MakeOkCancelButtons(this, FBOk, FBCancel);
    connect(FBSettings, &QPushButton::clicked, this, &TDDBLogin::Settings);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(FBSettings);
    buttons->addStretch();
    buttons->addWidget(FBOk);
    buttons->addWidget(FBCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GSession);
    layout->addLayout(buttons);
    setMinimumWidth(340);
    CMChangePreferences();
}

void TDDBLogin::CMChangePreferences()
{
    setWindowTitle(preferences_.LoadStr(49));
    GSession->setTitle(preferences_.LoadStr(34));
    FLUser->setText(preferences_.LoadStr(561) + QLatin1Char(':'));
    FLPassword->setText(preferences_.LoadStr(40) + QLatin1Char(':'));
    FSavePassword->setText(preferences_.LoadStr(50));
    FBSettings->setText(preferences_.LoadStr(51) + QStringLiteral("..."));
    FBOk->setText(preferences_.LoadStr(29));
    FBCancel->setText(preferences_.LoadStr(30));
}

bool TDDBLogin::Execute()
{
    return exec() == QDialog::Accepted;
}

void TDDBLogin::FillFields()
{
    if (Session) {
        FUser->setText(Session->Connection->User);
        FUser->setReadOnly(true);
        FPassword->setText(Session->Connection->Password);
        FSavePassword->setChecked(Session->Connection->SavePassword);
    } else {
        FUser->setText(QStringLiteral("Admin"));
        FUser->setReadOnly(false);
        FPassword->clear();
        FSavePassword->setChecked(false);
    }
}

void TDDBLogin::showEvent(QShowEvent *event)
{
    // Filled again at each showing, so a password typed and then cancelled earlier does not come
    // back.
    FillFields();
    FSavePassword->setVisible(Session && preferences_.SavePasswords);
    FBSettings->setVisible(Session != nullptr);
    TDialogForm_Ext::showEvent(event);
    if (Session)
        FPassword->setFocus();
    else
        FUser->setFocus();
}

void TDDBLogin::done(int result)
{
    if (result == QDialog::Accepted) {
        UserName = FUser->text().trimmed();
        // Blanks can belong to a password: it is taken as typed.
        Password = FPassword->text();
        // A hidden box still holds the state FillFields gave it, so SavePassword goes back
        // unchanged when the preferences hide it. Cancel reaches none of this and leaves the
        // session as it was.
        if (Session) {
            Session->Connection->SavePassword = FSavePassword->isChecked();
            Session->Connection->Password = Password;
        }
    }
    TDialogForm_Ext::done(result);
}

void TDDBLogin::Settings()
{
    TDSession *editor = DSession();
    if (!Session || !editor)
        return;
    editor->IsNew = false;
    // The editor works on its own copy, so cancelling it changes nothing in Session. UpdateSession
    // takes the copy over, and the session is saved only when that succeeds. FillFields then
    // replaces a password typed here; after a cancel it stays.
    editor->Session()->Assign(*Session);
    if (editor->Execute()) {
        TSSessions *sessions = Session->Owner();
        if (sessions && sessions->UpdateSession(Session, *editor->Session()))
            Session->SaveToRegistry();
        FillFields();
    } else
        FPassword->setFocus();
}

TDDBLogin *DDBLogin()
{
    static QPointer<TDDBLogin> instance;
    // Gives nullptr as long as there are no program services. The dialog is deleted with the main
    // frame, which turns the pointer null, and a later call makes a new one.
    if (!instance && ProgramServices())
        instance = new TDDBLogin(ProgramServices()->Preferences(), ProgramServices()->Frame());
    return instance;
}

} // namespace vx
