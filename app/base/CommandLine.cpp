/*
 * Turns program parameters into client windows. ScanParameters only classifies them beforehand;
 * HandleParameters then passes each one to HandleParam, which finds or stores a session and calls
 * OpenSessionWindow. ReceiveHandOver passes a later text to whatever handler its caller supplies.
 */
#include "app/base/CommandLine.h"

#include "settings/Sessions.h"
#include "settings/URI.h"
#include "settings/forms/UIFunctions.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>

namespace vx {

using namespace Qt::StringLiterals;

// Replaces character by character, so the length stays the same: "a", line break, "b" becomes
// "a?b". The format category includes invisible marks that can reorder the displayed text.
QString Printable(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = u'?';
    return result;
}

namespace {

// Asks before an address from outside becomes a stored session; the address's password is
// never taken over, so the login asks for it.
TSSession *StoreUnknownAddress(TSSessions &sessions, const QString &address)
{
    // Drops the eight characters of the scheme and puts it back in lower case; the caller has
    // already checked that this is an address.
    const TUURI uri(u"mysql://"_s + address.mid(8));
    const QString text =
        u"No stored session matches this address:\n\nHost: %1\nPort: %2\nUser: %3\n\n"
        "Store it as a new session and connect?"_s.arg(Printable(uri.Host), QString::number(uri.Port),
                                                       Printable(uri.Username));
    // The second button, No, is the default, so pressing Enter at once stores nothing.
    if (MsgBox(text, u"Vellomarix"_s, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return nullptr;
    return sessions.AddSessionByAddress(address, false);
}

} // namespace

TCommandLineScan ScanParameters(const QStringList &parameters)
{
    TCommandLineScan scan;
    for (const QString &parameter : parameters) {
        if (parameter.toUpper() == u"/EXECUTE"_s)
            scan.Execute = true;
        else if (parameter.startsWith(u"mysql://"_s))
            scan.ChangeDirectory = true;
    }
    return scan;
}

bool TParamHandler::HandleParam(const QString &param)
{
    // Switches begin with "/"; here so do absolute file names, which stay parameters.
    if (param.startsWith(u'/') && !QFileInfo(param).isFile())
        return false;
    if (!OpenSessionWindow)
        return false;
    if (!Sessions || !TSSessions::IsAddress(param))
        return OpenSessionWindow(nullptr, param);

    // Only a single match decides the session. With several, the chooser opens with the address;
    // with none, the user is asked about storing it.
    const std::vector<TSSession *> found = Sessions->FindSessionsByAddress(param);
    if (found.size() == 1)
        return OpenSessionWindow(found.front(), param);
    if (found.size() > 1)
        return OpenSessionWindow(nullptr, param);
    TSSession *session = StoreUnknownAddress(*Sessions, param);
    return session && OpenSessionWindow(session, param);
}

void TParamHandler::HandleParameters(const QStringList &parameters)
{
    if (parameters.isEmpty()) {
        if (OpenSessionWindow)
            OpenSessionWindow(nullptr, QString());
        return;
    }
    // The result is ignored, so a switch or a declined address does not stop the parameters after
    // it.
    for (const QString &parameter : parameters)
        HandleParam(parameter);
}

void ReceiveHandOver(QWidget *mainWindow, const QString &text, const std::function<void(const QString &)> &handleParam)
{
    if (mainWindow) {
        if (mainWindow->isMinimized())
            mainWindow->showNormal();
        mainWindow->raise();
        mainWindow->activateWindow();
    }
    // Comes after the main window is raised, so that the dialog ends up in front of it.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
        Beep();
        return;
    }
    if (handleParam)
        handleParam(text);
}

} // namespace vx
