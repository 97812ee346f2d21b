#pragma once

// A scheduled event of a database: its schedule, state, definer, comment and body; its CREATE
// EVENT text read on demand.

#include "model/IntervalType.h"
#include "model/ObjectSettings.h"
#include "model/TextHelpers.h"

#include <QDateTime>
#include <QString>

namespace vx {

class TCDatabase;
class TMySQLQuery;

class TCEvent {
public:
    explicit TCEvent(TCDatabase *database);
    virtual ~TCEvent();
    TCEvent(const TCEvent &) = delete;
    TCEvent &operator=(const TCEvent &) = delete;

    TCDatabase *Database;
    QString Name;
    // The CREATE EVENT text and ";"; empty while not read.
    QString Source;
    QString Comment;
    QDateTime Created;
    QString Definer;
    // False also for an event disabled on a replica (SLAVESIDE_DISABLED).
    bool Enabled = true;
    // ENDS of a recurring event; invalid: none.
    QDateTime EndDateTime;
    TCEventType EventType = etUnknown;
    QDateTime ExecuteAt;
    TCIntervalType IntervalType = itUnknown;
    // The bare quantity ("1:30", never quoted).
    QString IntervalValue;
    bool Preserve = false;
    // STARTS of a recurring event; invalid: none.
    QDateTime StartDateTime;
    // The body, ending in ";".
    QString Stmt;
    QDateTime Updated;
    // What the event was created under; it is created again under the same.
    TCObjectSettings Settings;

    // Sets the database when one is given and resets every field, the name too.
    virtual void Clear(TCDatabase *database);
    // Source when known (and no DROP asked for); else read with SHOW CREATE EVENT.
    virtual QString GetSource(bool dropBeforeCreate);
    QString GetSourceText() { return GetSource(false); }
    // Every field and the name; the source's database when it has one; Source from the
    // source's text (read when not cached).
    virtual void Assign(TCEvent &source);
    // The current row of an information_schema.EVENTS result.
    void ReadFromDataSet(const TMySQLQuery &row);
};

} // namespace vx
