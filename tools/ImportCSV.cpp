/*
 * Cuts a delimited text file into records and turns each into one row of the table, sent as an
 * INSERT or as a line of LOAD DATA. NextRecord asks RecordEnd for the end of the record in the
 * pending content and reads more while it is undecided; NextDataRecord leaves out the headline and
 * blank records; Split then picks the value of each target field and decides which are NULL. The
 * scan's state lives in scan_ between reads, so a record may span several of them. Records and
 * split values are views, to be used up before the next record is fetched.
 */
#include "tools/ImportCSV.h"

#include "access/CSVStops.h"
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

// Relies on the order of the enumeration: every type up to mfDecimal counts as a number. HoldsText
// depends in the same way on mfChar to mfSet being contiguous.
bool NumericOrYear(TCMySQLFieldType type) { return type <= mfDecimal || type == mfYear; }

bool HoldsText(TCMySQLFieldType type) { return type >= mfChar && type <= mfSet; }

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
    // With "," as separator, ",," is all separators and thus NULL, while "1,000" has one in five
    // characters and stays a number. A null separator would match nothing meaningful, so it is
    // ruled out first.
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
    // Adds exactly one entry per element of Fields in the same order, NULLs included; both writers
    // pair Targets[i] with Fields[i].
    for (const TTarget &target : Fields) {
        const qsizetype i = target.Column;
        // A record shorter than the headline is no error: with two values, a target on column
        // index 2 becomes NULL. A negative column does the same.
        if (i < 0 || i >= qsizetype(split.Values.size())) {
            split.Targets.emplace_back();
            continue;
        }
        const TCSVValue &value = split.Values[size_t(i)];
        // As LOAD DATA reads them: unquoted NULL and \N are NULL, a quoted "NULL" is text.
        if (!value.Quoted &&
            ((value.Text.size() == 4 && value.Text == u"NULL") ||
             (!Escaper.isEmpty() && value.Text.size() == 2 && value.Text[0] == Escaper.front() && value.Text[1] == u'N'))) {
            split.Targets.emplace_back();
            continue;
        }
        // A quoted empty value is the empty text, as our export writes it, where the field
        // holds text; a date or a geometry has no empty value.
        if (value.Text.isEmpty() && !Quoter.isEmpty() && !NumericOrYear(target.Field->FieldType) &&
            !(value.Quoted && HoldsText(target.Field->FieldType))) {
            // For a text field, an unquoted empty value ends here as NULL and a quoted one goes on
            // as empty text. Numbers and years pass through as empty text for the writers to
            // judge, and without a quoter the two forms cannot be told apart, so empty stays
            // empty.
            split.Targets.emplace_back();
            continue;
        }
        // An unquoted value's escapes mean what they mean in a quoted one.
        split.Targets.emplace_back(value.Quoted ? value.Text : CSVUnescapeView(value.Text, Escaper, Quoter, split.Store));
    }
}

