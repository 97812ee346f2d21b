/*
 * Turns the tokens of QXmlStreamReader into tree items, with the name in column 0 and the value in
 * column 1. parent is the element now open: a start tag moves it down to the new item, an end tag
 * back up, and what comes between is added beneath it. An error ends the loop and is returned as
 * text, while the items read so far stay in the tree.
 */
#include "app/grid/XMLTreeReader.h"

#include <QTreeWidget>
#include <QXmlStreamReader>

namespace vx {

using namespace Qt::StringLiterals;

QString TXMLTreeReader::Read(const QByteArray &xml, QTreeWidget &tree)
{
    tree.clear();
    tree.setColumnCount(2);
    QXmlStreamReader reader(xml);
    // Prefixes are shown as written and need no declaration to be accepted.
    reader.setNamespaceProcessing(false);
    QTreeWidgetItem *parent = nullptr;
    int items = 0;
    const auto add = [&](const QString &name, const QString &value) {
        ++items;
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&tree);
        item->setText(0, name);
        item->setText(1, value);
        return item;
    };
    while (!reader.atEnd() && items < MaxItems) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // Once an error is raised atEnd() is true, which stops the loop.
            reader.raiseError(u"Document type declarations are not read"_s);
            break;
        case QXmlStreamReader::StartElement: {
            parent = add(reader.qualifiedName().toString(), {});
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                add(u'@' + attribute.qualifiedName().toString(), attribute.value().toString());
            break;
        }
        case QXmlStreamReader::EndElement:
            // A top-level item has a null parent, so whatever follows the root element is added at
            // the top level.
            if (parent)
                parent = parent->parent();
            break;
        case QXmlStreamReader::Characters:
            // Leaves out the line breaks and indentation between tags.
            if (!reader.isWhitespace())
                add(reader.isCDATA() ? u"#cdata"_s : u"#text"_s, reader.text().toString().trimmed());
            break;
        case QXmlStreamReader::Comment:
            add(u"#comment"_s, reader.text().toString().trimmed());
            break;
        case QXmlStreamReader::ProcessingInstruction:
            add(u'?' + reader.processingInstructionTarget().toString(), reader.processingInstructionData().toString());
            break;
        case QXmlStreamReader::EntityReference:
            // Only entities a declaration would name arrive here: none is resolved.
            add(u'&' + reader.name().toString() + u';', {});
            break;
        default:
            break;
        }
    }
    tree.expandToDepth(2);
    // Stopping at MaxItems is not an error and returns an empty text.
    if (!reader.hasError())
        return {};
    return u"%1 (line %2, column %3)"_s.arg(reader.errorString()).arg(reader.lineNumber()).arg(reader.columnNumber());
}

bool TXMLTreeReader::IsXML(const QString &text)
{
    // No trimmed copy: values can be large.
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    return QStringView(text).sliced(start).startsWith(u"<?xml");
}

} // namespace vx
