/*
 * Copies the editable part of a right and builds its display name. The type's own copy takes every
 * field, so code that needs the password hash or plugin as well has to use that or set them
 * itself.
 */
#include "model/UserRight.h"

#include "settings/Language.h"

namespace vx {

void TCUserRight::Assign(const TCUserRight &source)
{
    Database = source.Database;
    Table = source.Table;
    Field = source.Field;
    Host = source.Host;
    Privileges = source.Privileges;
    All = source.All;
    MaxQueries = source.MaxQueries;
    MaxUpdates = source.MaxUpdates;
    MaxConnections = source.MaxConnections;
    MaxUserConnections = source.MaxUserConnections;
    OtherPrivileges = source.OtherPrivileges;
    OtherOptions = source.OtherOptions;
}

QString TCUserRight::GetCaption() const
{
    QString caption = Database;
    if (!Table.isEmpty())
        caption += u'.' + Table;
    if (!Field.isEmpty())
        caption += u'.' + Field;
    // Database "db", table "t" and host "localhost" give "db.t (localhost)"; the bracketed text
    // appears only when all three object parts are empty.
    if (Database.isEmpty() && Table.isEmpty() && Field.isEmpty())
        caption = u'<' + LoadStr(nullptr, 214) + u'>';
    if (!Host.isEmpty())
        caption += QStringLiteral(" (") + Host + u')';
    return caption;
}

} // namespace vx
