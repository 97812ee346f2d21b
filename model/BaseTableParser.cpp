// Reading a table's CREATE TABLE text, as the server prints it, into the model: one pass over
// the text; what the model holds nothing for is kept as written on its column, key or table.

#include "model/BaseTable.h"

#include "access/Errors.h"
#include "model/AsciiCase.h"
#include "model/CharClass.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/SQLToken.h"
#include "model/TextHelpers.h"
#include "model/TextPool.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace vx {

using namespace std::string_view_literals;

namespace {

class TCreateTableReader {
public:
    TCreateTableReader(TCBaseTable &table, TSQLCursor &text, TCConnection *connection)
        : table_(table), text_(text), connection_(connection), pool_(text.Text().size() + 64)
    {
    }

    void Read()
    {
        ReadHeader();
        for (;;) {
            text_.Trim();
            if (text_.AtEnd())
                Fail(QStringLiteral("the column list is not closed"));
            if (text_.Peek() == u')') {
                text_.Advance();
                break;
            }
            const qsizetype before = text_.Pos;
            // Each definition's reader stops at its end, blanks skipped.
            ReadDefinition();
            if (text_.Peek() == u',')
                text_.Advance();
            else if (text_.Peek() != u')' || text_.Pos == before)
                Fail(QStringLiteral("\",\" or \")\" expected"));
        }
        ReadOptions();
        SetKeyFlags();
    }

    [[noreturn]] void Fail(const QString &what) const
    {
        throw EDatabaseError(QStringLiteral("The definition of table \"%1\" cannot be read at position %2: %3")
                                 .arg(table_.Name)
                                 .arg(text_.Pos + 1)
                                 .arg(what));
    }

private:
    bool AtDefinitionEnd() const
    {
        const QChar c = text_.Peek(); // a null character at the end
        return c == u',' || c == u')' || (c.isNull() && text_.AtEnd());
    }

    // The text from a position to the last token read, as written.
    QString Slice(qsizetype from, qsizetype to) const { return text_.Text().mid(from, to - from).trimmed(); }
    QStringView SliceView(qsizetype from, qsizetype to) const
    {
        return QStringView(text_.Text()).mid(from, to - from).trimmed();
    }

    // A column's texts share the table's blocks: one allocation for many of them. The
    // column reader keeps its cursor trimmed: no blanks are before the name.
    QString Identifier()
    {
        return pool_.Add(ReadIdentifierViewHere(text_, scratch_));
    }

    // A string literal's content; without escapes and doubled quotes it is taken as it stands.
    QString LiteralContent(QStringView literal)
    {
        if (literal.size() >= 2 && (literal.front() == u'\'' || literal.front() == u'"') &&
            literal.back() == literal.front()) {
            const QStringView body = literal.mid(1, literal.size() - 2);
            if (IsPlainLiteralBody(body, literal.front()))
                return pool_.Add(body);
        }
        scratch_.resize(0);
        AppendStringLiteralValue(literal, scratch_);
        return pool_.Add(scratch_);
    }

    // A character set named by a column; the columns of a table mostly name the same few, so
    // each name is looked up once.
    void SetColumnCharset(TCField &column, const QString &name)
    {
        if (!connection_ || name.isEmpty())
            return column.SetCharset(name);
        for (const auto &[known, codePage] : codePages_)
            if (known == name)
                return column.SetCharset(name, codePage);
        const unsigned int codePage = connection_->CharsetToCodePage(name);
        codePages_.emplace_back(name, codePage);
        column.SetCharset(name, codePage);
    }

    // Steps over the rest of a definition; the text it covered.
    QString SkipDefinition(qsizetype from)
    {
        qsizetype end = text_.Pos;
        for (;;) {
            text_.Trim();
            if (AtDefinitionEnd())
                break;
            ReadToken(text_);
            end = text_.Pos;
        }
        return Slice(from, end);
    }

    void ReadHeader()
    {
        text_.Trim();
        if (!text_.SkipKeyword(u"CREATE"))
            Fail(QStringLiteral("CREATE expected"));
        text_.SkipKeyword(u"OR REPLACE");
        table_.Temporary = text_.SkipKeyword(u"TEMPORARY");
        if (!text_.SkipKeyword(u"TABLE"))
            Fail(QStringLiteral("TABLE expected"));
        text_.SkipKeyword(u"IF NOT EXISTS");
        QString name = ReadIdentifier(text_);
        if (text_.SkipChar(u'.'))
            name = ReadIdentifier(text_);
        if (name.isEmpty())
            Fail(QStringLiteral("the table name is missing"));
        table_.Name = name;
        if (!text_.SkipChar(u'('))
            Fail(QStringLiteral("\"(\" expected"));
    }

