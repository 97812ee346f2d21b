#pragma once

// The row triggers of a database, from information_schema.TRIGGERS, in the server's order; read
// on first use.

#include "model/Trigger.h"

#include <memory>
#include <vector>

namespace vx {

class TCTriggers {
public:
    explicit TCTriggers(TCDatabase *database);
    virtual ~TCTriggers();
    TCTriggers(const TCTriggers &) = delete;
    TCTriggers &operator=(const TCTriggers &) = delete;

    TCDatabase *Database;

    // Frees all; a loaded list tells the windows once.
    virtual void Clear();
    // Loads on first use (one change event for the whole list).
    int Count();
    TCTrigger *GetTrigger(int index) { return triggers_.at(size_t(index)).get(); }
    bool Loaded() const { return loaded_; }
    // The triggers as they are, without loading.
    const std::vector<std::unique_ptr<TCTrigger>> &Items() const { return triggers_; }

private:
    void Load();

    bool loaded_ = false;
    std::vector<std::unique_ptr<TCTrigger>> triggers_;
};

} // namespace vx
