#pragma once

// One host of an account as its global right gives it: password, authentication and limits.

#include <QString>

namespace vx {

class TCUserRight;

class TCUserHost {
public:
    TCUserHost() = default;
    void Assign(const TCUserHost &source) { *this = source; }
    bool Equal(const TCUserHost &other) const;
    // The host, or "<All Hosts>" for any host.
    QString GetCaption() const;
    // The caption of any host, which stands for the empty host name.
    static QString AnyHostCaption();
    // The host part of a global right.
    static TCUserHost FromRight(const TCUserRight &right);

    // Empty: any host.
    QString Host;
    QString PasswordHash;
    QString NewPassword;
    quint64 MaxQueries = 0;
    quint64 MaxUpdates = 0;
    quint64 MaxConnections = 0;
    qint64 MaxUserConnections = 0;
    QString Plugin;
    QString AuthString;
};

} // namespace vx
