#pragma once

// The view, routine and event editors' rules over plain values: when OK may be pressed and how
// the view's check option boxes follow each other.

#include "access/SQLUtils.h"
#include "model/ValueTexts.h"
#include "model/ViewDetails.h"

#include <QString>
#include <QStringList>

namespace vx {

// A view's query: one statement that begins with SELECT, WITH, "(" or VALUES, as the server
// prints all four.
bool ViewStatementAllowed(const QString &statement, TSQLQuoting quoting = {});

// A view's name: not empty; an existing view's name is no other table's or view's (taken, the
// names the database has) in any case, its own in any case allowed. A new view's name is left
// to the server.
bool ViewNameAllowed(const QString &name, bool isNew, const QString &ownName, const QStringList &taken);

// The three check option boxes.
struct TCheckOptionBoxes {
    bool enabled = false, cascaded = false, local = false;
    bool operator==(const TCheckOptionBoxes &) const = default;
};
enum class TCheckOptionBox : quint8 { Enabled, Cascaded, Local };

TCheckOptionBoxes CheckOptionBoxes(TCViewCheckOption option);
TCViewCheckOption CheckOptionOf(const TCheckOptionBoxes &boxes);
// The boxes after the user set box to checked: the check option on with at most one form.
TCheckOptionBoxes CheckOptionClicked(TCheckOptionBoxes boxes, TCheckOptionBox box, bool checked);

// A routine's source: one CREATE PROCEDURE or CREATE FUNCTION statement, with OR REPLACE, a
// definer, AGGREGATE or IF NOT EXISTS as the server takes them.
bool RoutineSourceAllowed(const QString &source, TSQLQuoting quoting = {});

struct TEventInput {
    QString name; // trimmed
    QString statement;
    bool recurring = false;
    TCIntervalParts parts;
    // Another event of the database has the name in any case (an existing event only).
    bool nameTaken = false;
    // How the session reads the statement's quotes.
    TSQLQuoting quoting;
};

// A name, one statement or none, and for a recurring schedule an interval with a unit.
bool EventOkAllowed(const TEventInput &input);

} // namespace vx
