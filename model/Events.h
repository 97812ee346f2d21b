#pragma once

// The scheduled events of a database, from information_schema.EVENTS, sorted by name without
// regard to case; read on first use, once also when there are none.

#include "model/Event.h"

#include <memory>
#include <vector>

namespace vx {

class TCEvents {
public:
    explicit TCEvents(TCDatabase *database);
    virtual ~TCEvents();
    TCEvents(const TCEvents &) = delete;
    TCEvents &operator=(const TCEvents &) = delete;

    TCDatabase *Database;

    // Frees all and tells the windows; the next use reads again.
    virtual void Clear();
    int Count();
    TCEvent *GetEvent(int index) { return events_.at(size_t(index)).get(); }
    bool Loaded() const { return loaded_; }

private:
    void Load();

    bool loaded_ = false;
    std::vector<std::unique_ptr<TCEvent>> events_;
};

} // namespace vx
