#pragma once

// One line of delimiter-separated values, and the escaping of single values. The tunnel's
// replies and the clipboard use "," with backslash and double quote; the import uses the
// characters the user chose.

#include <QString>
#include <QStringList>

#include <vector>

namespace vx {

using TCSVValues = QStringList;

// Exact: the split the tunnel and the clipboard rely on. Import adds what standard files
// need: a longer delimiter is skipped whole, a doubled quote inside a quoted value is one
// quote, and a line that ends in the delimiter has an empty last value.
enum class TCSVMode { Exact, Import };

void CSVEscape(const QString &text, const QString &escaper, const QString &quoter, QString &result);
void CSVUnescape(const QString &text, const QString &escaper, const QString &quoter, QString &result);
bool CSVSplitValues(const QString &line, const QString &delimiter, const QString &escaper, const QString &quoter,
                    TCSVValues &values, TCSVMode mode = TCSVMode::Exact);
// The same, telling for each value whether it stood between quoters (a quoted "NULL" is text).
bool CSVSplitValues(const QString &line, const QString &delimiter, const QString &escaper, const QString &quoter,
                    TCSVValues &values, std::vector<bool> &quoted, TCSVMode mode = TCSVMode::Exact);

// One value of a split line: a view into the line, or into the store when unescaping changed it.
struct TCSVValue {
    QStringView Text;
    bool Quoted = false;
};
// The same split without a copy of the values that need no change (a bulk import's rows). The
// views stay valid while the line and the store do; the store is cleared first.
bool CSVSplitViews(QStringView line, const QString &delimiter, const QString &escaper, const QString &quoter,
                   std::vector<TCSVValue> &values, std::vector<QString> &store, TCSVMode mode = TCSVMode::Exact);
// The value with its escapes resolved: the view itself when it holds no escaper, else a text
// appended to the store.
QStringView CSVUnescapeView(QStringView text, const QString &escaper, const QString &quoter,
                            std::vector<QString> &store);

} // namespace vx
