#include "tools/ImportCSV.h"

#include "access/CSVUtils.h"
#include "access/MySQLQuery.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Field.h"
#include "model/FieldTypes.h"
#include "model/Table.h"
#include "tools/LoadDataFile.h"
#include "tools/ToolsHelpers.h"


namespace vx {

namespace {

bool NumericOrYear(TCMySQLFieldType type) { return type <= mfDecimal || type == mfYear; }

bool Blank(QStringView record) { return record.trimmed().isEmpty(); }

// The field's literal of the value is NULL: nothing is left of it once a decimal's thousands
// separators are gone.
bool NoNumber(const TCField &field, QStringView value)
{
    if (!IsIntegerType(field.FieldType) && !IsDecimalType(field.FieldType))
        return false;
    if (value.isEmpty())
        return true;
    if (!IsDecimalType(field.FieldType))
        return false;
    const TCConnection *connection = field.Connection();
    const QChar thousands = connection ? connection->LocaleFormat.ThousandSeparator : QChar();
    return !thousands.isNull() && value.count(thousands) == value.size();
}

} // namespace

TTImportCSV::TTImportCSV(const QString &fileName, bool loadDataFile, TCTable &table, unsigned int codePage)
    : TTImportFile(fileName, *table.Database->Connection(), table.Database, codePage), LoadDataFile(loadDataFile),
      Table(table)
{
}

TTImportCSV::~TTImportCSV() = default;

void TTImportCSV::ToolsItem(TToolsItem &item)
{
    TTImportFile::ToolsItem(item);
    item.TableName = Table.Name;
}

void TTImportCSV::Split(QStringView record, TSplit &split) const
{
    CSVSplitViews(record, Delimiter, Escaper, Quoter, split.Values, split.Store, TCSVMode::Import);
    split.Targets.clear();
    for (const TTarget &target : Fields) {
        const qsizetype i = target.Column;
        if (i < 0 || i >= qsizetype(split.Values.size())) {
            split.Targets.emplace_back();
            continue;
        }
        const TCSVValue &value = split.Values[size_t(i)];
        // As LOAD DATA reads them: unquoted NULL and \N are NULL, a quoted "NULL" is text.
        if (!value.Quoted &&
            (value.Text == u"NULL" ||
             (!Escaper.isEmpty() && value.Text.size() == 2 && value.Text[0] == Escaper.front() && value.Text[1] == u'N'))) {
            split.Targets.emplace_back();
            continue;
        }
        if (value.Text.isEmpty() && !Quoter.isEmpty() && !NumericOrYear(target.Field->FieldType)) {
            split.Targets.emplace_back();
            continue;
        }
        // An unquoted value's escapes mean what they mean in a quoted one.
        split.Targets.emplace_back(value.Quoted ? value.Text : CSVUnescapeView(value.Text, Escaper, Quoter, split.Store));
    }
}

bool TTImportCSV::NextRecord(QStringView &record)
{
    for (;;) {
        const QStringView pending = Pending();
        const qsizetype end = RecordTerminator.isEmpty() ? -1 : pending.indexOf(RecordTerminator);
        if (end < 0 && !AtEnd()) {
            ReadContent();
            if (Success != daRetry)
                return false;
            continue;
        }
        if (end < 0 && pending.isEmpty())
            return false;
        record = end < 0 ? pending : pending.left(end);
        Consume(end < 0 ? pending.size() : end + RecordTerminator.size());
        return true;
    }
}

void TTImportCSV::Execute()
{
    TAfterExecuteGuard guard(*this);
    DoBeforeExecute();
    QString columns;
    for (const TTarget &target : Fields) {
        if (!columns.isEmpty())
            columns += u',';
        columns += Table.Database->EscapeIdentifier(target.Field->Name);
    }
    if (Success == daRetry)
        SelectDatabase();
    if (Success == daRetry)
        DoOpenFile();
    if (Success == daRetry) {
        if (LoadDataFile && Connection.DataFileAllowed())
            ExecuteLoadData(columns);
        else
            ExecuteInserts(columns);
    }
    FileStream.reset();
    DoAfterExecute();
    guard.Done();
}

void TTImportCSV::ExecuteInserts(const QString &columns)
{
    bool first = true;
    QStringView record;
    TSplit split;
    while (Success == daRetry && NextRecord(record)) {
        if (std::exchange(first, false) && Headline)
            continue;
        if (Blank(record))
            continue;
        Split(record, split);
        QString line;
        for (size_t i = 0; i < split.Targets.size(); ++i) {
            if (i)
                line += u',';
            line += split.Targets[i] ? Fields[i].Field->EscapeValue(split.Targets[i]->toString())
                                     : QStringLiteral("NULL");
        }
        AddStatement(InsertSQL(Table, UpdateData, columns, line));
    }
    if (Success == daRetry)
        SendBatch();
}

void TTImportCSV::ExecuteLoadData(const QString &columns)
{
    TLoadDataFile file;
    TToolsItem item;
    ToolsItem(item);
    if (!OpenLoadFile(file, item))
        return;

    bool first = true;
    QStringView record;
    TSplit split;
    QString line;
    while (Success == daRetry && NextRecord(record)) {
        if (std::exchange(first, false) && Headline)
            continue;
        if (Blank(record))
            continue;
        Split(record, split);
        line.clear();
        for (size_t i = 0; i < split.Targets.size(); ++i) {
            if (i)
                line += u',';
            const std::optional<QStringView> &target = split.Targets[i];
            // Empty text is no number: what the INSERT path sends for it.
            if (!target || (NumericOrYear(Fields[i].Field->FieldType) && NoNumber(*Fields[i].Field, *target)))
                TLoadDataFile::AppendValue(line, std::nullopt);
            else
                TLoadDataFile::AppendText(line, *target);
        }
        if (!WriteLoadLine(file, line, item))
            return;
    }
    SendLoadData(file, Table, columns, UpdateData, item);
}

} // namespace vx
