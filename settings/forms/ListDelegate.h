#pragma once

// The cells of a list or tree of one-line texts, drawn as the style draws them, with each text
// shaped once: a view repainted on every activation, focus change or scroll of a long list
// would otherwise lay out every visible text anew each time. Cells the shortcut does not cover
// (check boxes, a cell being edited, several lines, right-to-left) keep the style's own drawing.

#include "settings/forms/ShapedTexts.h"

#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

#include <vector>

namespace vx {

class TListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TListDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Puts a delegate on the view, owned by it; a tree gets a header that keeps its captions' sizes.
    static void Install(class QAbstractItemView *view);

protected:
    // The view (and a tree's header) repaints every row when its window is activated or
    // deactivated. The cells take their colours from the palette's group for that state; where
    // both groups are the same nothing on the list changes, and the whole repaint is left out.
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    static bool Plain(const QStyleOptionViewItem &option);
    // The style's size of the cell without its text's width, from the cache.
    QSize FrameSize(const QStyleOptionViewItem &option) const;

    // By font (a list may show some rows in bold), then by text.
    mutable TShapedTexts shaped_{4};
    struct TFrame {
        const QStyle *Style;
        QStyleOptionViewItem::ViewItemFeatures Features;
        QStyle::State State;
        QSize DecorationSize;
        Qt::Alignment DecorationAlignment, DisplayAlignment;
        Qt::TextElideMode Elide;
        QFont Font;
        QSize Size;
    };
    mutable std::vector<TFrame> frames_;
};

} // namespace vx
