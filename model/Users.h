#pragma once

// The server's accounts, from mysql.user (and mysql.user_info where a server has it); read on
// first use.

#include "model/User.h"

#include <memory>
#include <vector>

namespace vx {

class TCConnection;

class TCUsers {
public:
    explicit TCUsers(TCConnection *connection);
    virtual ~TCUsers();
    TCUsers(const TCUsers &) = delete;
    TCUsers &operator=(const TCUsers &) = delete;

    // "<Anonymous>" in the connection's language (the built-in text without one): the caption
    // of the empty user name.
    static QString AnonymousCaption(TCConnection *connection);

    TCConnection *Connection;
    // Forgets the accounts and tells the windows.
    virtual void Clear();
    // Reads the accounts while the list is empty. Roles are no accounts. Without the right to
    // read them, the list holds the session's own account alone.
    int GetCount();
    TCUser *GetUser(int index) { return users_.at(size_t(index)).get(); }
    // mysql.user_info could be read (reads the list while it is empty).
    bool HasUserInfo();
    // The account of exactly that name; -1 for none. Does not read.
    int IndexByName(const QString &name) const;

private:
    void Read();
    void ReadUserInfo();
    TCUser *Append(const QString &name);

    bool hasUserInfo_ = true;
    bool reading_ = false;
    std::vector<std::unique_ptr<TCUser>> users_;
};

} // namespace vx
