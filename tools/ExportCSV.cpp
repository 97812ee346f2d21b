/*
 * Writes rows as lines of delimited, quoted or fixed-width text. For each table or grid,
 * TableHeader closes the file of the one before, creates the next through CreateFile inside Step
 * and appends the line of captions. TableRecord then appends one line for each row, where
 * AppendValue decides on quotes and placeholders and AppendEscaped treats the characters of the
 * value. These methods only append to the text they are given and leave writing it to the base
 * class. The paths handed out are remembered in usedPaths_, so tables of one export do not
 * overwrite each other.
 */
#include "tools/ExportCSV.h"

#include "access/DataSet.h"
#include "model/Database.h"
#include "model/Field.h"
#include "model/Fields.h"
#include "model/Table.h"

#include <QDir>
#include <QFileInfo>

namespace vx {

namespace {

// Only the part from start on is fitted, so columns already in the line stay untouched. With width
// 5, "abc" gets two blanks and "abcdefg" becomes "abcde". A negative width always takes the first
// branch, where std::max turns it into 0.
void FitWidth(QString &text, qsizetype start, int width)
{
    const qsizetype length = text.size() - start;
    if (length > width)
        text.truncate(start + std::max(width, 0));
    else
        text.append(QString(width - length, QLatin1Char(' ')));
}

} // namespace

TTExportCSV::TTExportCSV(TCConnection &connection, unsigned int codePage, const QString &fileName)
    : TTExport(connection, codePage, fileName, false), Delimiter(ListSeparator())
{}

QString TTExportCSV::ListSeparator(const QLocale &locale)
{
    // With a comma as delimiter, a number such as 1,5 would fall into two columns in these
    // locales.
    return locale.decimalPoint() == QStringLiteral(",") ? QStringLiteral(";") : QStringLiteral(",");
}

// The result is never empty: an empty name has as many dots as characters, namely none, and
// becomes "_". In the same way ".." becomes "___", while "a/b" becomes "a_b".
QString TTExportCSV::SafeFileName(const QString &name)
{
    QString safe = name;
    for (QChar &c : safe)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('_');
    // Only dots would name this folder or the one above it.
    if (safe.count(QLatin1Char('.')) == safe.size())
        safe = QString(safe.size() + 1, QLatin1Char('_'));
    return safe;
}

QString TTExportCSV::CSVEscape(const QString &value) const
{
    QString result;
    result.reserve(value.size() + 8);
    AppendEscaped(value, result);
    return result;
}

void TTExportCSV::AppendEscaped(const QString &value, QString &text) const
{
    // Taken from the options, not from the field: with QuoteStrings, a number that goes out
    // unquoted passes through the same escaping. Delimiters need an escaper only where no quotes
    // and no fixed columns keep them apart.
    const bool quoting = QuoteAll || QuoteStrings;
    const bool delimiters = !quoting && !FixedWidth && !Delimiter.isEmpty();
    // Without an escaper a quoter inside a quoted value is doubled, as plain CSV readers expect.
    if (Escaper.isEmpty()) {
        // With the quoter ", the value say "hi" becomes say ""hi"".
        if (!quoting || Quoter.isEmpty() || !value.contains(Quoter))
            text += value;
        else
            text += QString(value).replace(Quoter, Quoter + Quoter);
        return;
    }
    const QChar escaper = Escaper.front();
    const bool quoters = quoting && !Quoter.isEmpty();
    const QChar quoter = quoters ? Quoter.front() : QChar();
    // The first character is a cheap test inside the loop; the whole Delimiter is compared only
    // where it matches.
    const QChar delimiter = delimiters ? Delimiter.front() : QChar();
    const QChar *data = value.constData();
    const qsizetype size = value.size();
    qsizetype plain = 0; // the start of the characters not yet appended
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = data[i];
        QChar escaped;
        qsizetype length = 0; // of a delimiter kept behind the escaper
        // The escaper is doubled so that a final one cannot take the closing quote, and a
        // backslash followed by n in the data stays what it was.
        if (c == escaper)
            escaped = escaper;
        else if (c == QLatin1Char('\r'))
            escaped = QLatin1Char('r');
        else if (c == QLatin1Char('\n'))
            escaped = QLatin1Char('n');
        else if (c.unicode() == 0)
            escaped = QLatin1Char('0');
        else if (quoters && c == quoter)
            escaped = quoter;
        else if (delimiters && c == delimiter && QStringView(value).mid(i).startsWith(Delimiter))
            length = Delimiter.size();
        else
            continue;
        // Unchanged characters are appended in runs. For a,b with an unquoted comma as delimiter,
        // the loop stops at 1, appends "a", the escaper and the comma, and the last append adds
        // "b", which gives a\,b.
        text.append(data + plain, i - plain);
        text += escaper;
        if (length > 0) {
            text.append(data + i, length);
            // The loop's own ++i takes the last step. For a delimiter of two characters at 3, i
            // becomes 4 and plain 5, just behind it.
            i += length - 1;
        } else
            text += escaped;
        plain = i + 1;
    }
    text.append(data + plain, size - plain);
}

