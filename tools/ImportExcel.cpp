/*
 * Walks the used range of a sheet and feeds its rows to the server as INSERT statements or as
 * lines of a load file. Execute builds the column list, sets Row to the first data row and hands
 * over to one of two loops. Both loops get their values from Value, and the INSERT loop passes
 * them on through Literal. Row is shared state: the loops advance it, the value helpers read the
 * cell in it, and the progress is computed from it. Success is tested between the stages, so a
 * failure stops the ones that follow.
 */
#include "tools/ImportExcel.h"

#include "access/MySQLValues.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Field.h"
#include "model/FieldTypes.h"
#include "model/Table.h"
#include "tools/LoadDataFile.h"
#include "tools/SheetReader.h"
#include "tools/ToolsHelpers.h"

#include <algorithm>
#include <utility>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

bool IsNumberField(TCMySQLFieldType type) { return IsIntegerType(type) || IsDecimalType(type); }

// Microseconds of the time of day, and the fraction digits that keep its milliseconds.
qint64 TimeOfDay(const QDateTime &dateTime) { return qint64(dateTime.time().msecsSinceStartOfDay()) * 1000; }
int Decimals(const QDateTime &dateTime) { return dateTime.time().msec() ? 3 : 0; }

} // namespace

// The connection is taken through the table's database here, so both must exist before
// construction. Sheet and table are held by reference and must outlive the import.
TTImportExcel::TTImportExcel(TSheetReader &sheet, bool loadDataFile, TCTable &table)
    : TTImport(*table.Database->Connection(), table.Database), LoadDataFile(loadDataFile), Sheet(sheet), Table(table)
{}

TTImportExcel::~TTImportExcel() = default;

void TTImportExcel::ToolsItem(TToolsItem &item)
{
    TTImport::ToolsItem(item);
    item.TableName = Table.Name;
}

bool TTImportExcel::DoUpdateGUI(bool force)
{
    const TSheetRange &range = Sheet.UsedRange();
    TToolsProgress progress;
    // Row is still 0 until Execute sets it, which would give a negative count when the used range
    // starts lower down.
    progress.RecordsDone = std::max(0, Row - range.FirstRow);
    // Both ends of the range count: rows 3 to 12 are 10 records, headline and empty rows included.
    progress.RecordsSum = range.LastRow - range.FirstRow + 1;
    progress.TimeDone = Now() - StartTime;
    ComputeProgress(progress, Row > range.LastRow);
    return !OnUpdate || OnUpdate(*this, progress, force);
}

QString TTImportExcel::DateTimeValue(int column, const TCField &field) const
{
    const TSheetCell cell = Sheet.Cell(Row, column);
    // A duration keeps its hours past 24; the sheet's text has them.
    if (field.FieldType == mfTime && cell.Type == sctTime && cell.Duration)
        return Sheet.CellText(Row, column);
    // A cell that yields no valid date-time, such as the text "n/a", is passed on as its text.
    const QDateTime at = Sheet.CellDateTime(Row, column);
    if (!at.isValid())
        return Sheet.CellText(Row, column);
    const TFormatSettings server;
    const QString time = u"%H:%i:%s"_s;
    // A value the helpers refuse with EConvertError falls back to the cell's text instead of
    // ending the import.
    try {
        switch (field.FieldType) {
        case mfDate: return MySQLDateToStr(server, {false, at.date(), {}});
        // For 08:05:09.250 the helper gets 29109250000 microseconds and 3 fraction digits; for
        // 08:05:09 it gets 0 digits.
        case mfTime: return MySQLTimeToStr(TimeOfDay(at), time, Decimals(at));
        default:
            // Midnight written out too: the helper for date-times leaves it away.
            return MySQLDateToStr(server, {false, at.date(), {}}) + u' ' +
                   MySQLTimeToStr(TimeOfDay(at), time, Decimals(at));
        }
    } catch (const EConvertError &) {
        return Sheet.CellText(Row, column);
    }
}

