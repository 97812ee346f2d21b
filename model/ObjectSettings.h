#pragma once

// The session settings a view, routine, trigger or event was created under: the server keeps
// them with the object, and they change what its text means (PIPES_AS_CONCAT, ANSI_QUOTES, the
// character set of its literals). Such an object is created again under its own settings.

#include <QString>

namespace vx {

class TMySQLQuery;

class TCObjectSettings {
public:
    QString SqlMode;
    QString CharsetClient;
    QString CollationConnection;
    // Events only.
    QString TimeZone;
    // Some setting was read from the server.
    bool Known = false;
    // The SQL mode was read (views keep none): an empty SqlMode is then a mode of its own.
    bool ModeKnown = false;

    void Clear() { *this = TCObjectSettings(); }
    // From a SHOW CREATE result or an information_schema row (the same column names); columns
    // it lacks are left as they are.
    void Read(const TMySQLQuery &row);
};

} // namespace vx
