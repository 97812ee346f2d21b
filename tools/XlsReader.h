#pragma once

// The binary workbook (.xls, BIFF2 to BIFF8) through freexl, which holds the selected sheet's
// cells in memory. freexl reports booleans as the numbers 1 and 0 and leaves formula cells
// empty; dates come by the cell's format.

#include "tools/SheetReader.h"

namespace vx {

class TXlsReader : public TSheetReader {
public:
    // Reads the workbook's sheet list; ESheetError when it is no readable .xls.
    explicit TXlsReader(const QString &fileName);
    ~TXlsReader() override;

    TSheetCell Cell(int row, int column) const override;

protected:
    void ReadSheet(int index) override;

private:
    [[noreturn]] void Fail(int result) const;

    const void *handle_ = nullptr;
    unsigned int rows_ = 0;
    unsigned short columns_ = 0;
};

} // namespace vx
