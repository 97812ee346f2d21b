#include "settings/Language.h"

#include "access/CodePage.h"
#include "resources/BuiltInTexts.h"
#include "settings/IniFile.h"
#include "settings/ProblemLog.h"

#include <QFile>

#include <optional>

namespace vx {

namespace {

const QString kFontSection = QStringLiteral("Font");
const QString kCodePageKey = QStringLiteral("CodePage");
const QString kLanguageSection = QStringLiteral("Language");
const QString kLanguageIdKey = QStringLiteral("LanguageId");
const QString kStringsSection = QStringLiteral("Strings");

constexpr unsigned kCodePageLatin1 = 28591;

// How many ignored keys a report names; a hostile file could have millions.
constexpr int kReportedKeys = 5;

// The platform's Trim: blanks and every control character below U+0020, nothing else (an
// ideographic space U+3000 at either end belongs to the text).
QString TrimControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

// One pass is the same as replacing all "\n" and then all "\r": the two can never overlap.
QString ReplaceEscapes(const QString &text)
{
    if (!text.contains(QLatin1Char('\\')))
        return text;
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            if (next == QLatin1Char('n') || next == QLatin1Char('r')) {
                result.append(next == QLatin1Char('n') ? QLatin1Char('\n') : QLatin1Char('\r'));
                ++i;
                continue;
            }
        }
        result.append(text[i]);
    }
    return result;
}

// Trimming comes before the escapes, so a text ending in "\n" keeps its line feed.
QString Prepare(const QString &text) { return ReplaceEscapes(TrimControls(text)); }

// A key that is a decimal number (optional sign, ASCII digits), saturated to the int range;
// nullopt for any other key.
std::optional<qint64> ParseDecimal(QStringView key)
{
    bool negative = false;
    if (key.startsWith(QLatin1Char('-')) || key.startsWith(QLatin1Char('+'))) {
        negative = key.front() == QLatin1Char('-');
        key = key.mid(1);
    }
    if (key.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : key) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        // Saturate: anything this large is out of range anyway.
        if (value <= 0x7FFFFFFF)
            value = value * 10 + (c.unicode() - u'0');
    }
    return negative ? -value : value;
}

bool IsBase64(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// iconv's UTF-7 decoder rejects a raw "\" and "~", which Windows writes unencoded, and which
// the escapes need. Both end a base64 run, so the pieces between them decode on their own.
QString DecodeUtf7(const QByteArray &bytes)
{
    QString result;
    qsizetype start = 0;
    bool inBase64 = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inBase64) {
            if (IsBase64(c))
                continue;
            inBase64 = false;
            if (c == '-')
                continue;
        } else if (c == '+') {
            inBase64 = true; // "+-" is a plain "+": the "-" ends the run at once
            continue;
        }
        if (c == '\\' || c == '~') {
            result += CodePage::Decode(QByteArrayView(bytes).sliced(start, i - start), CP_UTF7);
            result += QLatin1Char(c);
            start = i + 1;
        }
    }
    result += CodePage::Decode(QByteArrayView(bytes).sliced(start), CP_UTF7);
    return result;
}

std::optional<unsigned> ParseCodePage(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const unsigned value = text->toUInt(&ok, 10);
    return ok ? std::optional<unsigned>(value) : std::nullopt;
}

} // namespace

TPLanguage::TPLanguage(const QString &fileName) : fileName_(fileName)
{
    // A missing file is no error: every text is the built-in one.
    if (fileName.isEmpty() || !QFile::exists(fileName))
        return;

    // The code page is needed to decode the file, so read it before the rest.
    const std::optional<unsigned> declared = ParseCodePage(IniFile::PeekString(fileName, kFontSection, kCodePageKey));
    // Without a declared code page, UTF-8 when the bytes are valid UTF-8, else Windows-1252:
    // the system's ANSI code page on the platform the files were written for. UTF-7 is plain
    // ASCII on disk: parse it as Latin-1 and decode each text on its own.
    const bool utf7 = declared == CP_UTF7;
    const IniFile ini(fileName, utf7 ? kCodePageLatin1 : declared.value_or(IniFile::AutoDetect));
    if (!ini.ErrorString().isEmpty()) {
        Report(QStringLiteral("The language file \"%1\" is not used: %2").arg(fileName, ini.ErrorString()));
        return;
    }

    codePage_ = declared.value_or(ini.CodePage());
    if (!CodePage::IsKnown(codePage_) && codePage_ != CP_ACP)
        Report(QStringLiteral("The language file \"%1\" names the unknown code page %2; its texts are read as Latin-1.")
                   .arg(fileName, QString::number(codePage_)));
    languageId_ = ini.ReadInteger(kLanguageSection, kLanguageIdKey, 0);

    // The whole file was decoded before parsing, so the escapes are replaced in characters,
    // not bytes: a double-byte character whose trail byte is "\" stays intact. A byte order
    // mark overrides a declared UTF-7.
    const bool decodeUtf7 = utf7 && ini.CodePage() == kCodePageLatin1;
    int ignored = 0;
    QStringList ignoredKeys;
    for (const IniFile::KeyValue &line : ini.ReadSectionValues(kStringsSection)) {
        const std::optional<qint64> number = ParseDecimal(line.Key);
        if (!number)
            continue;
        if (*number < 1 || *number > kMaxTextNumber) {
            if (ignored++ < kReportedKeys)
                ignoredKeys.append(line.Key);
            continue;
        }
        // A later line with the same number wins, even an empty one (which means "built-in").
        if (line.Value.isEmpty())
            strings_.remove(int(*number));
        else
            strings_.insert(int(*number), Prepare(decodeUtf7 ? DecodeUtf7(line.Value.toLatin1()) : line.Value));
    }
    if (ignored > 0) {
        const QString more = ignored > kReportedKeys ? QStringLiteral(", ...") : QString();
        Report(QStringLiteral("The language file \"%1\" has %2 text(s) with a number outside 1 to %3, "
                              "which are ignored: %4%5")
                   .arg(fileName, QString::number(ignored), QString::number(kMaxTextNumber),
                        ignoredKeys.join(QLatin1String(", ")), more));
    }
}

QString TPLanguage::LoadStr(int number) const
{
    const auto found = strings_.constFind(number);
    if (found != strings_.constEnd())
        return *found;
    return Prepare(BuiltInText(number));
}

void TPLanguage::Report(const QString &message)
{
    problems_.append(message);
    TProblemLog::Shared().Add(QStringLiteral("Language"), message);
}

QString LoadStr(const TPLanguage *language, int number, const QString &p1, const QString &p2, const QString &p3)
{
    QString text = language ? language->LoadStr(number) : Prepare(BuiltInText(number));
    // In this order, so a "%2" or "%3" that p1 brings in is replaced too.
    text.replace(QLatin1String("%1"), p1);
    text.replace(QLatin1String("%2"), p2);
    text.replace(QLatin1String("%3"), p3);
    return text;
}

} // namespace vx