qsizetype TTImportCSV::RecordEnd(QStringView p)
{
    // Gives the index of the terminator, the full length for a last record without one, or -1 when
    // more content is needed. After -1 the next call must get the same text with more appended,
    // because scan_ holds offsets from its start.
    const qsizetype n = p.size();
    const QChar q = Quoter.isEmpty() ? QChar() : Quoter.front();
    const QChar e = Escaper.isEmpty() ? QChar() : Escaper.front();
    const QStringView terminator(RecordTerminator), delimiter(Delimiter);
    // Under CR LF a lone CR or LF outside quotes joins two lines into one record.
    const bool lineBreaksApart = terminator.contains(u'\r') && terminator.contains(u'\n');
    TScan &s = scan_;
    // Inside a quote only the quote and the escaper matter; inside an unquoted value only what
    // may end it or escape. The characters between are passed over in bulk.
    TCSVStops quoted, plain;
    // When a stop cannot be added, the set is incomplete and must not be used; the loop then goes
    // character by character with the same result.
    const bool bulk = quoted.AddUnlessNull(q) && (e == q || quoted.AddUnlessNull(e)) &&
                      plain.AddUnlessNull(terminator.isEmpty() ? QChar() : terminator.front()) &&
                      plain.AddUnlessNull(delimiter.isEmpty() ? QChar() : delimiter.front()) &&
                      plain.AddUnlessNull(e) && (!lineBreaksApart || (plain.Add(u'\r') && plain.Add(u'\n')));
    const char16_t *const base = p.utf16();
    while (s.Position < n) {
        // At the start of a value blanks and an opening quote matter as well, and neither is among
        // the plain stops, so that stretch is walked singly.
        if (bulk && (s.InQuote || !s.ValueStart)) {
            s.Position = (s.InQuote ? quoted : plain).Next(base + s.Position, base + n) - base;
            if (s.Position >= n)
                break;
        }
        const qsizetype i = s.Position;
        const QChar c = p[i];
        const QStringView rest = p.mid(i);
        // What comes next may still change what this character means.
        const bool undecided = !AtEnd() && rest.size() < 2;
        if (s.InQuote) {
            // An escaper equal to the quote is left to the doubling rule below; treated as an
            // escape, it would swallow the character after a closing quote.
            if (!e.isNull() && c == e && e != q) {
                if (undecided)
                    return -1;
                s.Position += 2;
                continue;
            }
            if (c == q) {
                if (undecided)
                    return -1;
                // In "a""b" the middle pair is one quote of the value and the scan stays inside. A
                // quote at the very end of the content could be either half of a pair or the
                // closing one, hence the wait above.
                if (rest.size() >= 2 && p[i + 1] == q) {
                    s.Position += 2;
                    continue;
                }
                // ValueStart stays false, so another quote before the next delimiter is plain text
                // and does not open a second quoted part.
                s.InQuote = false;
            }
            ++s.Position;
            continue;
        }
        // The content may break off inside a separator: with CR LF as terminator, a CR at the end
        // has to wait for its LF or it would be taken for a fault.
        if (!AtEnd() && ((rest.size() < terminator.size() && terminator.startsWith(rest)) ||
                         (rest.size() < delimiter.size() && delimiter.startsWith(rest))))
            return -1;
        // Tested only outside quotes, so a line break within a quoted value belongs to the value.
        if (!terminator.isEmpty() && c == terminator.front() && (terminator.size() == 1 || rest.startsWith(terminator)))
            return i;
        if (!delimiter.isEmpty() && c == delimiter.front() && (delimiter.size() == 1 || rest.startsWith(delimiter))) {
            s.ValueStart = true;
            s.Position += delimiter.size();
            continue;
        }
        // A proper CR LF has returned already. Only the first fault is kept and the scan runs on,
        // so the whole joined record is passed over, not just its first line.
        if (lineBreaksApart && (c == u'\r' || c == u'\n') && s.FaultAt < 0) {
            s.Fault = c == u'\r' ? "a carriage return without a line feed" : "a line feed without a carriage return";
            s.FaultAt = i;
        }
        // Blanks before a value do not end its start, so a quote after them still opens it. A tab
        // used as delimiter was taken above.
        if (s.ValueStart && (c == u' ' || c == u'\t')) {
            ++s.Position;
            continue;
        }
        if (s.ValueStart && !q.isNull() && c == q) {
            s.InQuote = true;
            s.QuoteAt = i;
            s.ValueStart = false;
            ++s.Position;
            continue;
        }
        s.ValueStart = false;
        if (!e.isNull() && c == e) {
            if (undecided)
                return -1;
            // At the end of the file a final escaper moves the position one past the end; the loop
            // stops and the full length is returned.
            s.Position += 2;
            continue;
        }
        ++s.Position;
    }
    if (!AtEnd())
        return -1;
    // Reported where the quote opened, since the scan ran from there to the end of the file.
    if (s.InQuote && s.FaultAt < 0) {
        s.Fault = "a quote that is never closed";
        s.FaultAt = s.QuoteAt;
    }
    return n;
}

