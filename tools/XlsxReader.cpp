/*
 * Reads .xlsx workbooks, zip archives of XML parts, without holding a well-ordered sheet in
 * memory. The constructor follows the package's relationships to the workbook and lists its
 * worksheets. ReadSheet loads shared strings and styles once, then runs through the sheet with
 * NextRow and ReadCell to check it and find its used range. If the rows came in order, RowAt later
 * streams the part again with a cursor; otherwise ReadSheet stores the rows sorted and RowAt
 * searches them. Cell works on either form, and reading rows from top to bottom suits the cursor
 * best.
 */
#include "tools/XlsxReader.h"

#include "tools/SheetError.h"
#include "tools/ZipXmlReader.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <unzip.h>

#include <algorithm>
#include <cmath>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// The largest sheet the format allows.
constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;

// Characters XML cannot hold are written as _xHHHH_; a literal "_x" as _x005F_x.
QString DecodeEscapes(const QString &text)
{
    if (!text.contains(u"_x"_s))
        return text;
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An escape is seven characters long, so i + 6 must still exist. "_x005F_x000D_" becomes
        // the literal "_x000D_": the first escape gives "_", i jumps past it, and the remaining
        // "x000D_" no longer starts with an underscore.
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = false;
            const ushort code = QStringView(text).mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                result += QChar(code);
                i += 6;
                continue;
            }
        }
        // Also reached when the four characters are no hexadecimal number; the text then stays as
        // it is.
        result += text[i];
    }
    return result;
}

// "BC12" as 0-based row and column; false for anything else or beyond the sheet's limits.
bool ParseReference(QStringView reference, int &row, int &column)
{
    qsizetype i = 0;
    qint64 c = 0;
    for (; i < reference.size() && reference[i].isLetter(); ++i) {
        const char16_t letter = reference[i].toUpper().unicode();
        // isLetter accepts letters of any script, so those outside A to Z are refused here. Lower
        // case passes through toUpper.
        if (letter < u'A' || letter > u'Z')
            return false;
        // Base 26 with A as 1: "BC" is 2 * 26 + 3 = 55, which becomes column 54 counted from 0.
        c = c * 26 + (letter - u'A' + 1);
        // Tested inside the loop, so that a long run of letters cannot overflow c.
        if (c > MaxColumns)
            return false;
    }
    // Letters alone or digits alone are no reference; this also guarantees that reference[i]
    // exists below.
    if (i == 0 || i == reference.size())
        return false;
    bool ok = false;
    const qint64 r = reference.mid(i).toLongLong(&ok);
    // toLongLong accepts a leading sign, so "A+5" would pass without the digit test.
    if (!ok || r < 1 || r > MaxRows || !reference[i].isDigit())
        return false;
    // The outputs are written on success alone; a refused reference leaves the caller's place
    // unchanged.
    row = static_cast<int>(r - 1);
    column = static_cast<int>(c - 1);
    return true;
}

QString ReferenceText(int row, int column)
{
    return TSheetReader::ColumnName(column) + QString::number(row + 1);
}

} // namespace

TXlsxReader::TXlsxReader(const QString &fileName) : TSheetReader(fileName)
{
    zip_ = unzOpen64(QFile::encodeName(fileName).constData());
    if (!zip_)
        throw ESheetError(u"Cannot read %1: it is no zip file, or a damaged one"_s.arg(fileName));
    try {
        ReadWorkbookParts();
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the archive is closed here
        // before the exception goes on.
        unzClose(zip_);
        throw;
    }
}

TXlsxReader::~TXlsxReader()
{
    cursor_.reset(); // closes its part first
    unzClose(zip_);
}

QString TXlsxReader::ResolvePart(const QString &from, const QString &target)
{
    // Targets are URIs and may be percent-encoded, while the archive is searched by plain names.
    const QString path = QUrl::fromPercentEncoding(target.toUtf8());
    // A leading slash means the root of the package; entries in the zip carry no such slash, so it
    // is cut off.
    if (path.startsWith(u'/'))
        return QDir::cleanPath(path.mid(1));
    // Other targets count from the directory of the part that names them: "worksheets/sheet1.xml"
    // from "xl/workbook.xml" gives "xl/worksheets/sheet1.xml". Without a slash in from, left(0) is
    // empty and the target counts from the root.
    const qsizetype slash = from.lastIndexOf(u'/');
    return QDir::cleanPath(from.left(slash + 1) + path);
}

