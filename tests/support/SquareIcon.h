#pragma once

// A picture of one colour, for tests that need an icon to tell apart.

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace vx::test {

inline QIcon SquareIcon(QColor colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

} // namespace vx::test
