#pragma once

// The program's one list of open session connections: hands out a session's connection or
// makes and connects a new one, and frees a connection when its last client window let go.

#include "model/Connection.h"

#include <functional>
#include <memory>
#include <vector>

namespace vx {

// Connects a new connection (the main window's connect dialog); true when it is usable.
using TOpenConnectionEvent = std::function<bool(TCConnection &connection, const QString &databaseName, bool &cancelled)>;

class TCConnections {
public:
    explicit TCConnections(TOpenConnectionEvent onOpenConnection);
    virtual ~TCConnections();
    TCConnections(const TCConnections &) = delete;
    TCConnections &operator=(const TCConnections &) = delete;

    TOpenConnectionEvent OnOpenConnection;

    TCConnection *Add(TSSession *session, TSessionLoginEvent onDBLogin);
    int IndexOf(const TCConnection *connection) const;
    // The session's last connection on that database, else its last connection.
    TCConnection *Find(const TSSession *session, const QString &databaseName) const;
    TCConnection *FindBySessionName(const QString &name) const;
    void Delete(TCConnection *&connection);
    void Clear();
    TCConnection *Open(TSSession *session, const QString &databaseName, bool reuse, TSessionLoginEvent onDBLogin,
                       TMySQLExecuteThreadEvent onExecute, bool &cancelled);
    // A client window gives its connection back (after unregistering its event procedure).
    void Release(TCConnection *&connection);

    int Count() const { return int(connections_.size()); }
    TCConnection *operator[](int index) const { return connections_.at(size_t(index)).get(); }

private:
    std::vector<std::unique_ptr<TCConnection>> connections_;
};

} // namespace vx