std::vector<std::pair<QString, QString>> TXlsxReader::Relationships(const QString &part, QStringView type) const
{
    // The relationships of "xl/workbook.xml" lie in "xl/_rels/workbook.xml.rels". An empty part
    // asks for those of the package itself, in "_rels/.rels".
    const qsizetype slash = part.lastIndexOf(u'/');
    const QString rels = part.left(slash + 1) + u"_rels/"_s + part.mid(slash + 1) + u".rels"_s;
    std::vector<std::pair<QString, QString>> result;
    // A part without relationships has no such file; that is an empty answer, not an error.
    if (!TZipXmlReader::HasPart(zip_, rels))
        return result;
    TZipXmlReader xml(zip_, rels, FileName());
    // The type is compared by its ending, since the strict and the transitional form of the format
    // put different namespaces before the same name. External targets lie outside the archive and
    // cannot be opened as parts.
    while (xml.ReadNext())
        if (xml.IsStart() && xml.Name() == u"Relationship" && xml.Attribute("TargetMode"_L1) != u"External" &&
            xml.Attribute("Type"_L1).endsWith(type))
            result.emplace_back(xml.Attribute("Id"_L1).toString(),
                                ResolvePart(part, xml.Attribute("Target"_L1).toString()));
    return result;
}

void TXlsxReader::ReadWorkbookParts()
{
    // The order is fixed: the package names the workbook, and the workbook's relationships name
    // the sheets, strings and styles. A package that names no workbook is tried at the usual
    // place. Missing strings or styles leave their part names empty, and ReadSheet passes over
    // them.
    const auto documents = Relationships(u""_s, u"/officeDocument");
    workbookPart_ = documents.empty() ? u"xl/workbook.xml"_s : documents.front().second;
    const auto sheets = Relationships(workbookPart_, u"/worksheet");
    if (const auto strings = Relationships(workbookPart_, u"/sharedStrings"); !strings.empty())
        sharedStringsPart_ = strings.front().second;
    if (const auto styles = Relationships(workbookPart_, u"/styles"); !styles.empty())
        stylesPart_ = styles.front().second;

    TZipXmlReader xml(zip_, workbookPart_, FileName());
    while (xml.ReadNext()) {
        if (!xml.IsStart())
            continue;
        if (xml.Name() == u"workbookPr") {
            const QStringView date1904 = xml.Attribute("date1904"_L1);
            date1904_ = date1904 == u"1" || date1904 == u"true";
        } else if (xml.Name() == u"sheet") {
            // Chart and dialog sheets hold no cells: they are not offered.
            const QStringView id = xml.ForeignAttribute("id"_L1);
            // The sheet element points to its part by relationship id. The list searched holds
            // worksheets alone, so other kinds of sheet find no match.
            const auto sheet = std::find_if(sheets.begin(), sheets.end(), [&](const auto &r) { return r.first == id; });
            if (sheet != sheets.end()) {
                // Names and parts grow together, so a sheet's position in one list is its position
                // in the other.
                sheetNames_ << xml.Attribute("name"_L1).toString();
                sheetParts_ << sheet->second;
            }
        }
    }
}

void TXlsxReader::ReadSharedStrings(const QString &part)
{
    TZipXmlReader xml(zip_, part, FileName());
    QString text;
    // Rich text comes as several t elements within one si, which are joined. Those inside rPh are
    // reading aids for the text, not part of it, and the counter keeps them out.
    int phonetic = 0;
    while (xml.ReadNext()) {
        if (xml.IsStart()) {
            if (xml.Name() == u"si")
                text.clear();
            else if (xml.Name() == u"rPh")
                ++phonetic;
            else if (xml.Name() == u"t" && !phonetic)
                text += xml.ElementText();
        } else if (xml.IsEnd()) {
            // An empty si is stored as well: cells refer to strings by position, and leaving one
            // out would shift all that follow.
            if (xml.Name() == u"si")
                sharedStrings_.push_back(DecodeEscapes(text));
            else if (xml.Name() == u"rPh")
                --phonetic;
        }
    }
}

