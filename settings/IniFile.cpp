/*
 * Loads an INI file into memory, answers reads from that copy and writes the whole text back on
 * request. The constructor decodes the bytes, and Parse() splits them into sections of lines, each
 * line keeping its original text beside the trimmed key and value. Writes and deletions edit these
 * lines and set modified_; nothing reaches the disk until UpdateFile() runs. The unnamed first
 * section must stay in sections_, because Parse() and WriteString() use sections_.back() without a
 * check.
 */
#include "settings/IniFile.h"

#include "access/CodePage.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>


namespace vx {

using namespace Qt::StringLiterals;

namespace {

constexpr unsigned kCodePageLatin1 = 28591;
constexpr unsigned kCodePageWindows1252 = 1252;
constexpr unsigned kCodePageUtf16LE = 1200;
constexpr unsigned kCodePageUtf16BE = 1201;

// Day before month: "05/03/2024 14:07:09" is 5 March. Case matters here: MM is the month, mm the
// minutes, and hh without an AM/PM marker runs from 00 to 23.
const QString kDateTimeFormat = u"dd/MM/yyyy hh:mm:ss"_s;

// The profile functions trim blanks and tabs only; other white space (U+3000 in Japanese
// texts, for one) is part of the text.
bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == QChar(0x1A); }

QString TrimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin).toString();
}

bool SameName(const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

bool IsQuote(QChar c) { return c == u'"' || c == u'\''; }

bool EnclosedInQuotes(const QString &value)
{
    // The size test keeps a lone quote character from counting as both the opening and the closing
    // one.
    return value.size() >= 2 && IsQuote(value.front()) && value.front() == value.back();
}

QString Unquote(const QString &value) { return EnclosedInQuotes(value) ? value.mid(1, value.size() - 2) : value; }

bool HasLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

// Decimal, "$" hex or "0x" hex with an optional sign, as the platform's StrToInt reads them.
std::optional<int> ParseInteger(const QString &text)
{
    QStringView digits(text);
    bool negative = false;
    if (digits.startsWith(u'-') || digits.startsWith(u'+')) {
        negative = digits.front() == u'-';
        digits = digits.mid(1);
    }
    int base = 10;
    if (digits.startsWith(u'$')) {
        base = 16;
        digits = digits.mid(1);
    } else if (digits.startsWith(u"0x"_s, Qt::CaseInsensitive)) {
        base = 16;
        digits = digits.mid(2);
    }
    // The number parser would itself accept white space or a second sign, so the first character
    // after the prefix is checked here: "--5" and "$-1" are refused. A bare "-" or "$" leaves
    // nothing to parse and is refused too.
    if (digits.isEmpty() || !(digits.front().isDigit() || (base == 16 && digits.front().isLetter())))
        return std::nullopt;
    bool ok = false;
    const qulonglong magnitude = digits.toULongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    // Hex may use all 32 bits ("$FFFFFFFF" is -1); decimal must fit the signed range.
    const qulonglong limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    if (magnitude > limit)
        return std::nullopt;
    // Hex goes through 32 bits to get its sign: "$FFFFFFFF" becomes -1, and "-$10" becomes 16,
    // then -16. The 64-bit type lets the decimal magnitude 2147483648 be held before it is negated
    // to the lowest int.
    const qint64 value = base == 16 ? qint64(qint32(quint32(magnitude))) : qint64(magnitude);
    return int(negative ? -value : value);
}

// Picks the code page, reports it in used and returns the text without its byte order mark. A mark
// wins over the requested code page, so the request counts only for files without one.
QString Decode(QByteArray bytes, unsigned requested, unsigned &used)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        used = CP_UTF8;
        bytes.remove(0, 3);
    } else if (bytes.startsWith("\xFF\xFE")) {
        used = kCodePageUtf16LE;
        bytes.remove(0, 2);
    } else if (bytes.startsWith("\xFE\xFF")) {
        used = kCodePageUtf16BE;
        bytes.remove(0, 2);
    } else if (requested != IniFile::AutoDetect) {
        used = requested;
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8(bytes);
        // The bytes are decoded when the result is converted to QString above, so hasError() has
        // an answer only now. Plain ASCII passes as UTF-8; a Windows-1252 "é" (byte E9) followed
        // by an ASCII letter does not, and such a file falls through to 1252.
        if (!utf8.hasError()) {
            used = CP_UTF8;
            return text;
        }
        used = kCodePageWindows1252;
    }
    return CodePage::Decode(bytes, used);
}

} // namespace

