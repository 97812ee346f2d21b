#pragma once

// Rows as an .xlsx workbook, one sheet per table or grid. The workbook is written to a private
// temporary folder row by row (constant memory) and copied into the export file at the end.

#include "tools/Export.h"

#include <QSet>
#include <QStringList>

#include <memory>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

class QTemporaryDir;

namespace vx {

class TCField;

class TTExportExcel : public TTExport {
public:
    // The rows a sheet holds.
    static constexpr qint64 MaxRows = 1048576;
    static constexpr int MaxSheetName = 31;

    // Creates (empties) the file at once; the workbook replaces its content at the end.
    TTExportExcel(TCConnection &connection, unsigned int codePage, const QString &fileName);
    ~TTExportExcel() override;

    // Next row of the current sheet.
    qint64 Row = 0;
    QStringList DestinationFields;
    // The table's fields to export, in this order; empty: all.
    std::vector<TCField *> Fields;

    // A sheet name the format takes: at most 31 characters, none of []:*?/\, no quote at
    // either end, not empty, and unique ignoring case among the names given so far.
    static QString SheetName(const QString &name, const QSet<QString> &usedLowerCase);

protected:
    void BeforeExecute() override;
    void AfterExecute() override;
    bool DoUpdateGUI(bool force) override;
    // The workbook write, from 50 on: value v (0 to 100) reports v / 4 + 50.
    void ExcelProgress(int value);
    void FileFooter(QString &text) override;
    QString SelectColumns(TTExportObject &object) override;
    void TableFooter(TDataSet *dataSet, TTExportObject *object, QString &text) override;
    void TableHeader(TDataSet *dataSet, const std::vector<TField *> &fields, TTExportObject *object,
                     QString &text) override;
    void TableRecord(TDataSet &dataSet, const std::vector<TField *> &fields, TTExportObject *object,
                     QString &text) override;

private:
    void WriteCell(const TField &field, int column);
    void WriteText(int column, const QString &text);
    bool CopyWorkbook(const QString &fileName);
    void FreeWorkbook();

    std::unique_ptr<QTemporaryDir> tempDir_;
    QByteArray tempPath_;
    lxw_workbook *workbook_ = nullptr;
    lxw_worksheet *sheet_ = nullptr;
    lxw_format *dateFormat_ = nullptr;
    lxw_format *dateTimeFormat_ = nullptr;
    QSet<QString> sheetNames_;
    TToolsItem sheetItem_;
    // The current sheet is full: its further rows are left out.
    bool sheetFull_ = false;
};

} // namespace vx
