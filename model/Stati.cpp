/*
 * Fills the status list from SHOW STATUS; a failed statement leaves it empty and not loaded, so
 * the next Count asks again.
 */
#include "model/Stati.h"

#include "access/MySQLQuery.h"
#include "model/Connection.h"

namespace vx {

void TCStati::Read()
{
    TCConnection &connection = *connection_;
    items_.clear();
    connection.ResetCharset();
    TCSilentSection silent(connection, false);
    TMySQLQuery query;
    if (!connection.RunSQL(&query, QStringLiteral("SHOW STATUS;"))) {
        Reindex();
        return;
    }
    TField *name = query.FindField(QStringLiteral("Variable_name"));
    TField *value = query.FindField(QStringLiteral("Value"));
    // When either column is missing, the list stays empty but still counts as read.
    if (name && value)
        for (; !query.Eof(); query.Next())
            items_.push_back(std::make_unique<TCStatus>(TCStatus{name->AsString(), value->AsString()}));
    SetLoaded();
}

} // namespace vx
