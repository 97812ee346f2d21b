/*
 * Reads a text file in blocks, decodes them and keeps the text until an importer has consumed it.
 * DoOpenFile must come first, since it finds the byte-order mark and picks the decoder from it.
 * ReadContent then appends decoded text to content_, and the importer looks at Pending and takes
 * what it has finished with through Consume. Positions are counted from the start of the whole
 * text, as contentBase_ plus an index into content_, so they survive the removal of consumed text.
 * Place and UndecodableIn turn them into lines and bytes for messages.
 */
#include "tools/ImportFile.h"

#include "access/CodePage.h"
#include "model/ScriptCutter.h"

#include <QtEndian>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>

namespace vx {

namespace {

// iconv_open reports failure with this value, not with null.
const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

constexpr const char *NativeUtf16()
{
    // Naming the byte order keeps iconv from writing a byte-order mark, and the output can go
    // straight into a QString's storage.
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
}

bool IsUtf8(unsigned int codePage) { return codePage == CP_ACP || codePage == CP_UTF8; }

// How many bytes at the end of the text start a UTF-8 sequence that is not complete yet.
qsizetype IncompleteUtf8Tail(const QByteArray &bytes)
{
    const qsizetype size = bytes.size();
    // Three bytes back are enough, as the longest sequence has four and an incomplete one at most
    // three. For a tail of E2 82, the second step finds the lead E2 with length 3, more than the 2
    // bytes present, and returns 2; for E2 82 AC the third step returns 0.
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, size); ++back) {
        const unsigned char c = static_cast<unsigned char>(bytes[size - back]);
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: the lead lies further back
        const qsizetype length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

// Length of the valid UTF-8 sequence at i; 0 when none starts there.
int Utf8SequenceAt(const unsigned char *s, qsizetype n, qsizetype i)
{
    const unsigned char c = s[i];
    if (c < 0x80)
        return 1;
    int length = 0;
    // The range allowed for the second byte. Narrowing it after E0 and F0 shuts out overlong
    // forms, and after F4 code points past U+10FFFF. C0 and C1 could only start overlong forms, so
    // no branch takes them.
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        length = 2;
    else if (c == 0xE0)
        length = 3, low = 0xA0;
    else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
        length = 3;
    else if (c == 0xED)
        length = 3, high = 0x9F; // no surrogates
    else if (c == 0xF0)
        length = 4, low = 0x90;
    else if (c >= 0xF1 && c <= 0xF3)
        length = 4;
    else if (c == 0xF4)
        length = 4, high = 0x8F;
    else
        return 0;
    // The length test stands first so that no byte past the end is read.
    if (i + length > n || s[i + 1] < low || s[i + 1] > high)
        return 0;
    for (int k = 2; k < length; ++k)
        if ((s[i + k] & 0xC0) != 0x80)
            return 0;
    return length;
}

} // namespace

TTImportFile::TTImportFile(const QString &fileName, TCConnection &connection, TCDatabase *database,
                           unsigned int codePage)
    : TTImport(connection, database), FileName(fileName), CodePage(codePage)
{
}

TTImportFile::~TTImportFile()
{
    if (iconv_)
        iconv_close(static_cast<iconv_t>(iconv_));
}

// A byte-order mark wins over the chosen code page.
unsigned int TTImportFile::EffectiveCodePage() const { return UTF8 ? CP_UTF8 : utf16_ ? utf16_ : CodePage; }

bool TTImportFile::OpenFile(const QString &fileName, std::unique_ptr<QFile> &stream, TToolsError &error)
{
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(QIODevice::ReadOnly)) {
        error.ErrorType = teFile;
        error.ErrorMessage = file->errorString();
        return false;
    }
    FileSize = file->size();
    const QByteArray head = file->read(3);
    UTF8 = head == QByteArrayLiteral("\xEF\xBB\xBF");
    // FF FE marks little-endian UTF-16, code page 1200; FE FF marks big-endian, 1201.
    utf16_ = head.startsWith("\xFF\xFE") ? 1200 : head.startsWith("\xFE\xFF") ? 1201 : 0;
    FilePos = UTF8 ? 3 : utf16_ ? 2 : 0;
    // Starting behind the mark keeps the byte offsets in messages relative to the start of the
    // file.
    decoded_ = FilePos;
    // Three bytes were read to look for a mark; without going back, those that are data would be
    // lost.
    if (!file->seek(FilePos)) {
        error.ErrorType = teFile;
        error.ErrorMessage = file->errorString();
        return false;
    }
    // The caller's stream is replaced only on success; the failing paths leave it as it was.
    stream = std::move(file);
    return true;
}