    bool StartsKey() const
    {
        for (const char16_t *keyword : {u"PRIMARY", u"UNIQUE", u"FULLTEXT", u"SPATIAL", u"KEY", u"INDEX"}) {
            if (text_.AtKeyword(keyword))
                return true;
        }
        return false;
    }

    // At a definition, blanks skipped.
    void ReadDefinition()
    {
        const qsizetype from = text_.Pos;
        if (text_.Peek() == u'`' || text_.Peek() == u'"')
            return ReadColumn();
        QString constraintName;
        if (text_.SkipKeyword(u"CONSTRAINT")) {
            if (!text_.StartsWith(u"FOREIGN KEY") && !text_.StartsWith(u"CHECK") && !StartsKey())
                constraintName = ReadIdentifier(text_);
        }
        if (text_.StartsWith(u"FOREIGN KEY")) {
            const QString definition = SkipDefinition(from);
            TCForeignKey key(table_.ForeignKeys.get());
            TSQLCursor line(definition);
            if (TCForeignKeys::ReadLine(line, key) && line.AtEnd())
                table_.ForeignKeys->AddRead(key);
            else
                table_.RawDefinitions.append(definition);
            return;
        }
        if (StartsKey())
            return ReadKey(from, constraintName);
        if (text_.Pos != from || text_.StartsWith(u"CHECK") || text_.StartsWith(u"PERIOD FOR")) {
            table_.RawDefinitions.append(SkipDefinition(from));
            return;
        }
        ReadColumn();
    }

    // Where word (in capitals) ends when it stands at from, in any case and not running on
    // into a name; -1 when it does not.
    static qsizetype MatchedWordEnd(const char16_t *chars, qsizetype size, qsizetype from, std::u16string_view word)
    {
        const qsizetype length = qsizetype(word.size()), end = from + length;
        if (end > size)
            return -1;
        const char16_t *at = chars + from, *k = word.data();
        // A server prints its clause words in capitals: four characters at a time while they
        // are, then one at a time in any case.
        qsizetype i = 0;
        for (; i + 4 <= length; i += 4) {
            std::uint64_t read, known;
            std::memcpy(&read, at + i, sizeof read);
            std::memcpy(&known, k + i, sizeof known);
            if (read != known)
                break;
        }
        for (; i < length; ++i)
            if (at[i] != k[i] && at[i] != AsciiLower(k[i]))
                return -1;
        if (end < size && CharClass::IsName(chars[end]))
            return -1;
        return end;
    }

    // keyword at the cursor and second, if given, behind the blanks after it: skips them and
    // the blanks behind, as SkipKeyword would.
    bool SkipWord(std::u16string_view keyword, std::u16string_view second = {})
    {
        const char16_t *chars = QStringView(text_.Text()).utf16();
        const qsizetype size = text_.Text().size();
        qsizetype end = MatchedWordEnd(chars, size, text_.Pos, keyword);
        if (end < 0)
            return false;
        if (!second.empty()) {
            if (end >= size || chars[end] > u' ')
                return false;
            while (end < size && chars[end] <= u' ')
                ++end;
            end = MatchedWordEnd(chars, size, end, second);
            if (end < 0)
                return false;
        }
        text_.Pos = end;
        text_.Trim();
        return true;
    }

    // NULL as the server prints it, at at (four characters there).
    static bool IsNullWord(const char16_t *at) { return std::memcmp(at, u"NULL", 4 * sizeof(char16_t)) == 0; }

    // The value behind DEFAULT: most often a bare NULL, taken without the value reader.
    QStringView DefaultValue()
    {
        const QString &text = text_.Text();
        const qsizetype at = text_.Pos, size = text.size();
        if (at + 4 <= size && IsNullWord(QStringView(text).utf16() + at)) {
            // Where the value reader ends a bare word.
            const char16_t next = at + 4 < size ? text.at(at + 4).unicode() : u',';
            if (next == u',' || next == u')' || next == u' ' || next == u'\n' || next == u'\r') {
                text_.Pos = at + 4;
                return QStringView(text).mid(at, 4);
            }
        }
        return ReadRawValueView(text_);
    }

