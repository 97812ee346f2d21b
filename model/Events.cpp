#include "model/Events.h"

#include "access/MySQLQuery.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Databases.h"

#include <algorithm>
#include <typeindex>

namespace vx {

TCEvents::TCEvents(TCDatabase *database) : Database(database) {}

TCEvents::~TCEvents()
{
    Database = nullptr; // no news of a list that goes away
    Clear();
}

void TCEvents::Clear()
{
    events_.clear();
    // Not loaded before the news: a window that reads at once reads afresh.
    loaded_ = false;
    if (Database && Database->Connection())
        Database->Connection()->Notify(std::type_index(typeid(*this)), ceItemsChanged, nullptr, nullptr);
}

int TCEvents::Count()
{
    if (!loaded_)
        Load();
    return int(events_.size());
}

void TCEvents::Load()
{
    if (!Database || !Database->Connection())
        return;
    TMySQLQuery query;
    // A failed query leaves the list unread: the next use asks again.
    if (!Database->ReadSchemaRows(query, QStringLiteral("EVENTS"), QStringLiteral("EVENT_SCHEMA")))
        return;
    events_.clear();
    for (; !query.Eof(); query.Next()) {
        auto event = std::make_unique<TCEvent>(Database);
        event->ReadFromDataSet(query);
        const QString key = event->Name.toUpper();
        // After the events of an equal name: the server's order stays among those.
        const auto place = std::upper_bound(
            events_.begin(), events_.end(), key,
            [](const QString &name, const std::unique_ptr<TCEvent> &listed) { return name < listed->Name.toUpper(); });
        events_.insert(place, std::move(event));
    }
    loaded_ = true;
}

} // namespace vx
