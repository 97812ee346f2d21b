/*
 * Loads the plugins from information_schema and sorts them while reading. The list is marked as
 * loaded once the query has succeeded, or at once on a server too old to have plugins. After a
 * failed query it is left empty and without that mark.
 */
#include "model/Plugins.h"

#include "access/MySQLQuery.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Databases.h"

#include <algorithm>

namespace vx {

void TCPlugins::Read()
{
    TCConnection &connection = *connection_;
    items_.clear();
    // 50104 stands for 5.1.4; up to there the empty list is the final answer and no statement is
    // sent.
    if (connection.ServerVersion <= 50104) {
        SetLoaded();
        return;
    }
    TCSilentSection silent(connection, false);
    connection.Databases->Count(); // finds information_schema
    TMySQLQuery query;
    bool read = false;
    // Goes through the schema object when the connection has one, else names information_schema
    // directly on the connection.
    if (TCDatabase *schema = connection.InformationSchema)
        read = schema->RunSQL(&query, QStringLiteral("SELECT * FROM ") + connection.EscapeIdentifier(schema->Name) +
                                          QStringLiteral(".") + schema->EscapeIdentifier(QStringLiteral("PLUGINS")) +
                                          QStringLiteral(";"));
    else
        read = connection.RunSQL(
            &query, QStringLiteral("SELECT * FROM ") +
                        connection.EscapeIdentifier(QStringLiteral("information_schema")) + QStringLiteral(".") +
                        connection.EscapeIdentifier(QStringLiteral("PLUGINS")) + QStringLiteral(";"));
    if (!read) {
        Reindex();
        return;
    }
    TField *name = query.FindField(QStringLiteral("PLUGIN_NAME"));
    TField *description = query.FindField(QStringLiteral("PLUGIN_DESCRIPTION"));
    // A result without PLUGIN_NAME gives an empty list that still counts as loaded.
    if (name)
        for (; !query.Eof(); query.Next()) {
            auto plugin = std::make_unique<TCPlugin>(
                TCPlugin{description ? description->AsString() : QString(), name->AsString(), this});
            // Before the first name that sorts after it: equal names keep their order.
            const QString key = plugin->Name.toUpper();
            // Both sides are compared in upper case: with CSV and InnoDB in the list, archive goes
            // before CSV and a second innodb behind InnoDB.
            const auto position =
                std::upper_bound(items_.begin(), items_.end(), key,
                                 [](const QString &k, const auto &item) { return k < item->Name.toUpper(); });
            items_.insert(position, std::move(plugin));
        }
    SetLoaded();
}

} // namespace vx
