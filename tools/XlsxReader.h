#pragma once

// The Office Open XML workbook (.xlsx) read from its zip: the workbook's sheet list and date
// system, the shared strings, the number formats that make a number a date or a time, and the
// cells of the selected worksheet. A sheet whose rows come in order, as writers keep them, is
// read once for its used range and then row by row as its cells are asked for, so no more
// than one row is held whatever the sheet's size; any other is kept compactly in memory.

#include "tools/SheetReader.h"

#include <memory>
#include <vector>

namespace vx {

class TZipXmlReader;

class TXlsxReader : public TSheetReader {
public:
    // Reads the workbook's sheet list; ESheetError when the file is no readable .xlsx.
    explicit TXlsxReader(const QString &fileName);
    ~TXlsxReader() override;

    TSheetCell Cell(int row, int column) const override;

    // What a number format makes of a number: sctNumber, sctDate, sctDateTime or sctTime;
    // duration for elapsed hours, minutes or seconds ([h]:mm:ss). A declared code goes before
    // the built-in meaning of its number.
    static TSheetCellType FormatType(int formatId, const QString &code, bool *duration = nullptr);

protected:
    void ReadSheet(int index) override;

private:
    struct TStyle {
        TSheetCellType Type = sctNumber;
        bool Duration = false;
    };
    struct TEntry {
        qint32 Column = 0;
        TSheetCellType Type = sctEmpty;
        bool Duration = false;
        // Texts: an index into the shared strings, or ~index into the sheet's own strings.
        qint32 Text = 0;
        double Number = 0;
    };
    struct TRow {
        qint32 Index = 0;
        std::vector<TEntry> Cells;
    };

    // The path of a relationship's target, from the folder of the part that declares it.
    static QString ResolvePart(const QString &from, const QString &target);
    // Ids and targets of a part's relationships of the given type ("worksheet").
    std::vector<std::pair<QString, QString>> Relationships(const QString &part, QStringView type) const;
    void ReadWorkbookParts();
    void ReadSharedStrings(const QString &part);
    void ReadStyles(const QString &part);
    // Reads the sheet's next row into Row, its own texts appended to Strings; false at the
    // document's end. Row counts the rows; Scattered: a cell names another row than its own.
    bool NextRow(TZipXmlReader &xml, int &row, TRow &target, std::vector<QString> &strings, bool &scattered) const;
    void ReadCell(TZipXmlReader &xml, int &row, int &column, TRow &target, std::vector<QString> &strings,
                  bool &scattered) const;
    // The row at index (nullptr when it holds no cell), read on from the stream.
    const TRow *RowAt(int index) const;
    TStyle StyleOf(QStringView index, TZipXmlReader &xml) const;

    void *zip_ = nullptr;
    QString workbookPart_;
    QStringList sheetParts_;
    QString sharedStringsPart_;
    QString stylesPart_;
    bool partsRead_ = false;
    std::vector<QString> sharedStrings_;
    std::vector<TStyle> styles_;
    std::vector<QString> sheetStrings_;
    std::vector<TRow> rows_;
    // Read row by row: the selected sheet's stream, its current row and that row's own texts.
    int sheet_ = -1;
    bool streamed_ = false;
    mutable std::unique_ptr<TZipXmlReader> cursor_;
    mutable int cursorRow_ = -1;
    mutable TRow current_;
    mutable std::vector<QString> currentStrings_;
};

} // namespace vx