void TXlsxReader::ReadStyles(const QString &part)
{
    TZipXmlReader xml(zip_, part, FileName());
    std::vector<std::pair<int, QString>> codes;
    // The formats of differential styles (dxfs) reuse numbers of their own.
    bool numberFormats = false;
    // Cell formats are taken from cellXfs alone, because a cell's style number is a position in
    // that list. The xf elements of cellStyleXfs have the same name and would shift it.
    bool cellFormats = false;
    while (xml.ReadNext()) {
        if (xml.IsStart()) {
            if (xml.Name() == u"numFmts")
                numberFormats = true;
            else if (numberFormats && xml.Name() == u"numFmt")
                codes.emplace_back(xml.Attribute("numFmtId"_L1).toInt(), xml.Attribute("formatCode"_L1).toString());
            else if (xml.Name() == u"cellXfs")
                cellFormats = true;
            else if (cellFormats && xml.Name() == u"xf") {
                const int id = xml.Attribute("numFmtId"_L1).toInt();
                // The format places numFmts before cellXfs, so the codes are complete by now. An
                // id without a code is a built-in format, which FormatType judges by its number.
                const auto code =
                    std::find_if(codes.begin(), codes.end(), [&](const auto &c) { return c.first == id; });
                TStyle style;
                style.Type = FormatType(id, code == codes.end() ? QString() : code->second, &style.Duration);
                styles_.push_back(style);
            }
        } else if (xml.IsEnd() && xml.Name() == u"cellXfs") {
            cellFormats = false;
        } else if (xml.IsEnd() && xml.Name() == u"numFmts") {
            numberFormats = false;
        }
    }
}

TSheetCellType TXlsxReader::FormatType(int formatId, const QString &code, bool *duration)
{
    if (duration)
        *duration = false;
    if (code.isEmpty()) {
        // Built-in formats have fixed numbers: 14 is a date, 22 a date with a time, and 46 an
        // elapsed time, which sets duration and is then returned as a time further down.
        if ((formatId >= 14 && formatId <= 17) || (formatId >= 27 && formatId <= 31) ||
            (formatId >= 34 && formatId <= 36) || (formatId >= 50 && formatId <= 58))
            return sctDate;
        if (formatId == 22)
            return sctDateTime;
        if (formatId == 46 && duration)
            *duration = true;
        if ((formatId >= 18 && formatId <= 21) || formatId == 32 || formatId == 33 ||
            (formatId >= 45 && formatId <= 47))
            return sctTime;
        return sctNumber;
    }
    // The letters of the first section that stand for parts of a date or a time, without
    // quoted literals, escaped characters, fill and padding characters, colours and conditions.
    QString letters;
    // The loop below shortens the code to its telling letters, with repeats folded into one:
    // "yyyy-mm-dd" becomes "ymd" and "hh:mm:ss" becomes "hms".
    bool elapsed = false;
    bool ampm = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        // Later sections apply to negative numbers, zero and text, and do not change the kind.
        if (c == u';')
            break;
        if (c == u'"') {
            // A quote that is not closed swallows the rest of the code.
            const qsizetype end = code.indexOf(u'"', i + 1);
            i = end < 0 ? code.size() : end;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // The next character is a literal, a width or a fill, so a "d" there does not mean a
            // day.
            ++i;
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i + 1);
            // Elapsed parts repeat a single letter, as in "[h]" or "[mm]"; colours and conditions
            // such as "[Red]" fail that test and are dropped. An "m" in brackets means minutes and
            // is noted as "n" at once.
            const QString inner = code.mid(i + 1, (end < 0 ? code.size() : end) - i - 1).toLower();
            if (!inner.isEmpty() && (inner.count(inner[0]) == inner.size()) &&
                (inner[0] == u'h' || inner[0] == u'm' || inner[0] == u's')) {
                elapsed = true;
                letters += inner[0] == u'm' ? u'n' : inner[0];
            }
            i = end < 0 ? code.size() : end;
        } else if (code.mid(i, 5).compare(u"AM/PM"_s, Qt::CaseInsensitive) == 0) {
            // The marker is consumed whole, the loop adding the last step; otherwise its "M" would
            // count as a month.
            ampm = true;
            i += 4;
        } else if (code.mid(i, 3).compare(u"A/P"_s, Qt::CaseInsensitive) == 0) {
            ampm = true;
            i += 2;
        } else {
            const QChar lower = c.toLower();
            if (lower == u'y' || lower == u'm' || lower == u'd' || lower == u'h' || lower == u's')
                if (letters.isEmpty() || letters.back() != lower)
                    letters += lower;
        }
    }
    // An "m" right after hours or right before seconds counts minutes ("n"), else months.
    for (qsizetype i = 0; i < letters.size(); ++i)
        if (letters[i] == u'm' &&
            ((i > 0 && letters[i - 1] == u'h') || (i + 1 < letters.size() && letters[i + 1] == u's')))
            letters[i] = u'n';
    // "yyyy-mm-dd hh:mm" arrives here as "ymdhn" and is a date with a time, while "mm:ss" arrives
    // as "ns" and is a time alone.
    const bool date = letters.contains(u'y') || letters.contains(u'd') || letters.contains(u'm');
    const bool time = ampm || elapsed || letters.contains(u'h') || letters.contains(u'n') || letters.contains(u's');
    if (date && time)
        return sctDateTime;
    if (date)
        return sctDate;
    if (time) {
        // "[h]:mm" is a duration and may pass 24 hours; "h:mm" is a time of day.
        if (duration)
            *duration = elapsed;
        return sctTime;
    }
    return sctNumber;
}

