/*
 * Writes each table or grid as a sheet of an xlsx workbook with libxlsxwriter. BeforeExecute opens
 * the workbook in a temporary folder, TableHeader adds a sheet with its captions, and TableRecord
 * writes cells straight into it, leaving the text of the base class empty. FileFooter closes the
 * workbook, which produces the file, and CopyWorkbook copies that into FileStream. The sheet and
 * the formats belong to the workbook and must not be used once it is closed or freed. A null
 * workbook_ or sheet_ tells the later steps that there is nothing to write to.
 */
#include "tools/ExportExcel.h"

#include "access/DataSet.h"
#include "model/Database.h"
#include "model/Field.h"
#include "model/Fields.h"
#include "model/Table.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <xlsxwriter.h>

namespace vx {

namespace {

// Excel keeps at most this many characters in a cell.
constexpr qsizetype MaxCellText = 32767;

// "YYYY-MM-DD[ HH:MM:SS[.ffffff]]" as the server sends it; false for zero dates and for days
// before 1900, which a sheet cannot hold as dates.
bool ParseDateTime(const QByteArray &bytes, lxw_datetime &value)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?: (\\d{2}):(\\d{2}):(\\d{2}(?:\\.\\d+)?))?$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(bytes));
    if (!match.hasMatch())
        return false;
    // The fields are filled before the range check, so value counts only when the result is true.
    // "2024-03-05 07:08:09.5" gives hour 7 and second 9.5; a bare date gives a time of 0.
    value.year = match.capturedView(1).toInt();
    value.month = match.capturedView(2).toInt();
    value.day = match.capturedView(3).toInt();
    value.hour = match.capturedView(4).isEmpty() ? 0 : match.capturedView(4).toInt();
    value.min = match.capturedView(5).isEmpty() ? 0 : match.capturedView(5).toInt();
    value.sec = match.capturedView(6).isEmpty() ? 0.0 : match.capturedView(6).toDouble();
    // "0000-00-00" fits the pattern and is turned down here by its year.
    return value.year >= 1900 && value.month >= 1 && value.month <= 12 && value.day >= 1 && value.day <= 31 &&
           value.hour < 24;
}

} // namespace

TTExportExcel::TTExportExcel(TCConnection &connection, unsigned int codePage, const QString &fileName)
    : TTExport(connection, codePage, fileName)
{}

TTExportExcel::~TTExportExcel() { FreeWorkbook(); }

void TTExportExcel::FreeWorkbook()
{
    // The workbook goes before the folder, since its sheets may still have files open there. After
    // FileFooter workbook_ is already null and only the folder is left to remove.
    if (workbook_)
        lxw_workbook_free(workbook_);
    workbook_ = nullptr;
    sheet_ = nullptr;
    dateFormat_ = nullptr;
    dateTimeFormat_ = nullptr;
    // The sheets' temporary files go with their folder.
    tempDir_.reset();
}

