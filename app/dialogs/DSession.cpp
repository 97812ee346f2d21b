#include "app/dialogs/DSession.h"
#include "app/WMain.h"

#include <QPointer>

// Stand-in until the editor itself lands: a bare modal dialog around the working copy.

namespace vx {

TDSession::TDSession(TPPreferences &, TSSessions &sessions, QWidget *parent)
    : TDialogForm_Ext(parent), session_(std::make_unique<TSSession>(&sessions, nullptr, QString()))
{
    setObjectName(QStringLiteral("DSession"));
}

TDSession::~TDSession() = default;

bool TDSession::Execute()
{
    return exec() == QDialog::Accepted;
}

TDSession *DSession()
{
    static QPointer<TDSession> instance;
    if (!instance && MainWindow())
        instance = new TDSession(MainWindow()->Preferences(), MainWindow()->Sessions(), MainWindow());
    return instance;
}

} // namespace vx
