/*
 * Loads the list in one pass over the ROUTINES rows and makes each item a TCProcedure or a
 * TCFunction, so the class of an item tells its kind from then on. The list owns its items through
 * unique_ptr, and Add stores copies instead of taking over the routine it is given. CREATE texts
 * come later: ReadSources makes sure the list is loaded, then asks for the missing ones in a
 * single script and matches results to routines by position.
 */
#include "model/Routines.h"

#include "access/MySQLQuery.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Databases.h"
#include "model/Function.h"
#include "model/Procedure.h"

#include <typeindex>

namespace vx {

namespace {

// The class decides before RoutineType does, so a TCProcedure whose type was reset to rtUnknown is
// still copied as a procedure. A plain TCRoutine of unknown type ends up as a function in Add.
bool IsProcedure(const TCRoutine &routine)
{
    if (dynamic_cast<const TCProcedure *>(&routine))
        return true;
    if (dynamic_cast<const TCFunction *>(&routine))
        return false;
    return routine.RoutineType == rtProcedure;
}

} // namespace

TCRoutines::TCRoutines(TCDatabase *database) : TCServerList(database, cnWhenLoaded), Database(database) {}

TCRoutines::~TCRoutines()
{
    // Must precede Clear, which for a loaded list would otherwise tell the windows about a list
    // that is going away.
    Silence();
    Clear();
}

void TCRoutines::Add(const TCRoutine &routine)
{
    std::unique_ptr<TCRoutine> copy;
    if (IsProcedure(routine))
        copy = std::make_unique<TCProcedure>(Database);
    else
        copy = std::make_unique<TCFunction>(Database);
    copy->Assign(routine);
    // Assign has just copied the source's database; a routine taken from another database must
    // point to the one that owns this list.
    copy->Database = Database;
    items_.push_back(std::move(copy));
    IndexStale();
}

void TCRoutines::Assign(const TCRoutines &source)
{
    Clear();
    for (const auto &routine : source.items_)
        Add(*routine);
    // The copy holds what the source read: loading it again would list the server's routines twice.
    loaded_ = source.loaded_;
}

void TCRoutines::Read()
{
    if (!Database || !Database->Connection())
        return;
    TCConnection &connection = *Database->Connection();
    // Stands before the query so that the early returns below also leave the list marked as read.
    TReadAnyway loaded(*this);
    TMySQLQuery query;
    if (!Database->ReadSchemaRows(query, QStringLiteral("ROUTINES"), QStringLiteral("ROUTINE_SCHEMA")))
        return;
    const TField *typeField = query.FindField(QStringLiteral("ROUTINE_TYPE"));
    if (!typeField)
        return;
    // Each constructor below notifies through Clear; the open section gathers these into one event
    // for the whole load.
    TCUpdateSection update(connection);
    for (; !query.Eof(); query.Next()) {
        // Packages and package bodies are no routines of their own.
        const QString type = typeField->AsString().toUpper();
        if (type == QLatin1String("PROCEDURE"))
            items_.push_back(std::make_unique<TCProcedure>(Database, &query));
        else if (type == QLatin1String("FUNCTION"))
            items_.push_back(std::make_unique<TCFunction>(Database, &query));
    }
}

bool TCRoutines::ReadSources()
{
    // Count loads the list on first use. Its -1 for a missing connection also guards the uses of
    // Database below.
    if (Count() < 0)
        return false;
    const QString quotedDatabase = Database->EscapeIdentifier(Database->Name) + u'.';
    QString script;
    std::vector<TCRoutine *> targets;
    for (const auto &routine : items_) {
        if (!routine->Source.isEmpty())
            continue;
        script += QStringLiteral("SHOW CREATE ") + RoutineTypeToStr(routine->RoutineType, routine->Name) + u' ' +
                  quotedDatabase + Database->EscapeIdentifier(routine->Name) + QStringLiteral(";\r\n");
        // Grows in step with the script, so result i belongs to targets[i]. With routines A, B and
        // C where B has its text, results 0 and 1 are for A and C.
        targets.push_back(routine.get());
    }
    // Every text known: nothing to ask.
    if (targets.empty())
        return true;

    TMySQLQueries receivers;
    TMySQLCreatedDataSets results;
    if (!Database->ExecuteSQLs(script, receivers, &results))
        return false;
    // Bounded by both sizes: when fewer results than statements come back, the remaining routines
    // stay unread.
    for (size_t i = 0; i < targets.size() && i < results.size(); ++i) {
        auto *query = dynamic_cast<TMySQLQuery *>(results[i].get());
        if (!query)
            continue;
        query->Open();
        if (query->Eof())
            continue;
        const bool procedure = dynamic_cast<TCProcedure *>(targets[i]) != nullptr;
        const TField *text =
            query->FindField(procedure ? QStringLiteral("Create Procedure") : QStringLiteral("Create Function"));
        // Source stays empty, so a later call asks for this routine again; the batch as a whole
        // still reports success.
        if (!text || text->IsNull())
            continue;
        targets[i]->Source = StoredObjectText(text->AsString());
        targets[i]->OriginalSource = targets[i]->Source;
        targets[i]->Settings.Read(*query);
    }
    return true;
}

} // namespace vx
