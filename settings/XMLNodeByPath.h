#pragma once

// Element look-up in the per-session XML files by a backslash path of child element names.

#include <QDomNode>
#include <QString>

namespace vx {

// The first child named like the path's first part, then its first child named like the
// next part, and so on; an empty path gives node itself. With create set, missing elements
// are appended at the end of their parent. A null node, a missing element without create, or
// an empty part (no element has an empty name) gives a null node.
QDomNode XMLNodeByPath(const QDomNode &node, const QString &path, bool create);

} // namespace vx