    void ReadColumn()
    {
        auto read = table_.GetBaseFields()->MakeRead<TCBaseTableField>();
        TCBaseTableField &column = *read;
        column.Name = Identifier();
        column.OriginalName = pool_.Share(column.Name);
        ParseColumnTypeHere(text_, column, &pool_);
        // A new column defaults to DEFAULT NULL; a definition without the clause has none.
        column.Default.clear();
        // The extra clauses are mostly one run, taken as it stands; more are put together
        // aside and then pooled (a pooled text that grows copies all of its block before it).
        qsizetype extraFrom = -1, extraEnd = -1;
        int runs = 0;
        QStringView firstRun;
        auto flushExtra = [&] {
            if (extraFrom < 0)
                return;
            const QStringView run = SliceView(extraFrom, extraEnd);
            if (runs == 0) {
                firstRun = run;
            } else {
                if (runs == 1) {
                    joined_.resize(0);
                    joined_ += firstRun;
                }
                joined_ += u' ';
                joined_ += run;
            }
            ++runs;
            extraFrom = -1;
        };
        // Every clause is left with the blanks behind it skipped, as the type is.
        for (;;) {
            if (AtDefinitionEnd())
                break;
            const qsizetype at = text_.Pos;
            // The clause's first letter picks the keywords worth a try.
            const char16_t letter = text_.Peek().unicode() & ~char16_t(0x20);
            if (letter == u'C' && SkipWord(u"CHARACTER"sv, u"SET"sv)) {
                SetColumnCharset(column, Identifier());
            } else if (letter == u'C' && SkipWord(u"CHARSET"sv)) {
                SetColumnCharset(column, Identifier());
            } else if (letter == u'C' && SkipWord(u"COLLATE"sv)) {
                column.Collation = Identifier();
            } else if (letter == u'C' && SkipWord(u"COMMENT"sv)) {
                column.Comment = LiteralContent(ReadRawValueView(text_));
                text_.Trim();
            } else if (letter == u'N' && SkipWord(u"NOT"sv, u"NULL"sv)) {
                column.NullAllowed = false;
            } else if (letter == u'N' && SkipWord(u"NULL"sv)) {
                column.NullAllowed = true;
            } else if (letter == u'A' && SkipWord(u"AUTO_INCREMENT"sv)) {
                column.AutoIncrement = true;
            } else if (letter == u'D' && SkipWord(u"DEFAULT"sv)) {
                const QStringView value = DefaultValue();
                text_.Trim();
                if (text_.SkipKeyword(u"ON UPDATE")) {
                    scratch_.resize(0);
                    scratch_ += value;
                    scratch_ += QLatin1StringView(" ON UPDATE ");
                    scratch_ += ReadRawValueView(text_);
                    text_.Trim();
                    column.Default = pool_.Add(scratch_);
                } else if (value.size() == 4 && IsNullWord(value.utf16())) {
                    column.Default = QStringLiteral("NULL"); // most columns: no copy needed
                } else {
                    column.Default = pool_.Add(value);
                }
            } else {
                // Generated columns, INVISIBLE, COMPRESSED, CHECK, system versioning, ...
                if (extraFrom < 0)
                    extraFrom = at;
                ReadToken(text_);
                extraEnd = text_.Pos;
                text_.Trim();
                continue;
            }
            if (text_.Pos == at)
                Fail(QStringLiteral("unexpected text in the definition of column \"%1\"").arg(column.Name));
            flushExtra();
        }
        flushExtra();
        if (runs != 0)
            column.Extra = pool_.Add(runs == 1 ? firstRun : QStringView(joined_));
        table_.GetBaseFields()->AppendRead(std::move(read));
    }

