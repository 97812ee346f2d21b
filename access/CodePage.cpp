/*
 * Converts between UTF-16 text and the bytes of numbered code pages, and maps character set names
 * to those numbers. Encode and Decode handle UTF-8 and Latin-1 directly and look the others up in
 * a table whose row drives an iconv conversion. Encoding is strict and throws at the first
 * character that does not fit, while decoding puts U+FFFD in place of bad bytes and carries on.
 * Descriptors are cached per thread and reset before reuse; a second set, shared under a mutex,
 * only keeps the converter modules loaded.
 */
#include "access/CodePage.h"

#include "access/Errors.h"

#include <QStringDecoder>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <iterator>
#include <mutex>
#include <unordered_map>

namespace vx::CodePage {

namespace {

// True ISO-8859-1, where byte and code point are equal. The name "latin1" does not lead here:
// kMimeNames sends it to 1252.
constexpr unsigned CP_LATIN1 = 28591;

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
// The byte order is spelled out because plain "UTF-16" makes iconv write or expect a byte order
// mark; this way the buffers are exactly QString's own units.
constexpr const char *kNativeUtf16 = "UTF-16LE";
#else
constexpr const char *kNativeUtf16 = "UTF-16BE";
#endif

// One supported code page. The row's position in kCodePages also matters, since PinConverter uses
// it as an index.
struct CodePageInfo {
    unsigned codePage;
    const char *iconvName;
    // Bytes skipped past an undecodable sequence, so fixed-width encodings stay aligned.
    unsigned unit;
    // Upper bound of output bytes per UTF-16 unit, to size the buffer in one go.
    unsigned maxBytesPerUnit;
};

// A code page is known exactly when it has a row here. maxBytesPerUnit is only a first estimate
// for the output buffer, as EncodeIconv grows it when needed; unit matters for correctness,
// because a wrong value would shift every character after a bad one.
constexpr CodePageInfo kCodePages[] = {
    {CP_ACP, "UTF-8", 1, 3},
    {65000, "UTF-7", 1, 5},
    {65001, "UTF-8", 1, 3},
    {1252, "CP1252", 1, 1},
    {28591, "ISO-8859-1", 1, 1},
    {28592, "ISO-8859-2", 1, 1},
    {28599, "ISO-8859-9", 1, 1},
    {28603, "ISO-8859-13", 1, 1},
    {28597, "ISO-8859-7", 1, 1},
    {28598, "ISO-8859-8", 1, 1},
    {20127, "ASCII", 1, 1},
    {20866, "KOI8-R", 1, 1},
    {21866, "KOI8-U", 1, 1},
    {1250, "CP1250", 1, 1},
    {1251, "CP1251", 1, 1},
    {1256, "CP1256", 1, 1},
    {1257, "CP1257", 1, 1},
    {850, "CP850", 1, 1},
    {852, "CP852", 1, 1},
    {866, "CP866", 1, 1},
    {932, "CP932", 1, 2},
    {51932, "EUC-JP", 1, 3},
    {20932, "EUC-JP-MS", 1, 3},
    {949, "CP949", 1, 2},
    {936, "CP936", 1, 2},
    {950, "BIG5", 1, 2},
    {874, "CP874", 1, 1},
    {10000, "MACINTOSH", 1, 1},
    {10029, "MAC-CENTRALEUROPE", 1, 1},
    {1200, "UTF-16LE", 2, 2},
    {1201, "UTF-16BE", 2, 2},
    {12000, "UTF-32LE", 4, 4},
    {12001, "UTF-32BE", 4, 4},
};

struct MimeName {
    const char *name; // lower case
    unsigned codePage;
};

// Several names may share a number, and each number used here needs a row in kCodePages or Encode
// will throw for it. Names must be in lower case: the lookup folds only the caller's text, so an
// entry with a capital would never match.
constexpr MimeName kMimeNames[] = {
    {"utf-7", 65000},       {"utf-8", 65001},       {"utf8mb3", 65001},
    {"utf8mb4", 65001},     {"latin1", 1252},       {"iso-8859-1", 28591},
    {"windows-1252", 1252}, {"cp1252", 1252},       {"latin2", 28592},
    {"iso-8859-2", 28592},  {"latin5", 28599},      {"iso-8859-9", 28599},
    {"latin7", 28603},      {"iso-8859-13", 28603}, {"greek", 28597},
    {"iso-8859-7", 28597},  {"hebrew", 28598},      {"iso-8859-8", 28598},
    {"ascii", 20127},       {"us-ascii", 20127},    {"koi8-r", 20866},
    {"koi8r", 20866},       {"koi8-u", 21866},      {"koi8u", 21866},
    {"koi8-ru", 21866},     {"windows-1250", 1250}, {"cp1250", 1250},
    {"windows-1251", 1251}, {"cp1251", 1251},       {"x-cp1251", 1251},
    {"windows-1256", 1256}, {"cp1256", 1256},       {"windows-1257", 1257},
    {"cp1257", 1257},       {"cp850", 850},         {"ibm850", 850},
    {"cp852", 852},         {"ibm852", 852},        {"cp866", 866},
    {"ibm866", 866},        {"csshiftjis", 932},    {"shift_jis", 932},
    {"sjis", 932},          {"cp932", 932},         {"euc-jp", 51932},
    {"ujis", 51932},        {"eucjpms", 20932},     {"euc-kr", 949},
    {"euckr", 949},         {"gbk", 936},           {"gb2312", 936},
    {"big5", 950},          {"tis620", 874},        {"tis-620", 874},
    {"macroman", 10000},    {"macce", 10029},       {"ucs2", 1201},
    {"utf16", 1201},        {"utf-16", 1201},       {"utf16le", 1200},
    {"utf32", 12001},
};

const CodePageInfo *Find(unsigned codePage)
{
    for (const CodePageInfo &info : kCodePages) {
        if (info.codePage == codePage)
            return &info;
    }
    return nullptr;
}

bool IsUtf8(unsigned codePage) { return codePage == CP_UTF8 || codePage == CP_ACP; }

// iconv_open reports failure as -1, not null, which leaves null free to mean "not tried yet" in
// PinConverter.
const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);

enum class Direction { ToCodePage, FromCodePage };

iconv_t OpenDescriptor(const CodePageInfo &info, Direction direction)
{
    return direction == Direction::ToCodePage ? iconv_open(info.iconvName, kNativeUtf16)
                                              : iconv_open(kNativeUtf16, info.iconvName);
}

// glibc unloads a converter module when its last descriptor closes, which happens whenever a
// worker thread ends. One descriptor per converter stays open for the life of the process so
// modules are loaded once; it also spares thread sanitizer runs a load/unload race inside
// the dynamic loader that it cannot see is locked. Never closed on purpose.
void PinConverter(const CodePageInfo &info, Direction direction)
{
    static std::mutex mutex;
    static iconv_t pinned[std::size(kCodePages)][2] = {};
    const std::lock_guard lock(mutex);
    // The subtraction gives the row number, so info must be a reference into kCodePages; a copy of
    // a row would index outside the array. A failed open stores -1, which is not null, and is
    // therefore not tried again.
    iconv_t &slot = pinned[&info - kCodePages][direction == Direction::FromCodePage];
    if (!slot)
        slot = OpenDescriptor(info, direction);
}

// Per thread, because an iconv descriptor carries conversion state.
class DescriptorCache {
public:
    DescriptorCache() = default;
    // Not copyable: two caches holding the same descriptors would close them twice.
    DescriptorCache(const DescriptorCache &) = delete;
    DescriptorCache &operator=(const DescriptorCache &) = delete;
    ~DescriptorCache()
    {
        for (const auto &entry : descriptors_) {
            if (entry.second != kNoDescriptor)
                iconv_close(entry.second);
        }
    }

