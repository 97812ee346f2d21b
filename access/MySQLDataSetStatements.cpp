// The statements that write a dataset's changes back: the table, the row conditions and values,
// and which columns identify a row.

#include "access/MySQLDataSet.h"

#include "access/Abort.h"
#include "access/CodePage.h"
#include "access/LocalFilter.h"

#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace vx {

// Qualifies a column only as far as the result needs: id for one table, t.id for several tables,
// db.t.id for several databases. A field without column information falls back to its name in the
// result.
QString TMySQLDataSet::QualifiedColumn(const TField &field) const
{
    TWideFieldInfo info;
    const bool known = GetFieldInfo(field, info);
    // The column's own name: an alias names no column of the table.
    QString column = Connection()->EscapeIdentifier(known ? info.OriginalFieldName : field.FieldName);
    if (known && TableCount() > 1)
        column = Connection()->EscapeIdentifier(info.TableName) + QLatin1Char('.') + column;
    // Put in front of the text built so far, so the table prefix must already be there: the order
    // of these two steps gives database, table, column.
    if (known && databases_.size() > 1)
        column = Connection()->EscapeIdentifier(info.DatabaseName) + QLatin1Char('.') + column;
    return column;
}

// Lists the tables, comma separated, from databases_ and tables_, which run in parallel:
// tables_[d] belongs to databases_[d]. The result is empty when no table is known, and the
// statement builders take that as nothing to write.
QString TMySQLDataSet::SQLTableClause() const
{
    QStringList tables;
    for (qsizetype d = 0; d < databases_.size(); ++d)
        for (const QString &table : tables_[std::size_t(d)])
            // Always with the database: the current one may be another one by now.
            tables << (databases_[d].isEmpty() ? QString() : Connection()->EscapeIdentifier(databases_[d]) + QLatin1Char('.'))
                    + Connection()->EscapeIdentifier(table);
    return tables.join(QLatin1Char(','));
}

// Turns a raw value into SQL text. The same function serves values, conditions and the comparison
// in SQLAssignments, so a change in its format affects all three.
QString TMySQLDataSet::Literal(const TField &field, const std::optional<QByteArray> &value) const
{
    if (!value)
        return QStringLiteral("NULL");
    // Bytes 4F 4B become 0x4F4B. An empty value needs '' because 0x without digits is no literal.
    const auto hex = [&value] {
        return value->isEmpty() ? QStringLiteral("''") : QStringLiteral("0x") + QString::fromLatin1(value->toHex().toUpper());
    };
    // A string, blob or memo field with code page 0 is written as hex, so its bytes pass through
    // without any character conversion. With a code page, the bytes are decoded and then escaped
    // for that same code page.
    switch (field.DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftBlob:
    case TFieldType::ftMemo:
        return FieldCodePage(field) ? Connection()->EscapeStringCP(CodePage::Decode(*value, FieldCodePage(field)), FieldCodePage(field))
                                    : hex();
    case TFieldType::ftWideString:
        return Connection()->EscapeStringCP(CodePage::Decode(*value, FieldCodePage(field)), FieldCodePage(field));
    case TFieldType::ftSmallint:
    case TFieldType::ftWord:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftDecimal:
    case TFieldType::ftTimeStamp:
        return QString::fromLatin1(*value); // validated when it was set or as the server sent it
    // Dates and times go in as quoted strings; unquoted, 2020-01-02 would be read as a
    // subtraction.
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
        return Connection()->EscapeString(QString::fromLatin1(*value));
    case TFieldType::ftUnknown:
        break;
    }
    throw EDatabaseError(QStringLiteral("Type of field '%1' is unknown (%2)").arg(field.FieldName).arg(int(field.DataType())));
}

// The value before the edit: for EditRecord it comes from the edit buffer, for other records from
// the store. nullopt stands for NULL.
std::optional<QByteArray> TMySQLDataSet::OldValue(TRecordId record, int column) const
{
    if (record == EditRecord && edit_)
        return edit_->OldValues[std::size_t(column)];
    const auto value = StoredValue(record, column);
    return value ? std::optional<QByteArray>(value->toByteArray()) : std::nullopt;
}

// Differs from OldValue only for the record being edited; other records have no pending change, so
// both give the stored value.
std::optional<QByteArray> TMySQLDataSet::NewValue(TRecordId record, int column) const
{
    if (record == EditRecord && edit_)
        return edit_->Values[std::size_t(column)];
    return OldValue(record, column);
}

