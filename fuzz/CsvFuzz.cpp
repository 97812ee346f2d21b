// libFuzzer target: the CSV splitter that the tunnel's text replies, the clipboard's record
// format and the import's records go through, with delimiters, escapers and quoters the
// input chooses, in both modes.
//
// Input: byte 0 picks the options (bit 0: import mode; bits 1-2: the parameters: 0 the
// clipboard's ("," backslash-and-double-quote "\""), 1 the tunnel's, 2 the import's defaults
// (";" "\\\"" "'"), 3 read from the input: three lengths in byte 1 then the texts); the rest
// is the line, as UTF-8.

#include "access/CSVUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace vx;

namespace {

QString Take(const uint8_t *&data, size_t &size, size_t count)
{
    count = std::min(count, size);
    QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(count));
    data += count;
    size -= count;
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t options = data[0];
    ++data;
    --size;
    const TCSVMode mode = options & 1 ? TCSVMode::Import : TCSVMode::Exact;
    QString delimiter, escaper, quoter;
    switch ((options >> 1) & 3) {
    case 0:
    case 1:
        delimiter = QStringLiteral(",");
        escaper = QStringLiteral("\\\"");
        quoter = QStringLiteral("\"");
        break;
    case 2:
        delimiter = QStringLiteral(";");
        escaper = QStringLiteral("\\\"");
        quoter = QStringLiteral("'");
        break;
    default: {
        const uint8_t lengths = data[0];
        ++data;
        --size;
        delimiter = Take(data, size, 1 + (lengths & 3));
        escaper = Take(data, size, (lengths >> 2) & 3);
        quoter = Take(data, size, (lengths >> 4) & 3);
        break;
    }
    }
    if (delimiter.isEmpty())
        return 0;
    const QString line = Take(data, size, size);

    TCSVValues values;
    std::vector<bool> quoted;
    const bool split = CSVSplitValues(line, delimiter, escaper, quoter, values, quoted, mode);
    if (split && std::size_t(values.size()) != quoted.size())
        std::abort();

    // The view form must give the same values as the copying one.
    std::vector<TCSVValue> views;
    std::vector<QString> store;
    const bool viewSplit = CSVSplitViews(line, delimiter, escaper, quoter, views, store, mode);
    if (viewSplit != split)
        std::abort();
    if (split) {
        if (views.size() != std::size_t(values.size()))
            std::abort();
        for (std::size_t i = 0; i < views.size(); ++i)
            if (views[i].Text != values[qsizetype(i)] || views[i].Quoted != quoted[i])
                std::abort();
    }

    std::vector<QString> unescapeStore;
    CSVUnescapeView(line, escaper, quoter, unescapeStore);

    // With the fixed parameters, what the copy writes (each value escaped and quoted, joined
    // by the delimiter) splits back into the same values, as a paste reads it.
    if (((options >> 1) & 3) != 3 && split) {
        QString joined;
        for (qsizetype i = 0; i < values.size(); ++i) {
            QString escaped;
            CSVEscape(values[i], escaper, quoter, escaped);
            if (i > 0)
                joined += delimiter;
            joined += quoter + escaped + quoter;
        }
        TCSVValues again;
        std::vector<bool> againQuoted;
        if (!CSVSplitValues(joined, delimiter, escaper, quoter, again, againQuoted, TCSVMode::Exact))
            std::abort();
        if (!values.isEmpty() && again != values)
            std::abort();
    }
    return 0;
}
