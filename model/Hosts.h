#pragma once

// The rows of mysql.host; read on first use. Servers that no longer have or use that table
// leave the list unavailable, and nothing is sent for it.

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

    // MariaDB from 10.4 and MySQL from 5.6.7 ignore mysql.host even where it exists.
    static bool ServerUsesHostTable(int serverVersion, bool isMariaDB);

    TCConnection *Connection;
    // Frees the rows; a loaded list tells the windows.
    virtual void Clear();
    // Reads the rows on first use: none where the table is unavailable or cannot be read.
    int GetCount();
    TCHost *GetHost(int index) { return hosts_.at(size_t(index)).get(); }
    bool Loaded() const { return loaded_; }
    // Whether the server has and uses host rows (read first when needed); the windows hide
    // the host rows where it does not.
    bool Available();

private:
    void Load();

    std::vector<std::unique_ptr<TCHost>> hosts_;
    bool loaded_ = false;
    bool available_ = false;
};

} // namespace vx
