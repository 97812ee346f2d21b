#pragma once

// One account name of the server with the grants of its hosts.

#include <QString>
#include <QStringList>

namespace vx {

class TCUsers;

class TCUser {
public:
    explicit TCUser(TCUsers *users);
    virtual ~TCUser();
    TCUser(const TCUser &) = delete;
    TCUser &operator=(const TCUser &) = delete;

    TCUsers *Users;
    // Empty: the anonymous user.
    QString Name;
    // The hosts of the account's rows; empty: any host.
    QStringList Hosts;
};

} // namespace vx