bool TTImportFile::DoOpenFile()
{
    TToolsItem item;
    ToolsItem(item);
    const bool opened = Step(item, [&](TToolsError &error) { return OpenFile(FileName, FileStream, error); });
    if (opened) {
        // Asked only after opening, because a mark found there can override the chosen encoding.
        const unsigned int codePage = EffectiveCodePage();
        if (IsUtf8(codePage)) {
            utf8_ = true;
        } else {
            const QByteArray name = CodePage::IconvName(codePage);
            // Unknown code pages decode as Latin-1, as everywhere else in the program.
            const iconv_t cd = iconv_open(NativeUtf16(), name.isEmpty() ? "ISO-8859-1" : name.constData());
            // After a failure iconv_ stays null, and with utf8_ false DecodeText then reads
            // Latin-1.
            if (cd != kNoIconv)
                iconv_ = cd;
        }
    }
    return opened;
}

QString TTImportFile::Decode(const QByteArray &bytes, bool last)
{
    if (keep_ == TKeep::Bytes)
        return QString::fromLatin1(bytes);
    // The text is decoded first and then spread out as UTF-8 bytes: "é" becomes the two characters
    // U+00C3 and U+00A9.
    if (keep_ == TKeep::Utf8Bytes)
        return QString::fromLatin1(DecodeText(bytes, last).toUtf8());
    return DecodeText(bytes, last);
}

QString TTImportFile::DecodeUtf8(const QByteArray &bytes, qint64 base)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // Runs of ASCII, the most of most files, eight bytes at a time.
        for (std::uint64_t eight; n - i >= 8; i += 8) {
            // Copied instead of read through a cast pointer, since s + i need not be aligned for
            // eight bytes.
            std::memcpy(&eight, s + i, sizeof eight);
            // The mask picks the top bit of each byte; one that is set means a byte outside ASCII,
            // left to the check below.
            if (eight & 0x8080808080808080ULL)
                break;
        }
        if (i >= n)
            break;
        const int length = Utf8SequenceAt(s, n, i);
        if (!length)
            break;
        i += length;
    }
    if (i == n)
        return QString::fromUtf8(bytes);
    // Each byte no sequence takes becomes one stand-in character, and is noted.
    QString text = QString::fromUtf8(bytes.constData(), i);
    // The position this block's first character will have in the whole text. It holds because the
    // caller appends the result to content_ only after the return.
    const qint64 at = contentBase_ + content_.size();
    while (i < n) {
        qsizetype valid = i;
        while (valid < n) {
            const int length = Utf8SequenceAt(s, n, valid);
            if (!length)
                break;
            valid += length;
        }
        text += QString::fromUtf8(bytes.constData() + i, valid - i);
        if (valid < n) {
            undecodable_.push_back({at + text.size(), base + valid});
            text += QChar::ReplacementCharacter;
            ++valid;
        }
        i = valid;
    }
    return text;
}

QString TTImportFile::DecodeText(const QByteArray &bytes, bool last)
{
    // Where the first byte of the input lies in the file.
    const qint64 base = decoded_ - carry_.size();
    // The base must be taken before this line and before carry_ is cleared: with 102399 bytes
    // decoded and 2 carried over, the input starts at byte 102397.
    decoded_ += bytes.size();
    if (!iconv_) {
        QByteArray input = carry_ + bytes;
        carry_.clear();
        if (!utf8_)
            return QString::fromLatin1(input);
        // The bytes of a character the block ends inside wait for the next block.
        if (!last)
            carry_ = input.right(IncompleteUtf8Tail(input));
        // In the last block nothing was set aside, so a sequence cut off by the end of the file
        // stays in and is noted as undecodable.
        input.chop(carry_.size());
        return DecodeUtf8(input, base);
    }
    const iconv_t cd = static_cast<iconv_t>(iconv_);
    QByteArray input = carry_ + bytes;
    carry_.clear();
    char *in = input.data();
    size_t inLeft = size_t(input.size());
    // One unit per input byte plus a few spare; the loop doubles it when iconv runs out of room.
    QString result(input.size() + 8, Qt::Uninitialized);
    qsizetype produced = 0;
    while (inLeft > 0) {
        // Fetched anew each round, since a resize may have moved the storage.
        char *const begin = reinterpret_cast<char *>(result.data());
        char *out = begin + produced * qsizetype(sizeof(char16_t));
        size_t outLeft = size_t(result.size() - produced) * sizeof(char16_t);
        const size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        // Saved at once, before another call can change errno.
        const int error = errno;
        produced = (out - begin) / qsizetype(sizeof(char16_t));
        if (rc != size_t(-1))
            break;
        if (error == E2BIG) {
            // iconv has advanced in and inLeft past what it converted, so the next round goes on
            // from there.
            result.resize(result.size() * 2);
        } else if (error == EILSEQ) {
            if (produced == result.size())
                result.resize(result.size() * 2);
            // iconv leaves in at the start of the invalid sequence, which gives the byte's offset.
            // One byte is then skipped and conversion resumes.
            undecodable_.push_back({contentBase_ + content_.size() + produced, base + (in - input.data())});
            result[produced++] = QChar::ReplacementCharacter;
            ++in;
            --inLeft;
        } else {
            // EINVAL: the block ends inside a character; its bytes wait for the next block.
            if (last) {
                if (produced == result.size())
                    result.resize(result.size() + 1);
                undecodable_.push_back({contentBase_ + content_.size() + produced, base + (in - input.data())});
                result[produced++] = QChar::ReplacementCharacter;
            } else {
                carry_ = QByteArray(in, qsizetype(inLeft));
            }
            break;
        }
    }
    // Cuts off the part of the buffer that was never written.
    result.truncate(produced);
    return result;
}

