// Placeholder bodies so the program links; the command line's own implementation replaces
// this file.
#include "app/CommandLine.h"

#include <QWidget>

namespace vx {

TCommandLineScan ScanParameters(const QStringList &parameters)
{
    TCommandLineScan scan;
    for (const QString &param : parameters)
        if (param.toUpper() == QStringLiteral("/EXECUTE"))
            scan.Execute = true;
        else if (param.startsWith(QStringLiteral("mysql://")))
            scan.ChangeDirectory = true;
    return scan;
}

bool TParamHandler::HandleParam(const QString &param)
{
    // A leading slash marks an option, which is never opened as a session.
    if (param.startsWith(QLatin1Char('/')) || !OpenSessionWindow)
        return false;
    return OpenSessionWindow(nullptr, param);
}

void ReceiveHandOver(QWidget *mainWindow, const QString &text, const std::function<void(const QString &)> &handleParam)
{
    // Restored first, because raising a minimized window does not show it; the text is handled
    // last.
    if (mainWindow->isMinimized())
        mainWindow->showNormal();
    mainWindow->raise();
    mainWindow->activateWindow();
    handleParam(text);
}

} // namespace vx