    // kNoDescriptor when the system cannot convert this code page; that is remembered too.
    iconv_t Get(const CodePageInfo &info, Direction direction)
    {
        // The lowest bit holds the direction, so both directions of a page get their own entry:
        // 1251 gives 2502 for encoding and 2503 for decoding.
        const quint64 key = (quint64(info.codePage) << 1) | (direction == Direction::FromCodePage);
        auto it = descriptors_.find(key);
        if (it == descriptors_.end()) {
            // Pinned before this thread opens its own descriptor, so the module is already held
            // when the thread ends and closes its copy.
            PinConverter(info, direction);
            it = descriptors_.emplace(key, OpenDescriptor(info, direction)).first;
        }
        if (it->second != kNoDescriptor)
            iconv(it->second, nullptr, nullptr, nullptr, nullptr); // drop state an earlier call left behind
        return it->second;
    }

private:
    std::unordered_map<quint64, iconv_t> descriptors_;
};

iconv_t Descriptor(const CodePageInfo &info, Direction direction)
{
    // The descriptor belongs to the calling thread's cache: use it on this thread only and do not
    // close it. The next request for the same page and direction resets it.
    thread_local DescriptorCache cache;
    return cache.Get(info, direction);
}

// The code point starting at index; a lone surrogate comes back as itself.
char32_t CodePointAt(QStringView text, qsizetype index)
{
    const char16_t unit = text[index].unicode();
    if (QChar::isHighSurrogate(unit) && index + 1 < text.size() && text[index + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(unit, text[index + 1].unicode());
    return unit;
}

// A surrogate is lone when its other half is not directly beside it: a high one needs a low one
// after it, a low one a high one before it. The ends of the text count as a missing partner.
bool IsLoneSurrogate(QStringView text, qsizetype index)
{
    const char16_t unit = text[index].unicode();
    if (QChar::isHighSurrogate(unit))
        return index + 1 >= text.size() || !text[index + 1].isLowSurrogate();
    if (QChar::isLowSurrogate(unit))
        return index == 0 || !text[index - 1].isHighSurrogate();
    return false;
}

[[noreturn]] void ThrowAt(QStringView text, qsizetype index, unsigned codePage)
{
    // The whole code point is reported, not just the unit at index. The hex is padded to four
    // digits, so U+0141 keeps its zero while U+1F600 has five digits anyway.
    const char32_t character = CodePointAt(text, index);
    const QString hex = QString::number(quint32(character), 16).toUpper().rightJustified(4, u'0');
    if (IsLoneSurrogate(text, index)) {
        throw ECodePageError(
            QStringLiteral("The text contains a lone UTF-16 surrogate (U+%1), which cannot be represented in code page %2.")
                .arg(hex)
                .arg(codePage),
            character, codePage);
    }
    throw ECodePageError(QStringLiteral("The character \"%1\" (U+%2) cannot be represented in code page %3.")
                             .arg(QString::fromUcs4(&character, 1), hex)
                             .arg(codePage),
                         character, codePage);
}

// No character is to blame here, so the error carries 0 in its place.
[[noreturn]] void ThrowUnknown(unsigned codePage)
{
    throw ECodePageError(QStringLiteral("Code page %1 is not supported.").arg(codePage), 0, codePage);
}

QByteArray EncodeUtf8(QStringView text, unsigned codePage)
{
    // toUtf8() would quietly replace a lone surrogate.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isSurrogate()) {
            if (IsLoneSurrogate(text, i))
                ThrowAt(text, i, codePage);
            // The low half was checked together with its high half, so the loop steps over it.
            if (text[i].isHighSurrogate())
                ++i;
        }
    }
    return text.toUtf8();
}

QByteArray EncodeLatin1(QStringView text, unsigned codePage)
{
    QByteArray result(text.size(), Qt::Uninitialized);
    char *out = result.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // Units up to 0xFF are their own Latin-1 byte: U+00E9 becomes E9, while U+20AC throws. A
        // surrogate pair stops at its high half, from which ThrowAt reads the full character.
        if (unit > 0xFF)
            ThrowAt(text, i, codePage);
        out[i] = char(unit);
    }
    return result;
}

