/*
 * Reads .xls workbooks through freexl and converts its values to sheet cells. The constructor lets
 * a child process read the whole file first, then opens it in this process, turns away
 * password-protected workbooks and collects the date mode and the sheet names. ReadSheet selects a
 * sheet and finds its used range; Cell then fetches single values on demand. All of them share one
 * freexl handle with one active sheet, so Cell answers for the sheet selected last.
 */
#include "tools/XlsReader.h"

#include "tools/SheetError.h"

#include <QFile>

#include <freexl.h>

#include <limits>

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

QString ResultText(int result)
{
    // Codes without a text of their own keep their number in the message, so that a report can be
    // traced to freexl's list of errors.
    switch (result) {
    case FREEXL_FILE_NOT_FOUND: return u"the file cannot be opened"_s;
    case FREEXL_INSUFFICIENT_MEMORY: return u"not enough memory"_s;
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET: return u"a text is not in the workbook's code page"_s;
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return u"it holds no workbook (an encrypted or another Office file?)"_s;
    default: return u"the workbook is damaged (error %1)"_s.arg(result);
    }
}

// freexl trusts the lengths and offsets of the file's records, and a damaged or crafted
// workbook can crash it. So a child process reads the workbook first, every sheet and cell,
// and only a file it survives is read here. False: the child died.
bool SurvivesReading(const QByteArray &path)
{
    // Exit codes of the child. Refused counts as survival: the parent then opens the file itself
    // and reports freexl's own reason.
    constexpr int Readable = 0;
    constexpr int Refused = 3;
    const pid_t child = fork();
    if (child < 0)
        return true; // no probe possible: read it as it is
    if (child == 0) {
        const void *handle = nullptr;
        // The child leaves by _exit, not exit or return, so that the destructors, exit handlers
        // and output buffers it inherited from the parent do not run a second time.
        if (freexl_open(path.constData(), &handle) != FREEXL_OK || !handle)
            _exit(Refused);
        unsigned int sheets = 0;
        freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets);
        // freexl takes the sheet index as an unsigned short; without the upper limit sheet 65536
        // would wrap around to sheet 0.
        for (unsigned int sheet = 0; sheet < sheets && sheet <= 0xFFFF; ++sheet) {
            const char *name = nullptr;
            freexl_get_worksheet_name(handle, static_cast<unsigned short>(sheet), &name);
            unsigned int rows = 0;
            unsigned short columns = 0;
            // A sheet that freexl refuses is no crash. It is passed over here and reported by
            // ReadSheet when it is selected.
            if (freexl_select_active_worksheet(handle, static_cast<unsigned short>(sheet)) != FREEXL_OK ||
                freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
                continue;
            for (unsigned int row = 0; row < rows; ++row)
                for (unsigned short column = 0; column < columns; ++column) {
                    FreeXL_CellValue value;
                    // The value and the result are ignored: the point is that the call returns.
                    freexl_get_cell_value(handle, row, column, &value);
                }
        }
        freexl_close(handle);
        _exit(Readable);
    }
    int status = 0;
    // A signal can interrupt the wait (EINTR), which is then repeated. After another failure the
    // child's fate is unknown, and the file is read as if the probe had passed.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return true;
    // A child killed by a signal, such as a segmentation fault, did not exit by itself, so
    // WIFEXITED is false.
    return WIFEXITED(status) && (WEXITSTATUS(status) == Readable || WEXITSTATUS(status) == Refused);
}

} // namespace

TXlsReader::TXlsReader(const QString &fileName) : TSheetReader(fileName)
{
    if (!SurvivesReading(QFile::encodeName(fileName)))
        throw ESheetError(u"Cannot read %1: the workbook is damaged"_s.arg(fileName));
    const int result = freexl_open(QFile::encodeName(fileName).constData(), &handle_);
    if (result != FREEXL_OK) {
        // What freexl leaves in the handle after a failure is already freed.
        handle_ = nullptr;
        Fail(result);
    }
    // Success without a workbook: freexl gives up on some records (long texts) that way.
    if (!handle_)
        throw ESheetError(
            u"Cannot read %1: records of this workbook are not supported; save it as .xlsx"_s.arg(fileName));
    unsigned int info = 0;
    if (freexl_get_info(handle_, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
        // A constructor that throws gets no destructor call, so the handle has to be closed here.
        freexl_close(handle_);
        handle_ = nullptr;
        throw ESheetError(u"Cannot read %1: the workbook is password protected"_s.arg(fileName));
    }
    if (freexl_get_info(handle_, FREEXL_BIFF_DATEMODE, &info) == FREEXL_OK)
        date1904_ = info == FREEXL_BIFF_DATEMODE_1904;
    unsigned int count = 0;
    freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count);
    for (unsigned int i = 0; i < count && i <= 0xFFFF; ++i) {
        const char *name = nullptr;
        freexl_get_worksheet_name(handle_, static_cast<unsigned short>(i), &name);
        // A sheet without a name still gets an entry, because ReadSheet passes the position in
        // this list on to freexl.
        sheetNames_ << QString::fromUtf8(name ? name : "");
    }
}

