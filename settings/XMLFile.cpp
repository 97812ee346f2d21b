/*
 * Loads and saves one XML document and offers helpers that reach an element by path and replace
 * its text. After Load the document is either the parsed file or a fresh one holding just an XML
 * declaration; a file that does not parse is renamed aside where possible. savedText remembers the
 * text last loaded or saved, and Save compares with it to skip needless writes. Problems with
 * files go to the report callback.
 */
#include "settings/XMLFile.h"

#include "settings/XMLNodeByPath.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vx {

using namespace Qt::StringLiterals;

QDomElement ElementAt(const QDomElement &node, const QString &path)
{
    return XMLNodeByPath(node, path, true).toElement();
}

// A QDomElement is a handle to a shared node, so changes made through this by-value parameter
// reach the document itself.
void RemoveChildren(QDomElement element)
{
    while (!element.firstChild().isNull())
        element.removeChild(element.firstChild());
}

void SetText(QDomElement element, const QString &text)
{
    RemoveChildren(element);
    if (!text.isEmpty())
        element.appendChild(element.ownerDocument().createTextNode(text));
}

void SetTextAt(const QDomElement &node, const QString &path, const QString &text)
{
    SetText(ElementAt(node, path), text);
}

QString SetFileAside(const QString &fileName, int errorLine, const QString &error)
{
    // Tries "x.xml.bad", then "x.xml.2.bad", "x.xml.3.bad" and so on, so files set aside earlier
    // are kept.
    QString target = fileName + u".bad"_s;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = fileName + u'.' + QString::number(n) + u".bad"_s;
    const QString problem =
        u"The file \"%1\" cannot be read (line %2: %3)"_s.arg(fileName, QString::number(errorLine), error);
    if (!QFile::rename(fileName, target))
        return problem + u" and cannot be set aside."_s;
    return problem + u"; it was set aside as \"%1\"."_s.arg(target);
}

void TXMLFile::Load(const QString &fileName, const QString &encoding,
                    const std::function<void(const QString &)> &report)
{
    loaded = true;
    doc = QDomDocument();
    savedText.clear();
    if (!fileName.isEmpty() && QFileInfo::exists(fileName)) {
        QFile file(fileName);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            file.close();
            QString error;
            int line = 0;
            if (doc.setContent(bytes, &error, &line)) {
                // The document written out again, not the file's bytes, because Save compares
                // against the same toString(2) form. A file that differs only in indentation is
                // therefore not rewritten.
                savedText = doc.toString(2);
                return;
            }
            doc = QDomDocument();
            report(SetFileAside(fileName, line, error));
        } else {
            report(u"The file \"%1\" cannot be opened: %2"_s.arg(fileName, file.errorString()));
        }
    }
    const QString declaration =
        encoding.isEmpty() ? u"version=\"1.0\""_s : u"version=\"1.0\" encoding=\"%1\""_s.arg(encoding);
    doc.appendChild(doc.createProcessingInstruction(u"xml"_s, declaration));
}

bool TXMLFile::Save(const QString &fileName, const std::function<void(const QString &)> &report)
{
    if (fileName.isEmpty())
        return true;
    const QString text = doc.toString(2);
    // An unchanged document is still written when its file has disappeared.
    if (text == savedText && QFileInfo::exists(fileName))
        return true;
    // QSaveFile writes to a temporary file and replaces the old one at commit, so a failure before
    // that leaves the old file whole. Permissions are narrowed before the first byte is written.
    QSaveFile file(fileName);
    // Bookmarks, layout and the statement history are the user's own: never readable by others.
    // Unbuffered, so that a short write shows in write()'s count.
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || file.write(bytes) != bytes.size()
        || !file.commit()) {
        report(u"The file \"%1\" cannot be written: %2"_s.arg(fileName, file.errorString()));
        return false;
    }
    // Set only after the commit, so a failed save is tried again next time.
    savedText = text;
    return true;
}

QDomElement TXMLFile::Root(const QString &name)
{
    QDomElement root = doc.firstChildElement(name);
    if (root.isNull()) {
        root = doc.createElement(name);
        doc.appendChild(root);
    }
    return root;
}

} // namespace vx