QByteArray EncodeIconv(QStringView text, const CodePageInfo &info)
{
    const iconv_t cd = Descriptor(info, Direction::ToCodePage);
    if (cd == kNoDescriptor)
        ThrowUnknown(info.codePage);

    // iconv() does not modify the input; its signature just predates const.
    char *const begin = reinterpret_cast<char *>(const_cast<char16_t *>(text.utf16()));
    char *in = begin;
    size_t inLeft = size_t(text.size()) * sizeof(char16_t);
    // The extra 16 bytes leave room for the closing shift sequence and keep the buffer from being
    // empty for empty text, since doubling a size of 0 would never make progress.
    QByteArray result(text.size() * qsizetype(info.maxBytesPerUnit) + 16, Qt::Uninitialized);
    qsizetype produced = 0;

    for (;;) {
        // Recomputed on every round, because a resize may have moved the buffer.
        char *out = result.data() + produced;
        size_t outLeft = size_t(result.size() - produced);
        // Once the input is used up, a null input flushes the shift state (UTF-7).
        const bool flushing = inLeft == 0;
        const size_t rc = flushing ? iconv(cd, nullptr, nullptr, &out, &outLeft)
                                   : iconv(cd, &in, &inLeft, &out, &outLeft);
        // Saved at once, before another call can overwrite errno.
        const int error = errno;
        produced = out - result.data();
        if (rc != size_t(-1)) {
            if (flushing)
                break;
            // Success means the input was consumed, so the next round finds inLeft at 0 and
            // flushes.
            continue;
        }
        // The output is full. What was converted so far is kept and in already points past it, so
        // the next round continues from there; this also covers a flush that ran out of room.
        if (error == E2BIG) {
            result.resize(result.size() * 2);
            continue;
        }
        if (flushing)
            break;
        // EILSEQ leaves the input on the unmappable character or lone surrogate; EINVAL on a
        // high surrogate that ends the text.
        ThrowAt(text, (in - begin) / qsizetype(sizeof(char16_t)), info.codePage);
    }
    result.truncate(produced);
    return result;
}

