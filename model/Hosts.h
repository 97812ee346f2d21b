#pragma once

// The rows of mysql.host; read on first use.

#include "model/Host.h"

#include <memory>
#include <vector>

namespace vx {

class TCConnection;

class TCHosts {
public:
    explicit TCHosts(TCConnection *connection);
    virtual ~TCHosts();
    TCHosts(const TCHosts &) = delete;
    TCHosts &operator=(const TCHosts &) = delete;

    TCConnection *Connection;
    virtual void Clear();
    int GetCount();
    TCHost *GetHost(int index) { return hosts_.at(size_t(index)).get(); }

private:
    std::vector<std::unique_ptr<TCHost>> hosts_;
};

} // namespace vx
