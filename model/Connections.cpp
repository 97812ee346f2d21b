/*
 * Owns the open connections in one vector and lends them out as plain pointers, which stay valid
 * until Delete or Clear frees the object. Open finds or adds a connection, lets OnOpenConnection
 * connect it and counts it on the session; Release undoes that count and deletes the connection
 * once it has no event clients. Where several connections match a search, the one added last is
 * returned.
 */
#include "model/Connections.h"

#include "settings/Preferences.h"

namespace vx {

TCConnections::TCConnections(TOpenConnectionEvent onOpenConnection) : OnOpenConnection(std::move(onOpenConnection)) {}

TCConnections::~TCConnections()
{
    Clear();
}

TCConnection *TCConnections::Add(TSSession *session, TSessionLoginEvent onDBLogin)
{
    connections_.push_back(std::make_unique<TCConnection>(session, std::move(onDBLogin)));
    return connections_.back().get();
}

int TCConnections::IndexOf(const TCConnection *connection) const
{
    // Compares addresses only and never looks into the connection, so a pointer that is no longer
    // listed just gives -1.
    for (size_t i = 0; i < connections_.size(); ++i)
        if (connections_[i].get() == connection)
            return int(i);
    return -1;
}

TCConnection *TCConnections::Find(const TSSession *session, const QString &databaseName) const
{
    TCConnection *any = nullptr;
    TCConnection *same = nullptr;
    for (const auto &connection : connections_)
        if (connection->Session() == session) {
            any = connection.get();
            if (connection->DatabaseName() == databaseName)
                same = connection.get();
        }
    return same ? same : any;
}

TCConnection *TCConnections::FindBySessionName(const QString &name) const
{
    TCConnection *found = nullptr;
    for (const auto &connection : connections_)
        if (connection->Session() && connection->Session()->Name.compare(name, Qt::CaseInsensitive) == 0)
            found = connection.get();
    return found;
}

void TCConnections::Delete(TCConnection *&connection)
{
    const int index = IndexOf(connection);
    // The caller's pointer is cleared even when the list does not hold the connection.
    connection = nullptr;
    if (index < 0)
        return;
    // Out of the list first: freeing may reach back into it.
    std::unique_ptr<TCConnection> owned = std::move(connections_[size_t(index)]);
    connections_.erase(connections_.begin() + index);
}

void TCConnections::Clear()
{
    while (!connections_.empty()) {
        // Each connection leaves the list before it is freed at the end of the pass, as in Delete.
        std::unique_ptr<TCConnection> owned = std::move(connections_.back());
        connections_.pop_back();
    }
}

TCConnection *TCConnections::Open(TSSession *session, const QString &databaseName, bool reuse,
                                  TSessionLoginEvent onDBLogin, TMySQLExecuteThreadEvent onExecute, bool &cancelled)
{
    cancelled = false;
    TCConnection *connection = nullptr;
    do {
        if (reuse)
            connection = Find(session, databaseName);
        if (!connection) {
            // The login callback is copied, not moved, because a further pass of the loop needs it
            // again.
            connection = Add(session, onDBLogin);
            if (session && session->Owner())
                connection->SetMaxDisplayWidth(quint16(session->Owner()->Preferences().GridMaxColumnWidth));
            // Only a new connection gets the display width and execute callback; a reused one
            // keeps its own.
            connection->OnExecute = onExecute;
            if (!OnOpenConnection || !OnOpenConnection(*connection, databaseName, cancelled))
                Delete(connection);
        }
        // After a failed attempt the login callback decides: true starts another pass, false or a
        // missing callback or session ends the loop as cancelled.
        if (!cancelled && !connection)
            cancelled = !(onDBLogin && session && onDBLogin(*session, false));
    } while (!connection && !cancelled);
    if (connection && session)
        ++session->OpenConnections;
    return connection;
}

void TCConnections::Release(TCConnection *&connection)
{
    if (!connection)
        return;
    if (TSSession *session = connection->Session(); session && session->OpenConnections > 0)
        --session->OpenConnections;
    // While other clients remain, the connection stays listed and the caller's pointer is left
    // unchanged.
    if (connection->EventClientCount() == 0)
        Delete(connection);
}

} // namespace vx
