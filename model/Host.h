#pragma once

// One row of mysql.host, where the server still has and uses that table.

#include <QString>

namespace vx {

class TCHosts;

class TCHost {
public:
    explicit TCHost(TCHosts *hosts);
    virtual ~TCHost();
    TCHost(const TCHost &) = delete;
    TCHost &operator=(const TCHost &) = delete;

    TCHosts *Hosts;
    // Empty: any host.
    QString Host;
    QString Db;
};

} // namespace vx
