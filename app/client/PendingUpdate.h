#pragma once

// What a burst of change events asks a client window to rebuild: the class, context object and
// object of its first event, each forgotten once a later event of the burst differs in it.

#include "model/ClientEvent.h"

#include <optional>
#include <typeindex>

namespace vx {

class TCDatabase;

class TPendingUpdate {
public:
    // Takes a change event; true when it starts a burst (the window then posts its rebuild).
    bool Take(const TCClientEvent &event);
    // The rebuild ran: the next event starts a new burst.
    void Done();

    bool Pending() const { return pending_; }
    // Nothing when the burst's events differed in it.
    std::optional<std::type_index> Class() const { return class_; }
    TCDatabase *Data() const { return data_; }
    const void *Item() const { return item_; }

private:
    bool pending_ = false;
    std::optional<std::type_index> class_;
    TCDatabase *data_ = nullptr;
    const void *item_ = nullptr;
};

} // namespace vx
