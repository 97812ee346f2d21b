#pragma once

// The program's style: the desktop's own, with the few of its elements that cost most to draw
// kept as pictures. A frame with a translucent outline is rasterised over its whole area, and a
// tab page, group box or list frame is drawn at every repaint of a window: drawn once at its
// size, it is kept as its corners and lines of one colour each. A scroll bar and a tab's shape
// are kept whole, for each position and state. What is shown is what the style draws.

#include "settings/forms/ShapedTexts.h"

#include <QProxyStyle>

namespace vx {

class TCachedStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit TCachedStyle(QStyle *base);

    // Puts it over the application's style, once.
    static void Install();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    // A one-line caption (a button's, a label's, a header's, a tab's) is drawn from a layout kept
    // for its font, placed where the style's own drawing puts it; others as the style draws them.
    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette, bool enabled,
                      const QString &text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
    // A dialog's button box asks for its buttons' icons even where the style shows none, and the
    // look-up in the desktop's icon theme costs more than the rest of a small dialog: those are
    // looked up when first drawn or measured.
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;

private:
    bool DrawFrame(PrimitiveElement element, const QStyleOption &option, QPainter &painter, const QWidget *widget) const;
    bool DrawScrollBar(const QStyleOptionComplex &option, QPainter &painter, const QWidget *widget) const;
    bool DrawTab(const QStyleOption &option, QPainter &painter, const QWidget *widget) const;
    // The plain style's focus frame, shaded and rounded, drawn anew at every repaint of a list's
    // current row otherwise.
    bool DrawFocusFrame(const QStyleOption &option, QPainter &painter, const QWidget *widget) const;
    // etch: the colour of a copy drawn below, when there is one.
    bool DrawCaption(QPainter &painter, const QRect &rect, int flags, const QString &text, const QColor *etch) const;

    // The base is the plain style, whose drawing of a few elements is known to this one.
    const bool plain_;
    // Labels, buttons, headers and tabs use a few fonts.
    mutable TShapedTexts captions_{16};
};

} // namespace vx
