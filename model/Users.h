#pragma once

// The server's accounts, from mysql.user (and mysql.user_info where a server has it); read on
// first use.

#include "model/ServerList.h"
#include "model/User.h"

#include <memory>
#include <vector>

namespace vx {

class TCConnection;

class TCUsers : public TCServerList<TCUser> {
public:
    explicit TCUsers(TCConnection *connection);
    ~TCUsers() override;

    // "<Anonymous>" in the connection's language (the built-in text without one): the caption
    // of the empty user name.
    static QString AnonymousCaption(TCConnection *connection);

    // Every clear tells the windows.
    // Reads the accounts on first use. Roles are no accounts. Without the right to read them,
    // the list holds the session's own account alone.
    int GetCount() { return Count(); }
    TCUser *GetUser(int index) { return Item(index); }
    // mysql.user_info could be read (reads the list first when needed).
    bool HasUserInfo();
    // The account of exactly that name; -1 for none. Does not read.
    int IndexByName(const QString &name) const;

protected:
    void Read() override;
    // Account names that differ in case are different accounts.
    QString Key(const QString &name) const override { return name; }

private:
    void ReadUserInfo();
    TCUser *Append(const QString &name);

    bool hasUserInfo_ = true;
};

} // namespace vx
