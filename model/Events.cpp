/*
 * Fills a database's event list from its information_schema rows and empties it again. Read builds
 * an event from each row, inserts it at its sorted place and marks the list loaded after the last
 * one; Clear drops the events and then notifies, unless silenced.
 */
#include "model/Events.h"

#include "access/MySQLQuery.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Databases.h"

#include <algorithm>
#include <typeindex>

namespace vx {

TCEvents::TCEvents(TCDatabase *database) : TCServerList(database, cnAlways), Database(database) {}

TCEvents::~TCEvents()
{
    // Comes before Clear, which would otherwise send a notification from a list being destroyed.
    Silence();
    Clear();
}

void TCEvents::Clear()
{
    Drop();
    if (!silent_)
        NotifyListCleared(Connection(), typeid(*this));
}

void TCEvents::Read()
{
    if (!Database || !Database->Connection())
        return;
    TMySQLQuery query;
    if (!Database->ReadSchemaRows(query, QStringLiteral("EVENTS"), QStringLiteral("EVENT_SCHEMA")))
        return;
    // Reached only after the query succeeded; a failed one leaves the items alone.
    items_.clear();
    for (; !query.Eof(); query.Next()) {
        auto event = std::make_unique<TCEvent>(Database);
        event->ReadFromDataSet(query);
        const QString key = event->Name.toUpper();
        // After the events of an equal name: the server's order stays among those.
        const auto place = std::upper_bound(
            items_.begin(), items_.end(), key,
            [](const QString &name, const std::unique_ptr<TCEvent> &listed) { return name < listed->Name.toUpper(); });
        items_.insert(place, std::move(event));
    }
    SetLoaded();
}

} // namespace vx