TXlsxReader::TStyle TXlsxReader::StyleOf(QStringView index, TZipXmlReader &xml) const
{
    if (index.isEmpty())
        return TStyle();
    bool ok = false;
    // A style that is not a number is a damaged file, while a number past the end of the list
    // merely gives the default style.
    const uint s = index.toUInt(&ok);
    if (!ok)
        xml.Damaged(u"style %1"_s.arg(index));
    // Writers that leave the styles part out still number their cells' styles.
    return s < styles_.size() ? styles_[s] : TStyle();
}

void TXlsxReader::ReadSheet(int index)
{
    // Whatever belongs to the former sheet goes first. If reading fails below, streamed_ is false
    // and rows_ is empty, so RowAt finds nothing instead of rows of the old sheet.
    cursor_.reset();
    current_ = TRow{-1, {}};
    currentStrings_.clear();
    streamed_ = false;
    rows_.clear();
    sheetStrings_.clear();
    // Strings and styles belong to the workbook and are loaded with the first sheet. The flag is
    // set after both succeeded, so an attempt that threw starts again from empty lists.
    if (!partsRead_) {
        sharedStrings_.clear();
        styles_.clear();
        if (!sharedStringsPart_.isEmpty())
            ReadSharedStrings(sharedStringsPart_);
        if (!stylesPart_.isEmpty())
            ReadStyles(stylesPart_);
        partsRead_ = true;
    }
    sheet_ = index;

    // The first pass checks every cell and finds the used range, holding one row at a time.
    TSheetRange range;
    // Larger than any valid column, so the first row with cells replaces it.
    range.FirstColumn = MaxColumns;
    bool inOrder = true;
    bool scattered = false;
    {
        TZipXmlReader xml(zip_, sheetParts_[index], FileName());
        // NextRow continues from this number when a row element does not give its own, so it has
        // to live across the calls.
        int row = -1;
        int last = -1;
        TRow target;
        std::vector<QString> strings;
        while (NextRow(xml, row, target, strings, scattered)) {
            // This pass needs the places of the cells but not their texts; dropping them keeps the
            // memory to one row.
            strings.clear();
            if (target.Cells.empty())
                continue;
            // Rows must rise strictly: 3, 5, 4 is out of order, and so is 3, 5, 5, because a
            // repeated row has to be merged. Rows without cells do not count.
            inOrder = inOrder && target.Index > last;
            last = target.Index;
            range.FirstRow = range.LastRow < 0 ? target.Index : std::min(range.FirstRow, target.Index);
            range.LastRow = std::max(range.LastRow, target.Index);
            // NextRow hands over the cells sorted by column, so the first and the last one are the
            // extremes.
            range.FirstColumn = std::min(range.FirstColumn, target.Cells.front().Column);
            range.LastColumn = std::max(range.LastColumn, target.Cells.back().Column);
        }
    }
    if (range.LastRow >= 0)
        usedRange_ = range;
    if (inOrder && !scattered) {
        // From here on RowAt reads the part again as rows are asked for.
        streamed_ = true;
        return;
    }

    // Writers keep rows and cells in order; a file that does not is read whole and put in
    // order once.
    try {
        TZipXmlReader xml(zip_, sheetParts_[index], FileName());
        int row = -1;
        TRow target;
        // The texts of all rows gather in sheetStrings_, which is not cleared between rows,
        // because the stored entries refer to positions in it.
        while (NextRow(xml, row, target, sheetStrings_, scattered))
            if (!target.Cells.empty())
                rows_.push_back(std::move(target));
    } catch (...) {
        // A half-read sheet must not answer questions, so nothing of it stays.
        rows_.clear();
        sheetStrings_.clear();
        throw;
    }
    const auto byIndex = [](const TRow &a, const TRow &b) { return a.Index < b.Index; };
    // The stable sort keeps equal row numbers in file order, which decides the order in which
    // their cells are joined.
    std::stable_sort(rows_.begin(), rows_.end(), byIndex);
    std::vector<TRow> merged;
    // Equal numbers are neighbours now and become one row: 5, 2, 5 turns into 2 and a single 5
    // with the cells of both. RowAt can return one row per number, so a second one would stay
    // hidden.
    for (TRow &row : rows_) {
        if (!merged.empty() && merged.back().Index == row.Index)
            merged.back().Cells.insert(merged.back().Cells.end(), row.Cells.begin(), row.Cells.end());
        else
            merged.push_back(std::move(row));
    }
    rows_ = std::move(merged);
    // NextRow sorted the pieces, but a row joined from several of them may be out of order again,
    // and Cell relies on sorted columns.
    for (TRow &row : rows_) {
        const auto byColumn = [](const TEntry &a, const TEntry &b) { return a.Column < b.Column; };
        if (!std::is_sorted(row.Cells.begin(), row.Cells.end(), byColumn))
            std::stable_sort(row.Cells.begin(), row.Cells.end(), byColumn);
    }
}

