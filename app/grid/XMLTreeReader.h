#pragma once

// Reads an XML value into a read-only tree of elements, attributes and texts. Nothing outside
// the value is read: a document type declaration (the only way to entities, external or
// expanding) ends the reading with an error, as a malformed document does.

#include <QByteArray>
#include <QString>

class QTreeWidget;

namespace vx {

class TXMLTreeReader {
public:
    // At most this many items: a huge document shows its start.
    static constexpr int MaxItems = 200000;
    // Fills the tree; returns the error with its line and column, or an empty text.
    static QString Read(const QByteArray &xml, QTreeWidget &tree);
    // A text is XML when, trimmed, it starts with "<?xml".
    static bool IsXML(const QString &text);
};

} // namespace vx
