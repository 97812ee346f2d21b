#pragma once

// Which servers know which stored objects and which clauses of their statements; versions as
// major * 10000 + minor * 100 + patch.

namespace vx {

struct TCObjectVersions {
    static constexpr bool Routines(int version) { return version >= 50004; }
    static constexpr bool Triggers(int version) { return version >= 50010; }
    static constexpr bool Events(int version) { return version >= 50106; }
    // RENAME TABLE moves views too.
    static constexpr bool RenamesViews(int version) { return version >= 50014; }
    // DEFINER and SQL SECURITY of CREATE/ALTER VIEW.
    static constexpr bool ViewDefiners(int version) { return version >= 50016; }
    static constexpr bool TriggerDefiners(int version) { return version >= 50017; }
    // CREATE OR REPLACE PROCEDURE|FUNCTION.
    static constexpr bool ReplacesRoutines(int version, bool isMariaDB) { return isMariaDB && version >= 100103; }
    // Several triggers per table, timing and event, placed by PRECEDES and FOLLOWS.
    static constexpr bool TriggerOrder(int version, bool isMariaDB)
    {
        return isMariaDB ? version >= 100203 : version >= 50702;
    }
};

} // namespace vx