bool TXlsxReader::NextRow(TZipXmlReader &xml, int &row, TRow &target, std::vector<QString> &strings,
                          bool &scattered) const
{
    // Reads on to the end of the next row and fills target; false means that the sheet has ended.
    // The caller keeps row across calls and decides when to clear strings, since the entries in
    // target refer to positions in it.
    target.Cells.clear();
    int column = -1;
    bool inRow = false;
    while (xml.ReadNext()) {
        if (xml.IsStart() && xml.Name() == u"row") {
            // Row numbers are optional and count from 1 in the file. A row without one follows the
            // row before it.
            const QStringView r = xml.Attribute("r"_L1);
            if (r.isEmpty())
                ++row;
            else {
                bool ok = false;
                row = r.toInt(&ok) - 1;
                if (!ok || row < 0 || row >= MaxRows)
                    xml.Damaged(u"row %1"_s.arg(r));
            }
            target.Index = row;
            column = -1;
            inRow = true;
        } else if (xml.IsStart() && xml.Name() == u"c") {
            if (!inRow)
                target.Index = row;
            ReadCell(xml, row, column, target, strings, scattered);
            if (!inRow) {
                // A cell outside any row ends a row of its own.
                scattered = true;
                return true;
            }
        } else if (xml.IsEnd() && xml.Name() == u"row") {
            // Cell searches the columns by halving, so they must be sorted. Of two cells for the
            // same column the earlier one in the file stays in front and is the one found.
            const auto byColumn = [](const TEntry &a, const TEntry &b) { return a.Column < b.Column; };
            if (!std::is_sorted(target.Cells.begin(), target.Cells.end(), byColumn))
                std::stable_sort(target.Cells.begin(), target.Cells.end(), byColumn);
            return true;
        }
    }
    return false;
}

const TXlsxReader::TRow *TXlsxReader::RowAt(int index) const
{
    // Const but not without effect: while streaming, this moves the shared cursor and overwrites
    // the held row, so a returned pointer lasts until the next call.
    if (!streamed_) {
        const auto r = std::lower_bound(rows_.begin(), rows_.end(), index,
                                        [](const TRow &a, int i) { return a.Index < i; });
        return r == rows_.end() || r->Index != index ? nullptr : &*r;
    }
    if (index < 0 || index >= MaxRows)
        return nullptr;
    try {
        // The cursor moves forward alone, so a row before the held one starts the part anew. With
        // all rows present, asking for 0, 1, 2 reads the part once, while 2, 1, 0 reopens it for
        // each.
        if (!cursor_ || index < current_.Index) {
            cursor_.reset();
            cursor_ = std::make_unique<TZipXmlReader>(zip_, sheetParts_[sheet_], FileName());
            cursorRow_ = -1;
            // With -1 as the held row the loop below reads at least one row for any valid index.
            current_ = TRow{-1, {}};
        }
        bool scattered = false;
        while (current_.Index < index) {
            // The texts belong to the held row and go with it.
            currentStrings_.clear();
            if (!NextRow(*cursor_, cursorRow_, current_, currentStrings_, scattered)) {
                // Past the last row: the next question about an earlier one reads anew.
                cursor_.reset();
                // MaxRows lies beyond every valid index, so the held row matches no question.
                current_ = TRow{MaxRows, {}};
                return nullptr;
            }
        }
    } catch (...) {
        // Read once already without a fault: only a file changed meanwhile gets here.
        cursor_.reset();
        current_ = TRow{MaxRows, {}};
        throw;
    }
    // The loop may stop beyond the index when the file leaves that row out; such a row has no
    // cells.
    return current_.Index == index ? &current_ : nullptr;
}

