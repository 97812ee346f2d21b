/*
 * Turns the body of a tunnel reply, in either XML or a line-based text form, into one TReply.
 * ParseReply picks the form by whether the body opens with an XML declaration; both parsers start
 * from an empty reply, read the connection-wide values and then the results. Within a result the
 * columns must be known before the rows, because TRows packs all cells in one buffer and relies on
 * the column count to tell rows apart. Column types, flags and cells go through the same helpers
 * in both forms. On failure a parser returns false with a message in error, and the reply may then
 * be partly filled.
 */
#include "access/tunnel/TunnelReply.h"

#include "access/CodePage.h"
#include "access/Errors.h"
#include "access/MySQLLibrary.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace vx::tunnel {

namespace {

constexpr unsigned CpLatin1 = 28591;

// The cast matters where char is signed: a byte such as 0xC3 would compare as negative, count as
// blank and be cut off the end of a UTF-8 value. Every control byte, the zero byte included,
// counts as blank.
bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

// Returns a view into the caller's bytes, so it is valid only as long as they are. Input of
// nothing but blanks gives an empty view: begin runs up to end and the second loop has nothing
// left to do.
QByteArrayView Trimmed(QByteArrayView text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// Empty text, trailing garbage and values outside the 64-bit range all give no value, so a caller
// can tell a missing number from a real 0.
std::optional<qint64> ToInt64(QByteArrayView text)
{
    bool ok = false;
    const qint64 value = Trimmed(text).toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The unsigned reading goes first because values above 9223372036854775807 do not fit the signed
// one. Text "-1" falls through to the signed reading and comes out as 18446744073709551615.
std::optional<quint64> ToUInt64(QByteArrayView text)
{
    bool ok = false;
    const quint64 value = Trimmed(text).toULongLong(&ok, 10);
    if (ok)
        return value;
    // Some relays write -1 for "none"; its bit pattern is what the API hands out.
    if (const auto signedValue = ToInt64(text))
        return quint64(*signedValue);
    return std::nullopt;
}

// The replacements of the text form's quoted values, in one pass.
QByteArray UnescapeQuoted(QByteArrayView text)
{
    QByteArray result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A backslash that ends the text has nothing to escape and is kept as it is; the test also
        // keeps text[i + 1] within the view.
        if (c != '\\' || i + 1 >= text.size()) {
            result += c;
            continue;
        }
        switch (text[i + 1]) {
        case '\\': result += '\\'; break;
        case '"': result += '"'; break;
        case 'r': result += '\r'; break;
        case 'n': result += '\n'; break;
        case '0': result += '\0'; break;
        // The continue belongs to the for loop and so passes over the ++i below: only the
        // backslash is written, and the next round copies the character after it. "\%" therefore
        // stays "\%".
        default: result += c; continue; // an unknown sequence stays
        }
        // Steps over the character just consumed. Without it the second backslash of "\\n" would
        // start a new escape, and the result would hold a line feed instead of a backslash and an
        // n.
        ++i;
    }
    return result;
}

// "&#N;" with N in 0..31 or 128..159 becomes the byte N: how relays carry bytes that XML
// cannot hold. "&#38;#" is how the relay carries a "&#" of the value itself: it becomes "&#",
// so that a value's own "&#10;" is never read as a line feed.
QByteArray DecodeCharacterReferences(QByteArray text)
{
    // Most values hold no reference; they are returned without building a second array.
    if (!text.contains("&#"))
        return text;
    QByteArray result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '#') {
            qsizetype j = i + 2;
            int n = 0;
            // At most four digits are read, which keeps n far from overflow. A longer run such as
            // "&#00010;" then has no ';' at j and is copied unchanged.
            while (j < text.size() && j - i - 2 < 4 && text[j] >= '0' && text[j] <= '9')
                n = n * 10 + (text[j++] - '0');
            if (j > i + 2 && j < text.size() && text[j] == ';' && ((n >= 0 && n <= 31) || (n >= 128 && n <= 159))) {
                result += char(n);
                // i is left on the ';' and the loop's own ++i moves past it. For "&#10;" at 0, j
                // stops at 4 with n = 10, one byte 0x0A is written, and reading goes on at 5.
                i = j;
                continue;
            }
            // j == i + 4 asks for exactly two digits, so "&#038;#" does not match. "&#38;#10;"
            // gives '&' here, then "#10;" is copied as plain text: the result "&#10;" is not
            // decoded again, since the scan runs over the input and not over the result.
            if (j == i + 4 && n == 38 && j + 1 < text.size() && text[j] == ';' && text[j + 1] == '#') {
                result += '&';
                i = j; // the '#' after it is the value's own
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

// The encoding the XML declaration names; empty without one.
QByteArray DeclaredEncoding(QByteArrayView body)
{
    // Only the first 256 bytes are searched; a declaration that does not close within them counts
    // as none, and the reply is then read as UTF-8.
    const QByteArrayView start = Trimmed(body.first(std::min<qsizetype>(body.size(), 256)));
    const qsizetype end = start.indexOf("?>");
    if (!start.startsWith("<?xml") || end < 0)
        return {};
    const QByteArrayView decl = start.first(end);
    const qsizetype at = decl.indexOf("encoding");
    if (at < 0)
        return {};
    qsizetype i = at + 8;
    while (i < decl.size() && (IsBlank(decl[i]) || decl[i] == '='))
        ++i;
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\''))
        return {};
    const char quote = decl[i];
    // The closing quote must be of the same kind as the opening one. A name that is never closed
    // gives an empty result, as if no encoding had been declared.
    const qsizetype close = decl.indexOf(quote, i + 1);
    return close < 0 ? QByteArray() : decl.sliced(i + 1, close - i - 1).toByteArray();
}

// Reads one reply, once: construct it, then call Read. The body, the reply and the error string
// must outlive it, as it holds references to the latter two and may read the body in place. The
// first failure clears ok_, which ends the nested reading loops on their next test, so the helpers
// need not pass a result up through each level.
class XmlReplyReader {
public:
    XmlReplyReader(QByteArrayView body, TReply &reply, QString &error) : reply_(reply), error_(error)
    {
        // Blanks before the declaration are tolerated, as relays emit them.
        while (!body.isEmpty() && IsBlank(body.front()))
            body = body.sliced(1);
        const QByteArray encoding = DeclaredEncoding(body);
        codePage_ = encoding.isEmpty() ? CP_UTF8 : CodePage::MimeCharsetToCodePage(QString::fromLatin1(encoding));
        if (codePage_ == CP_UTF8 || codePage_ == CpLatin1) {
            // The reader lives no longer than the body: no copy of it is needed.
            reader_.addData(QByteArray::fromRawData(body.data(), body.size()));
        } else if (codePage_ != 0 && CodePage::IsKnown(codePage_)) {
            // Encodings the stream reader does not know are decoded here first.
            reader_.addData(CodePage::Decode(body, codePage_));
        } else {
            // A constructor has no result to give, so the failure is kept for Read to report. The
            // name cannot be empty here, because an empty one has already chosen CP_UTF8; that
            // lets Read use emptiness as its test.
            unknownEncoding_ = QString::fromLatin1(encoding);
        }
    }

    bool Read()
    {
        if (!unknownEncoding_.isEmpty())
            return Fail(QStringLiteral("XML reply in an unknown encoding (%1)").arg(unknownEncoding_));
        if (!reader_.readNextStartElement() || reader_.name() != QLatin1String("mysql"))
            return Fail(QStringLiteral("XML contains not valid content"));
        // Holds the single-use names met so far at this level. "result" is not among them, since a
        // reply may carry several; ReadResult keeps its own list for the elements inside each one.
        std::vector<QString> seen;
        while (ok_ && reader_.readNextStartElement()) {
            const auto name = reader_.name();
            static const QStringList once = {
                QStringLiteral("server_info"), QStringLiteral("host_info"), QStringLiteral("character_set_name"),
                QStringLiteral("tunnel_info"), QStringLiteral("database"), QStringLiteral("no_backslash_escapes"),
                QStringLiteral("errno"), QStringLiteral("error")};
            if (!FirstOfItsName(once, seen))
                break;
            if (name == QLatin1String("server_info"))
                reply_.ServerInfo = Text();
            else if (name == QLatin1String("host_info"))
                reply_.HostInfo = Text();
            else if (name == QLatin1String("character_set_name"))
                reply_.CharacterSetName = Text();
            else if (name == QLatin1String("tunnel_info"))
                reply_.TunnelInfo = Text();
            else if (name == QLatin1String("database"))
                reply_.Database = Text();
            else if (name == QLatin1String("no_backslash_escapes"))
                reply_.NoBackslashEscapes = Number(name.toString()) != 0;
            else if (name == QLatin1String("errno")) {
                reply_.ErrNo = unsigned(Number(name.toString()));
                // Tells a reply that sent error number 0 from one that sent no number at all.
                reply_.HasErrNo = true;
            } else if (name == QLatin1String("error"))
                reply_.Error = Text();
            else if (name == QLatin1String("result"))
                ReadResult();
            else
                reader_.skipCurrentElement();
        }
        // readNextStartElement returns false both at the end of the parent and on malformed or
        // cut-off XML, so the loops end alike in both cases. Only this test tells them apart;
        // without it a truncated reply could pass as a shorter, complete one.
        if (ok_ && reader_.hasError())
            return Fail(QStringLiteral("XML contains not valid content (%1)").arg(reader_.errorString()));
        return ok_;
    }

private:
    // Keeps the first message only, since later failures tend to follow from the first. It returns
    // false so that a caller can report and leave in one statement.
    bool Fail(const QString &message)
    {
        if (ok_)
            error_ = message;
        ok_ = false;
        return false;
    }

    // False, and the reply rejected, when the element is one of those that come once and came
    // before: a second section would describe the same result twice, its columns and rows apart.
    bool FirstOfItsName(const QStringList &once, std::vector<QString> &seen)
    {
        const QString name = reader_.name().toString();
        if (!once.contains(name))
            return true;
        if (std::find(seen.begin(), seen.end(), name) != seen.end())
            return Fail(QStringLiteral("Unknown PHP Tunnel error (the reply repeats the element %1)").arg(name));
        seen.push_back(name);
        return true;
    }

    // Turns a value back into bytes of the reply's declared encoding. The references are resolved
    // after that step, on bytes: "&#150;" has to become the single byte 0x96, whereas the
    // character U+0096 written as UTF-8 would take two.
    QByteArray Encode(const QString &text) const
    {
        QByteArray bytes;
        if (codePage_ == CpLatin1)
            bytes = text.toLatin1();
        else if (codePage_ == CP_UTF8)
            bytes = text.toUtf8();
        else {
            try {
                bytes = CodePage::Encode(text, codePage_);
            } catch (const EDatabaseError &) {
                // Text that the code page cannot express falls back to UTF-8, so that the
                // exception does not leave the parser, whose callers expect a bool and a message.
                bytes = text.toUtf8();
            }
        }
        return DecodeCharacterReferences(std::move(bytes));
    }

    // Reads the current element up to its end tag, which is where the surrounding loops need the
    // reader to stand. Child elements are skipped along with their content. After a failure it
    // still returns what it has; callers rely on ok_, not on the value.
    QByteArray Text()
    {
        const QString text = reader_.readElementText(QXmlStreamReader::SkipChildElements);
        if (reader_.hasError())
            Fail(QStringLiteral("XML contains not valid content (%1)").arg(reader_.errorString()));
        return Encode(text);
    }

    // Takes the element name as a string of its own, because the message is built after Text has
    // moved the reader past that element. An empty or non-numeric element rejects the whole reply;
    // the 0 returned then is only a filler.
    qint64 Number(const QString &element)
    {
        const QByteArray text = Text();
        const auto value = ToInt64(text);
        if (!ok_)
            return 0;
        if (!value) {
            Fail(QStringLiteral("XML contains no number in %1 (\"%2\")").arg(element, QString::fromLatin1(text)));
            return 0;
        }
        return *value;
    }

    // Builds the result in a local and adds it to the reply only if no failure was recorded.
    // Columns have to come before rows: with rows first the column count is still 0, and ReadRows
    // rejects the first value.
    void ReadResult()
    {
        TResult result;
        std::vector<QString> seen;
        while (ok_ && reader_.readNextStartElement()) {
            const auto name = reader_.name();
            static const QStringList once = {QStringLiteral("errno"),     QStringLiteral("error"),
                                             QStringLiteral("affected_rows"), QStringLiteral("insert_id"),
                                             QStringLiteral("info"),      QStringLiteral("fields"),
                                             QStringLiteral("rows")};
            if (!FirstOfItsName(once, seen))
                return;
            if (name == QLatin1String("errno")) {
                result.ErrNo = unsigned(Number(name.toString()));
                result.HasErrNo = true;
            } else if (name == QLatin1String("error"))
                result.Error = Text();
            else if (name == QLatin1String("affected_rows"))
                result.AffectedRows = Number(name.toString());
            else if (name == QLatin1String("insert_id")) {
                const QByteArray text = Text();
                // Unsigned, unlike affected_rows, because an insert id may use the full 64 bits. A
                // value that is no number rejects the reply here, while the text form just leaves
                // the id unset.
                result.InsertId = ToUInt64(text);
                if (!result.InsertId)
                    Fail(QStringLiteral("XML contains no number in insert_id"));
            } else if (name == QLatin1String("info"))
                result.Info = Text();
            else if (name == QLatin1String("fields"))
                ReadFields(result);
            else if (name == QLatin1String("rows"))
                ReadRows(result);
            else
                reader_.skipCurrentElement();
        }
        // Rows are packed by the column count they were read with; it must be the result's.
        if (ok_ && !result.Rows.Offsets.empty() && result.Rows.Columns != result.Fields.size())
            Fail(QStringLiteral("Unknown PHP Tunnel error (the rows do not have the result's %1 columns)")
                     .arg(result.Fields.size()));
        // Also covers a result with columns but no rows element, where ReadRows never ran to set
        // the count.
        result.Rows.Columns = result.Fields.size();
        if (ok_)
            reply_.Results.push_back(std::move(result));
    }

    void ReadFields(TResult &result)
    {
        while (ok_ && reader_.readNextStartElement()) {
            if (reader_.name() != QLatin1String("field")) {
                reader_.skipCurrentElement();
                continue;
            }
            TTunnelField field;
            bool hasName = false, hasTable = false, hasLength = false, hasMaxLength = false;
            // The type name and the decimals are held back until the whole field is read: both
            // depend on the lengths, and the child elements may come in any order.
            QByteArray type;
            std::optional<qint64> decimals;
            while (ok_ && reader_.readNextStartElement()) {
                const auto name = reader_.name();
                if (name == QLatin1String("name")) {
                    field.Name = Text();
                    hasName = true;
                } else if (name == QLatin1String("table")) {
                    field.Table = Text();
                    hasTable = true;
                } else if (name == QLatin1String("def")) {
                    field.Def = Text();
                    field.HasDef = true;
                } else if (name == QLatin1String("length")) {
                    field.Length = (unsigned long)(Number(name.toString()));
                    hasLength = true;
                } else if (name == QLatin1String("max_length")) {
                    field.MaxLength = (unsigned long)(Number(name.toString()));
                    hasMaxLength = true;
                } else if (name == QLatin1String("type")) {
                    type = Text();
                } else if (name == QLatin1String("decimals")) {
                    decimals = Number(name.toString());
                } else if (name == QLatin1String("charsetnr")) {
                    // Clamped to 16 bits, so that -1 becomes 0 and 70000 becomes 65535 instead of
                    // wrapping to some other number.
                    field.CharsetNr = unsigned(std::clamp<qint64>(Number(name.toString()), 0, 0xFFFF));
                } else if (name == QLatin1String("flags")) {
                    while (ok_ && reader_.readNextStartElement()) {
                        const QByteArray flag = Text();
                        const unsigned bit = FlagBit(Trimmed(flag));
                        // FlagBit gives 0 for a name it does not know, as no known flag has that
                        // value. This form rejects such a name; the text form lets it pass.
                        if (bit == 0)
                            Fail(QStringLiteral("XML contains unknown field flag (%1)").arg(QString::fromLatin1(flag)));
                        field.Flags |= bit;
                    }
                } else {
                    reader_.skipCurrentElement();
                }
            }
            if (!ok_)
                return;
            // These four children are required, even if empty where they hold text. A missing type
            // needs no entry: its empty name is refused by TypeCode just below.
            for (const auto &[present, childName] : {std::pair{hasName, "name"}, std::pair{hasTable, "table"},
                                                    std::pair{hasLength, "length"}, std::pair{hasMaxLength, "max_length"}})
                if (!present) {
                    Fail(QStringLiteral("XML miss the ParentNode %1").arg(QLatin1String(childName)));
                    return;
                }
            const auto code = TypeCode(Trimmed(type), field.Length, field.MaxLength);
            if (!code) {
                Fail(QStringLiteral("XML contains unknown field type (%1)").arg(QString::fromLatin1(type)));
                return;
            }
            field.Type = *code;
            // A negative count is replaced by one derived from the length: length 12 gives 10,
            // length 1 gives 0. The length is converted to signed before the subtraction, as an
            // unsigned 1 - 2 would wrap to a huge number.
            if (decimals)
                field.Decimals = *decimals >= 0 ? unsigned(*decimals) : unsigned(std::max<long>(long(field.Length) - 2, 0));
            result.Fields.push_back(std::move(field));
        }
    }

    // Appends the cells row after row with no mark between rows, so each row must have exactly
    // Columns values; one too few or too many would shift every later cell into the wrong column.
    // The names of the value elements are not looked at, only their order.
    void ReadRows(TResult &result)
    {
        result.Rows.Columns = result.Fields.size();
        while (ok_ && reader_.readNextStartElement()) {
            if (reader_.name() != QLatin1String("row")) {
                reader_.skipCurrentElement();
                continue;
            }
            std::size_t columns = 0;
            while (ok_ && reader_.readNextStartElement()) {
                // Tested before the value is stored, so a row that is too long stops at its first
                // surplus value.
                if (++columns > result.Rows.Columns) {
                    Fail(QStringLiteral("Unknown PHP Tunnel error (a row has more values than the result has columns)"));
                    return;
                }
                // Only the attribute null="1" makes an SQL NULL. An empty element without it is an
                // empty string, which Append stores differently.
                if (reader_.attributes().value(QLatin1String("null")) == QLatin1String("1")) {
                    reader_.skipCurrentElement();
                    result.Rows.Append(nullptr);
                } else {
                    const QByteArray value = Text();
                    result.Rows.Append(&value);
                }
            }
            if (ok_ && columns != result.Rows.Columns)
                Fail(QStringLiteral("Unknown PHP Tunnel error (a row has fewer values than the result has columns)"));
        }
    }

    QXmlStreamReader reader_;
    TReply &reply_;
    QString &error_;
    // Used in both directions: to decode the body and to turn each value back into bytes.
    unsigned codePage_ = CP_UTF8;
    QString unknownEncoding_;
    bool ok_ = true;
};

// Both members are views into the reply's lines, so a header must not outlive the text it was
// split from.
struct Header {
    QByteArrayView Name, Value;
};

// Ignores case, and the first match wins when a name is repeated. No value means that the header
// is absent; "Error=" is present with an empty value.
std::optional<QByteArrayView> FindHeader(const std::vector<Header> &headers, QByteArrayView name)
{
    for (const auto &header : headers)
        if (header.Name.compare(name, Qt::CaseInsensitive) == 0)
            return header.Value;
    return std::nullopt;
}

std::vector<Header> SplitHeaders(const std::vector<QByteArrayView> &lines)
{
    std::vector<Header> headers;
    for (const QByteArrayView line : lines) {
        const qsizetype eq = line.indexOf('=');
        // Splits at the first '=', so a value may contain more of them. Lines without one, or with
        // nothing before it, are dropped.
        if (eq > 0)
            headers.push_back({Trimmed(line.first(eq)), Trimmed(line.sliced(eq + 1))});
    }
    return headers;
}

// Reads one column from a line of comma-separated key=value items. In name="a,b" the comma lies
// within quotes and does not split the item, and DecodeHeaderValue then removes the quotes. Keys
// are matched with their case; Flag may occur several times, each adding its bit. Lengths that are
// no numbers count as 0.
bool ReadColumnLine(QByteArrayView line, TTunnelField &field, QString &error)
{
    QByteArray type;
    std::optional<qint64> decimals;
    // Split as a row line is (quotes and backslash escapes on bytes); each item's value is
    // decoded once, below.
    for (const TCSVCell &item : SplitRowLine(line)) {
        const QByteArray &bytes = item.Value;
        const qsizetype eq = bytes.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArrayView key = Trimmed(QByteArrayView(bytes).first(eq));
        const QByteArray value = DecodeHeaderValue(Trimmed(QByteArrayView(bytes).sliced(eq + 1)));
        if (key == "name")
            field.Name = value;
        else if (key == "table")
            field.Table = value;
        else if (key == "def") {
            field.Def = value;
            field.HasDef = true;
        } else if (key == "length")
            field.Length = (unsigned long)(ToInt64(value).value_or(0));
        else if (key == "max_length")
            field.MaxLength = (unsigned long)(ToInt64(value).value_or(0));
        else if (key == "type")
            type = value;
        else if (key == "decimals")
            decimals = ToInt64(value);
        else if (key == "charsetnr")
            field.CharsetNr = unsigned(std::clamp<qint64>(ToInt64(value).value_or(0), 0, 0xFFFF));
        else if (key == "Flag")
            field.Flags |= FlagBit(value); // unknown flags are ignored in this form
    }
    // Resolved after the loop, because the lengths may stand behind the type on the line. A line
    // without a type fails here with an empty name in the message.
    const auto code = TypeCode(type, field.Length, field.MaxLength);
    if (!code) {
        error = QStringLiteral("The tunnel reply names an unknown column type ('%1')").arg(QString::fromLatin1(type));
        return false;
    }
    field.Type = *code;
    if (decimals)
        field.Decimals = *decimals >= 0 ? unsigned(*decimals) : unsigned(std::max<long>(long(field.Length) - 2, 0));
    return true;
}

// Reads one result: header lines up to "Fields:", one line per column up to "Rows:", then one line
// per row. Unlike in the XML form, repeated headers are accepted and an ErrNo that is no number
// reads as 0.
bool ReadBlock(const std::vector<QByteArrayView> &lines, TResult &result, QString &error)
{
    std::size_t at = 0;
    std::vector<QByteArrayView> headerLines;
    while (at < lines.size() && Trimmed(lines[at]) != "Fields:")
        headerLines.push_back(lines[at++]);
    const auto headers = SplitHeaders(headerLines);
    if (const auto v = FindHeader(headers, "ErrNo")) {
        result.ErrNo = unsigned(ToInt64(*v).value_or(0));
        result.HasErrNo = true;
    }
    if (const auto v = FindHeader(headers, "Error"))
        result.Error = DecodeHeaderValue(*v);
    if (const auto v = FindHeader(headers, "Affected-Rows"))
        result.AffectedRows = ToInt64(*v);
    if (const auto v = FindHeader(headers, "Insert-Id"))
        result.InsertId = ToUInt64(*v);
    if (const auto v = FindHeader(headers, "Info"))
        result.Info = DecodeHeaderValue(*v);
    // A block without a "Fields:" line is complete as it is: a statement that returned no columns,
    // with just its counts and messages.
    if (at >= lines.size())
        return true;
    ++at; // "Fields:"
    // Compares the raw line, before quotes are removed. A row whose only value is the quoted text
    // "Rows:" still has its quotes here and is not taken for a section.
    const auto isSection = [](QByteArrayView line) {
        const QByteArrayView text = Trimmed(line);
        return text == "Fields:" || text == "Rows:";
    };
    const auto repeated = [&error] {
        error = QStringLiteral("Unknown PHP Tunnel error (a result repeats its Fields: or Rows: section)");
        return false;
    };
    while (at < lines.size() && Trimmed(lines[at]) != "Rows:") {
        if (isSection(lines[at]))
            return repeated();
        TTunnelField field;
        if (!ReadColumnLine(lines[at++], field, error))
            return false;
        result.Fields.push_back(std::move(field));
    }
    if (at < lines.size())
        ++at; // "Rows:"
    // Must be set before the first Append below, and is final by now, since no column can follow
    // the "Rows:" line.
    result.Rows.Columns = result.Fields.size();
    for (; at < lines.size(); ++at) {
        if (isSection(lines[at]))
            return repeated();
        const auto cells = SplitRowLine(lines[at]);
        if (cells.size() != result.Fields.size()) {
            error = QStringLiteral("Unknown PHP Tunnel error (a row has %1 values for %2 columns)")
                        .arg(cells.size())
                        .arg(result.Fields.size());
            return false;
        }
        // Only a bare NULL is an SQL NULL. The quoted "NULL" is the four-letter text, which is why
        // SplitRowLine reports whether a cell had quotes.
        for (const auto &cell : cells)
            result.Rows.Append(!cell.Quoted && cell.Value == "NULL" ? nullptr : &cell.Value);
    }
    return true;
}

} // namespace

// Gives major * 10000 + minor * 100 + patch, so "5.1.30-log" becomes 50130 and a plain "5" becomes
// 50000. The patch ends at its first non-digit, which is how a suffix is dropped; the other parts
// must be whole numbers.
std::optional<int> ParseTunnelVersion(QByteArrayView text)
{
    // Parts are kept small enough that the sum below cannot overflow; no version is that large.
    const auto number = [](QByteArrayView part) -> std::optional<int> {
        bool ok = false;
        const int value = part.toInt(&ok, 10);
        // toInt would accept a sign, so the first character is checked to be a digit. The test for
        // an empty part has to stand before part[0] is read.
        if (!ok || part.isEmpty() || part[0] < '0' || part[0] > '9' || value > 99999)
            return std::nullopt;
        return value;
    };
    text = Trimmed(text);
    const qsizetype first = text.indexOf('.');
    if (first < 0) {
        const auto whole = number(text);
        return whole ? std::optional<int>(*whole * 10000) : std::nullopt;
    }
    const auto major = number(text.first(first));
    if (!major)
        return std::nullopt;
    const QByteArrayView rest = text.sliced(first + 1);
    const qsizetype second = rest.indexOf('.');
    if (second < 0)
        return *major * 10000;
    const auto minor = number(rest.first(second));
    if (!minor)
        return std::nullopt;
    int patch = 0;
    // The bound on patch stops the loop after at most six significant digits, so a long digit run
    // cannot overflow; the largest possible sum is 1010989899, within an int.
    for (qsizetype i = second + 1; i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && patch < 100000; ++i)
        patch = patch * 10 + (rest[i] - '0');
    return *major * 10000 + *minor * 100 + patch;
}

// Expects a trimmed value, because with an opening quote it removes the first and the last byte,
// taking the last for the closing quote. A lone quote gives an empty value. Escapes are resolved
// in unquoted values too, unlike in the cells of SplitRowLine.
QByteArray DecodeHeaderValue(QByteArrayView value)
{
    if (value.startsWith('"'))
        value = value.size() >= 2 ? value.sliced(1, value.size() - 2) : QByteArrayView();
    return UnescapeQuoted(value);
}

// An empty line has no cells; any other has one more than it has separating commas. The line
// "a,b",NULL, with its last comma gives three: the quoted a,b, the bare NULL and an empty one.
std::vector<TCSVCell> SplitRowLine(QByteArrayView line)
{
    std::vector<TCSVCell> cells;
    if (line.isEmpty())
        return cells;
    qsizetype start = 0;
    bool inQuote = false, escaped = false;
    const auto take = [&](qsizetype end) {
        const QByteArrayView value = Trimmed(line.sliced(start, end - start));
        TCSVCell cell;
        // The size test keeps a lone quote from serving as both opening and closing one. Cells
        // without quotes are stored as they stand, with their backslashes.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            cell.Value = UnescapeQuoted(value.sliced(1, value.size() - 2));
            cell.Quoted = true;
        } else {
            cell.Value = value.toByteArray();
        }
        cells.push_back(std::move(cell));
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ',' && !inQuote && !escaped) {
            take(i);
            start = i + 1;
            continue;
        }
        if (c == '"' && !escaped)
            inQuote = !inQuote;
        // True only for the character right after an active backslash. In \\" the first backslash
        // escapes the second, which clears the flag, so the quote still closes the value; in \"
        // the quote is part of it.
        escaped = c == '\\' && !escaped;
    }
    take(line.size()); // also an empty last value
    return cells;
}

