#pragma once

// A workbook read for an import: the names of its sheets and, of the sheet selected last, the
// used range and each cell's type, text and values. Rows and columns count from 0. Failures
// are ESheetError, raised by Open and SelectSheet; reading cells fails only for a file that
// changed after its sheet was selected.

#include <QDateTime>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace vx {

enum TSheetCellType : quint8 { sctEmpty, sctText, sctNumber, sctBoolean, sctDate, sctDateTime, sctTime, sctError };

// The cells that hold a value; empty (LastRow < FirstRow) for a sheet without any.
struct TSheetRange {
    int FirstRow = 0;
    int LastRow = -1;
    int FirstColumn = 0;
    int LastColumn = -1;

    bool IsEmpty() const { return LastRow < FirstRow; }
};

struct TSheetCell {
    TSheetCellType Type = sctEmpty;
    // Numbers, booleans (0 or 1), and the serial of dates and times: days since the
    // workbook's epoch, the time of day as the fraction.
    double Number = 0;
    // Texts and error cells ("#DIV/0!").
    QString Text;
    // Dates and times: a wall-clock value kept in UTC, so that no local-time gap moves it;
    // times below a day lie on 1899-12-30. Invalid for a serial no calendar has (1900-02-29).
    QDateTime DateTime;
    // A time shown as elapsed hours ([h]:mm): a day or more is a duration, not a date.
    bool Duration = false;
};

class TSheetReader {
public:
    virtual ~TSheetReader();
    TSheetReader(const TSheetReader &) = delete;
    TSheetReader &operator=(const TSheetReader &) = delete;

    // An .xlsx (a zip) or an .xls (a compound file), told by the file's first bytes.
    static std::unique_ptr<TSheetReader> Open(const QString &fileName);

    const QString &FileName() const { return fileName_; }
    const QStringList &SheetNames() const { return sheetNames_; }
    // The workbook counts days from 1904-01-01 rather than from 1900.
    bool Date1904() const { return date1904_; }

    // Reads the sheet at index (of SheetNames); the cells below are then that sheet's.
    void SelectSheet(int index);
    // -1 before the first SelectSheet.
    int SelectedSheet() const { return selected_; }
    const TSheetRange &UsedRange() const { return usedRange_; }

    virtual TSheetCell Cell(int row, int column) const = 0;
    TSheetCellType CellType(int row, int column) const { return Cell(row, column).Type; }
    // No value from the first to the last used column.
    bool RowEmpty(int row) const;
    // The text a sheet shows for the cell, in a fixed notation: numbers with a "." and every
    // digit kept, TRUE and FALSE, dates as 2024-02-29, times as 13:45:30 (durations with their
    // hours past 24), milliseconds only when there are some.
    QString CellText(int row, int column) const;
    // A QString, a qint64 (whole numbers up to 2^53), a double, a bool, a QDate, a QDateTime or
    // a QTime (a duration past 24 hours as its text); null for an empty cell.
    QVariant CellValue(int row, int column) const;
    // Dates and times, and numbers read as serials; invalid for every other cell.
    QDateTime CellDateTime(int row, int column) const;

    // The column's letters: A to Z, then AA, AB and on to XFD (base 26 without a zero).
    static QString ColumnName(int column);

    // A serial of the workbook's date system as a UTC wall-clock value; invalid outside the
    // years 1900 (1904) to 9999 and for the 1900 system's day 60, the 29th February 1900 that
    // never was (days 1 to 59 lie a day later than a count from 1899-12-30 gives).
    static QDateTime SerialToDateTime(double serial, bool date1904);
    static double DateTimeToSerial(const QDateTime &dateTime, bool date1904);

protected:
    explicit TSheetReader(const QString &fileName);
    // Reads the sheet's cells; ESheetError when that fails.
    virtual void ReadSheet(int index) = 0;

    QStringList sheetNames_;
    bool date1904_ = false;
    TSheetRange usedRange_;

private:
    QString fileName_;
    int selected_ = -1;
};

} // namespace vx
