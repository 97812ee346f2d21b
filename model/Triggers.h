#pragma once

// The row triggers of a database, from information_schema.TRIGGERS, in the server's order; read
// on first use.

#include "model/ServerList.h"
#include "model/Trigger.h"

#include <memory>
#include <vector>

namespace vx {

class TCTriggers : public TCServerList<TCTrigger> {
public:
    explicit TCTriggers(TCDatabase *database);
    ~TCTriggers() override;

    TCDatabase *Database;

    // Clearing a loaded list tells the windows once.
    // Loads on first use (one change event for the whole list); -1 without a connection.
    int Count() { return LoadedCount(); }
    TCTrigger *GetTrigger(int index) { return Item(index); }

protected:
    // Read also when the statement fails: asked again only after a Clear.
    void Read() override;
};

} // namespace vx