// Builds the condition that finds one record by its old values, since the server's row still holds
// those and not the edited ones. With keyOnlySafe_ the key columns are enough; otherwise every
// known column except floats takes part.
QString TMySQLDataSet::RecordCondition(TRecordId record)
{
    // UpdateMode may ask for key-only conditions although DecideUpdateMode found no usable key; a
    // condition on part of a key could hit several rows, so this throws.
    if (UpdateMode == upWhereKeyOnly && !keyOnlySafe_)
        throw EDatabaseError(QStringLiteral("No complete key identifies the records of this result"));
    QStringList terms;
    for (const auto &field : Fields()) {
        TWideFieldInfo info;
        if (!GetFieldInfo(*field, info))
            continue; // an expression names no column
        if (keyOnlySafe_) {
            if (!(field->ProviderFlags & pfInKey))
                continue;
        } else if (field->DataType() == TFieldType::ftFloat) {
            continue; // an approximate value never compares equal
        }
        const auto old = OldValue(record, field->FieldNo - 1);
        // NULL needs IS NULL, because in SQL a comparison with =NULL is never true.
        terms << QualifiedColumn(*field) + (old ? QLatin1Char('=') + Literal(*field, old) : QStringLiteral(" IS NULL"));
    }
    // Without this check a result made of expressions or floats only would give a WHERE with no
    // condition.
    if (terms.isEmpty())
        throw EDatabaseError(QStringLiteral("No column identifies the records of this result"));
    return terms.join(QStringLiteral(" AND "));
}

// Needs at least one record. Several records are joined as (a=1 AND b=2) OR (a=3 AND b=4).
QString TMySQLDataSet::SQLWhere(const std::vector<TRecordId> &records)
{
    if (records.size() == 1)
        return QStringLiteral("WHERE ") + RecordCondition(records.front());
    QStringList conditions;
    for (const TRecordId record : records)
        conditions << QLatin1Char('(') + RecordCondition(record) + QLatin1Char(')');
    return QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" OR "));
}

// " col=value" for every field whose literal the edit changed.
QString TMySQLDataSet::SQLAssignments()
{
    QStringList assignments;
    // Literals are compared, not raw bytes, so a field counts as changed only if the text sent to
    // the server would differ. Each term starts with a blank, and the callers append the result
    // directly to " SET": " a=1, b=2".
    for (const auto &field : Fields()) {
        const int column = field->FieldNo - 1;
        const QString value = Literal(*field, NewValue(EditRecord, column));
        if (field->ReadOnly || value == Literal(*field, OldValue(EditRecord, column)))
            continue;
        assignments << QLatin1Char(' ') + QualifiedColumn(*field) + QLatin1Char('=') + value;
    }
    return assignments.join(QLatin1Char(','));
}

// Inserts the record in the edit buffer. With nothing assigned it returns an empty string, unlike
// SQLInsertOf, which still writes a row of defaults.
QString TMySQLDataSet::SQLInsert()
{
    const QString table = SQLTableClause(), assignments = SQLAssignments();
    if (table.isEmpty() || assignments.isEmpty())
        return QString();
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" SET") + assignments + QLatin1Char(';');
}

// Convenience for a single record: prepares its texts and writes row 0.
QString TMySQLDataSet::SQLInsertOf(const TRecordValues &values, const TRecordValues &defaults)
{
    return SQLInsertOf(InsertTexts({values}, defaults), 0);
}

// Prepares names and literals once for many records, so both SQLInsertOf forms that take these
// texts can assemble statements without escaping again. Each row and defaults must have an entry
// for every writable field, indexed by FieldNo - 1.
TMySQLDataSet::TInsertTexts TMySQLDataSet::InsertTexts(const std::vector<TRecordValues> &rows,
                                                       const TRecordValues &defaults) const
{
    TInsertTexts texts;
    texts.Table = SQLTableClause();
    std::vector<const TField *> written;
    for (const auto &field : Fields()) {
        const std::size_t column = std::size_t(field->FieldNo - 1);
        // Names is indexed by column number, not by order of fields, so it grows to the highest
        // number seen. Read-only columns keep an empty name and are never marked as written.
        if (texts.Names.size() <= column)
            texts.Names.resize(column + 1);
        if (!field->ReadOnly) {
            texts.Names[column] = QualifiedColumn(*field);
            written.push_back(field.get());
        }
    }
    // "INSERT INTO " table " SET" ... ";", or " () VALUES ()" for a record of defaults only.
    const qsizetype frame = 12 + texts.Table.size() + 1;
    texts.Rows.resize(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        TInsertRow &row = texts.Rows[i];
        row.Values.resize(texts.Names.size());
        row.Written.resize(texts.Names.size());
        qsizetype chars = 0;
        for (const TField *field : written) {
            const std::size_t column = std::size_t(field->FieldNo - 1);
            // A value equal to its default is left out, and NULL equals a NULL default here.
            if (rows[i][column] == defaults[column])
                continue;
            row.Values[column] = Literal(*field, rows[i][column]);
            row.Written[column] = true;
            chars += 3 + texts.Names[column].size() + row.Values[column].size(); // " name=value,"
        }
        // Exact length of the single-row statement: 4 for " SET", minus the comma the last value
        // does not have, or 13 for " () VALUES ()". With a table text of 3 characters and one
        // column with a name of 3 and a value of 1, chars is 7 and the total is 16 + 4 + 7 - 1 =
        // 26.
        row.Chars = frame + (chars ? 4 + chars - 1 : 13);
    }
    return texts;
}

