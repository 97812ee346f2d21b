#pragma once

// The server's accounts, from mysql.user; read on first use.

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

    TCConnection *Connection;
    virtual void Clear();
    int GetCount();
    TCUser *GetUser(int index) { return users_.at(size_t(index)).get(); }

private:
    std::vector<std::unique_ptr<TCUser>> users_;
};

} // namespace vx
