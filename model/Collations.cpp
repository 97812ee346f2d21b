/*
 * Reads SHOW COLLATION into the list and ties each row to an entry of the connection's character
 * sets, which is why nothing is read while those are empty.
 */
#include "model/Collations.h"

#include "access/MySQLQuery.h"
#include "model/Charsets.h"
#include "model/Connection.h"

namespace vx {

// The early exits reindex the emptied list and skip SetLoaded, which only a completed read
// reaches.
void TCCollations::Read()
{
    TCConnection &connection = *connection_;
    items_.clear();
    if (connection.ServerVersion < 40100 || !connection.Charsets || connection.Charsets->Count() == 0) {
        Reindex();
        return;
    }
    connection.ResetCharset();
    // Declared before the query, so the query is destroyed while errors are still kept off the
    // display.
    TCSilentSection silent(connection, false);
    TMySQLQuery query;
    if (!connection.RunSQL(&query, QStringLiteral("SHOW COLLATION;"))) {
        Reindex();
        return;
    }
    TField *name = query.FindField(QStringLiteral("Collation"));
    TField *charset = query.FindField(QStringLiteral("Charset"));
    TField *id = query.FindField(QStringLiteral("Id"));
    TField *isDefault = query.FindField(QStringLiteral("Default"));
    TField *compiled = query.FindField(QStringLiteral("Compiled"));
    TField *sortLength = query.FindField(QStringLiteral("Sortlen"));
    // Default, Compiled and Sortlen may be missing and then give false or 0; without one of these
    // three columns the list ends up empty but loaded.
    if (name && charset && id)
        for (; !query.Eof(); query.Next()) {
            // MariaDB lists collations that serve any character set: without one, no entry.
            if (charset->IsNull() || charset->AsString().isEmpty())
                continue;
            auto collation = std::make_unique<TCCollation>();
            collation->Name = name->AsString();
            collation->Charset = connection.CharsetByName(charset->AsString());
            collation->Id = quint16(id->AsString().toUInt());
            collation->Default = isDefault && isDefault->AsString().toUpper() == QLatin1String("YES");
            collation->Compiled = compiled && compiled->AsString().toUpper() == QLatin1String("YES");
            collation->SortLength = sortLength ? quint8(sortLength->AsString().toUInt()) : 0;
            items_.push_back(std::move(collation));
        }
    SetLoaded();
}

} // namespace vx
