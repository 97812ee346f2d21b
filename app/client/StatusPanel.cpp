/*
 * Sizes a status bar label between what its present text needs and the width kept for it, and
 * reports both to the layout through the size hints.
 */
#include "app/client/StatusPanel.h"

namespace vx {

TStatusPanel::TStatusPanel(QWidget *parent) : QLabel(parent)
{
    // Never wider than kept; narrower only as far as the text allows.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
}

void TStatusPanel::SetKeptWidth(int width)
{
    if (keptWidth_ == width)
        return;
    keptWidth_ = width;
    // The layout asks for the hints again; without this a new width would wait for some other
    // change.
    updateGeometry();
}

int TStatusPanel::TextWidth() const
{
    const QMargins margins = contentsMargins();
    return fontMetrics().horizontalAdvance(text()) + margins.left() + margins.right() + 2 * margin() + 4;
}

QSize TStatusPanel::sizeHint() const
{
    return {qMax(keptWidth_, TextWidth()), QLabel::sizeHint().height()};
}

QSize TStatusPanel::minimumSizeHint() const
{
    return {text().isEmpty() ? 0 : TextWidth(), QLabel::minimumSizeHint().height()};
}

} // namespace vx
