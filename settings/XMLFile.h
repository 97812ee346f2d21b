#pragma once

// The program's XML files and the element helpers that fill them. QtCore and QtXml only.

#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include <functional>

namespace vx {

// One of the program's XML files: read once on first use, written atomically and only when its
// text changed. A file that cannot be parsed is set aside, never deleted.
struct TXMLFile {
    QDomDocument doc;
    QString savedText; // as last read or written; a different text means modified
    bool loaded = false;
    // Without a readable file: an empty document with the XML declaration.
    void Load(const QString &fileName, const QString &encoding, const std::function<void(const QString &)> &report);
    // An empty file name keeps the document in memory only.
    bool Save(const QString &fileName, const std::function<void(const QString &)> &report);
    // The top element of that name, made when missing.
    QDomElement Root(const QString &name);
};

// Renames a file that cannot be parsed to a free name ending in ".bad" (it is never deleted)
// and answers the one message that tells the user so.
QString SetFileAside(const QString &fileName, int errorLine, const QString &error);

// Backslash paths below an element: the element there, made along the way when missing, and
// its text replaced (an empty text leaves the element empty).
QDomElement ElementAt(const QDomElement &node, const QString &path);
void RemoveChildren(QDomElement element);
void SetText(QDomElement element, const QString &text);
void SetTextAt(const QDomElement &node, const QString &path, const QString &text);

} // namespace vx
