#pragma once

// Statements that define views, routines, triggers and events, written from the model alone
// (names and values quoted by the database they go to).

#include <QString>

namespace vx {

class TCDatabase;
class TCEvent;
class TCRoutine;
class TCTrigger;
class TCView;

// A definer as an account: user and host each a string literal, joined by "@" (cut at the
// last "@"); a role (no "@") one literal.
QString DefinerSQL(const TCDatabase &database, const QString &definer);

// "ALGORITHM=... [DEFINER = ... SQL SECURITY ...] VIEW db.name AS select [WITH ... CHECK
// OPTION]": what follows CREATE or ALTER for newView; old (none for a new view) decides whether
// the definer is written.
QString ViewDefinitionSQL(TCDatabase &database, const TCView *oldView, TCView &newView);

// The statement that makes oldRoutine into newRoutine: DROP and CREATE for a changed text, else
// ALTER with the changed characteristics.
QString UpdateRoutineSQL(TCDatabase &database, TCRoutine &oldRoutine, TCRoutine &newRoutine);
// Whether making oldRoutine into the routine of text drops oldRoutine first (the server cannot
// replace it in place, or the text makes another routine): its grants go with it.
bool UpdateRoutineDrops(const TCDatabase &database, const TCRoutine &oldRoutine, const QString &text);
// CREATE of routine's text under newName in database ("DROP" of a same-kind routine of that
// name first when dropExisting). Raises for an unknown routine type.
QString CloneRoutineSQL(TCDatabase &database, TCRoutine &routine, const QString &newName, bool dropExisting);

// The statement that replaces oldTrigger (none: creates newTrigger).
QString UpdateTriggerSQL(TCDatabase &database, TCTrigger *oldTrigger, TCTrigger &newTrigger);

// CREATE EVENT (oldEvent none) or ALTER EVENT with the clauses that differ; empty when
// nothing differs.
QString UpdateEventSQL(TCDatabase &database, TCEvent *oldEvent, TCEvent &newEvent);

} // namespace vx
