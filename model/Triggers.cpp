/*
 * Loads a database's triggers in two passes: one filtered read of the schema table creates the
 * items, then a single batch of SHOW CREATE TRIGGER statements fills in their texts. The batch has
 * no names to match on, so result i belongs to item i and items_ must keep its order in between.
 */
#include "model/Triggers.h"

#include "access/MySQLQuery.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Databases.h"

#include <typeindex>

namespace vx {

TCTriggers::TCTriggers(TCDatabase *database) : TCServerList(database, cnWhenLoaded), Database(database) {}

TCTriggers::~TCTriggers()
{
    Silence();
    Clear();
}

void TCTriggers::Read()
{
    if (!Database || !Database->Connection())
        return;
    TCConnection &connection = *Database->Connection();
    // Stands after the connection check: a call without a connection does not count as a read,
    // while a failed statement below does.
    TReadAnyway loaded(*this);
    TMySQLQuery query;
    if (!Database->ReadSchemaRows(query, QStringLiteral("TRIGGERS"), QStringLiteral("TRIGGER_SCHEMA"),
                                  connection.EscapeIdentifier(QStringLiteral("ACTION_ORIENTATION")) + u'=' +
                                      connection.EscapeString(QStringLiteral("ROW"))))
        return;

    // Every trigger made tells the windows: the list is one piece of news.
    TCUpdateSection update(connection);
    for (; !query.Eof(); query.Next())
        items_.push_back(std::make_unique<TCTrigger>(Database, &query));
    if (items_.empty())
        return;
    // The server's own texts, in one batch; the parts' text (naming the place among its
    // siblings, known only now) where it gives none.
    QString script;
    for (const auto &trigger : items_)
        script += QStringLiteral("SHOW CREATE TRIGGER ") + Database->QualifiedName(trigger->Name) +
                  QStringLiteral(";\r\n");
    TMySQLQueries receivers;
    TMySQLCreatedDataSets results;
    // SHOW CREATE TRIGGER exists from 5.1.21 on, written 50121 here.
    if (connection.ServerVersion >= 50121) {
        TCSilentSection silent(connection, false);
        if (Database->ExecuteSQLs(script, receivers, &results))
            for (size_t i = 0; i < items_.size() && i < results.size(); ++i)
                if (auto *result = dynamic_cast<TMySQLQuery *>(results[i].get())) {
                    result->Open();
                    if (!result->Eof())
                        items_[i]->ReadCreate(*result);
                }
    }
    // Catches older servers, a failed batch and empty results alike, since each of them leaves
    // Source empty.
    for (const auto &trigger : items_)
        if (trigger->Source.isEmpty())
            trigger->Source = trigger->GetSource(false);
}

} // namespace vx
