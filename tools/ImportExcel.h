#pragma once

// Loads one sheet of a workbook into one table, row by row: INSERT statements in batches, or
// one LOAD DATA of a temporary file, both fed the same values. Each value is written the way
// its destination field reads it: dates and times in the server's notation, numbers with "."
// whatever the locale, booleans as 1 and 0 in number fields; an empty cell is NULL where the
// field allows it. Rows without any value are passed over.

#include "tools/Import.h"

#include <QString>

#include <optional>
#include <vector>

namespace vx {

class TCField;
class TCTable;
class TSheetReader;

class TTImportExcel : public TTImport {
public:
    // The sheet is selected already; the table's database is selected and its connection is
    // imported into.
    TTImportExcel(TSheetReader &sheet, bool loadDataFile, TCTable &table);
    ~TTImportExcel() override;

    const bool LoadDataFile;
    TSheetReader &Sheet;
    TCTable &Table;
    // Field I takes column I of the used range (UsedRange().FirstColumn + I); a null field
    // leaves its column out.
    std::vector<TCField *> Fields;
    // The first used row holds column names and is not imported.
    bool Headline = false;
    // REPLACE instead of INSERT.
    bool UpdateData = false;
    // The sheet row being read.
    int Row = 0;

    void Execute() override;

protected:
    void ToolsItem(TToolsItem &item) override;
    bool DoUpdateGUI(bool force) override;

private:
    // The value of the cell in Row and the column for the field; nullopt is NULL.
    std::optional<QString> Value(int column, const TCField &field) const;
    QString DateTimeValue(int column, const TCField &field) const;
    // The value as the INSERT statement carries it.
    QString Literal(const TCField &field, const std::optional<QString> &value) const;
    void ExecuteInserts(const QString &columns);
    void ExecuteLoadData(const QString &columns);
};

} // namespace vx