// The relay sends broad type names, so the widths choose the exact type. For "int" the larger of
// the two counts: length 4 with a max length of 6 gives MYSQL_TYPE_INT24. For "blob" only length
// counts: 65535 is still MYSQL_TYPE_BLOB, 65536 is MYSQL_TYPE_MEDIUM_BLOB.
std::optional<int> TypeCode(QByteArrayView type, unsigned long length, unsigned long maxLength)
{
    const QByteArray t = type.toByteArray().toLower();
    if (t == "real")
        return MYSQL_TYPE_DECIMAL;
    if (t == "timestamp")
        return MYSQL_TYPE_TIMESTAMP;
    if (t == "int") {
        // The width table as written: length 11 (a signed INT) gives a 64-bit type.
        const unsigned long width = std::max(length, maxLength);
        return width < 3 ? MYSQL_TYPE_TINY
            : width < 5  ? MYSQL_TYPE_SHORT
            : width < 7  ? MYSQL_TYPE_INT24
            : width < 10 ? MYSQL_TYPE_LONG
                         : MYSQL_TYPE_LONGLONG;
    }
    if (t == "date")
        return MYSQL_TYPE_DATE;
    if (t == "time")
        return MYSQL_TYPE_TIME;
    if (t == "datetime")
        return MYSQL_TYPE_DATETIME;
    if (t == "year")
        return MYSQL_TYPE_YEAR;
    if (t == "blob")
        return length <= 255 ? MYSQL_TYPE_TINY_BLOB
            : length <= 65535 ? MYSQL_TYPE_BLOB
            : length <= 16777215 ? MYSQL_TYPE_MEDIUM_BLOB
                                 : MYSQL_TYPE_LONG_BLOB;
    if (t == "string")
        return MYSQL_TYPE_STRING;
    return std::nullopt;
}

