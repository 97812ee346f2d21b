#include "model/Triggers.h"

#include "access/MySQLQuery.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Databases.h"

#include <typeindex>

namespace vx {

TCTriggers::TCTriggers(TCDatabase *database) : Database(database) {}

TCTriggers::~TCTriggers()
{
    loaded_ = false; // no news of a list that goes away
    Clear();
}

void TCTriggers::Clear()
{
    triggers_.clear();
    const bool wasLoaded = loaded_;
    // Not loaded before the news: a window that reads at once reads afresh.
    loaded_ = false;
    if (wasLoaded && Database && Database->Connection())
        Database->Connection()->Notify(std::type_index(typeid(*this)), ceItemsChanged, Database, nullptr);
}

int TCTriggers::Count()
{
    if (!loaded_)
        Load();
    return loaded_ ? int(triggers_.size()) : -1;
}

void TCTriggers::Load()
{
    if (!Database || !Database->Connection())
        return;
    TCConnection &connection = *Database->Connection();
    loaded_ = true;
    connection.Databases->Count(); // finds information_schema
    TCDatabase *schema = connection.InformationSchema;
    const QString schemaName = schema ? schema->Name : QStringLiteral("information_schema");
    const QString literal = schema ? schema->EscapeValue(Database->Name) : connection.EscapeString(Database->Name);
    const QString sql = QStringLiteral("SELECT * FROM ") + connection.EscapeIdentifier(schemaName) + u'.' +
                        connection.EscapeIdentifier(QStringLiteral("TRIGGERS")) + QStringLiteral(" WHERE ") +
                        connection.EscapeIdentifier(QStringLiteral("TRIGGER_SCHEMA")) + u'=' + literal +
                        QStringLiteral(" AND ") + connection.EscapeIdentifier(QStringLiteral("ACTION_ORIENTATION")) +
                        u'=' + connection.EscapeString(QStringLiteral("ROW")) + u';';
    TMySQLQuery query;
    if (!(schema ? schema->RunSQL(&query, sql) : connection.RunSQL(&query, sql)))
        return;

    // Every trigger made tells the windows: the list is one piece of news.
    connection.BeginUpdate();
    struct End {
        TCConnection &connection;
        ~End() { connection.EndUpdate(); }
    } end{connection};
    for (; !query.Eof(); query.Next())
        triggers_.push_back(std::make_unique<TCTrigger>(Database, &query));
    // Each text names its place among its siblings, known only now.
    for (const auto &trigger : triggers_)
        trigger->Source = trigger->GetSource(false);
}

} // namespace vx