// Writes one row in the SET form. Its text must stay in step with the length computed in
// InsertTexts, which is reserved here.
QString TMySQLDataSet::SQLInsertOf(const TInsertTexts &texts, std::size_t row)
{
    const TInsertRow &values = texts.Rows[row];
    QString sql;
    sql.reserve(values.Chars);
    sql += QStringLiteral("INSERT INTO ") + texts.Table;
    bool any = false;
    for (std::size_t column = 0; column < values.Values.size(); ++column) {
        if (!values.Written[column])
            continue;
        sql += any ? QStringLiteral(", ") : QStringLiteral(" SET ");
        sql += texts.Names[column];
        sql += QLatin1Char('=');
        sql += values.Values[column];
        any = true;
    }
    // A record of defaults only is a row all the same.
    if (!any)
        sql += QStringLiteral(" () VALUES ()");
    return sql + QLatin1Char(';');
}

// Writes rows first up to but not including end as one statement; the range must not be empty. A
// row that does not write a listed column gets DEFAULT there: rows a=1 and b=2 give (a,b) VALUES
// (1,DEFAULT),(DEFAULT,2).
QString TMySQLDataSet::SQLInsertOf(const TInsertTexts &texts, std::size_t first, std::size_t end)
{
    // The columns any of the records writes; the others keep their defaults.
    std::vector<std::size_t> columns;
    for (std::size_t column = 0; column < texts.Names.size(); ++column)
        for (std::size_t i = first; i < end; ++i)
            if (texts.Rows[i].Written[column]) {
                columns.push_back(column);
                // One row that writes the column is enough; going on would list it twice.
                break;
            }
    // The sum of the single-row lengths is only an estimate for the joint statement; the string
    // grows if it falls short.
    qsizetype chars = 0;
    for (std::size_t i = first; i < end; ++i)
        chars += texts.Rows[i].Chars;
    QString sql;
    sql.reserve(chars);
    sql += QStringLiteral("INSERT INTO ") + texts.Table + QStringLiteral(" (");
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c)
            sql += QLatin1Char(',');
        sql += texts.Names[columns[c]];
    }
    // If no row writes a column, the list is empty and two rows give () VALUES (),(), which still
    // inserts two records of defaults.
    sql += QStringLiteral(") VALUES ");
    for (std::size_t i = first; i < end; ++i) {
        sql += i > first ? QStringLiteral(",(") : QStringLiteral("(");
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c)
                sql += QLatin1Char(',');
            const TInsertRow &row = texts.Rows[i];
            sql += row.Written[columns[c]] ? row.Values[columns[c]] : QStringLiteral("DEFAULT");
        }
        sql += QLatin1Char(')');
    }
    return sql + QLatin1Char(';');
}

// Sets the changed columns of the edited record, which SQLWhere finds by its old values. Returns
// an empty string when nothing changed.
QString TMySQLDataSet::SQLUpdate()
{
    const QString table = SQLTableClause(), assignments = SQLAssignments();
    if (table.isEmpty() || assignments.isEmpty())
        return QString();
    // Without a safe key the condition may match several identical rows; LIMIT 1 keeps the change
    // to one of them.
    return QStringLiteral("UPDATE ") + table + QStringLiteral(" SET") + assignments + QLatin1Char(' ')
        + SQLWhere({EditRecord}) + (keyOnlySafe_ ? QString() : QStringLiteral(" LIMIT 1")) + QLatin1Char(';');
}

// Selects the edited row again after a write. Unlike RecordCondition it searches by the new key
// values, because the row carries those once the statement has run. An empty result means the row
// cannot be found reliably.
QString TMySQLDataSet::SQLReadBack(bool inserting) const
{
    if (!keyOnlySafe_ || !edit_)
        return QString();
    QStringList columns, terms;
    for (const auto &field : Fields()) {
        TWideFieldInfo info;
        if (!GetFieldInfo(*field, info))
            continue; // an expression is no column to read
        const QString column = QualifiedColumn(*field);
        columns << column;
        if (!(field->ProviderFlags & pfInKey))
            continue;
        const auto &value = edit_->Values[std::size_t(field->FieldNo - 1)];
        if (value)
            terms << column + QLatin1Char('=') + Literal(*field, value);
        else if (inserting && field->AutoIncrement)
            terms << column + QStringLiteral("=LAST_INSERT_ID()");
        else
            return QString(); // a key the server chose otherwise: nothing finds the row
    }
    if (terms.isEmpty())
        return QString();
    return QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + SQLTableClause()
        + QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND ")) + QLatin1Char(';');
}

