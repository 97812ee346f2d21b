#pragma once

// The frame of the imports that read a text file: the file is read in blocks only as far as
// the next statement or record needs, decoded in the chosen encoding (UTF-8 or UTF-16 after a
// byte-order mark whatever was chosen) with the decoder's state kept across blocks, so a
// character split by a block boundary arrives whole. NUL bytes are data like any other.
// Kept as bytes, the text holds the file's bytes one per character (U+0000 to U+00FF); a file
// in an encoding that cannot be cut on its ASCII bytes is converted to UTF-8 first.

#include "tools/Import.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringView>

#include <deque>
#include <memory>

namespace vx {

class TTImportFile : public TTImport {
public:
    // CodePage: the file's encoding; 0 and 65001 are UTF-8.
    TTImportFile(const QString &fileName, TCConnection &connection, TCDatabase *database, unsigned int codePage);
    ~TTImportFile() override;

    const QString FileName;
    const unsigned int CodePage;
    // Bytes of the file; -1 until known.
    qint64 FileSize = -1;
    // Bytes of the file consumed so far (estimated for multi-byte code pages other than UTF-8).
    qint64 FilePos = 0;
    // The file began with the UTF-8 byte-order mark.
    bool UTF8 = false;
    std::unique_ptr<QFile> FileStream;

    // Bytes read per block.
    static constexpr qint64 BlockSize = 102399;

    // The encoding the file is read in: the chosen one, or the one its byte-order mark names.
    unsigned int EffectiveCodePage() const;

protected:
    // The step-with-retry loop around OpenFile.
    bool DoOpenFile();
    virtual bool OpenFile(const QString &fileName, std::unique_ptr<QFile> &stream, TToolsError &error);
    // Reads the next block (more while a full block holds no line feed) and appends its text;
    // false at the end of the file. A read error is reported as teFile and also ends reading.
    virtual bool ReadContent();
    bool DoUpdateGUI(bool force) override;

    // Text read and not consumed yet.
    QStringView Pending() const { return QStringView(content_).mid(contentStart_); }
    // Takes Count characters off the front of the pending text and counts their bytes.
    void Consume(qsizetype count);
    bool AtEnd() const { return atEnd_; }

    // Where the character at index of the pending text stands in the file: "line 3, byte 41"
    // (both counted from 1). Byte: the file offset when known.
    QString Place(qsizetype index, qint64 byte = -1) const;
    // The place of the first character of the pending text's first Count decoded from bytes
    // not valid in the file's encoding; empty when there is none.
    QString UndecodableIn(qsizetype count) const;

    enum class TKeep { Text, Bytes, Utf8Bytes };
    // Before the first read: the text holds the file's bytes, or those of its UTF-8 form.
    void KeepBytes(TKeep keep) { keep_ = keep; }

private:
    bool ReadBlock(QByteArray &block, TToolsError &error);
    QString Decode(const QByteArray &bytes, bool last);
    QString DecodeText(const QByteArray &bytes, bool last);

    QString content_;
    qsizetype contentStart_ = 0;
    bool atEnd_ = false;
    TKeep keep_ = TKeep::Text;
    // Line feeds consumed so far.
    qint64 lineFeeds_ = 0;
    // Bytes of the file given to the decoder so far.
    qint64 decoded_ = 0;
    // Characters of the text before content_.
    qint64 contentBase_ = 0;
    // Bytes the decoder could not read, in order: where their stand-in character lies in the
    // text (counted from its start) and where they lie in the file. Dropped once consumed.
    struct TUndecodable {
        qint64 Character;
        qint64 Byte;
    };
    std::deque<TUndecodable> undecodable_;
    QString DecodeUtf8(const QByteArray &bytes, qint64 base);
    // The byte-order mark named UTF-16 (its code page), else 0.
    unsigned int utf16_ = 0;
    // Decoder state across blocks: the bytes of a character the last block cut off; iconv for
    // code pages other than UTF-8 (Latin-1 when iconv does not know the code page).
    bool utf8_ = false;
    void *iconv_ = nullptr;
    QByteArray carry_;
};

} // namespace vx