QString DecodeIconv(QByteArrayView bytes, const CodePageInfo &info)
{
    const iconv_t cd = Descriptor(info, Direction::FromCodePage);
    // Decoding falls back to Latin-1 when the system has no converter, where EncodeIconv throws in
    // the same case.
    if (cd == kNoDescriptor)
        return QString::fromLatin1(bytes);

    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    // No code page in the table yields more UTF-16 units than it has bytes.
    QString result(bytes.size() + 8, Qt::Uninitialized);
    qsizetype produced = 0; // in UTF-16 units

    // Grows the buffer itself, since iconv may have filled it exactly before the bad sequence was
    // met.
    const auto append = [&](char16_t unit) {
        if (produced == result.size())
            result.resize(result.size() * 2);
        result[produced++] = QChar(unit);
    };

    while (inLeft > 0) {
        char *const outBegin = reinterpret_cast<char *>(result.data());
        char *out = outBegin + produced * qsizetype(sizeof(char16_t));
        size_t outLeft = size_t(result.size() - produced) * sizeof(char16_t);
        const size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        const int error = errno;
        // Brought up to date before the error is handled, so that a replacement character lands
        // after the text already converted.
        produced = (out - outBegin) / qsizetype(sizeof(char16_t));
        if (rc != size_t(-1))
            break;
        if (error == E2BIG) {
            result.resize(result.size() * 2);
        } else if (error == EILSEQ) {
            append(QChar::ReplacementCharacter);
            // A bad UTF-32 value skips 4 bytes and the next read is still aligned; a single-byte
            // page skips 1. The minimum guards the end, where fewer bytes than a full unit may
            // remain.
            const size_t skip = std::min<size_t>(info.unit, inLeft);
            in += skip;
            inLeft -= skip;
        } else {
            // EINVAL: the data ends inside a character.
            append(QChar::ReplacementCharacter);
            break;
        }
    }
    result.truncate(produced);
    return result;
}

} // namespace

QByteArray IconvName(unsigned codePage)
{
    const CodePageInfo *info = Find(codePage);
    return info ? QByteArray(info->iconvName) : QByteArray();
}

bool IsKnown(unsigned codePage) { return Find(codePage) != nullptr; }

unsigned MimeCharsetToCodePage(QStringView name)
{
    // ASCII-only folding: Unicode folding would let e.g. U+017F match 's'.
    const auto matches = [name](const char *entry) {
        const qsizetype length = qsizetype(std::strlen(entry));
        if (length != name.size())
            return false;
        for (qsizetype i = 0; i < length; ++i) {
            char16_t c = name[i].unicode();
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c - u'A' + u'a');
            if (c != char16_t(entry[i]))
                return false;
        }
        return true;
    };
    for (const MimeName &entry : kMimeNames) {
        if (matches(entry.name))
            return entry.codePage;
    }
    return 0;
}

QByteArray Encode(QStringView text, unsigned codePage)
{
    // Comes before the table lookup so that CP_ACP and CP_UTF8 both get the surrogate check with
    // an exact position.
    if (IsUtf8(codePage))
        return EncodeUtf8(text, codePage);
    if (codePage == CP_LATIN1)
        return EncodeLatin1(text, codePage);
    const CodePageInfo *info = Find(codePage);
    if (!info)
        ThrowUnknown(codePage);
    return EncodeIconv(text, *info);
}

QString Decode(QByteArrayView bytes, unsigned codePage)
{
    if (IsUtf8(codePage))
        return QString::fromUtf8(bytes);
    const CodePageInfo *info = Find(codePage);
    // Unlike Encode, an unknown page is no error here: every byte becomes the character with the
    // same number, so text can still be shown.
    if (!info || codePage == CP_LATIN1)
        return QString::fromLatin1(bytes);
    return DecodeIconv(bytes, *info);
}

QString DecodeProviderText(const char *text)
{
    if (!text)
        return QString();
    const QByteArrayView bytes(text, qsizetype(std::strlen(text)));
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString is what runs the decoder, so hasError() means something only after
    // this line.
    QString decoded = utf8(bytes);
    if (!utf8.hasError())
        return decoded;
    // A lone byte E9, for example, is not valid UTF-8 and comes out as "é" here.
    return Decode(bytes, 1252);
}

} // namespace vx::CodePage