// The order of Fields becomes the order of the result's columns, and so the order in which
// TableRecord writes them.
QString TTExportCSV::SelectColumns(TTExportObject &object)
{
    if (Fields.empty() || !object.Table)
        return QStringLiteral("*");
    QStringList names;
    for (const TCField *field : Fields)
        names.append(object.Table->Database->EscapeIdentifier(field->Name));
    return names.join(QLatin1Char(','));
}

// Without either option FileName is the file itself, otherwise the folder to build on. For folder
// out, database shop and table a/b, both options give out/shop/a_b.csv; a table a\b after it gets
// out/shop/a_b~2.csv.
QString TTExportCSV::TablePath(const TTExportObject &object)
{
    QString path = FileName;
    if (!FolderPerDatabase && !FilePerTable)
        return path;
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    if (FolderPerDatabase)
        path += SafeFileName(object.DatabaseName) + QLatin1Char('/');
    if (FilePerTable) {
        // Two names that are made safe alike must not share one file.
        const QString base = path + SafeFileName(object.ObjectName);
        path = base + QStringLiteral(".csv");
        for (int n = 2; usedPaths_.contains(path); ++n)
            path = base + QStringLiteral("~%1.csv").arg(n);
        usedPaths_.insert(path);
    }
    return path;
}

void TTExportCSV::TableHeader(TDataSet *, const std::vector<TField *> &fields, TTExportObject *object, QString &text)
{
    if (FileStream) {
        FileStream->close();
        FileStream.reset();
    }
    // Asked once, outside of Step: with FilePerTable a second call would find the path already
    // taken and return another one.
    const QString path = object ? TablePath(*object) : FileName;
    if (!path.isEmpty()) {
        TToolsItem item;
        if (object)
            ToolsItem(*object, item);
        else
            EmptyToolsItem(item);
        Step(item, [&](TToolsError &error) {
            // For a bare file name path() is ".", so mkpath has a folder to check in that case
            // too.
            const QString folder = QFileInfo(path).path();
            if (!QDir().mkpath(folder)) {
                error.ErrorType = teFile;
                error.ErrorMessage = QStringLiteral("The folder \"%1\" cannot be created.").arg(folder);
                return false;
            }
            return CreateFile(path, FileStream, error);
        });
    }

    if (Success != daRetry || !Structure)
        return;
    const QStringList captions = Captions(object, fields, DestinationFields, Fields);
    for (qsizetype i = 0; i < captions.size(); ++i) {
        // There can be more captions than fields. A caption without a field is quoted like text
        // and, in fixed width, keeps its own length.
        const TField *field = i < qsizetype(fields.size()) ? fields[size_t(i)] : nullptr;
        const QString &caption = captions.at(i);
        if (i > 0 && !FixedWidth)
            text += Delimiter;
        if (FixedWidth) {
            const qsizetype start = text.size();
            text += caption;
            FitWidth(text, start, field ? field->DisplayWidth : int(caption.size()));
        } else if (QuoteAll || (QuoteStrings && !(field && IsNumberField(*field))))
            text += Quoter + caption + Quoter;
        else
            text += caption;
    }
    text += QStringLiteral("\r\n");
}

// With QuoteStrings, a number 5, a NULL and a text a give 5,NULL,"a". The placeholders for bits
// and geometry skip the escaping but get quotes like other values.
void TTExportCSV::AppendValue(const TField &field, QString &text) const
{
    const bool null = field.IsNull();
    const qsizetype start = text.size();
    // NULL stays unquoted even when every value is quoted: a quoted "NULL" is the text.
    const bool quoted = !FixedWidth && !null && (QuoteAll || (QuoteStrings && !IsNumberField(field)));
    if (quoted)
        text += Quoter;
    if (null)
        text += QStringLiteral("NULL");
    else if (IsBitField(field))
        text += QStringLiteral("<BIT>");
    else if (IsGeometryField(field))
        text += QStringLiteral("<GEO>");
    else
        AppendEscaped(field.AsString(), text);
    // Fitting comes after escaping, so added escapers count towards the width; NULL and the
    // placeholders are padded or cut as well.
    if (FixedWidth)
        FitWidth(text, start, field.DisplayWidth);
    else if (quoted)
        text += Quoter;
}

void TTExportCSV::TableRecord(TDataSet &, const std::vector<TField *> &fields, TTExportObject *, QString &text)
{
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0 && !FixedWidth)
            text += Delimiter;
        AppendValue(*fields[i], text);
    }
    text += QStringLiteral("\r\n");
}

} // namespace vx