IniFile::IniFile(const QString &fileName, unsigned codePage) : fileName_(fileName)
{
    // The section for lines before the first header exists even when the file is missing or
    // unreadable, so a new file can be built up with WriteString() alone.
    sections_.emplace_back();
    QFile file(fileName);
    if (!file.exists())
        return;
    // Set before the file is opened: a file that is there but cannot be read still counts as
    // existing, and readFailed_ later stops UpdateFile() from replacing it.
    existed_ = true;
    if (!file.open(QIODevice::ReadOnly)) {
        readFailed_ = true;
        error_ = u"The file \"%1\" cannot be read: %2"_s.arg(fileName, file.errorString());
        return;
    }
    Parse(Decode(file.readAll(), codePage, codePage_));
}

std::optional<QString> IniFile::PeekString(const QString &fileName, const QString &section, const QString &key)
{
    // Latin-1 gives every byte a character, so ASCII names and digits can be found whatever
    // ASCII-based code page the rest of the file uses.
    const IniFile file(fileName, kCodePageLatin1);
    // Tells a missing key (nullopt) from a key with an empty value (an empty string).
    if (!file.ValueExists(section, key))
        return std::nullopt;
    return file.ReadString(section, key, QString());
}

void IniFile::Parse(const QString &text)
{
    qsizetype start = 0;
    bool firstBreak = true;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        Line line;
        line.text = text.mid(start, end - start);
        if (end < text.size()) {
            // CR LF counts as one break; a lone CR or a lone LF also ends a line. Only the first
            // break sets crlf_, and UpdateFile() then uses that style for the whole file, so mixed
            // line ends become uniform on saving.
            const bool pair = text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n';
            if (firstBreak)
                crlf_ = pair;
            firstBreak = false;
            end += pair ? 2 : 1;
        }
        start = end;

        const QString trimmed = TrimBlanks(line.text);
        if (trimmed.startsWith(u'[')) {
            // Text after the "]" is left out of the name but stays in the header line: "[ Font ]
            // x" has "]" at 7, so the six characters from 1 are taken and trimmed to "Font".
            // Without a "]" the rest of the line is the name.
            qsizetype close = trimmed.indexOf(u']');
            if (close < 0)
                close = trimmed.size();
            Section section;
            section.name = TrimBlanks(QStringView(trimmed).mid(1, close - 1));
            section.header = line.text;
            sections_.push_back(std::move(section));
            continue;
        }
        if (!trimmed.isEmpty() && !trimmed.startsWith(u';')) {
            // Only the first "=" separates, so "a=b=c" is key "a" with value "b=c". A line without
            // "=" is a key with an empty value.
            const qsizetype equals = trimmed.indexOf(u'=');
            line.isKey = true;
            line.key = equals < 0 ? trimmed : TrimBlanks(QStringView(trimmed).left(equals));
            line.value = equals < 0 ? QString() : TrimBlanks(QStringView(trimmed).mid(equals + 1));
        }
        sections_.back().lines.push_back(std::move(line));
    }
}

// Goes through all sections of the same name, so a key in a repeated "[Name]" block is found as
// well. The pointer leads into sections_ and must not be kept across a write or deletion.
const IniFile::Line *IniFile::Find(const QString &section, const QString &key) const
{
    for (const Section &candidate : sections_) {
        if (candidate.name.isNull() || !SameName(candidate.name, section))
            continue;
        for (const Line &line : candidate.lines) {
            if (line.isKey && SameName(line.key, key))
                return &line;
        }
    }
    return nullptr;
}

// Returns only the first block of that name, which is where WriteString() adds a new key.
IniFile::Section *IniFile::FindSection(const QString &section)
{
    for (Section &candidate : sections_) {
        if (!candidate.name.isNull() && SameName(candidate.name, section))
            return &candidate;
    }
    return nullptr;
}

bool IniFile::SectionExists(const QString &section) const
{
    for (const Section &candidate : sections_) {
        if (candidate.name.isNull() || !SameName(candidate.name, section))
            continue;
        for (const Line &line : candidate.lines) {
            if (line.isKey)
                return true;
        }
    }
    return false;
}

bool IniFile::ValueExists(const QString &section, const QString &key) const { return Find(section, key) != nullptr; }

QString IniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Line *line = Find(section, key);
    return line ? Unquote(line->value) : defaultValue;
}

int IniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    const Line *line = Find(section, key);
    const std::optional<int> value = line ? ParseInteger(Unquote(line->value)) : std::nullopt;
    return value.value_or(defaultValue);
}

