#include "settings/forms/ListDelegate.h"

#include "settings/forms/ListHeader.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

// The kinds of cell one list shows.
constexpr std::size_t MaxFrames = 16;

const QStyle *StyleOf(const QStyleOptionViewItem &option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

} // namespace

TListDelegate::TListDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void TListDelegate::Install(QAbstractItemView *view)
{
    auto *delegate = new TListDelegate(view);
    view->setItemDelegate(delegate);
    view->viewport()->installEventFilter(delegate);
    if (auto *tree = qobject_cast<QTreeView *>(view)) {
        TListHeader::Install(tree);
        tree->header()->viewport()->installEventFilter(delegate);
    }
}

bool TListDelegate::eventFilter(QObject *object, QEvent *event)
{
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
        const auto *view = qobject_cast<QAbstractItemView *>(parent());
        const auto *tree = qobject_cast<const QTreeView *>(view);
        // The list's header is an item view of its own, drawn from the palette the same way.
        const QAbstractItemView *shown = tree && object == tree->header()->viewport() ? tree->header() : view;
        if (view && view->itemDelegate() == this && object == shown->viewport()
            && shown->palette().isEqual(QPalette::Active, QPalette::Inactive)) {
            // Kept from the view, not from the viewport: its own handling passes the news on to
            // the widgets inside it (an editor, say).
            static_cast<QObject *>(shown->viewport())->event(event);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

bool TListDelegate::Plain(const QStyleOptionViewItem &option)
{
    using F = QStyleOptionViewItem;
    if (option.features & (F::HasCheckIndicator | F::WrapText) || option.decorationPosition != F::Left
        || option.direction != Qt::LeftToRight || option.state & QStyle::State_Editing)
        return false;
    // Only the whole cell's highlight is drawn here; the text's own one needs its measure.
    if (option.state & QStyle::State_Selected && !option.showDecorationSelected)
        return false;
    for (const QChar c : option.text)
        if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false; // several lines, or a tab the style shows its own way
    return true;
}

QSize TListDelegate::FrameSize(const QStyleOptionViewItem &option) const
{
    // What the style's size of a cell depends on: a list sizing its columns asks for every
    // row, and the style lays the text out each time. Measured with a one-letter text, whose
    // own width is then taken off.
    const QStyle *style = StyleOf(option);
    const auto same = [&](const TFrame &l) {
        return l.Style == style && l.Features == option.features && l.State == option.state &&
               l.DecorationSize == option.decorationSize && l.DecorationAlignment == option.decorationAlignment &&
               l.DisplayAlignment == option.displayAlignment && l.Elide == option.textElideMode && l.Font == option.font;
    };
    if (const auto found = std::find_if(frames_.begin(), frames_.end(), same); found != frames_.end())
        return found->Size;
    QStyleOptionViewItem letter = option;
    letter.text = QStringLiteral("x");
    QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &letter, QSize(), option.widget);
    size.rwidth() -= shaped_.Shaped(letter.text, option.font, false).Extent;
    if (frames_.size() >= MaxFrames)
        frames_.clear();
    frames_.push_back({style, option.features, option.state, option.decorationSize, option.decorationAlignment,
                        option.displayAlignment, option.textElideMode, option.font, size});
    return size;
}

void TListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (!Plain(opt)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget *widget = opt.widget;
    const QStyle *style = StyleOf(opt);
    painter->save();
    painter->setClipRect(opt.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    QRect display = opt.rect;
    if (opt.features & QStyleOptionViewItem::HasDecoration) {
        const QRect decoration(display.left(), display.top(), opt.decorationSize.width() + 2 * margin, display.height());
        const QRect iconRect = QStyle::alignedRect(opt.direction, opt.decorationAlignment, opt.decorationSize, decoration);
        const QIcon::Mode mode = !(opt.state & QStyle::State_Enabled) ? QIcon::Disabled
                                 : opt.state & QStyle::State_Selected ? QIcon::Selected
                                                                      : QIcon::Normal;
        opt.icon.paint(painter, iconRect, opt.decorationAlignment, mode,
                       opt.state & QStyle::State_Open ? QIcon::On : QIcon::Off);
        display.setLeft(decoration.right() + 1);
    }

    if (!opt.text.isEmpty()) {
        QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
            group = QPalette::Inactive;
        painter->setPen(opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                     : QPalette::Text));
        painter->setFont(opt.font);
        const QRect textRect = display.adjusted(margin, 0, -margin, 0);
        const QFontMetrics metrics(opt.font);
        // Copied: a look-up of another text may empty the cache.
        const TShapedTexts::TShaped measured = shaped_.Shaped(opt.text, opt.font, false);
        if (measured.Extent <= textRect.width()) {
            // Where the style's line puts it: a whole line's width aligned in the cell, the text
            // aligned in the line to the fraction of a pixel.
            const QRect line = QStyle::alignedRect(opt.direction, opt.displayAlignment,
                                                   QSize(textRect.width(), metrics.height()), textRect);
            const Qt::Alignment horizontal = QStyle::visualAlignment(opt.direction, opt.displayAlignment);
            qreal x = line.left();
            if (horizontal & Qt::AlignRight)
                x += textRect.width() - measured.Width;
            else if (horizontal & Qt::AlignHCenter)
                x += (textRect.width() - measured.Width) / 2;
            painter->drawStaticText(QPointF(x, line.top()), shaped_.Shaped(opt.text, opt.font, true).Text);
        } else {
            // Cut short as the style does, at the start of the line; the cut is kept for the width.
            const QRect at = QStyle::alignedRect(opt.direction, opt.displayAlignment & ~Qt::AlignHorizontal_Mask,
                                                 QSize(textRect.width(), metrics.height()), textRect);
            const QString elided = shaped_.Elided(opt.text, opt.font, opt.textElideMode, textRect.width());
            painter->drawStaticText(QPointF(at.left(), at.top()), shaped_.Shaped(elided, opt.font, true).Text);
        }
    }
    if (opt.state & QStyle::State_HasFocus) {
        // The style's focus frame, as its own drawing of the cell ends.
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(opt);
        focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        const QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        focus.backgroundColor =
            opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}

QSize TListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (const QVariant size = index.data(Qt::SizeHintRole); size.isValid())
        return size.toSize();
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (!Plain(opt) || opt.text.isEmpty())
        return QStyledItemDelegate::sizeHint(option, index);
    QSize size = FrameSize(opt);
    size.rwidth() += shaped_.Shaped(opt.text, opt.font, false).Extent;
    return size;
}

} // namespace vx
