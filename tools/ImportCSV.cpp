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

std::vector<std::optional<QString>> TTImportCSV::TargetValues(const QStringList &values,
                                                              const std::vector<bool> &quoted) const
{
    std::vector<std::optional<QString>> result;
    result.reserve(Fields.size());
    for (const TTarget &target : Fields) {
        const qsizetype i = target.Column;
        if (i < 0 || i >= values.size()) {
            result.emplace_back();
            continue;
        }
        const QString &value = values[i];
        // As LOAD DATA reads them: unquoted NULL and \N are NULL, a quoted "NULL" is text.
        if (!quoted[size_t(i)] && (value == u"NULL" || (!Escaper.isEmpty() && value == Escaper.front() + u'N'))) {
            result.emplace_back();
            continue;
        }
        if (value.isEmpty() && !Quoter.isEmpty() && !NumericOrYear(target.Field->FieldType)) {
            result.emplace_back();
            continue;
        }
        if (quoted[size_t(i)]) {
            result.emplace_back(value);
        } else {
            // An unquoted value's escapes mean what they mean in a quoted one.
            QString unescaped;
            CSVUnescape(value, Escaper, Quoter, unescaped);
            result.emplace_back(std::move(unescaped));
        }
    }
    return result;
}

bool TTImportCSV::NextRecord(QString &record)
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
        record = (end < 0 ? pending : pending.left(end)).toString();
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
    QString record;
    QStringList values;
    std::vector<bool> quoted;
    while (Success == daRetry && NextRecord(record)) {
        if (std::exchange(first, false) && Headline)
            continue;
        if (record.trimmed().isEmpty())
            continue;
        CSVSplitValues(record, Delimiter, Escaper, Quoter, values, quoted, TCSVMode::Import);
        QString line;
        const std::vector<std::optional<QString>> targets = TargetValues(values, quoted);
        for (size_t i = 0; i < targets.size(); ++i) {
            if (i)
                line += u',';
            line += targets[i] ? Fields[i].Field->EscapeValue(*targets[i]) : QStringLiteral("NULL");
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
    QString record;
    QStringList values;
    std::vector<bool> quoted;
    QString line;
    while (Success == daRetry && NextRecord(record)) {
        if (std::exchange(first, false) && Headline)
            continue;
        if (record.trimmed().isEmpty())
            continue;
        CSVSplitValues(record, Delimiter, Escaper, Quoter, values, quoted, TCSVMode::Import);
        line.clear();
        const std::vector<std::optional<QString>> targets = TargetValues(values, quoted);
        for (size_t i = 0; i < targets.size(); ++i) {
            if (i)
                line += u',';
            // Empty text is no number: what the INSERT path sends for it.
            if (targets[i] && NumericOrYear(Fields[i].Field->FieldType) &&
                Fields[i].Field->EscapeValue(*targets[i]) == u"NULL")
                TLoadDataFile::AppendValue(line, std::nullopt);
            else
                TLoadDataFile::AppendValue(line, targets[i]);
        }
        if (!WriteLoadLine(file, line, item))
            return;
    }
    SendLoadData(file, Table, columns, UpdateData, item);
}

} // namespace vx
