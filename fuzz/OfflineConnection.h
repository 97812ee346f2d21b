#pragma once

// A connection that never connects, for the readers that consult the server's lists: each
// list is taken as read and empty, so a lookup answers "none" instead of asking a server.

#include "model/Charsets.h"
#include "model/Collations.h"
#include "model/Connection.h"
#include "model/Engines.h"
#include "model/Plugins.h"
#include "model/Variables.h"

#include <memory>

namespace vx::fuzz {

template <typename List> class TOfflineList : public List {
public:
    explicit TOfflineList(TCConnection *connection) : List(connection) { this->SetLoaded(); }

protected:
    void Read() override {}
};

inline void TakeOffline(TCConnection &connection)
{
    connection.Variables = std::make_unique<TOfflineList<TCVariables>>(&connection);
    connection.Charsets = std::make_unique<TOfflineList<TCCharsets>>(&connection);
    connection.Collations = std::make_unique<TOfflineList<TCCollations>>(&connection);
    connection.Engines = std::make_unique<TOfflineList<TCEngines>>(&connection);
    connection.Plugins = std::make_unique<TOfflineList<TCPlugins>>(&connection);
}

} // namespace vx::fuzz
