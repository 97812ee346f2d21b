#pragma once

// The stored procedures and functions of a database, from information_schema.ROUTINES, in the
// server's order; read on first use.

#include "model/Routine.h"

#include <memory>
#include <vector>

namespace vx {

class TCRoutines {
public:
    explicit TCRoutines(TCDatabase *database);
    virtual ~TCRoutines();
    TCRoutines(const TCRoutines &) = delete;
    TCRoutines &operator=(const TCRoutines &) = delete;

    TCDatabase *Database;

    // A new TCProcedure or TCFunction of the list's database assigned from routine.
    virtual void Add(const TCRoutine &routine);
    virtual void Assign(const TCRoutines &source);
    // Frees all; a loaded list tells the windows once.
    virtual void Clear();
    // The CREATE texts still missing, in one batch; false when the batch fails.
    virtual bool ReadSources();
    // Loads on first use (one change event for the whole list).
    int Count();
    TCRoutine *GetRoutine(int index) { return routines_.at(size_t(index)).get(); }
    bool Loaded() const { return loaded_; }

private:
    void Load();

    bool loaded_ = false;
    std::vector<std::unique_ptr<TCRoutine>> routines_;
};

} // namespace vx