bool TTImportFile::ReadBlock(QByteArray &block, TToolsError &error)
{
    block.resize(BlockSize);
    const qint64 read = FileStream->read(block.data(), BlockSize);
    if (read < 0) {
        error.ErrorType = teFile;
        error.ErrorMessage = FileStream->errorString();
        block.clear();
        return false;
    }
    // Zero bytes read is no error here: the block becomes empty, and ReadContent takes that as the
    // end of the file.
    block.truncate(qsizetype(read));
    return true;
}

bool TTImportFile::ReadContent()
{
    if (atEnd_ || !FileStream)
        return false;
    // Only once the consumed text outweighs the pending one: a long statement read block by
    // block is not moved for every block.
    if (contentStart_ > 0 && contentStart_ >= content_.size() - contentStart_) {
        content_.remove(0, contentStart_);
        // Grows by as much as was removed, so the positions noted in undecodable_ stay right.
        // Views taken from Pending earlier must not be used after this call, as content_ is
        // shifted or grows.
        contentBase_ += contentStart_;
        contentStart_ = 0;
    }
    TToolsItem item;
    ToolsItem(item);
    QByteArray block;
    bool any = false;
    for (;;) {
        if (!Step(item, [&](TToolsError &error) { return ReadBlock(block, error); })) {
            atEnd_ = true;
            return false;
        }
        const bool last = block.size() < BlockSize && FileStream->atEnd();
        if (block.isEmpty()) {
            content_ += Decode(QByteArray(), true);
            atEnd_ = true;
            return any;
        }
        any = true;
        const qsizetype before = content_.size();
        content_ += Decode(block, last);
        if (last)
            atEnd_ = true;
        // Only the new text is searched for a line feed. A full block without one is followed by
        // another, so a long line does not come back to the caller block by block.
        if (last || block.size() < BlockSize || QStringView(content_).mid(before).contains(u'\n'))
            return true;
    }
}

void TTImportFile::Consume(qsizetype count)
{
    // Asking for more than is pending takes just what is there.
    count = std::min(count, content_.size() - contentStart_);
    const QStringView consumed = QStringView(content_).mid(contentStart_, count);
    lineFeeds_ += consumed.count(u'\n');
    // Drops the notes inside the consumed text; this must run while contentStart_ still has its
    // old value.
    while (!undecodable_.empty() && undecodable_.front().Character < contentBase_ + contentStart_ + count)
        undecodable_.pop_front();
    // Converted bytes count as many of the file: near enough for the progress.
    FilePos += keep_ != TKeep::Text
        ? count
        : TCScriptCutter::EncodedSize(QStringView(content_).mid(contentStart_, count), EffectiveCodePage());
    if (FileSize >= 0)
        FilePos = std::min(FilePos, FileSize);
    contentStart_ += count;
    // Once everything is consumed the exact size replaces the estimate, so the progress ends at
    // the full count.
    if (atEnd_ && contentStart_ == content_.size() && FileSize >= 0)
        FilePos = FileSize;
}

QString TTImportFile::Place(qsizetype index, qint64 byte) const
{
    const QStringView before = Pending().left(index);
    // Without a known offset, the byte is worked out from the encoded size of the pending text
    // before the index.
    if (byte < 0)
        byte = FilePos + (keep_ != TKeep::Text ? before.size() : TCScriptCutter::EncodedSize(before, EffectiveCodePage()));
    return QStringLiteral("line %1, byte %2").arg(lineFeeds_ + before.count(u'\n') + 1).arg(byte + 1);
}

QString TTImportFile::UndecodableIn(qsizetype count) const
{
    const qint64 start = contentBase_ + contentStart_;
    for (const TUndecodable &bad : undecodable_) {
        // The notes are in text order, so the first one past the range ends the search.
        if (bad.Character >= start + count)
            break;
        if (bad.Character >= start)
            return Place(qsizetype(bad.Character - start), bad.Byte);
    }
    return {};
}

bool TTImportFile::DoUpdateGUI(bool force)
{
    TToolsProgress progress;
    // Records here are bytes of the file, as the number of statements or rows is not known in
    // advance.
    progress.RecordsDone = FilePos;
    progress.RecordsSum = FileSize;
    progress.TimeDone = Now() - StartTime;
    // Reading to the end is not enough to be finished; the text must be consumed as well.
    ComputeProgress(progress, atEnd_ && contentStart_ >= content_.size());
    return !OnUpdate || OnUpdate(*this, progress, force);
}

} // namespace vx
