#pragma once

// The rows of mysql.host; read on first use. Servers that no longer have or use that table
// leave the list unavailable, and nothing is sent for it.

#include "model/Host.h"
#include "model/ServerList.h"

#include <memory>
#include <vector>

namespace vx {

class TCConnection;

class TCHosts : public TCServerList<TCHost> {
public:
    explicit TCHosts(TCConnection *connection);
    ~TCHosts() override;

    // MariaDB from 10.4 and MySQL from 5.6.7 ignore mysql.host even where it exists.
    static bool ServerUsesHostTable(int serverVersion, bool isMariaDB);

    // Frees the rows; a loaded list tells the windows.
    void Clear() override;
    // Reads the rows on first use: none where the table is unavailable or cannot be read.
    int GetCount() { return Count(); }
    TCHost *GetHost(int index) { return Item(index); }
    // Whether the server has and uses host rows (read first when needed); the windows hide
    // the host rows where it does not.
    bool Available();

protected:
    void Read() override;
    // Rows have no name of their own.
    QString NameOf(const TCHost &) const override { return {}; }

private:
    bool available_ = false;
};

} // namespace vx
