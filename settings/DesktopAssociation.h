#pragma once

// The desktop's association of SQL files and mysql:// addresses with this program: our desktop
// entry and our place in the user's mimeapps.list. QtCore only.

#include <QString>

#include <functional>

namespace vx {

// The Exec line of our desktop entry: the program quoted and escaped as the Desktop Entry
// rules require, then the field code of the address or file to open.
QString DesktopExecLine(const QString &programFile);

class TDesktopAssociation {
public:
    // A problem's id and its message.
    using TReport = std::function<void(const QString &id, const QString &message)>;

    explicit TDesktopAssociation(QString programFile);

    static QString DesktopFilePath();
    static QString MimeAppsListPath();

    // True when our entry comes first for the type and our desktop entry starts this program.
    bool IsAssociated(const QString &mimeType) const;
    // On: writes our desktop entry and puts it first for the type. Off: takes it out of the
    // type's list. Only our own entry changes; a file that cannot be written is reported.
    void Write(const QString &mimeType, bool on, const TReport &report) const;

private:
    QString programFile_;
};

} // namespace vx