int IniFile::ReadInteger(const QString &section, const QString &key, int defaultValue, int minimum, int maximum) const
{
    const Line *line = Find(section, key);
    const std::optional<int> value = line ? ParseInteger(Unquote(line->value)) : std::nullopt;
    // Only a number that was read is capped. With limits 1 and 10, "50" gives 10, but "abc" gives
    // the default as it is, even one outside the limits.
    return value ? qBound(minimum, *value, maximum) : defaultValue;
}

bool IniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    // Words such as "true" or "yes" are not numbers, so they give the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

QDateTime IniFile::ReadDateTime(const QString &section, const QString &key, const QDateTime &defaultValue) const
{
    const QString text = ReadString(section, key, QString());
    if (text.isEmpty())
        return defaultValue;
    QDateTime value = QDateTime::fromString(text, kDateTimeFormat);
    // A date without a time is taken as midnight of that day.
    if (!value.isValid())
        value = QDateTime(QDate::fromString(text, u"dd/MM/yyyy"_s), QTime(0, 0));
    if (!value.isValid())
        value = QLocale().toDateTime(text, QLocale::ShortFormat);
    if (!value.isValid())
        value = QDateTime::fromString(text, Qt::ISODate);
    return value.isValid() ? value : defaultValue;
}

QStringList IniFile::ReadSections() const
{
    QStringList names;
    QSet<QString> seen;
    for (const Section &section : sections_) {
        // Case-folded names in the set make "[Font]" and "[FONT]" one entry, while the list keeps
        // the first spelling.
        if (!section.name.isNull() && !seen.contains(section.name.toCaseFolded())) {
            seen.insert(section.name.toCaseFolded());
            names.append(section.name);
        }
    }
    return names;
}

QStringList IniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    QSet<QString> seen;
    for (const Section &candidate : sections_) {
        if (candidate.name.isNull() || !SameName(candidate.name, section))
            continue;
        for (const Line &line : candidate.lines) {
            if (line.isKey && !seen.contains(line.key.toCaseFolded())) {
                seen.insert(line.key.toCaseFolded());
                keys.append(line.key);
            }
        }
    }
    return keys;
}

std::vector<IniFile::KeyValue> IniFile::ReadSectionValues(const QString &section) const
{
    std::vector<KeyValue> values;
    for (const Section &candidate : sections_) {
        if (candidate.name.isNull() || !SameName(candidate.name, section))
            continue;
        for (const Line &line : candidate.lines) {
            // Duplicates must stay in the list: TPLanguage lets the last line of a text number
            // win, whereas Find() takes the first.
            if (line.isKey)
                values.push_back({line.key, line.value});
        }
    }
    return values;
}

IniFile::Line IniFile::KeyLine(const QString &key, const QString &value)
{
    Line line;
    line.isKey = true;
    line.key = key;
    line.value = value;
    // Blanks around the "=" of a replaced line are not kept: "Key = 1" is written as "Key=1".
    line.text = key + u'=' + value;
    return line;
}

// All checks come before the first change, so a throw leaves the sections as they were.
void IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    const QString sectionName = TrimBlanks(section);
    const QString keyName = TrimBlanks(key);
    if (sectionName.isEmpty() || sectionName.contains(u']') || HasLineBreak(sectionName))
        throw EIniFileError(u"\"%1\" cannot be the name of a section in the file \"%2\"."_s.arg(section, fileName_));
    if (keyName.isEmpty() || keyName.contains(u'=') || keyName.startsWith(u';') ||
        keyName.startsWith(u'[') || HasLineBreak(keyName))
        throw EIniFileError(u"\"%1\" cannot be the name of a key in the file \"%2\"."_s.arg(key, fileName_));
    if (HasLineBreak(value))
        throw EIniFileError(u"The value of \"%1\" in section \"%2\" holds a line break, which an INI file "
                                           "cannot store; it was not written."_s
                                .arg(keyName, sectionName));

    // Reading trims blanks and drops one pair of enclosing quotes: protect such values.
    const QString stored = EnclosedInQuotes(value) || TrimBlanks(value) != value
                               ? u'"' + value + u'"'
                               : value;

    for (Section &candidate : sections_) {
        if (candidate.name.isNull() || !SameName(candidate.name, sectionName))
            continue;
        for (Line &line : candidate.lines) {
            // Replaces the first matching line, the one Find() reads, and keeps the file's
            // spelling of the key; later duplicates stay.
            if (line.isKey && SameName(line.key, keyName)) {
                Line replacement = KeyLine(line.key, stored);
                // Compares whole lines, so writing an identical line leaves modified_ alone and a
                // later save has nothing to do.
                if (replacement.text != line.text) {
                    line = std::move(replacement);
                    modified_ = true;
                }
                return;
            }
        }
    }

    Section *target = FindSection(sectionName);
    if (!target) {
        // A blank line between sections, as the platform writes them.
        Section &last = sections_.back();
        const bool fileEmpty = sections_.size() == 1 && last.lines.empty();
        // Adds the blank line only if the last section is a bare header or ends in a non-blank
        // line, so blank lines do not pile up.
        if (!fileEmpty && (last.lines.empty() ? !last.header.isNull() : !TrimBlanks(last.lines.back().text).isEmpty()))
            last.lines.emplace_back();
        Section added;
        added.name = sectionName;
        added.header = u'[' + sectionName + u']';
        sections_.push_back(std::move(added));
        // Taken after push_back(), which may move the sections and leave earlier pointers and
        // references such as last invalid.
        target = &sections_.back();
    }
    // After the section's last key; without keys, after its last non-blank line.
    qsizetype position = 0;
    // Searches backwards. For "a=1", "; note" and a blank line, the comment first gives position
    // 2, then the key gives 1 and ends the search, so the new key follows "a=1". Without the key
    // it would stay 2 and follow the comment.
    for (qsizetype i = qsizetype(target->lines.size()) - 1; i >= 0; --i) {
        if (target->lines[size_t(i)].isKey) {
            position = i + 1;
            break;
        }
        if (position == 0 && !TrimBlanks(target->lines[size_t(i)].text).isEmpty())
            position = i + 1;
    }
    target->lines.insert(target->lines.begin() + position, KeyLine(keyName, stored));
    modified_ = true;
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? u"1"_s : u"0"_s);
}