// Excel does not tell sheet names apart by case, so the caller passes the used names in lower case
// and adds the new one itself. After "a_b", a table "A/B" becomes "A_B" and then "A_B~2".
QString TTExportExcel::SheetName(const QString &name, const QSet<QString> &usedLowerCase)
{
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    QString base = name;
    for (QChar &c : base)
        if (forbidden.contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    // A quote may not open or close a sheet name.
    if (base.startsWith(QLatin1Char('\'')))
        base[0] = QLatin1Char('_');
    if (base.endsWith(QLatin1Char('\'')))
        base[base.size() - 1] = QLatin1Char('_');
    if (base.isEmpty())
        base = QStringLiteral("Sheet");
    const auto cut = [](const QString &text, qsizetype length) {
        if (text.size() <= length)
            return text;
        // Never half a surrogate pair.
        return text.left(text.at(length - 1).isHighSurrogate() ? length - 1 : length);
    };
    QString result = cut(base, MaxSheetName);
    for (int n = 2; usedLowerCase.contains(result.toLower()); ++n) {
        const QString suffix = QStringLiteral("~%1").arg(n);
        // The base is cut anew for each number, so the name with its suffix stays within
        // MaxSheetName: "~10" leaves one character less for the base than "~9".
        result = cut(base, MaxSheetName - suffix.size()) + suffix;
    }
    return result;
}

void TTExportExcel::BeforeExecute()
{
    TTExport::BeforeExecute();
    // Without a target file no workbook is opened, and TableHeader and FileFooter return early on
    // the null workbook_.
    if (!FileStream)
        return;
    TToolsItem item;
    EmptyToolsItem(item);
    const bool created = Step(item, [&](TToolsError &error) {
        // Rows of the sheets wait in files of a folder only this user can enter.
        tempDir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/~VXXXXXX"));
        // An invalid folder skips the creation and ends in the error below, which picks its
        // message by the same test.
        if (tempDir_->isValid()) {
            QFile::setPermissions(tempDir_->path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            // Kept for the workbook's life: the library may hold on to the text.
            tempPath_ = QFile::encodeName(tempDir_->path());
            const QByteArray book = QFile::encodeName(tempDir_->filePath(QStringLiteral("book.xlsx")));
            lxw_workbook_options options{};
            // In this mode the library keeps only the current row in memory and writes finished
            // ones to a temporary file. Rows must therefore be written in ascending order, which
            // holds because Row only grows within a sheet.
            options.constant_memory = LXW_TRUE;
            options.tmpdir = tempPath_.data();
            // Lets the parts of the zip archive grow beyond 4 GB.
            options.use_zip64 = LXW_TRUE;
            workbook_ = workbook_new_opt(book.constData(), &options);
        }
        if (workbook_)
            return true;
        error.ErrorType = teFile;
        error.ErrorMessage =
            tempDir_->isValid() ? QStringLiteral("The workbook cannot be created.") : tempDir_->errorString();
        // The message above is read from the folder object, so it may go only now.
        tempDir_.reset();
        return false;
    });
    if (!created) {
        Success = daAbort;
        return;
    }
    // A sheet stores dates as plain numbers; without these formats the cells would show the
    // number. One pair serves all sheets.
    dateFormat_ = workbook_add_format(workbook_);
    format_set_num_format(dateFormat_, "yyyy-mm-dd");
    dateTimeFormat_ = workbook_add_format(workbook_);
    format_set_num_format(dateTimeFormat_, "yyyy-mm-dd hh:mm:ss");
}

// If the run ended before FileFooter, this drops the workbook without writing it.
void TTExportExcel::AfterExecute()
{
    FreeWorkbook();
    TTExport::AfterExecute();
}

bool TTExportExcel::DoUpdateGUI(bool force)
{
    if (!OnUpdate)
        return true;
    TToolsProgress progress = ExportProgress();
    const bool estimated =
        progress.RecordsDone > 0 && progress.RecordsSum > 0 && progress.ObjectsDone != progress.ObjectsSum;
    // Writing the workbook is the second half.
    if (!force)
        progress.Progress /= 2;
    // Reckoned from the halved value, so the estimate covers the writing of the workbook too: rows
    // at 80 percent are reported as 40, and a TimeDone of 10 then gives a TimeSum of 25.
    if (estimated)
        progress.TimeSum = progress.Progress ? progress.TimeDone * 100 / progress.Progress : 0;
    return OnUpdate(*this, progress, force);
}

void TTExportExcel::ExcelProgress(int value)
{
    if (!OnUpdate)
        return;
    TToolsProgress progress = ExportProgress();
    // Maps 0 to 50, 50 to 62 and 100 to 75. The value is at least 50, so the division below never
    // meets zero.
    progress.Progress = quint8(std::clamp(value, 0, 100) / 4 + 50);
    progress.TimeSum = progress.TimeDone * 100 / progress.Progress;
    // The write cannot be cancelled: the answer does not count.
    OnUpdate(*this, progress, true);
}

QString TTExportExcel::SelectColumns(TTExportObject &object)
{
    if (Fields.empty() || !object.Table)
        return QStringLiteral("*");
    QStringList names;
    for (const TCField *field : Fields)
        names.append(object.Table->Database->EscapeIdentifier(field->Name));
    return names.join(QLatin1Char(','));
}

void TTExportExcel::TableHeader(TDataSet *, const std::vector<TField *> &fields, TTExportObject *object, QString &)
{
    // Cleared first, so that TableRecord skips the rows if no sheet can be added.
    sheet_ = nullptr;
    Row = 0;
    if (!workbook_ || Success != daRetry)
        return;
    // Kept as a member because TableRecord needs it for its own error message.
    if (object)
        ToolsItem(*object, sheetItem_);
    else
        EmptyToolsItem(sheetItem_);
    // A grid has no name of its own here and is numbered by the sheets so far: after two sheets it
    // becomes "Sheet3".
    const QString name =
        SheetName(object ? object->ObjectName : QStringLiteral("Sheet%1").arg(sheetNames_.size() + 1), sheetNames_);
    sheet_ = workbook_add_worksheet(workbook_, name.toUtf8().constData());
    if (!sheet_) {
        TToolsError error;
        MessageError(QStringLiteral("The sheet \"%1\" cannot be added to the workbook.").arg(name), error);
        DoError(error, sheetItem_);
        // If DoError leaves Success as it was, the missing sheet must still not pass for a good
        // export.
        if (Success == daRetry)
            Success = daFail;
        return;
    }
    sheetNames_.insert(name.toLower());

    // Without captions Row stays 0 and the data begin at the top. Rows count from 0, so Row 2 is
    // the third line of the sheet.
    if (!Structure)
        return;
    const QStringList captions = Captions(object, fields, DestinationFields, Fields);
    for (qsizetype i = 0; i < captions.size(); ++i)
        WriteText(int(i), captions.at(i));
    // Row 1 stays empty; the data begin in row 2.
    Row = 2;
}

void TTExportExcel::WriteText(int column, const QString &text)
{
    // Cut before the conversion, because the limit counts characters and not UTF-8 bytes. The
    // library refuses a longer string, and the cell would stay empty.
    const QByteArray bytes = text.size() > MaxCellText ? text.left(MaxCellText).toUtf8() : text.toUtf8();
    worksheet_write_string(sheet_, lxw_row_t(Row), lxw_col_t(column), bytes.constData(), nullptr);
}

void TTExportExcel::WriteCell(const TField &field, int column)
{
    const std::optional<QByteArray> bytes = field.Bytes();
    if (!bytes)
        return; // NULL: the cell stays empty
    // The order of the tests matters: a field that is both geometry and binary goes out as <GEO>.
    if (IsGeometryField(field)) {
        WriteText(column, QStringLiteral("<GEO>"));
        return;
    }
    if (IsBinaryField(field)) {
        WriteText(column, QStringLiteral("<BLOB>"));
        return;
    }
    if (IsBitField(field)) {
        quint64 bits = 0;
        // The first byte is the highest: the bytes 1 and 2 give 1 * 256 + 2 = 258.
        for (const char byte : *bytes)
            bits = (bits << 8) | quint8(byte);
        worksheet_write_number(sheet_, lxw_row_t(Row), lxw_col_t(column), double(bits), nullptr);
        return;
    }
    if (IsNumberField(field)) {
        // Decimals too are numbers: the sheet computes with them.
        bool ok = false;
        // Reads with a decimal point whatever the locale. Bytes that are no number fall through to
        // the text at the end.
        const double number = bytes->toDouble(&ok);
        if (ok) {
            worksheet_write_number(sheet_, lxw_row_t(Row), lxw_col_t(column), number, nullptr);
            return;
        }
    } else if (field.DataType() == TFieldType::ftDate || field.DataType() == TFieldType::ftDateTime) {
        // "1900-01-01" becomes a date cell, "1899-12-31" a text cell.
        lxw_datetime value{};
        if (ParseDateTime(*bytes, value)) {
            worksheet_write_datetime(sheet_, lxw_row_t(Row), lxw_col_t(column), &value,
                                     field.DataType() == TFieldType::ftDate ? dateFormat_ : dateTimeFormat_);
            return;
        }
        // The server's own text of what a sheet cannot hold as a date.
        WriteText(column, QString::fromLatin1(*bytes));
        return;
    }
    WriteText(column, field.AsString());
}

void TTExportExcel::TableRecord(TDataSet &, const std::vector<TField *> &fields, TTExportObject *, QString &)
{
    if (!sheet_)
        return;
    // Row is the index of the next row to write, so MaxRows - 1 is the last one used. Caption rows
    // count towards the limit.
    if (Row >= MaxRows) {
        TToolsError error;
        MessageError(QStringLiteral("A sheet holds at most %1 rows: the further rows of \"%2\" are left out.")
                         .arg(MaxRows)
                         .arg(sheetItem_.TableName),
                     error);
        DoError(error, sheetItem_);
        // The rows cannot fit however often it is tried.
        if (Success == daRetry)
            Success = daFail;
        return;
    }
    for (size_t i = 0; i < fields.size(); ++i)
        WriteCell(*fields[i], int(i));
    ++Row;
    // Row includes the caption rows, so the first report comes a little before the thousandth
    // record. A false answer from OnUpdate ends the run.
    if (Row % 1000 == 0 && !DoUpdateGUI(false))
        Success = daAbort;
}

// The sheet is owned by the workbook, so there is nothing to free.
void TTExportExcel::TableFooter(TDataSet *, TTExportObject *, QString &) { sheet_ = nullptr; }

bool TTExportExcel::CopyWorkbook(const QString &fileName)
{
    TToolsItem item;
    EmptyToolsItem(item);
    return Step(item, [&](TToolsError &error) {
        QFile book(fileName);
        if (!book.open(QIODevice::ReadOnly)) {
            error.ErrorType = teFile;
            error.ErrorMessage = book.errorString();
            return false;
        }
        // At least 1, as it is the divisor of the percentage below.
        const qint64 size = std::max<qint64>(book.size(), 1);
        // Emptied at the start of each try, so a repeated copy does not mix with the remains of a
        // failed one.
        if (!FileStream->resize(0) || !FileStream->seek(0)) {
            error.ErrorType = teFile;
            error.ErrorMessage = FileStream->errorString();
            return false;
        }
        qint64 copied = 0;
        while (!book.atEnd()) {
            const QByteArray block = book.read(1 << 20);
            // An empty block before the end is a read error; without this test the loop would not
            // end.
            if (block.isEmpty() && !book.atEnd()) {
                error.ErrorType = teFile;
                error.ErrorMessage = book.errorString();
                return false;
            }
            if (FileStream->write(block) != block.size()) {
                error.ErrorType = teFile;
                error.ErrorMessage = FileStream->errorString();
                return false;
            }
            copied += block.size();
            // With 3 of 12 MB copied this passes 25, which is shown as 56.
            ExcelProgress(int(copied * 100 / size));
        }
        // Buffered bytes may fail only when they reach the disk, so a full disk can show up as
        // late as here.
        if (!FileStream->flush()) {
            error.ErrorType = teFile;
            error.ErrorMessage = FileStream->errorString();
            return false;
        }
        return true;
    });
}

void TTExportExcel::FileFooter(QString &)
{
    if (!workbook_ || !FileStream)
        return;
    ExcelProgress(0);
    const QString book = tempDir_->filePath(QStringLiteral("book.xlsx"));
    // Closing writes the workbook and frees it, whatever the outcome.
    const lxw_error result = workbook_close(workbook_);
    // Reset at once, or FreeWorkbook would free the closed workbook a second time.
    workbook_ = nullptr;
    sheet_ = nullptr;
    if (result != LXW_NO_ERROR) {
        TToolsError error;
        error.ErrorType = teFile;
        error.ErrorMessage = QString::fromUtf8(lxw_strerror(result));
        TToolsItem item;
        EmptyToolsItem(item);
        DoError(error, item);
        if (Success == daRetry)
            Success = daFail;
        return;
    }
    CopyWorkbook(book);
    // Gives the disk space back right after the copy; otherwise it would wait for the folder to be
    // removed in AfterExecute.
    QFile::remove(book);
}

} // namespace vx
