/*
 * Runs a connection attempt while a modeless form is on screen with a Cancel button. The caller
 * sets Connection and DatabaseName, then calls Execute, which shows the form, connects, tells
 * cancel, error and an outdated server apart, and hides the form again. Cancel and Esc both end in
 * reject, which only asks the connection to stop. DOpenConnection hands out one shared instance.
 */
#include "app/dialogs/DOpenConnection.h"
#include "access/Errors.h"
#include "app/base/ProgramServices.h"
#include "model/Connection.h"
#include "settings/Preferences.h"
#include "settings/Session.h"
#include "settings/forms/UIFunctions.h"

#include <QMainWindow>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx {

namespace {
// The first server version that is supported: 3.23.20.
constexpr int MinimumServerVersion = 32320;
} // namespace

TDOpenConnection::TDOpenConnection(TPPreferences &preferences, QWidget *parent)
    : TDialogForm_Ext(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), preferences_(preferences)
{
    setObjectName(QStringLiteral("DOpenConnection"));
    FInfo = new QLabel(this);
    FInfo->setObjectName(QStringLiteral("FInfo"));
    FBCancel = new QPushButton(this);
    FBCancel->setObjectName(QStringLiteral("FBCancel"));
    FBCancel->setAutoDefault(false);
    connect(FBCancel, &QPushButton::clicked, this, &TDOpenConnection::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FBCancel);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FInfo, 0, Qt::AlignCenter);
    layout->addLayout(buttons);
    setMinimumWidth(280);
    CMChangePreferences();
}

void TDOpenConnection::CMChangePreferences()
{
    FInfo->setText(preferences_.LoadStr(195) + QStringLiteral("..."));
    FBCancel->setText(preferences_.LoadStr(30));
}

void TDOpenConnection::reject()
{
    // The connect goes on until the connection gives it up; the form hides in Execute.
    if (Connection && FBCancel->isEnabled())
        Connection->CancelRequest();
}

bool TDOpenConnection::Execute()
{
    setResult(0);
    Cancelled = false;
    if (!Connection)
        return false;
    // With a synchronous connection there is no cancelling: the disabled button also makes reject
    // ignore Esc.
    FBCancel->setEnabled(!Connection->Synchron());
    setWindowTitle(Connection->Session() ? Connection->Session()->Name : QString());
    if (QWidget *owner = parentWidget(); owner && owner->isVisible())
        move(owner->geometry().center() - rect().center());
    show();

    QPointer<TDOpenConnection> self(this);
    bool connected = false;
    try {
        connected = Connection->Connect(DatabaseName, Cancelled) && Connection->Connected();
    } catch (const EMySQLCancel &) {
        Cancelled = true;
    } catch (const std::exception &error) {
        // Only failures other than a cancel get here, because EMySQLCancel is caught first.
        Cancelled = false;
        if (TProgramServices *main = ProgramServices())
            main->ApplicationException(Connection, error);
        else {
            hide();
            throw;
        }
    }
    // Versions compare as one number, major * 10000 + minor * 100 + patch: 3.22.32 would be 32232,
    // below 32320, and is refused.
    if (connected && Connection->ServerVersion < MinimumServerVersion) {
        MsgBox(preferences_.LoadStr(696, QStringLiteral("3.23.20")), preferences_.LoadStr(45), MB_OK | MB_ICONERROR);
        connected = false;
    }
    if (self) {
        setResult(connected ? QDialog::Accepted : QDialog::Rejected);
        hide();
    }
    return connected;
}

TDOpenConnection *DOpenConnection()
{
    // The pointer clears itself when the form is destroyed, for instance along with its parent
    // frame, and a later call then makes a new form. Without ProgramServices and without a form
    // the result is null.
    static QPointer<TDOpenConnection> instance;
    if (!instance && ProgramServices())
        instance = new TDOpenConnection(ProgramServices()->Preferences(), ProgramServices()->Frame());
    return instance;
}

} // namespace vx
