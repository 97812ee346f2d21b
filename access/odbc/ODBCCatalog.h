#pragma once

// Rows of the ODBC catalog as the driver reports them, before any reading into a table.

#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

// One row of SQLColumns.
struct TODBCColumnInfo {
    QString Name;
    qint16 DataType = 0; // the concise type: SQL_TYPE_DATE rather than SQL_DATETIME
    QString TypeName;    // the source's own type name ("INTEGER UNSIGNED", "DECIMAL(10,2)", "COUNTER")
    std::optional<qint32> ColumnSize;
    std::optional<qint16> DecimalDigits;
    bool NullAllowed = true; // also when the driver does not know
    QString Remarks;
    std::optional<QString> Default; // COLUMN_DEF as the driver gives it
    qint16 SQLDataType = 0;         // the verbose type: SQL_DATETIME for every date and time
    std::optional<qint16> DatetimeSubcode;
};

// An index of SQLStatistics; its columns in key order.
struct TODBCIndexInfo {
    QString Name;
    bool Unique = false;
    QStringList Columns;
};

// One row of SQLGetTypeInfo.
struct TODBCTypeInfo {
    QString TypeName;
    qint16 DataType = 0;
    bool Unsigned = false;
    bool AutoUnique = false;
};

} // namespace vx
