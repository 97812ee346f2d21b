#pragma once

// The definition of a destination table read from the ODBC catalog of a source table: column
// types, sizes, keys and the auto-increment column, with what the drivers at hand get wrong
// set right (see Read).

#include "model/MySQLFieldType.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vx {

class TODBCSource;
struct TODBCColumnInfo;
struct TODBCIndexInfo;
struct TODBCTypeInfo;

struct TODBCFieldDefinition {
    QString Name;
    TCMySQLFieldType FieldType = mfVarChar;
    int Size = -1;     // length, precision or fraction digits; -1 none
    int Decimals = -1; // scale of DECIMAL; -1 none
    bool Unsigned = false;
    bool NullAllowed = true;
    bool AutoIncrement = false;
    QString Default; // a literal as it goes into CREATE TABLE ("12", "'it''s'"); empty none
    QString Comment;
    qint16 SourceType = 0; // the concise ODBC type of the source column
};

struct TODBCKeyDefinition {
    QString Name; // empty for the primary key
    bool Primary = false;
    bool Unique = false;
    QStringList Columns;
};

class TODBCTableDefinition {
public:
    // Reads the catalog of the table. An ODBC failure raises EODBCError; a column of a type no
    // destination type fits raises EDatabaseError naming it: both concern this table only.
    static TODBCTableDefinition Read(TODBCSource &source, const QString &table);
    // The same from catalog rows already read. autoUnique names the columns that the source's
    // result description marks as numbering themselves; without it (the driver does not say) the
    // type information decides.
    static TODBCTableDefinition FromCatalog(const QString &table, const std::vector<TODBCColumnInfo> &columns,
                                            const QStringList &primaryKey, const std::vector<TODBCIndexInfo> &indexes,
                                            const std::vector<TODBCTypeInfo> &types,
                                            const std::optional<QStringList> &autoUnique);
    // A COLUMN_DEF as a literal for CREATE TABLE; empty for none and for anything but a plain
    // number or quoted string (driver expressions such as "=Now()" or CURRENT_TIMESTAMP).
    static QString PlainDefault(const QString &columnDefault);

    QString SourceName;
    std::vector<TODBCFieldDefinition> Fields;
    std::vector<TODBCKeyDefinition> Keys; // the primary key first when there is one
    // What was left out, one line each (defaults that are no plain literal).
    QStringList Notes;
};

} // namespace vx
