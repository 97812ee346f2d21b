#pragma once

// The program's parameters: the first scan (the execute switch, the folder change for
// addresses) and what one parameter opens.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace vx {

class TSSession;
class TSSessions;

struct TCommandLineScan {
    bool Execute = false;          // "/EXECUTE" in any letter case
    bool ChangeDirectory = false;  // a parameter beginning exactly with "mysql://"
};

TCommandLineScan ScanParameters(const QStringList &parameters);

// Parts of an outside address shown in a box: no line breaks or other control characters
// that could dress up its text.
QString Printable(const QString &text);

// Opens what one parameter names: a stored session's address, an address the user agrees to
// store, or anything else through the session chooser.
class TParamHandler {
public:
    TSSessions *Sessions = nullptr;
    // Opens a client window: the session (nullptr: ask with the session chooser) and the
    // parameter it navigates to or loads. True when a window opened.
    std::function<bool(TSSession *session, const QString &param)> OpenSessionWindow;

    // False for parameters beginning with "/" (switches; an existing file is no switch), and
    // when nothing opened. An address that no stored session matches is stored, without its
    // password, only when the user agrees.
    bool HandleParam(const QString &param);
    // The second scan: the session chooser when there are no parameters, otherwise each
    // parameter in order.
    void HandleParameters(const QStringList &parameters);
};

// A text handed over by another start: brings the main window forward (restored when
// minimised); while a modal dialog is open it beeps and drops the text, otherwise it hands the
// text to handleParam.
void ReceiveHandOver(QWidget *mainWindow, const QString &text, const std::function<void(const QString &)> &handleParam);

} // namespace vx
