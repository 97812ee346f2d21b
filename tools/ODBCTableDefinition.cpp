#include "tools/ODBCTableDefinition.h"

#include "access/Errors.h"
#include "access/odbc/ODBCCatalog.h"
#include "access/odbc/ODBCError.h"
#include "access/odbc/ODBCSource.h"
#include "access/odbc/ODBCStatement.h"

#include <QRegularExpression>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <optional>

namespace vx {

namespace {

// The longest VARCHAR that still fits a row in four-byte characters.
constexpr int MaxVarChar = 16383;
constexpr int MaxBinary = 255;
// What one key column of InnoDB may hold.
constexpr int MaxKeyBytes = 3072;

std::optional<TCMySQLFieldType> MappedType(qint16 type, std::optional<qint32> size)
{
    switch (type) {
    case SQL_CHAR:
    case SQL_WCHAR: return mfChar;
    case SQL_VARCHAR:
    case SQL_WVARCHAR: return mfVarChar;
    case SQL_TINYINT: return mfTinyInt;
    case SQL_SMALLINT: return mfSmallInt;
    case SQL_INTEGER: return mfInt;
    case SQL_BIGINT: return mfBigInt;
    case SQL_REAL: return mfFloat;
    case SQL_FLOAT:
        // FLOAT(p) counts bits: above single precision (or unsaid) it holds doubles.
        return size && *size > 0 && *size <= 24 ? mfFloat : mfDouble;
    case SQL_DOUBLE: return mfDouble;
    case SQL_DECIMAL:
    case SQL_NUMERIC: return mfDecimal;
    case SQL_BIT: return mfBit;
    case SQL_TYPE_DATE: return mfDate;
    case SQL_TYPE_TIME: return mfTime;
    // DATETIME, not TIMESTAMP: a TIMESTAMP column ends in 2038 and moves with the time zone.
    case SQL_TYPE_TIMESTAMP: return mfDateTime;
    case SQL_BINARY: return mfBinary;
    case SQL_VARBINARY: return mfVarBinary;
    case SQL_LONGVARBINARY: return mfLongBlob;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR: return mfLongText;
    default: return std::nullopt;
    }
}

// The concise type; drivers differ in which of the two type columns they fill in which way.
qint16 ConciseType(const TODBCColumnInfo &column)
{
    qint16 type = column.DataType;
    if (column.SQLDataType == SQL_DATETIME && column.DatetimeSubcode) {
        switch (*column.DatetimeSubcode) {
        case SQL_CODE_DATE: return SQL_TYPE_DATE;
        case SQL_CODE_TIME: return SQL_TYPE_TIME;
        case SQL_CODE_TIMESTAMP: return SQL_TYPE_TIMESTAMP;
        }
    }
    switch (type) { // the same types as an ODBC 2 driver numbers them
    case SQL_DATE: return SQL_TYPE_DATE;
    case SQL_TIME: return SQL_TYPE_TIME;
    case SQL_TIMESTAMP: return SQL_TYPE_TIMESTAMP;
    }
    return type;
}

void TextSize(TODBCFieldDefinition &field, std::optional<qint32> size)
{
    const int length = size.value_or(0);
    if (field.FieldType == mfChar && length > 255)
        field.FieldType = mfVarChar;
    if (length <= 0) {
        // Unsaid (some drivers leave sizes out): room for any short text.
        field.FieldType = mfVarChar;
        field.Size = 255;
    } else if (field.FieldType == mfVarChar && length > MaxVarChar) {
        field.FieldType = length <= 65535 ? mfText : length <= 16777215 ? mfMediumText : mfLongText;
        field.Size = -1;
    } else {
        field.Size = length;
    }
}

void BinarySize(TODBCFieldDefinition &field, std::optional<qint32> size)
{
    const int length = size.value_or(0);
    if (length <= 0) {
        // A binary column of unsaid size is a blob (sqlite's BLOB).
        field.FieldType = mfLongBlob;
        field.Size = -1;
        return;
    }
    if (field.FieldType == mfBinary && length > MaxBinary)
        field.FieldType = mfVarBinary;
    if (field.FieldType == mfVarBinary && length > MaxVarChar * 4) {
        field.FieldType = length <= 16777215 ? mfMediumBlob : mfLongBlob;
        field.Size = -1;
        return;
    }
    field.Size = length;
}

void DecimalSize(TODBCFieldDefinition &field, int precision, int scale)
{
    if (precision <= 0) { // unsaid: the widest the server has
        precision = 65;
        scale = 30;
    }
    field.Size = std::min(precision, 65);
    field.Decimals = std::clamp(scale, 0, std::min(30, field.Size));
}

bool Numeric(TCMySQLFieldType type)
{
    return type == mfTinyInt || type == mfSmallInt || type == mfMediumInt || type == mfInt || type == mfBigInt ||
           type == mfFloat || type == mfDouble || type == mfDecimal;
}

TODBCFieldDefinition FieldOf(const QString &table, const TODBCColumnInfo &column)
{
    TODBCFieldDefinition field;
    field.Name = column.Name;
    field.SourceType = ConciseType(column);
    field.NullAllowed = column.NullAllowed;
    field.Comment = column.Remarks;

    // A decimal's own type name wins: some drivers report DECIMAL(10,2) as a VARCHAR of size 2.
    static const QRegularExpression decimal(
        QStringLiteral("\\A\\s*(?:DECIMAL|NUMERIC|DEC)\\s*\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch declared = decimal.match(column.TypeName);
    std::optional<TCMySQLFieldType> type;
    if (declared.hasMatch())
        type = mfDecimal;
    else
        type = MappedType(field.SourceType, column.ColumnSize);
    if (!type)
        throw EDatabaseError(QStringLiteral("Column \"%1\" of \"%2\" has a type that cannot be imported: %3 (%4).")
                                 .arg(column.Name, table, column.TypeName)
                                 .arg(column.DataType));
    field.FieldType = *type;

    switch (field.FieldType) {
    case mfChar:
    case mfVarChar: TextSize(field, column.ColumnSize); break;
    case mfBinary:
    case mfVarBinary: BinarySize(field, column.ColumnSize); break;
    case mfDecimal:
        if (declared.hasMatch())
            DecimalSize(field, declared.captured(1).toInt(), declared.captured(2).toInt());
        else
            DecimalSize(field, column.ColumnSize.value_or(0), column.DecimalDigits.value_or(0));
        break;
    case mfBit: field.Size = std::clamp(column.ColumnSize.value_or(1), 1, 64); break;
    case mfTime:
    case mfDateTime: {
        // Fraction digits, where the driver tells them.
        const int digits = column.DecimalDigits.value_or(0);
        if (digits > 0)
            field.Size = std::min(digits, 6);
        break;
    }
    default: break;
    }
    // The type name says it (MariaDB's type information would mark every INT column unsigned).
    static const QRegularExpression unsignedWord(QStringLiteral("\\bUNSIGNED\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
    field.Unsigned = Numeric(field.FieldType) && unsignedWord.match(column.TypeName).hasMatch();
    return field;
}

bool AutoUniqueType(const TODBCColumnInfo &column, const std::vector<TODBCTypeInfo> &types)
{
    // The row of the column's own type name; else the last one of its type number.
    for (const TODBCTypeInfo &type : types)
        if (type.TypeName.compare(column.TypeName, Qt::CaseInsensitive) == 0)
            return type.AutoUnique;
    bool autoUnique = false;
    for (const TODBCTypeInfo &type : types)
        if (type.DataType == column.DataType)
            autoUnique = type.AutoUnique;
    return autoUnique;
}

} // namespace

QString TODBCTableDefinition::PlainDefault(const QString &columnDefault)
{
    const QString text = columnDefault.trimmed();
    static const QRegularExpression number(QStringLiteral("\\A[+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][+-]?\\d+)?\\z"));
    // A standard string literal; one with a backslash would read differently on the server.
    static const QRegularExpression string(QStringLiteral("\\A'(?:[^'\\\\]|'')*'\\z"));
    if (number.match(text).hasMatch() || string.match(text).hasMatch())
        return text;
    return QString();
}

TODBCTableDefinition
TODBCTableDefinition::FromCatalog(const QString &table, const std::vector<TODBCColumnInfo> &columns,
                                  const QStringList &primaryKey, const std::vector<TODBCIndexInfo> &indexes,
                                  const std::vector<TODBCTypeInfo> &types, const std::optional<QStringList> &autoUnique)
{
    TODBCTableDefinition definition;
    definition.SourceName = table;
    for (const TODBCColumnInfo &column : columns) {
        TODBCFieldDefinition field = FieldOf(table, column);
        field.AutoIncrement = autoUnique ? autoUnique->contains(column.Name) : AutoUniqueType(column, types);
        if (column.Default && column.Default->trimmed().compare(QLatin1String("NULL"), Qt::CaseInsensitive) != 0) {
            field.Default = PlainDefault(*column.Default);
            if (field.Default.isEmpty() && !column.Default->trimmed().isEmpty())
                definition.Notes.append(QStringLiteral("Column \"%1\": the default %2 was left out.")
                                            .arg(column.Name, column.Default->trimmed()));
        }
        definition.Fields.push_back(field);
    }

    const auto known = [&](const QStringList &names) {
        QStringList result;
        for (const QString &name : names)
            if (std::any_of(definition.Fields.begin(), definition.Fields.end(),
                            [&](const TODBCFieldDefinition &field) { return field.Name == name; }))
                result.append(name);
        return result;
    };
    const QStringList primary = known(primaryKey);
    if (!primary.isEmpty()) {
        TODBCKeyDefinition key;
        key.Primary = key.Unique = true;
        key.Columns = primary;
        definition.Keys.push_back(key);
    }
    for (const TODBCIndexInfo &index : indexes) {
        TODBCKeyDefinition key;
        key.Name = index.Name;
        key.Unique = index.Unique;
        key.Columns = known(index.Columns);
        // The primary key comes once, whatever the source calls its index.
        if (key.Columns.isEmpty() || (!primary.isEmpty() && key.Columns == primary))
            continue;
        definition.Keys.push_back(key);
    }
    // A source that names no primary key: its first index, when unique, serves as one.
    if (primary.isEmpty() && !definition.Keys.empty() && definition.Keys.front().Unique) {
        definition.Keys.front().Primary = true;
        definition.Keys.front().Name.clear();
    }

    // A key cannot take a whole long text or blob: its columns get the longest a key holds.
    for (const TODBCKeyDefinition &key : definition.Keys)
        for (TODBCFieldDefinition &field : definition.Fields)
            if (key.Columns.contains(field.Name)) {
                if (field.FieldType == mfText || field.FieldType == mfMediumText || field.FieldType == mfLongText) {
                    field.FieldType = mfVarChar;
                    field.Size = MaxKeyBytes / 4;
                } else if (field.FieldType == mfMediumBlob || field.FieldType == mfLongBlob) {
                    field.FieldType = mfVarBinary;
                    field.Size = MaxKeyBytes;
                }
            }

    // One auto-increment column at most: the first flagged column of the primary key.
    const TODBCKeyDefinition *primaryKeyDefinition =
        !definition.Keys.empty() && definition.Keys.front().Primary ? &definition.Keys.front() : nullptr;
    bool kept = false;
    for (TODBCFieldDefinition &field : definition.Fields) {
        if (field.AutoIncrement && !kept && primaryKeyDefinition &&
            primaryKeyDefinition->Columns.contains(field.Name)) {
            kept = true;
            field.Default.clear();
        } else {
            field.AutoIncrement = false;
        }
    }
    return definition;
}

TODBCTableDefinition TODBCTableDefinition::Read(TODBCSource &source, const QString &table)
{
    std::vector<TODBCColumnInfo> columns = source.Columns(table);
    if (columns.empty())
        throw EDatabaseError(QStringLiteral("The columns of \"%1\" cannot be read.").arg(table));
    // The description of a result knows more than the catalog: which columns number themselves
    // (the type information only says which types can) and the fraction digits of date-times.
    std::optional<QStringList> autoUnique;
    TODBCStatement statement(source);
    try {
        statement.Execute(QStringLiteral("SELECT * FROM ") + source.QuoteIdentifier(table) +
                          QStringLiteral(" WHERE 1=0"));
        autoUnique.emplace();
        for (int column = 0; column < statement.ColumnCount(); ++column) {
            const std::optional<bool> flag = statement.ColumnAutoUnique(column);
            if (!flag)
                autoUnique.reset();
            else if (*flag && autoUnique)
                autoUnique->append(statement.ColumnName(column));
            for (TODBCColumnInfo &info : columns) {
                const qint16 type = ConciseType(info);
                if (info.Name == statement.ColumnName(column) &&
                    (type == SQL_TYPE_TIME || type == SQL_TYPE_TIMESTAMP) &&
                    statement.ColumnDecimals(column) > info.DecimalDigits.value_or(0))
                    info.DecimalDigits = qint16(statement.ColumnDecimals(column));
            }
        }
    } catch (const EODBCError &) {
        // A driver whose SQL cannot say this: the catalog and the type information decide alone.
    }
    statement.Close();
    return FromCatalog(table, columns, source.PrimaryKey(table), source.Indexes(table), source.TypeInfo(), autoUnique);
}

} // namespace vx
