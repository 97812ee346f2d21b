/*
 * Pulls a part out of the zip block by block and hands the bytes to the XML parser, which asks for
 * more by reporting a premature end. ReadNext drives this through Feed and keeps the element
 * depth, which ElementText and SkipElement use to find the end tag that matches their start tag.
 * The zip handle has one current entry, so a reader holds it from construction until the part's
 * end or its own destruction.
 */
#include "tools/ZipXmlReader.h"

#include "tools/SheetError.h"

#include <unzip.h>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

constexpr int BlockSize = 65536;
constexpr int CaseInsensitive = 2;

} // namespace

TZipXmlReader::TZipXmlReader(void *zip, const QString &part, const QString &fileName)
    : zip_(zip), part_(part), fileName_(fileName), block_(BlockSize, Qt::Uninitialized)
{
    if (unzLocateFile(zip_, part.toUtf8().constData(), CaseInsensitive) != UNZ_OK)
        throw ESheetError(u"Cannot read %1: the workbook has no part %2"_s.arg(fileName_, part_));
    if (unzOpenCurrentFile(zip_) != UNZ_OK)
        throw ESheetError(u"Cannot read %1: the part %2 is damaged or encrypted"_s.arg(fileName_, part_));
}

TZipXmlReader::~TZipXmlReader()
{
    // Feed has already closed the entry when it reached the part's end.
    if (!ended_)
        unzCloseCurrentFile(zip_);
}

bool TZipXmlReader::HasPart(void *zip, const QString &part)
{
    return unzLocateFile(zip, part.toUtf8().constData(), CaseInsensitive) == UNZ_OK;
}

void TZipXmlReader::Damaged(const QString &why) const
{
    throw ESheetError(u"Cannot read %1: the part %2 is damaged (%3)"_s.arg(fileName_, part_, why));
}

void TZipXmlReader::Feed()
{
    const int read = unzReadCurrentFile(zip_, block_.data(), BlockSize);
    if (read < 0)
        Damaged(u"inflating failed with error %1"_s.arg(read));
    if (read == 0) {
        // Set before closing, so that the destructor does not close the entry again when the
        // checks below throw.
        ended_ = true;
        // The checksum is known only now; a part that does not match it is not used.
        const int closed = unzCloseCurrentFile(zip_);
        if (closed == UNZ_CRCERROR)
            Damaged(u"wrong checksum"_s);
        if (closed != UNZ_OK)
            Damaged(u"error %1"_s.arg(closed));
        return;
    }
    // Only the bytes just read go in: after a last block of 100 bytes the buffer still holds the
    // tail of the one before.
    xml_.addData(QByteArray(block_.constData(), read));
}

bool TZipXmlReader::ReadNext()
{
    for (;;) {
        switch (xml_.readNext()) {
        case QXmlStreamReader::Invalid:
            if (xml_.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                Damaged(xml_.errorString());
            if (ended_) {
                if (rootClosed_)
                    return false;
                Damaged(u"it ends too early"_s);
            }
            // The document is complete; the rest is inflated only to reach the checksum and is not
            // parsed.
            if (rootClosed_) {
                while (!ended_)
                    Feed();
                return false;
            }
            Feed();
            continue;
        case QXmlStreamReader::DTD: Damaged(u"a document type declaration"_s);
        case QXmlStreamReader::EndDocument:
            // The checksum is checked at the part's end, which the parser need not reach.
            while (!ended_)
                Feed();
            return false;
        case QXmlStreamReader::StartElement: ++depth_; return true;
        case QXmlStreamReader::EndElement: rootClosed_ = --depth_ == 0; return true;
        default: return true;
        }
    }
}

QStringView TZipXmlReader::ForeignAttribute(QLatin1StringView name) const
{
    // An attribute without a prefix has no namespace, so a plain id is passed over and r:id is
    // found.
    for (const QXmlStreamAttribute &attribute : xml_.attributes())
        if (attribute.name() == name && !attribute.namespaceUri().isEmpty())
            return attribute.value();
    return QStringView();
}

QString TZipXmlReader::ElementText()
{
    QString text;
    // The start tag is already counted: at depth 3 a child's end tag returns to 3, the element's
    // own to 2.
    const int depth = depth_;
    while (ReadNext()) {
        if (xml_.tokenType() == QXmlStreamReader::Characters)
            text += xml_.text();
        else if (IsEnd() && depth_ == depth - 1)
            return text;
    }
    Damaged(u"it ends too early"_s);
}

void TZipXmlReader::SkipElement()
{
    const int depth = depth_;
    while (ReadNext())
        if (IsEnd() && depth_ == depth - 1)
            return;
    Damaged(u"it ends too early"_s);
}

} // namespace vx