void IniFile::WriteDateTime(const QString &section, const QString &key, const QDateTime &value)
{
    // Milliseconds are not stored. An invalid date gives an empty text, for which ReadDateTime()
    // returns its default.
    WriteString(section, key, value.toString(kDateTimeFormat));
}

void IniFile::EraseSection(const QString &section)
{
    // Removes every block of that name with its comments. The unnamed first section never matches,
    // so sections_ cannot become empty.
    const auto removed = std::erase_if(sections_, [&](const Section &candidate) {
        return !candidate.name.isNull() && SameName(candidate.name, section);
    });
    if (removed > 0)
        modified_ = true;
}

void IniFile::DeleteKey(const QString &section, const QString &key)
{
    for (Section &candidate : sections_) {
        if (candidate.name.isNull() || !SameName(candidate.name, section))
            continue;
        // All duplicates have to go: if only the first were removed, Find() would return the next
        // one and the key would seem to have an old value.
        const auto removed =
            std::erase_if(candidate.lines, [&](const Line &line) { return line.isKey && SameName(line.key, key); });
        if (removed > 0)
            modified_ = true;
    }
}

bool IniFile::UpdateFile()
{
    // Without changes this succeeds and leaves the disk alone, even if the file is missing or
    // could not be read.
    if (!modified_)
        return true;
    if (readFailed_) {
        error_ = u"The file \"%1\" could not be read, so it is not overwritten."_s.arg(fileName_);
        return false;
    }
    const QString eol = crlf_ ? u"\r\n"_s : u"\n"_s;
    QString text;
    for (const Section &section : sections_) {
        if (!section.header.isNull())
            text += section.header + eol;
        for (const Line &line : section.lines)
            text += line.text + eol;
    }
    // The mark makes the next load decode the file as UTF-8 whatever code page is asked for, so a
    // file read as Windows-1252 changes its encoding with its first save.
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();

    // Checked now rather than taken from existed_, as the file may have appeared or gone since it
    // was loaded.
    const bool isNew = !QFileInfo::exists(fileName_);
    QSaveFile file(fileName_);
    // Unbuffered, so that a short write (disk full, size limit) shows in write()'s count
    // instead of being lost in a flush that commit() does not report.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error_ = u"The file \"%1\" cannot be written: %2"_s.arg(fileName_, file.errorString());
        return false;
    }
    // The mode is narrowed before any content is written, so the text never lies in a file that
    // others may read.
    if (isNew)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // QSaveFile writes to a temporary file that replaces the target only in commit(). After a
    // short write commit() is not reached, the temporary file is dropped and the old file stays
    // whole; modified_ stays set, so saving can be tried again.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        error_ = u"The file \"%1\" cannot be written: %2"_s.arg(fileName_, file.errorString());
        return false;
    }
    error_.clear();
    modified_ = false;
    existed_ = true;
    codePage_ = CP_UTF8;
    return true;
}

} // namespace vx