// Deletes the current record, limited to one row when no safe key exists, as in SQLUpdate.
QString TMySQLDataSet::SQLDelete()
{
    const QString table = SQLTableClause();
    const TRecordId record = CurrentRecord();
    if (table.isEmpty() || record == NoRecord)
        return QString();
    return QStringLiteral("DELETE FROM ") + table + QLatin1Char(' ') + SQLWhere({record})
        + (keyOnlySafe_ ? QString() : QStringLiteral(" LIMIT 1")) + QLatin1Char(';');
}

// Key-only conditions find exactly one row only when the result holds every column of the
// primary key, or of a unique key whose columns cannot be NULL. The column flags alone do not
// tell: every part of a composite key carries the key flag, and a nullable unique column too.
void TMySQLDataSet::DecideUpdateMode()
{
    // Starts from the cautious setting, so each early return below leaves conditions that compare
    // all columns.
    keyOnlySafe_ = false;
    UpdateMode = upWhereAll;
    if (!autoUpdateMode_ || databases_.size() != 1 || TableCount() != 1 || !Connection())
        return;
    const QString database = databases_.front(), table = tables_.front().front();
    // The result's columns by their own names.
    QHash<QString, TField *> columns;
    // Keyed by the lower-case original name, to match the index columns whatever their case or
    // alias. An expression has no entry, and a column selected twice keeps the later field.
    for (const auto &field : Fields()) {
        TWideFieldInfo info;
        if (GetFieldInfo(*field, info))
            columns.insert(info.OriginalFieldName.toLower(), field.get());
    }
    struct Key {
        QStringList Columns;
        bool Unique = false, Nullable = false;
    };
    QMap<QString, Key> keys;
    try {
        TMySQLQuery index;
        index.SetConnection(Connection());
        index.SetCommandText(QStringLiteral("SHOW INDEX FROM ") + Connection()->EscapeIdentifier(database) + QLatin1Char('.')
                             + Connection()->EscapeIdentifier(table));
        index.Open();
        // SHOW INDEX returns one row per column of an index, so a composite key is gathered over
        // several rows. Nullable must accumulate, as a single nullable column rules the key out;
        // Non_unique is the same in each row of an index.
        for (; !index.Eof(); index.Next()) {
            Key &key = keys[index.FieldByName(QStringLiteral("Key_name")).AsString()];
            key.Unique = index.FieldByName(QStringLiteral("Non_unique")).AsString() == QLatin1String("0");
            key.Nullable = key.Nullable || index.FieldByName(QStringLiteral("Null")).AsString() == QLatin1String("YES");
            key.Columns << index.FieldByName(QStringLiteral("Column_name")).AsString().toLower();
        }
    } catch (const EDatabaseError &) {
        // The pfInKey flags stay as they were on this path; with keyOnlySafe_ false, neither
        // RecordCondition nor SQLReadBack reads them.
        return; // no access to the key definitions: compare every column
    }
    const auto complete = [&columns](const Key &key) {
        return std::all_of(key.Columns.begin(), key.Columns.end(), [&columns](const QString &c) { return columns.contains(c); });
    };
    const Key *chosen = nullptr;
    if (keys.contains(QStringLiteral("PRIMARY")) && complete(keys[QStringLiteral("PRIMARY")]))
        chosen = &keys[QStringLiteral("PRIMARY")];
    // Tried only when the primary key is missing or incomplete in the result. QMap iterates in key
    // order, so among several suitable keys the first by name wins.
    for (auto it = keys.cbegin(); !chosen && it != keys.cend(); ++it)
        if (it->Unique && !it->Nullable && complete(*it))
            chosen = &*it;
    // Flags are cleared before the chosen key's columns are marked, so that no column outside this
    // key ends up in the conditions.
    for (const auto &field : Fields())
        field->ProviderFlags &= ~unsigned(pfInKey);
    if (!chosen)
        return;
    // Each lookup finds a field, because complete() has checked that the result holds all of the
    // key's columns.
    for (const QString &column : chosen->Columns)
        columns.value(column)->ProviderFlags |= pfInKey;
    keyOnlySafe_ = true;
    UpdateMode = upWhereKeyOnly;
}

} // namespace vx