// Returns 0 for an unknown name, which callers may add to the flags without effect or treat as an
// error.
unsigned FlagBit(QByteArrayView name)
{
    static constexpr std::pair<const char *, unsigned> Flags[] = {
        {"not_null", 0x1},   {"primary_key", 0x2}, {"unique_key", 0x4},    {"multiple_key", 0x8},
        {"blob", 0x10},      {"unsigned", 0x20},   {"zerofill", 0x40},     {"binary", 0x80},
        {"enum", 0x100},     {"auto_increment", 0x200}, {"timestamp", 0x400}, {"set", 0x800},
    };
    for (const auto &[text, bit] : Flags)
        if (name.compare(QByteArrayView(text), Qt::CaseInsensitive) == 0)
            return bit;
    return 0;
}

// Stores offsets, not pointers, because Data may move as it grows. The values "ab", null and ""
// give offsets 0, -1, 3 and lengths 2, 0, 0: only the offset tells null from empty. The closing
// zero byte is not counted in the length, and lengths are needed because a value may itself
// contain zero bytes.
void TRows::Append(const QByteArray *value)
{
    if (!value) {
        Offsets.push_back(-1);
        Lengths.push_back(0);
        return;
    }
    Offsets.push_back(Data.size());
    Lengths.push_back((unsigned long)(value->size()));
    Data += *value;
    Data += '\0';
}

