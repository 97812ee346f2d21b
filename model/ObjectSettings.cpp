/*
 * Copies the creation settings of a stored object out of one result row, looking each column up by
 * name so that results of different shape can be read alike.
 */
#include "model/ObjectSettings.h"

#include "access/MySQLQuery.h"

namespace vx {

void TCObjectSettings::Read(const TMySQLQuery &row)
{
    const auto take = [&](const char *column, QString &value) {
        const TField *field = row.FindField(QString::fromLatin1(column));
        if (field) {
            value = field->IsNull() ? QString() : field->AsString();
            Known = true;
        }
        return field != nullptr;
    };
    // A NULL here still sets ModeKnown: take reports that the column exists, not that it holds a
    // value.
    if (take("sql_mode", SqlMode))
        ModeKnown = true;
    take("character_set_client", CharsetClient);
    take("collation_connection", CollationConnection);
    take("time_zone", TimeZone);
}

} // namespace vx
