/*
 * Holds the OK rules of the view, routine and event editors and converts a view's check option to
 * three boxes and back. The statement rules build on IsSingleStatement and add their own
 * conditions. For the boxes, CheckOptionBoxes sets the start, CheckOptionClicked gives the state
 * after each click and CheckOptionOf reads the result.
 */
#include "editors/StoredObjectRules.h"

#include "access/SQLUtils.h"
#include "editors/SingleStatement.h"
#include "model/Routine.h"

namespace vx {

using namespace Qt::StringLiterals;

bool ViewStatementAllowed(const QString &statement, TSQLQuoting quoting)
{
    return IsSingleStatement(statement, {u"SELECT"_s, u"WITH"_s, u"("_s, u"VALUES"_s}, quoting);
}

bool ViewNameAllowed(const QString &name, bool isNew, const QString &ownName, const QStringList &taken)
{
    if (name.isEmpty())
        return false;
    // The own name is let through before the search, since the database's names may include it.
    if (isNew || name.compare(ownName, Qt::CaseInsensitive) == 0)
        return true;
    return !taken.contains(name, Qt::CaseInsensitive);
}

TCheckOptionBoxes CheckOptionBoxes(TCViewCheckOption option)
{
    // The default option ticks only the first box, which CheckOptionOf turns back into voDefault.
    return {option != voNone, option == voCascaded, option == voLocal};
}

TCViewCheckOption CheckOptionOf(const TCheckOptionBoxes &boxes)
{
    if (!boxes.enabled)
        return voNone;
    return boxes.cascaded ? voCascaded : boxes.local ? voLocal : voDefault;
}

TCheckOptionBoxes CheckOptionClicked(TCheckOptionBoxes boxes, TCheckOptionBox box, bool checked)
{
    switch (box) {
    case TCheckOptionBox::Enabled:
        boxes.enabled = checked;
        if (!checked)
            boxes.cascaded = boxes.local = false;
        break;
    case TCheckOptionBox::Cascaded:
        boxes.cascaded = checked;
        // Ticking a form turns the option on and the other form off. Unticking it leaves the
        // option on, which then reads as voDefault.
        if (checked) {
            boxes.enabled = true;
            boxes.local = false;
        }
        break;
    case TCheckOptionBox::Local:
        boxes.local = checked;
        if (checked) {
            boxes.enabled = true;
            boxes.cascaded = false;
        }
        break;
    }
    return boxes;
}

bool RoutineSourceAllowed(const QString &source, TSQLQuoting quoting)
{
    // The type is read from the trimmed source; one statement of another kind gives rtUnknown and
    // is refused.
    return IsSingleStatement(source, {}, quoting) && RoutineSourceType(SQLTrimStmt(source)) != rtUnknown;
}

bool EventOkAllowed(const TEventInput &input)
{
    if (input.name.isEmpty() || input.nameTaken)
        return false;
    // No statement passes here; the server asks for one.
    if (!SQLTrimStmt(input.statement).isEmpty() && !IsSingleStatement(input.statement, {}, input.quoting))
        return false;
    if (!input.recurring)
        return true;
    QString value;
    TCIntervalType type;
    // Only success counts here; the encoded value and type are dropped.
    return EncodeInterval(input.parts, value, type);
}

} // namespace vx