TXlsReader::~TXlsReader()
{
    if (handle_)
        freexl_close(handle_);
}

void TXlsReader::Fail(int result) const
{
    throw ESheetError(u"Cannot read %1: %2"_s.arg(FileName(), ResultText(result)));
}

void TXlsReader::ReadSheet(int index)
{
    // Cleared first, so that after a failed selection Cell finds every place out of range and
    // returns empty cells.
    rows_ = 0;
    columns_ = 0;
    int result = freexl_select_active_worksheet(handle_, static_cast<unsigned short>(index));
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (result == FREEXL_OK)
        result = freexl_worksheet_dimensions(handle_, &rows, &columns);
    if (result != FREEXL_OK)
        Fail(result);
    // Cell takes the row as an int, so rows beyond its range could not be asked for.
    rows_ = std::min(rows, static_cast<unsigned int>(std::numeric_limits<int>::max()));
    columns_ = columns;
    TSheetRange range;
    // The first column and row start at the maximum and the last column at -1, so the first filled
    // cell replaces them all. Cells at row 2, column 1 and row 4, column 3 give rows 2 to 4 and
    // columns 1 to 3.
    range.FirstRow = range.FirstColumn = std::numeric_limits<int>::max();
    range.LastColumn = -1;
    for (unsigned int row = 0; row < rows_; ++row)
        for (unsigned short column = 0; column < columns_; ++column) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(handle_, row, column, &value) != FREEXL_OK || value.type == FREEXL_CELL_NULL)
                continue;
            range.FirstRow = std::min(range.FirstRow, static_cast<int>(row));
            // Rows are visited in rising order, so the latest one is the largest.
            range.LastRow = static_cast<int>(row);
            range.FirstColumn = std::min(range.FirstColumn, static_cast<int>(column));
            range.LastColumn = std::max(range.LastColumn, static_cast<int>(column));
        }
    usedRange_ = range.LastRow < 0 ? TSheetRange() : range;
}

TSheetCell TXlsReader::Cell(int row, int column) const
{
    TSheetCell cell;
    // Negative places are ruled out before the casts to unsigned, which would turn them into large
    // numbers.
    if (SelectedSheet() < 0 || row < 0 || column < 0 || static_cast<unsigned int>(row) >= rows_ || column >= columns_)
        return cell;
    FreeXL_CellValue value;
    if (freexl_get_cell_value(handle_, static_cast<unsigned int>(row), static_cast<unsigned short>(column), &value) !=
        FREEXL_OK)
        return cell;
    switch (value.type) {
    case FREEXL_CELL_INT:
        cell.Type = sctNumber;
        cell.Number = value.value.int_value;
        break;
    case FREEXL_CELL_DOUBLE:
        cell.Type = sctNumber;
        cell.Number = value.value.double_value;
        break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        cell.Type = sctText;
        cell.Text = QString::fromUtf8(value.value.text_value);
        break;
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: {
        // freexl writes them as "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" and "HH:MM:SS".
        const QString text = QString::fromLatin1(value.value.text_value);
        // Day zero of the 1900 date system, on which a time without a date is placed.
        QDate date(1899, 12, 30);
        QTime time(0, 0);
        if (value.type == FREEXL_CELL_TIME) {
            cell.Type = sctTime;
            time = QTime::fromString(text, Qt::ISODate);
        } else {
            cell.Type = value.type == FREEXL_CELL_DATE ? sctDate : sctDateTime;
            date = QDate::fromString(text.left(10), Qt::ISODate);
            if (cell.Type == sctDateTime)
                time = QTime::fromString(text.mid(11), Qt::ISODate);
        }
        // A text that does not parse is kept as text, so the content is not lost.
        if (!date.isValid() || !time.isValid()) {
            cell.Type = sctText;
            cell.Text = text;
            break;
        }
        // UTC has no daylight saving gaps, so every time of day exists and stays as written.
        cell.DateTime = QDateTime(date, time, Qt::UTC);
        // A time is the fraction of a day: 06:00:00 is 21600000 ms, which gives 0.25.
        cell.Number = cell.Type == sctTime ? time.msecsSinceStartOfDay() / 86400000.0
                                           : DateTimeToSerial(cell.DateTime, date1904_);
        break;
    }
    // Empty cells and kinds not listed above stay a default cell.
    default: break;
    }
    return cell;
}

} // namespace vx