std::optional<QString> TTImportExcel::Value(int column, const TCField &field) const
{
    const TSheetCellType type = Sheet.CellType(Row, column);
    if (type == sctEmpty) {
        if (field.NullAllowed)
            return std::nullopt;
        // Empty text inside the optional, not nullopt: Literal writes NULL for nullopt alone, and
        // this field does not allow NULL.
        return QString();
    }
    switch (field.FieldType) {
    case mfDate:
    case mfDateTime:
    case mfTimeStamp:
    case mfTime: return DateTimeValue(column, field);
    default: break;
    }
    // Only number fields get 1 or 0; in a text field a boolean cell keeps the text the sheet shows
    // for it.
    if (type == sctBoolean && IsNumberField(field.FieldType))
        return Sheet.Cell(Row, column).Number != 0 ? u"1"_s : u"0"_s;
    return Sheet.CellText(Row, column);
}

QString TTImportExcel::Literal(const TCField &field, const std::optional<QString> &value) const
{
    if (!value)
        return u"NULL"_s;
    // EscapeValue makes an empty number NULL; the empty text is what the LOAD DATA path sends.
    if (value->isEmpty())
        return Table.Database->EscapeValue(QString());
    if (!IsDecimalType(field.FieldType))
        return field.EscapeValue(*value);
    // EscapeValue reads decimals in the user's notation; the sheet's have a ".".
    QString number = *value;
    if (const TCConnection *connection = field.Connection()) {
        // With a decimal separator of "," the sheet's "3.5" becomes "3,5" here, so that the
        // field's EscapeValue reads the same number. A null separator is ignored, as it would put
        // U+0000 into the number.
        const QChar separator = connection->LocaleFormat.DecimalSeparator;
        if (separator != u'.' && !separator.isNull())
            number.replace(u'.', separator);
    }
    return field.EscapeValue(number);
}

void TTImportExcel::Execute()
{
    TAfterExecuteGuard guard(*this);
    DoBeforeExecute();
    QString columns;
    for (const TCField *field : Fields) {
        // Null fields are skipped here and in both row loops alike, which keeps names and values
        // paired: with the second of three fields null, the columns are the first and third, and
        // so are the values.
        if (!field)
            continue;
        if (!columns.isEmpty())
            columns += u", "_s;
        columns += Table.Database->EscapeIdentifier(field->Name);
    }
    if (Success == daRetry)
        SelectDatabase();
    // With a used range from row 3 and a headline, reading starts at row 4.
    Row = Sheet.UsedRange().FirstRow + (Headline ? 1 : 0);
    if (Success == daRetry) {
        // Asking for LOAD DATA is not enough: when the connection does not allow data files, the
        // rows go out as INSERT statements.
        if (LoadDataFile && Connection.DataFileAllowed())
            ExecuteLoadData(columns);
        else
            ExecuteInserts(columns);
    }
    DoAfterExecute();
    guard.Done();
}

void TTImportExcel::ExecuteInserts(const QString &columns)
{
    const TSheetRange &range = Sheet.UsedRange();
    QString values;
    for (; Success == daRetry && Row <= range.LastRow; ++Row) {
        if (Sheet.RowEmpty(Row))
            continue;
        values.clear();
        for (size_t i = 0; i < Fields.size(); ++i) {
            if (!Fields[i])
                continue;
            // The comma depends on the text so far, so each literal must be non-empty; NULL is
            // written out as a word for that reason too.
            if (!values.isEmpty())
                values += u", "_s;
            values += Literal(*Fields[i], Value(range.FirstColumn + int(i), *Fields[i]));
        }
        AddStatement(InsertSQL(Table, UpdateData, columns, values));
    }
    // The rows gathered since the last full batch go out here.
    if (Success == daRetry)
        SendBatch();
}

void TTImportExcel::ExecuteLoadData(const QString &columns)
{
    TLoadDataFile file;
    TToolsItem item;
    ToolsItem(item);
    if (!OpenLoadFile(file, item))
        return;
    const TSheetRange &range = Sheet.UsedRange();
    QString line;
    for (; Success == daRetry && Row <= range.LastRow; ++Row) {
        if (Sheet.RowEmpty(Row))
            continue;
        line.clear();
        bool first = true;
        for (size_t i = 0; i < Fields.size(); ++i) {
            if (!Fields[i])
                continue;
            // A flag instead of a test for an empty line, so the comma does not depend on what the
            // first value wrote.
            if (!std::exchange(first, false))
                line += u',';
            TLoadDataFile::AppendValue(line, Value(range.FirstColumn + int(i), *Fields[i]));
        }
        if (!WriteLoadLine(file, line, item))
            return;
    }
    SendLoadData(file, Table, columns, UpdateData, item);
}

} // namespace vx