bool ParseXmlReply(QByteArrayView body, TReply &reply, QString &error)
{
    reply = TReply();
    reply.Xml = true;
    return XmlReplyReader(body, reply, error).Read();
}

bool ParseTextReply(QByteArrayView body, TReply &reply, QString &error)
{
    reply = TReply();
    QByteArray text = body.toByteArray();
    // All carriage returns go, so both line-end styles read alike; one that belongs to a value
    // arrives as the escape \r. This happens before the header length is applied, which therefore
    // counts bytes of the text without them.
    if (text.contains('\r'))
        text.replace('\r', QByteArray());
    qsizetype end = text.size();
    while (end > 0 && IsBlank(text[end - 1]))
        --end;
    text.truncate(end);

    // The last line counts the bytes of the header block that stands before it.
    const qsizetype lastBreak = text.lastIndexOf('\n');
    const auto headerLength = ToInt64(QByteArrayView(text).sliced(lastBreak + 1));
    if (!headerLength || *headerLength < 0) {
        error = QStringLiteral("The tunnel reply is not valid (it does not end with its header length)");
        return false;
    }
    const QByteArrayView rest = QByteArrayView(text).first(lastBreak + 1);
    // Limited to what is there, since last(h) requires h to be within the view. A body without any
    // line break leaves rest empty and fails below for want of an error number.
    const qsizetype h = std::min<qsizetype>(qsizetype(*headerLength), rest.size());
    // The header block is read first, then the data before it; no copy of either.
    std::vector<QByteArrayView> lines;
    // With "Info=x", "ErrNo=0", an empty line and a final "9", the last 9 bytes of rest are
    // "ErrNo=0" and two line breaks. The lines are then ErrNo=0, the empty line, Info=x: headers
    // first, then the result block. The views point into text, which must not change from here on.
    for (const QByteArrayView part : {rest.last(h), rest.first(rest.size() - h)}) {
        for (qsizetype at = 0; at < part.size();) {
            qsizetype next = part.indexOf('\n', at);
            if (next < 0)
                next = part.size();
            lines.push_back(part.sliced(at, next - at));
            at = next + 1;
        }
    }
    std::size_t at = 0;
    std::vector<QByteArrayView> headerLines;
    while (at < lines.size() && !Trimmed(lines[at]).isEmpty())
        headerLines.push_back(Trimmed(lines[at++]));
    const auto headers = SplitHeaders(headerLines);

    const auto errNo = FindHeader(headers, "ErrNo");
    const auto errNoValue = errNo ? ToInt64(*errNo) : std::nullopt;
    // The one header that is required: without a readable error number the body is not accepted as
    // a tunnel reply.
    if (!errNoValue) {
        error = QStringLiteral("The tunnel reply is not valid (it has no error number)");
        return false;
    }
    reply.ErrNo = unsigned(*errNoValue);
    reply.HasErrNo = true;
    if (const auto v = FindHeader(headers, "Error"))
        reply.Error = DecodeHeaderValue(*v);
    if (const auto v = FindHeader(headers, "Server-Info"))
        reply.ServerInfo = DecodeHeaderValue(*v);
    if (const auto v = FindHeader(headers, "Tunnel-Info"))
        reply.TunnelInfo = DecodeHeaderValue(*v);
    // Has to follow the Tunnel-Info header above, whose value it appends after a comma. The XML
    // form takes the host text as sent.
    if (const auto v = FindHeader(headers, "Host-Info"))
        reply.HostInfo = DecodeHeaderValue(*v) + ", " + reply.TunnelInfo.value_or(QByteArray());
    if (const auto v = FindHeader(headers, "Character-Set-Name"))
        reply.CharacterSetName = DecodeHeaderValue(*v);
    if (const auto v = FindHeader(headers, "Database"))
        reply.Database = DecodeHeaderValue(*v);
    if (const auto v = FindHeader(headers, "Affected-Rows"))
        reply.AffectedRows = ToInt64(*v);
    if (const auto v = FindHeader(headers, "Insert-Id"))
        reply.InsertId = ToUInt64(*v);
    if (const auto v = FindHeader(headers, "No-Backslash-Escapes"))
        reply.NoBackslashEscapes = ToInt64(*v).value_or(0) != 0;

    // Result blocks, separated by empty lines.
    std::vector<QByteArrayView> block;
    // Starts behind the empty line that ended the headers and runs one step past the last line, so
    // that a final block with no empty line after it is still read. The size is compared first,
    // which keeps lines[at] in range on that extra step.
    for (++at; at <= lines.size(); ++at) {
        const bool boundary = at == lines.size() || lines[at].isEmpty();
        if (!boundary) {
            block.push_back(lines[at]);
            continue;
        }
        // Several empty lines in a row separate blocks just as one does; they do not add empty
        // results.
        if (block.empty())
            continue;
        TResult result;
        if (!ReadBlock(block, result, error))
            return false;
        reply.Results.push_back(std::move(result));
        block.clear();
    }
    return true;
}

// Leading blanks are ignored for the choice of form, in line with the XML reader, which skips them
// before the declaration. XML without a declaration is handled as the text form.
bool ParseReply(QByteArrayView body, TReply &reply, QString &error)
{
    return Trimmed(body).startsWith("<?xml") ? ParseXmlReply(body, reply, error)
                                             : ParseTextReply(body, reply, error);
}

} // namespace vx::tunnel