void TXlsxReader::ReadCell(TZipXmlReader &xml, int &row, int &column, TRow &target, std::vector<QString> &strings,
                           bool &scattered) const
{
    const QStringView reference = xml.Attribute("r"_L1);
    // Cell references are optional too: a cell without one takes the next column, so after B comes
    // C. row and column are updated even when the cell turns out empty, which keeps the following
    // cells in place.
    if (reference.isEmpty()) {
        if (row < 0 || column + 1 >= MaxColumns)
            xml.Damaged(u"a cell without its place"_s);
        ++column;
    } else if (!ParseReference(reference, row, column)) {
        xml.Damaged(u"cell %1"_s.arg(reference));
    }
    // The type is told apart at once: the attribute's text lasts only until the next token.
    enum { Number, Shared, Formula, Inline, Boolean, Error, Date, Unknown } type = Unknown;
    const QStringView t = xml.Attribute("t"_L1);
    if (t.isEmpty() || t == u"n")
        type = Number;
    else if (t == u"s")
        type = Shared;
    else if (t == u"str")
        type = Formula;
    else if (t == u"inlineStr")
        type = Inline;
    else if (t == u"b")
        type = Boolean;
    else if (t == u"e")
        type = Error;
    else if (t == u"d")
        type = Date;
    // Type and style are settled before the cell's content is read, because both come from
    // attributes of the element the reader stands on now.
    const QString unknownType = type == Unknown ? t.toString() : QString();
    const TStyle style = StyleOf(xml.Attribute("s"_L1), xml);

    QString value;
    QString inlineText;
    bool hasInline = false;
    while (xml.ReadNext() && !(xml.IsEnd() && xml.Name() == u"c")) {
        if (!xml.IsStart())
            continue;
        if (xml.Name() == u"v") {
            value = xml.ElementText();
        } else if (xml.Name() == u"is") {
            hasInline = true;
            int phonetic = 0;
            // Joined from its runs without the phonetic ones, as in ReadSharedStrings.
            while (xml.ReadNext() && !(xml.IsEnd() && xml.Name() == u"is")) {
                if (xml.IsStart() && xml.Name() == u"rPh")
                    ++phonetic;
                else if (xml.IsEnd() && xml.Name() == u"rPh")
                    --phonetic;
                else if (xml.IsStart() && xml.Name() == u"t" && !phonetic)
                    inlineText += xml.ElementText();
            }
        } else {
            // Formula texts are passed over: the cell's value is the stored result in v.
            xml.SkipElement();
        }
    }

    TEntry entry;
    entry.Column = column;
    const auto place = [&] { return ReferenceText(row, column); };
    // An entry's text number has two meanings: from 0 up it is a position in the shared strings,
    // below 0 the complement of a position in strings. The first text here gets ~0 = -1 and the
    // second ~1 = -2; a plain minus sign could not tell position 0 apart.
    const auto sheetString = [&](const QString &text) {
        strings.push_back(text);
        return ~static_cast<qint32>(strings.size() - 1);
    };
    if (type == Inline) {
        if (!hasInline)
            return;
        entry.Type = sctText;
        entry.Text = sheetString(DecodeEscapes(inlineText));
    } else if (type == Shared) {
        // A cell that has a style but no value adds no entry, so formatting alone does not widen
        // the used range.
        if (value.isEmpty())
            return;
        bool ok = false;
        const uint s = value.toUInt(&ok);
        if (!ok || s >= sharedStrings_.size())
            xml.Damaged(u"cell %1 refers to shared string %2, which does not exist"_s.arg(place(), value));
        entry.Type = sctText;
        entry.Text = static_cast<qint32>(s);
    } else if (type == Formula) {
        // Unlike the other kinds, an empty formula result stays a cell, holding an empty text.
        entry.Type = sctText;
        entry.Text = sheetString(DecodeEscapes(value));
    } else if (type == Error) {
        if (value.isEmpty())
            return;
        entry.Type = sctError;
        entry.Text = sheetString(value);
    } else if (type == Boolean) {
        if (value.isEmpty())
            return;
        entry.Type = sctBoolean;
        entry.Number = value == u"1" || value.compare(u"true"_s, Qt::CaseInsensitive) == 0;
    } else if (type == Date) {
        // An ISO 8601 text: a date, a date and time, or a time.
        if (value.isEmpty())
            return;
        // The closing Z is dropped without converting: the time is taken as written.
        const QString text = value.endsWith(u'Z') ? value.chopped(1) : value;
        // The place of the "T" tells the three forms apart: -1 is a date alone, 0 a time alone as
        // in "T06:00:00", and anything later a date with a time.
        const qsizetype t = text.indexOf(u'T');
        QDate date(1899, 12, 30);
        QTime time(0, 0);
        if (t != 0)
            date = QDate::fromString(t < 0 ? text : text.left(t), Qt::ISODate);
        if (t >= 0)
            time = QTime::fromString(text.mid(t + 1), Qt::ISODateWithMs);
        if (!date.isValid() || !time.isValid())
            xml.Damaged(u"cell %1 holds no date: %2"_s.arg(place(), value));
        // A date or time style of the cell goes before the form of the text; the form decides when
        // the style is a plain number.
        entry.Type = style.Type != sctNumber ? style.Type : t < 0 ? sctDate : t == 0 ? sctTime : sctDateTime;
        // A time alone becomes the fraction of a day, so "T06:00:00" gives 0.25; the rest becomes
        // a serial number in the workbook's date system, as number cells hold it.
        entry.Number = t == 0 ? time.msecsSinceStartOfDay() / 86400000.0
                              : DateTimeToSerial(QDateTime(date, time, Qt::UTC), date1904_);
    } else if (type == Number) {
        if (value.isEmpty())
            return;
        bool ok = false;
        entry.Number = value.toDouble(&ok);
        if (!ok)
            xml.Damaged(u"cell %1 holds no number: %2"_s.arg(place(), value));
        // Dates are usually stored as plain numbers, and it is the style that makes them dates.
        // The number is kept as it is, and Cell converts it.
        entry.Type = style.Type;
        entry.Duration = style.Duration;
    } else {
        xml.Damaged(u"cell %1 has the unknown type %2"_s.arg(place(), unknownType));
    }

    if (target.Index != row)
        scattered = true;
    target.Cells.push_back(entry);
}

