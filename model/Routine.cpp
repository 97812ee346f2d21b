/*
 * Fills a routine's fields from a ROUTINES row and fetches its CREATE text only when GetSource
 * asks for it. The row sets no text, so Source stays empty until then and afterwards serves as the
 * cache. A read from the server sets Source and OriginalSource alike, while SetSource changes
 * Source alone, so the two differ once the text has been edited.
 */
#include "model/Routine.h"

#include "access/Errors.h"
#include "access/MySQLQuery.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/RowValues.h"

#include <typeindex>

namespace vx {

QString RoutineTypeToStr(TCRoutineType type, const QString &name)
{
    switch (type) {
    case rtProcedure:
        return QStringLiteral("PROCEDURE");
    case rtFunction:
        return QStringLiteral("FUNCTION");
    default:
        throw EVxError(QStringLiteral("Unknown Routine Type (%1)").arg(name));
    }
}

// Database starts as null because Clear leaves the pointer alone when it is given no database, and
// then tests it before notifying.
TCRoutine::TCRoutine(TCDatabase *database, const TMySQLQuery *row) : Database(nullptr)
{
    // Still a TCRoutine here: the windows hear of a new procedure or function under one class,
    // so a list loaded inside BeginUpdate/EndUpdate makes one event.
    Clear(database);
    if (row)
        ReadFromDataSet(*row);
}

TCRoutine::~TCRoutine() = default;

void TCRoutine::Clear(TCDatabase *database)
{
    // A null argument keeps the present database, so a routine can be reset in place. Name is not
    // touched here; ReadFromDataSet and Assign set it.
    if (database)
        Database = database;
    Created = {};
    Definer.clear();
    Updated = {};
    RoutineType = rtUnknown;
    Source.clear();
    OriginalSource.clear();
    Comment.clear();
    Security = seDefiner;
    Settings.Clear();
    if (Database && Database->Connection())
        Database->Connection()->Notify(std::type_index(typeid(*this)), ceItemsChanged, Database, nullptr);
}

QString TCRoutine::GetSource(bool dropBeforeCreate)
{
    // An unknown type without a text returns the empty Source instead of raising. Asked for a
    // DROP, the same routine goes on to RoutineTypeToStr and raises there.
    if ((!Source.isEmpty() || RoutineType == rtUnknown) && !dropBeforeCreate)
        return Source;
    // Worked out before Source is emptied, so an exception for an unknown type leaves the text as
    // it was.
    const QString kind = RoutineTypeToStr(RoutineType, Name);
    Source.clear();
    QString result;
    if (!Database || !Database->Connection())
        return result;
    if (dropBeforeCreate)
        result = QStringLiteral("DROP ") + kind + QStringLiteral(" IF EXISTS ") + Database->EscapeIdentifier(Name) +
                 QStringLiteral(";\r\n");
    TMySQLQuery query;
    if (Database->RunSQL(&query, QStringLiteral("SHOW CREATE ") + kind + u' ' + Database->QualifiedName(Name) + u';') &&
        !query.Eof()) {
        // The server names the text column after the kind of routine, so RoutineType has to be
        // known by now.
        const TField *text = query.FindField(RoutineType == rtProcedure ? QStringLiteral("Create Procedure")
                                                                         : QStringLiteral("Create Function"));
        // NULL when the user may run the routine but not read it: not read, rather than ";".
        if (text && !text->IsNull()) {
            Source = StoredObjectText(text->AsString());
            Settings.Read(query);
        }
    }
    // Also reached when the statement failed or the text was NULL: both texts are then empty, and
    // the next GetSource asks the server again.
    OriginalSource = Source;
    return result + Source;
}

void TCRoutine::ReadFromDataSet(const TMySQLQuery &row)
{
    Comment = FieldText(row.FindField(QStringLiteral("ROUTINE_COMMENT")));
    // Anything but INVOKER, a NULL or absent column included, counts as definer, the same default
    // Clear sets.
    Security = FieldText(row.FindField(QStringLiteral("SECURITY_TYPE"))) == QLatin1String("INVOKER") ? seInvoker : seDefiner;
    Created = FieldDateTime(row.FindField(QStringLiteral("CREATED")));
    Definer = FieldText(row.FindField(QStringLiteral("DEFINER")));
    Updated = FieldDateTime(row.FindField(QStringLiteral("LAST_ALTERED")));
    const QString type = FieldText(row.FindField(QStringLiteral("ROUTINE_TYPE"))).toUpper();
    RoutineType = type == QLatin1String("PROCEDURE") ? rtProcedure
                  : type == QLatin1String("FUNCTION") ? rtFunction
                                                       : rtUnknown;
    Name = FieldText(row.FindField(QStringLiteral("ROUTINE_NAME")));
    Settings.Read(row);
}

void TCRoutine::Assign(const TCRoutine &source)
{
    // Clear comes first because it resets the fields copied below; its notification therefore goes
    // out before the new values are in place.
    Clear(source.Database);
    // Needed for a source without a database: Clear ignores the null and would leave the old
    // pointer.
    Database = source.Database;
    Name = source.Name;
    Created = source.Created;
    Definer = source.Definer;
    Updated = source.Updated;
    RoutineType = source.RoutineType;
    Source = source.Source;
    OriginalSource = source.OriginalSource;
    Comment = source.Comment;
    Security = source.Security;
    Settings = source.Settings;
}

void TCRoutine::SetSource(const QString &text)
{
    if (!text.isEmpty())
        Source = text;
}

QString StoredObjectText(const QString &serverText) { return serverText + u';'; }

} // namespace vx
