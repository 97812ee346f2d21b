#pragma once

// The scheduled events of a database, from information_schema.EVENTS, sorted by name without
// regard to case; read on first use, once also when there are none.

#include "model/Event.h"
#include "model/ServerList.h"

#include <memory>
#include <vector>

namespace vx {

class TCEvents : public TCServerList<TCEvent> {
public:
    explicit TCEvents(TCDatabase *database);
    ~TCEvents() override;

    TCDatabase *Database;

    // Every clear tells the windows, naming no database; the next use reads again.
    void Clear() override;
    TCEvent *GetEvent(int index) { return Item(index); }

protected:
    // A failed query leaves the list unread: the next use asks again.
    void Read() override;
};

} // namespace vx