TSheetCell TXlsxReader::Cell(int row, int column) const
{
    TSheetCell cell;
    const TRow *r = RowAt(row);
    if (!r)
        return cell;
    // The complemented text numbers count in the list that was filled together with the row, which
    // depends on how the sheet is held.
    const std::vector<QString> &strings = streamed_ ? currentStrings_ : sheetStrings_;
    // Finds the first entry at or after the column; a different column there means that the cell
    // is empty.
    const auto c = std::lower_bound(r->Cells.begin(), r->Cells.end(), column,
                                    [](const TEntry &a, int index) { return a.Column < index; });
    if (c == r->Cells.end() || c->Column != column)
        return cell;
    cell.Type = c->Type;
    cell.Number = c->Number;
    cell.Duration = c->Duration;
    switch (c->Type) {
    case sctText:
    case sctError:
        // The complement is undone here: -2 leads back to position 1.
        cell.Text =
            c->Text >= 0 ? sharedStrings_[static_cast<size_t>(c->Text)] : strings[static_cast<size_t>(~c->Text)];
        break;
    // 0.25 is 06:00 in either date system; a value below 0 or from 1 up includes days and is
    // converted in the workbook's own system.
    case sctTime:
        // A time of day lies on the same day whichever date system the workbook counts in.
        cell.DateTime = c->Number >= 0 && c->Number < 1 ? SerialToDateTime(c->Number, false)
                                                        : SerialToDateTime(c->Number, date1904_);
        break;
    case sctDate:
    case sctDateTime: cell.DateTime = SerialToDateTime(c->Number, date1904_); break;
    default: break;
    }
    return cell;
}

} // namespace vx
