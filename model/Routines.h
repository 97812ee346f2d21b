#pragma once

// The stored procedures and functions of a database, from information_schema.ROUTINES, in the
// server's order; read on first use.

#include "model/Routine.h"
#include "model/ServerList.h"

#include <memory>
#include <vector>

namespace vx {

class TCRoutines : public TCServerList<TCRoutine> {
public:
    explicit TCRoutines(TCDatabase *database);
    ~TCRoutines() override;

    TCDatabase *Database;

    // A new TCProcedure or TCFunction of the list's database assigned from routine.
    virtual void Add(const TCRoutine &routine);
    virtual void Assign(const TCRoutines &source);
    // Clearing a loaded list tells the windows once.
    // The CREATE texts still missing, in one batch; false when the batch fails.
    virtual bool ReadSources();
    // Loads on first use (one change event for the whole list); -1 without a connection.
    int Count() { return LoadedCount(); }
    TCRoutine *GetRoutine(int index) { return Item(index); }

protected:
    // Read also when the statement fails: an empty list, asked again only after a Clear.
    void Read() override;
};

} // namespace vx
