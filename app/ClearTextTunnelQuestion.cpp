#include "app/ClearTextTunnelQuestion.h"

#include "access/tunnel/TunnelProvider.h"
#include "app/WMain.h"
#include "settings/Preferences.h"
#include "settings/forms/UIFunctions.h"

#include <QCoreApplication>
#include <QThread>

namespace vx {

namespace {

bool Ask(const QString &question)
{
    TWMain *main = MainWindow();
    const QString caption = main ? main->Preferences().LoadStr(47) : QStringLiteral("Warning");
    return MsgBox(question, caption, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

} // namespace

void InstallClearTextTunnelQuestion()
{
    SetClearTextTunnelHook([](const QString &question) {
        QCoreApplication *application = QCoreApplication::instance();
        if (!application)
            return false;
        if (QThread::currentThread() == application->thread())
            return Ask(question);
        bool answer = false;
        QMetaObject::invokeMethod(application, [&answer, &question] { answer = Ask(question); },
                                  Qt::BlockingQueuedConnection);
        return answer;
    });
}

void RemoveClearTextTunnelQuestion()
{
    SetClearTextTunnelHook({});
}

} // namespace vx