    void ReadKey(qsizetype from, const QString &constraintName)
    {
        auto read = std::make_unique<TCIndex>(table_.Indices.get());
        TCIndex &index = *read;
        index.Primary = text_.SkipKeyword(u"PRIMARY");
        index.Spatial = text_.SkipKeyword(u"SPATIAL");
        index.Unique = text_.SkipKeyword(u"UNIQUE");
        index.Fulltext = text_.SkipKeyword(u"FULLTEXT");
        if (!text_.SkipKeyword(u"KEY"))
            text_.SkipKeyword(u"INDEX");
        if (text_.Peek() != u'(' && !text_.StartsWith(u"USING ") && !text_.StartsWith(u"TYPE "))
            index.Name = ReadIdentifier(text_);
        if (index.Name.isEmpty() && !index.Primary)
            index.Name = constraintName;
        index.OriginalName = index.Name;
        if (text_.SkipKeyword(u"USING") || text_.SkipKeyword(u"TYPE"))
            index.IndexType = ReadWord(text_);
        if (!text_.SkipChar(u'('))
            Fail(QStringLiteral("the column list of a key is missing"));
        for (;;) {
            text_.Trim();
            if (text_.AtEnd())
                Fail(QStringLiteral("the column list of a key is not closed"));
            if (text_.Peek() == u')') {
                text_.Advance();
                break;
            }
            if (text_.Peek() == u'(') {
                // A key over an expression: the model has no column for it.
                table_.RawDefinitions.append(SkipDefinition(from));
                return;
            }
            TCIndexColumn column(index.Columns.get());
            // The name is only looked up: no copy of it.
            const QStringView name = ReadIdentifierView(text_, scratch_);
            column.Field = table_.BaseFieldByName(QString::fromRawData(name.data(), name.size()));
            if (text_.Peek() == u'(') {
                text_.Advance();
                const qsizetype close = text_.Text().indexOf(u')', text_.Pos);
                if (close < 0)
                    Fail(QStringLiteral("a key prefix is not closed"));
                bool ok = false;
                column.Length = text_.Text().mid(text_.Pos, close - text_.Pos).trimmed().toInt(&ok);
                if (!ok)
                    Fail(QStringLiteral("a key prefix length is no number"));
                text_.Pos = close + 1;
                text_.Trim();
            }
            if (text_.SkipKeyword(u"DESC"))
                column.Descending = true;
            else
                text_.SkipKeyword(u"ASC");
            index.Columns->AddColumn(column);
            if (!text_.SkipChar(u',') && text_.Peek() != u')')
                Fail(QStringLiteral("\",\" or \")\" expected in a key"));
        }
        qsizetype extraFrom = -1, extraEnd = -1;
        for (;;) {
            text_.Trim();
            if (AtDefinitionEnd())
                break;
            if (extraFrom < 0 && index.IndexType.isEmpty()
                && (text_.SkipKeyword(u"USING") || text_.SkipKeyword(u"TYPE"))) {
                index.IndexType = ReadWord(text_);
                index.IndexTypeAfter = true;
                continue;
            }
            // COMMENT '...', IGNORED, KEY_BLOCK_SIZE=..., WITH PARSER ...
            if (extraFrom < 0)
                extraFrom = text_.Pos;
            ReadToken(text_);
            extraEnd = text_.Pos;
        }
        if (extraFrom >= 0)
            index.Extra = Slice(extraFrom, extraEnd);
        index.Unique = index.Unique || index.Primary;
        table_.Indices->AddRead(std::move(read));
    }

    // A bare word run of an option the model does not know ends before one it knows.
    static bool KnownOption(const TSQLCursor &text)
    {
        for (const char16_t *keyword : {u"ENGINE", u"TYPE", u"DEFAULT", u"CHARSET", u"CHARACTER SET", u"COLLATE",
                                        u"PACK_KEYS", u"COMMENT", u"AUTO_INCREMENT", u"ROW_FORMAT", u"PARTITION",
                                        u"WITH SYSTEM VERSIONING"}) {
            if (text.AtKeyword(keyword))
                return true;
        }
        return false;
    }

    // The value behind an option word, with or without "=".
    QString OptionValue()
    {
        text_.SkipChar(u'=');
        return ReadRawValue(text_);
    }

