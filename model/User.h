#pragma once

// One account name of the server with the grants of its hosts.

#include "model/UserData.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace vx {

class TCUsers;

class TCUser {
public:
    explicit TCUser(TCUsers *users);
    virtual ~TCUser();
    TCUser(const TCUser &) = delete;
    TCUser &operator=(const TCUser &) = delete;

    // None clears; else the names, texts and hosts, the list when this user has none, and a
    // copy of Source's parsed grants.
    void Assign(TCUser *source);
    void Clear();
    // The name, or "<Anonymous>" for the anonymous user.
    QString GetCaption() const;
    // The account's GRANT statements of all its hosts, each ended by ";" and CR LF; read once.
    QString GetSource();
    // The parsed grants; read and parsed on first use.
    TCUserData *GetUserData();

    // Created on first use by GetUserData.
    std::unique_ptr<TCUserData> UserData;
    TCUsers *Users;
    QString Source;
    // The hosts of the account's rows; empty: any host.
    QStringList Hosts;
    QString ContactInformation;
    QString Description;
    QString Email;
    QString FullName;
    // Empty: the anonymous user.
    QString Name;

private:
    // The lock and password expiry of each host, which its grants do not tell.
    void ReadAccountOptions(TCUserData &data);
};

} // namespace vx
