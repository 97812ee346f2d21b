/*
 * Opens a workbook by its content and turns its cells into text, values and dates. Open picks the
 * reader class, SelectSheet has that class load a sheet through ReadSheet, and the cell methods
 * then all go through the virtual Cell. The two serial functions convert between day counts and
 * calendar dates for both date systems and undo each other's shift around the leap day of 1900.
 */
#include "tools/SheetReader.h"

#include "tools/SheetError.h"
#include "tools/XlsReader.h"
#include "tools/XlsxReader.h"

#include <QFile>

#include <cmath>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 MSecsPerDay = 86400000;

// Days 1 to 59 of the 1900 system count from here, day 61 on from a day earlier: the system
// holds a 29th February 1900.
const QDate Epoch1900(1899, 12, 30);
const QDate Epoch1904(1904, 1, 1);
// From this date on the serial equals the plain count from Epoch1900: 1900-03-01 is 61 days after
// 1899-12-30.
const QDate LeapDayFollows(1900, 3, 1);

QString NumberText(double number)
{
    // Below 2^53 a double holds whole numbers exactly, so 5.0 becomes "5". Other numbers get the
    // shortest text that reads back as the same double.
    if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9007199254740992.0)
        return QString::number(static_cast<qint64>(number));
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

QString TimeText(const QTime &time) { return time.toString(time.msec() ? u"HH:mm:ss.zzz"_s : u"HH:mm:ss"_s); }

// A duration of a day or more: the hours run on past 24.
QString DurationText(double serial)
{
    // Rounded to milliseconds once, before it is split, so that the parts agree: 1.5 days are
    // 129600000 ms and give "36:00:00".
    const qint64 ms = std::llround(serial * MSecsPerDay);
    QString text = u"%1:%2:%3"_s.arg(ms / 3600000, 2, 10, QChar(u'0'))
                       .arg(ms / 60000 % 60, 2, 10, QChar(u'0'))
                       .arg(ms / 1000 % 60, 2, 10, QChar(u'0'));
    if (ms % 1000)
        text += u".%1"_s.arg(ms % 1000, 3, 10, QChar(u'0'));
    return text;
}

// A negative serial is no duration; its cell goes the way of the other times.
bool IsDuration(const TSheetCell &cell) { return cell.Type == sctTime && cell.Duration && cell.Number >= 0; }

} // namespace

TSheetReader::TSheetReader(const QString &fileName) : fileName_(fileName) {}

TSheetReader::~TSheetReader() = default;

std::unique_ptr<TSheetReader> TSheetReader::Open(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ESheetError(u"Cannot open %1: %2"_s.arg(fileName, file.errorString()));
    // The content decides, not the file name's extension. The file is closed again before the
    // chosen reader gets its name.
    const QByteArray magic = file.read(8);
    file.close();
    if (magic.startsWith("PK\x03\x04"))
        return std::make_unique<TXlsxReader>(fileName);
    if (magic == QByteArray::fromHex("d0cf11e0a1b11ae1"))
        return std::make_unique<TXlsReader>(fileName);
    throw ESheetError(u"%1 is not an Excel workbook"_s.arg(fileName));
}

void TSheetReader::SelectSheet(int index)
{
    // A wrong index is refused before anything is reset, so the sheet selected earlier stays
    // usable.
    if (index < 0 || index >= sheetNames_.size())
        throw ESheetError(u"The workbook %1 has no sheet %2"_s.arg(fileName_).arg(index + 1));
    // Set to -1 first: if ReadSheet throws, SelectedSheet does not go on naming the former sheet.
    selected_ = -1;
    usedRange_ = TSheetRange();
    ReadSheet(index);
    selected_ = index;
}

bool TSheetReader::RowEmpty(int row) const
{
    // With an empty used range the loop does not run and the row counts as empty.
    for (int column = usedRange_.FirstColumn; column <= usedRange_.LastColumn; ++column)
        if (CellType(row, column) != sctEmpty)
            return false;
    return true;
}