    void ReadOptions()
    {
        for (;;) {
            text_.Trim();
            while (text_.Peek() == u',')
                text_.SkipChar(u',');
            if (text_.AtEnd())
                break;
            const qsizetype from = text_.Pos;
            if (text_.SkipKeyword(u"ENGINE") || text_.SkipKeyword(u"TYPE")) {
                const QString name = StringLiteralValue(OptionValue());
                table_.Engine = connection_ ? connection_->EngineByName(name) : nullptr;
                if (!table_.Engine)
                    table_.RawOptions.append(Slice(from, text_.Pos));
            } else if (text_.SkipKeyword(u"DEFAULT CHARSET") || text_.SkipKeyword(u"DEFAULT CHARACTER SET")
                       || text_.SkipKeyword(u"CHARSET") || text_.SkipKeyword(u"CHARACTER SET")) {
                table_.SetDefaultCharset(StringLiteralValue(OptionValue()));
            } else if (text_.SkipKeyword(u"DEFAULT COLLATE") || text_.SkipKeyword(u"COLLATE")) {
                table_.Collation = StringLiteralValue(OptionValue());
            } else if (text_.SkipKeyword(u"PACK_KEYS")) {
                const QString value = OptionValue();
                table_.PackKeys = value == u"0" ? pkUnpacked : value == u"1" ? pkPacked : pkDefault;
            } else if (text_.SkipKeyword(u"COMMENT")) {
                table_.Comment = StringLiteralValue(OptionValue());
            } else if (text_.SkipKeyword(u"AUTO_INCREMENT")) {
                bool ok = false;
                table_.AutoIncrement = OptionValue().toULongLong(&ok);
                if (!ok)
                    Fail(QStringLiteral("AUTO_INCREMENT is no number"));
                table_.AutoIncrementInText = true;
            } else if (text_.SkipKeyword(u"ROW_FORMAT")) {
                const TCRowType rowType = StrToRowType(OptionValue());
                if (rowType == rfUnknown) {
                    table_.RawOptions.append(Slice(from, text_.Pos));
                } else {
                    table_.RowType = rowType;
                    table_.RowTypeInText = true;
                }
            } else if (text_.StartsWith(u"PARTITION", Qt::CaseSensitive) && table_.Partitions) {
                table_.Partitions->Read(text_);
                if (text_.Pos == from)
                    Fail(QStringLiteral("PARTITION BY expected"));
            } else {
                // PAGE_CHECKSUM=1, SEQUENCE=1, `ENCRYPTED`=YES, UNION=(...), WITH SYSTEM
                // VERSIONING, DATA DIRECTORY='...': kept as written.
                bool words = false;
                for (;;) {
                    text_.Trim();
                    if (text_.AtEnd() || text_.Peek() == u'=' || text_.Peek() == u',' || (words && KnownOption(text_)))
                        break;
                    ReadToken(text_);
                    words = true;
                    if (text_.Text().at(text_.Pos - 1) == u')')
                        break;
                }
                if (text_.SkipChar(u'='))
                    ReadRawValue(text_);
                if (text_.Pos == from)
                    Fail(QStringLiteral("unexpected text among the table options"));
                table_.RawOptions.append(Slice(from, text_.Pos));
            }
        }
    }

    // The columns were all made by this reading: their flags start clear.
    void SetKeyFlags()
    {
        const TCIndices &indices = *table_.Indices;
        for (int k = 0; k < indices.GetCount(); ++k) {
            const TCIndex *index = indices.GetIndex(k);
            if (k != 0 && !index->Unique)
                continue;
            for (int c = 0; c < index->Columns->GetCount(); ++c)
                if (TCField *field = index->Columns->GetColumn(c)->Field) {
                    field->InUniqueKey = true;
                    if (k == 0)
                        field->InPrimaryKey = true;
                }
        }
    }

    TCBaseTable &table_;
    TSQLCursor &text_;
    TCConnection *connection_;
    TCTextPool pool_;
    QString scratch_;
    // The code pages of the character sets named so far.
    std::vector<std::pair<QString, unsigned int>> codePages_;
    // The runs of a column's extra clauses; its room is kept from column to column.
    QString joined_;
};

} // namespace

bool TCBaseTable::ParseCreateTable(const QString &sql)
{
    const QString trimmed = sql.trimmed();
    if (trimmed.isEmpty()) {
        Parsed = false;
        return false;
    }
    TCConnection *connection = Database ? Database->Connection() : nullptr;
    if (connection && Database && connection->ServerVersion < 40101)
        SetDefaultCharset(Database->GetDefaultCharset());
    // Version comments as this server runs them; without a server, as the newest would.
    TSQLCursor text(trimmed.endsWith(u';') ? trimmed.chopped(1) : trimmed);
    text.ReadComments(connection ? connection->ServerVersion : 0, connection ? connection->IsMariaDB() : true);
    // A reading that failed before leaves nothing to add to.
    fields_->Clear();
    // About the columns a text of that length holds (a server's column line is rarely shorter);
    // a wrong guess only costs room or another piece of the block.
    fields_->ExpectRead(qMin<qsizetype>(text.Text().size() / 32 + 8, 4096));
    Indices->Clear();
    ForeignKeys->Clear();
    if (Partitions)
        Partitions->Clear();
    RawDefinitions.clear();
    RawOptions.clear();
    const bool skipRead = SkipRead;
    // Binding key columns by name must not read the table again.
    SkipRead = true;
    TCreateTableReader reader(*this, text, connection);
    try {
        reader.Read();
    } catch (const EConvertError &error) {
        SkipRead = skipRead;
        Parsed = false;
        reader.Fail(QString::fromUtf8(error.what()));
    } catch (...) {
        SkipRead = skipRead;
        Parsed = false;
        throw;
    }
    SkipRead = skipRead;
    ForeignKeys->Valid = true;
    Parsed = true;
    return true;
}

} // namespace vx
