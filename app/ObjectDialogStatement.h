#pragma once

// The statement information dialog as the windows see it ("DStatement"): it only shows.

#include <QDateTime>
#include <QString>

namespace vx {

class TStatementDialog {
public:
    virtual ~TStatementDialog();

    // 2: a server process.
    enum : int { vtProcess = 2 };

    QString DatabaseName;
    QDateTime DateTime;
    QString Host;
    quint64 Id = 0;
    // The running time in seconds.
    qint64 StatementTime = 0;
    QString Source;
    QString User;
    int ViewType = 0;

    virtual bool Execute() = 0;
};

} // namespace vx