QString TSheetReader::CellText(int row, int column) const
{
    const TSheetCell cell = Cell(row, column);
    switch (cell.Type) {
    case sctEmpty: return QString();
    case sctText:
    case sctError: return cell.Text;
    case sctNumber: return NumberText(cell.Number);
    case sctBoolean: return cell.Number != 0 ? u"TRUE"_s : u"FALSE"_s;
    case sctDate:
    case sctDateTime:
    case sctTime: break;
    }
    // Asked before DateTime is looked at, since the hours come from the serial alone.
    if (IsDuration(cell))
        return DurationText(cell.Number);
    // A date the calendar does not have still shows its serial, such as "60", rather than nothing.
    if (!cell.DateTime.isValid())
        return NumberText(cell.Number);
    const QString date = cell.DateTime.date().toString(Qt::ISODate);
    if (cell.Type == sctDate)
        return date;
    if (cell.Type == sctTime)
        return TimeText(cell.DateTime.time());
    return date + u' ' + TimeText(cell.DateTime.time());
}

QVariant TSheetReader::CellValue(int row, int column) const
{
    const TSheetCell cell = Cell(row, column);
    switch (cell.Type) {
    case sctEmpty: return QVariant();
    case sctText:
    case sctError: return cell.Text;
    case sctBoolean: return cell.Number != 0;
    case sctNumber: break;
    case sctDate:
        if (cell.DateTime.isValid())
            return cell.DateTime.date();
        break;
    case sctDateTime:
        if (cell.DateTime.isValid())
            return cell.DateTime;
        break;
    case sctTime:
        // Below a day a QTime can hold the duration; from 1 on it would lose the days, so the text
        // is given.
        if (IsDuration(cell) && cell.Number >= 1)
            return DurationText(cell.Number);
        if (cell.DateTime.isValid())
            return cell.DateTime.time();
        break;
    }
    // Reached by numbers and by dates and times without a valid DateTime, whose serial is then the
    // value.
    if (std::isfinite(cell.Number) && cell.Number == std::trunc(cell.Number) &&
        std::fabs(cell.Number) < 9007199254740992.0)
        return static_cast<qint64>(cell.Number);
    return cell.Number;
}

QDateTime TSheetReader::CellDateTime(int row, int column) const
{
    const TSheetCell cell = Cell(row, column);
    switch (cell.Type) {
    case sctDate:
    case sctDateTime:
    case sctTime: return cell.DateTime;
    case sctNumber: return SerialToDateTime(cell.Number, date1904_);
    default: return QDateTime();
    }
}

QString TSheetReader::ColumnName(int column)
{
    QString letters;
    // There is no zero digit, hence the c - 1. Column 27 starts as c = 28: 27 % 26 = 1 gives "B",
    // then c = 27 / 26 = 1 gives "A", together "AB".
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters;
}

QDateTime TSheetReader::SerialToDateTime(double serial, bool date1904)
{
    // Also keeps the product with MSecsPerDay well inside a qint64.
    if (!std::isfinite(serial) || serial < 0 || serial > 3e6)
        return QDateTime();
    // Rounding comes before the split into day and time, so a serial a hair below 2 becomes day 2
    // at 00:00 and never a time of 24:00.
    const qint64 ms = std::llround(serial * MSecsPerDay);
    const qint64 days = ms / MSecsPerDay;
    QDate date;
    if (date1904)
        date = Epoch1904.addDays(days);
    else if (days == 60)
        return QDateTime();
    else if (days >= 1 && days < 60)
        date = Epoch1900.addDays(days + 1);
    else
        date = Epoch1900.addDays(days);
    // The bound on the serial lets some days after the year 9999 through; they end here.
    if (date.year() > 9999)
        return QDateTime();
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms % MSecsPerDay)), Qt::UTC);
}

double TSheetReader::DateTimeToSerial(const QDateTime &dateTime, bool date1904)
{
    const QDate date = dateTime.date();
    qint64 days;
    if (date1904)
        days = Epoch1904.daysTo(date);
    else {
        days = Epoch1900.daysTo(date);
        // The reverse of the shift in SerialToDateTime: 1900-01-01 lies 2 days after the epoch and
        // becomes 1, 1900-02-28 lies 60 after it and becomes 59, 1900-03-01 stays 61.
        if (days >= 2 && date < LeapDayFollows)
            --days;
    }
    return static_cast<double>(days) + dateTime.time().msecsSinceStartOfDay() / double(MSecsPerDay);
}

} // namespace vx
