#pragma once

// The frame of the imports that read a text file: the file is read in blocks only as far as
// the next statement or record needs, decoded in the chosen encoding (UTF-8 after a byte-order
// mark whatever was chosen) with the decoder's state kept across blocks, so a character split
// by a block boundary arrives whole. NUL bytes are data like any other.

#include "tools/Import.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringView>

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

private:
    bool ReadBlock(QByteArray &block, TToolsError &error);
    QString Decode(const QByteArray &bytes, bool last);
    unsigned int EffectiveCodePage() const;

    QString content_;
    qsizetype contentStart_ = 0;
    bool atEnd_ = false;
    // Decoder state across blocks: the bytes of a character the last block cut off; iconv for
    // code pages other than UTF-8 (Latin-1 when iconv does not know the code page).
    bool utf8_ = false;
    void *iconv_ = nullptr;
    QByteArray carry_;
};

} // namespace vx
