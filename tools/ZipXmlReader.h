#pragma once

// One XML part of a zip file read as a stream of tokens: the part is inflated block by block
// as the parser asks for more, so a large sheet never sits in memory as text. Damaged data,
// a wrong checksum or a document type declaration (no workbook part has one) are ESheetError.

#include <QString>
#include <QXmlStreamReader>

namespace vx {

class TZipXmlReader {
public:
    // zip is minizip's unzFile; fileName names the workbook in messages. The part is looked
    // up without regard to case; ESheetError when it is missing.
    TZipXmlReader(void *zip, const QString &part, const QString &fileName);
    ~TZipXmlReader();
    TZipXmlReader(const TZipXmlReader &) = delete;
    TZipXmlReader &operator=(const TZipXmlReader &) = delete;

    static bool HasPart(void *zip, const QString &part);

    // Moves to the next token; false once the document has ended.
    bool ReadNext();
    bool IsStart() const { return xml_.tokenType() == QXmlStreamReader::StartElement; }
    bool IsEnd() const { return xml_.tokenType() == QXmlStreamReader::EndElement; }
    // The local name of the current element, whatever prefix the writer chose.
    QStringView Name() const { return xml_.name(); }
    QStringView Attribute(QLatin1StringView name) const { return xml_.attributes().value(name); }
    // An attribute of a namespace other than the element's own (r:id), found by local name.
    QStringView ForeignAttribute(QLatin1StringView name) const;
    // At a start tag: the character data up to its end tag, that of child elements included;
    // leaves the reader on the end tag.
    QString ElementText();
    // At a start tag: passes over the element and its children.
    void SkipElement();
    [[noreturn]] void Damaged(const QString &why) const;

private:
    void Feed();

    void *zip_;
    QString part_;
    QString fileName_;
    QXmlStreamReader xml_;
    QByteArray block_;
    bool ended_ = false;
    int depth_ = 0;
    bool rootClosed_ = false;
};

} // namespace vx
