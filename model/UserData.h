#pragma once

// The parsed grants of an account: its rights per object and host, the hosts derived from
// them, and what the model has no place for (role and proxy grants) as the server wrote it.

#include "model/UserHosts.h"
#include "model/UserRights.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace vx {

class TCUserData {
public:
    // Holds one empty right.
    TCUserData();
    ~TCUserData();
    TCUserData(const TCUserData &) = delete;
    TCUserData &operator=(const TCUserData &) = delete;

    void Assign(const TCUserData &source);
    // "<All Hosts>" stands for the empty host name.
    TCUserHost *HostByCaption(const QString &caption);
    // The only host for an empty name, else the last of that name (ignoring case); none when
    // there is no such host.
    TCUserHost *HostByName(const QString &name);
    // The last right of that caption (exact).
    TCUserRight *RightByCaption(const QString &caption) const;

    std::unique_ptr<TCUserRights> Rights;
    std::unique_ptr<TCUserHosts> Hosts; // over Rights
    // The account's user name as the grants give it.
    QString Name;
    // A password typed for the account.
    QString NewPassword;
    // The hash of the any-host account.
    QString PasswordHash;
    // The GRANT statements the data was parsed from.
    QString Source;
    // Statements of the grants the rights do not model (role grants, PROXY, grants on
    // routines, SET DEFAULT ROLE, ...), each as the server wrote it, without ";".
    QStringList OtherGrants;
};

} // namespace vx
