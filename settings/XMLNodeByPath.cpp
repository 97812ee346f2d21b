/*
 * Walks one path part per turn of the loop, from the given node down through first matching
 * children, appending missing ones on request.
 */
#include "settings/XMLNodeByPath.h"

#include <QDomDocument>

namespace vx {

QDomNode XMLNodeByPath(const QDomNode &node, const QString &path, bool create)
{
    QDomNode current = node;
    QStringView rest(path);
    while (!current.isNull() && !rest.isEmpty()) {
        const qsizetype slash = rest.indexOf(u'\\');
        const QString head = (slash < 0 ? rest : rest.left(slash)).toString();
        rest = slash < 0 ? QStringView() : rest.mid(slash + 1);
        // A leading or doubled backslash ends here, and elements already created for earlier parts
        // stay. One trailing backslash does no harm: "a\" leaves nothing after "a".
        if (head.isEmpty())
            return {};

        QDomNode child = current.firstChild();
        while (!child.isNull() && child.nodeName() != head)
            child = child.nextSibling();
        if (child.isNull() && create) {
            QDomDocument document = current.isDocument() ? current.toDocument() : current.ownerDocument();
            child = current.appendChild(document.createElement(head));
        }
        current = child;
    }
    return current;
}

} // namespace vx
