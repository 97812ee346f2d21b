// libFuzzer target: the workbook reader an import opens: the .xlsx zip with its workbook,
// relationships, shared strings, styles and sheet XML, and (told by the first bytes) the
// .xls compound file. Every sheet is selected and its cells read, up to a bound.
//
// Input: the file.

#include "tools/SheetError.h"
#include "tools/SheetReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace vx;

namespace {

QString WriteFile(const uint8_t *data, size_t size)
{
    static QTemporaryDir *dir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/vxfuzz-XXXXXX"));
    const QString path = dir->filePath(QStringLiteral("book.xlsx"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        std::abort();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::unique_ptr<TSheetReader> reader;
    try {
        reader = TSheetReader::Open(WriteFile(data, size));
    } catch (const ESheetError &) {
        return 0;
    }
    for (int sheet = 0; sheet < reader->SheetNames().size(); ++sheet) {
        try {
            reader->SelectSheet(sheet);
        } catch (const ESheetError &) {
            continue;
        }
        const TSheetRange range = reader->UsedRange();
        if (range.IsEmpty())
            continue;
        if (range.FirstRow < 0 || range.FirstColumn < 0 || range.LastColumn < range.FirstColumn)
            std::abort();
        // A declared range may be huge while the file is small: a bounded walk.
        int cells = 0;
        for (int row = range.FirstRow; row <= range.LastRow && cells < 4096; ++row) {
            reader->RowEmpty(row);
            for (int column = range.FirstColumn; column <= range.LastColumn && cells < 4096; ++column, ++cells) {
                try {
                    reader->CellText(row, column);
                    reader->CellValue(row, column);
                } catch (const ESheetError &) {
                    // The file changed after its sheet was selected.
                    std::abort();
                }
            }
        }
    }
    return 0;
}