bool TTImportCSV::NextRecord(QStringView &record)
{
    while (Success == daRetry) {
        if (Pending().isEmpty() && AtEnd())
            return false;
        const qsizetype end = RecordEnd(Pending());
        if (end < 0) {
            ReadContent();
            continue;
        }
        const QStringView pending = Pending();
        record = pending.left(end);
        // Reset for the next record, whose offsets start at 0. The copy keeps the fault, whose
        // place has to be worked out before Consume moves the content on.
        const TScan scan = std::exchange(scan_, TScan());
        QString fault;
        if (scan.FaultAt >= 0)
            fault = QStringLiteral("%1: %2.").arg(Place(scan.FaultAt), QLatin1StringView(scan.Fault));
        else if (const QString place = UndecodableIn(end); !place.isEmpty())
            fault = QStringLiteral("%1: bytes that are not valid in the file's encoding.").arg(place);
        // The last record may have no terminator: with 10 characters left and a terminator of 2,
        // 10 are consumed, not 12.
        Consume(std::min(pending.size(), end + RecordTerminator.size()));
        if (fault.isEmpty())
            return true;
        // The record is never imported changed: a skip passes over it.
        TToolsError error;
        MessageError(fault, error);
        TToolsItem item;
        ToolsItem(item);
        DoReport(error, item);
    }
    return false;
}

bool TTImportCSV::NextDataRecord(bool &first, QStringView &record)
{
    while (Success == daRetry && NextRecord(record)) {
        // The flag is cleared whether or not there is a headline, and before the blank test, so a
        // blank first record counts as the headline.
        if (std::exchange(first, false) && Headline)
            continue;
        if (!Blank(record))
            return true;
    }
    return false;
}

void TTImportCSV::Execute()
{
    TAfterExecuteGuard guard(*this);
    DoBeforeExecute();
    QString columns;
    for (const TTarget &target : Fields) {
        // Follows the order of Fields, which is also the order of the values in every row.
        if (!columns.isEmpty())
            columns += u',';
        columns += Table.Database->EscapeIdentifier(target.Field->Name);
    }
    if (Success == daRetry)
        SelectDatabase();
    if (Success == daRetry)
        DoOpenFile();
    if (Success == daRetry) {
        // Where the connection does not allow a data file, the same rows go as INSERT statements.
        if (LoadDataFile && Connection.DataFileAllowed())
            ExecuteLoadData(columns);
        else
            ExecuteInserts(columns);
    }
    // The file is closed before the run's end is handled, and guard.Done() follows DoAfterExecute
    // so that the end is not handled twice.
    FileStream.reset();
    DoAfterExecute();
    guard.Done();
}

void TTImportCSV::ExecuteInserts(const QString &columns)
{
    bool first = true;
    QStringView record;
    TSplit split;
    while (NextDataRecord(first, record)) {
        Split(record, split);
        QString line;
        for (size_t i = 0; i < split.Targets.size(); ++i) {
            if (i)
                line += u',';
            line += split.Targets[i] ? Fields[i].Field->EscapeValue(split.Targets[i]->toString())
                                     : QStringLiteral("NULL");
        }
        // One statement per record; AddStatement joins them, so a skip after an error loses a
        // single row.
        AddStatement(InsertSQL(Table, UpdateData, columns, line));
    }
    // AddStatement sends only when the next statement does not fit, so the last batch is still
    // waiting here.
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

    // The records are made inside the callback because LoadData decides when it runs: before the
    // statement is sent, or while the server is reading. They can be produced only once, as the
    // file is consumed on the way.
    LoadData(file, Table, columns, UpdateData, item, [&] {
        bool first = true;
        QStringView record;
        TSplit split;
        QString line;
        while (NextDataRecord(first, record)) {
            Split(record, split);
            line.resize(0); // keeps its room for the next row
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
            // The reason for stopping is in Success or in the file's own state, and LoadData looks
            // at both after the return.
            if (!WriteLoadLine(file, line, item))
                return;
        }
    });
}

} // namespace vx
