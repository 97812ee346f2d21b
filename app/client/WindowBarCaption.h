#pragma once

// The texts of a client window's Window-menu entry and window-bar button.

#include <QFontMetrics>
#include <QString>

namespace vx {

// "&n caption" for the first nine entries (n counted from 1), the bare caption after them.
QString WindowMenuCaption(int position, const QString &caption);

// A caption made exactly as wide as the buttons are: a wider one loses characters from its
// end until it fits with "..." appended, a narrower one gets blanks while the next still fits.
QString FitWindowBarCaption(const QString &caption, const QFontMetrics &metrics, int availableWidth);

// The width one of buttonCount buttons may take on a bar that wide; never more than 128.
int WindowBarButtonWidth(int barWidth, int buttonCount);

} // namespace vx
