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
#include <optional>

namespace vx {

namespace {

// The kinds of cell one list shows.
constexpr std::size_t MaxFrames = 16;

const QStyle *StyleOf(const QStyleOptionViewItem &option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

// The painter's pen and font as a cell found them, given back once it is drawn; or, for a cell
// drawn inside a clip, the painter's whole state.
class TPainterState {
public:
    TPainterState(QPainter &painter, const QRect *clip) : painter_(painter), saved_(clip)
    {
        if (saved_) {
            painter_.save();
            painter_.setClipRect(*clip);
        } else {
            pen_ = painter_.pen();
            font_ = painter_.font();
        }
    }
    ~TPainterState()
    {
        if (saved_)
            painter_.restore();
        if (penSet_)
            painter_.setPen(pen_);
        if (fontSet_)
            painter_.setFont(font_);
    }
    TPainterState(const TPainterState &) = delete;
    TPainterState &operator=(const TPainterState &) = delete;

    void Pen(const QColor &color)
    {
        // Text is drawn with the pen's colour alone.
        const QPen &pen = painter_.pen();
        if (pen.style() == Qt::SolidLine && pen.brush().style() == Qt::SolidPattern && pen.color() == color)
            return;
        painter_.setPen(color);
        penSet_ = !saved_;
    }
    void Font(const QFont &font)
    {
        if (painter_.font() == font)
            return;
        painter_.setFont(font);
        fontSet_ = !saved_;
    }

private:
    QPainter &painter_;
    const bool saved_;
    QPen pen_;
    QFont font_;
    bool penSet_ = false, fontSet_ = false;
};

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
    // The style's drawing is clipped to the cell. Most cells have nothing that reaches past it:
    // those are drawn without the clip and without keeping the painter's whole state, which cost
    // more than drawing such a cell.
    bool inside = true;

    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    QRect display = opt.rect;
    QRect iconRect;
    if (opt.features & QStyleOptionViewItem::HasDecoration) {
        const QRect decoration(display.left(), display.top(), opt.decorationSize.width() + 2 * margin, display.height());
        iconRect = QStyle::alignedRect(opt.direction, opt.decorationAlignment, opt.decorationSize, decoration);
        inside = inside && opt.rect.contains(iconRect);
        display.setLeft(decoration.right() + 1);
    }

    TShapedTexts::TShaped *shown = nullptr;
    QPointF at;
    if (!opt.text.isEmpty()) {
        const QRect textRect = display.adjusted(margin, 0, -margin, 0);
        const int lineHeight = QFontMetrics(opt.font).height();
        shown = &shaped_.Shaped(opt.text, opt.font, false);
        if (shown->Extent <= textRect.width()) {
            // Where the style's line puts it: a whole line's width aligned in the cell, the text
            // aligned in the line to the fraction of a pixel.
            const QRect line = QStyle::alignedRect(opt.direction, opt.displayAlignment,
                                                   QSize(textRect.width(), lineHeight), textRect);
            const Qt::Alignment horizontal = QStyle::visualAlignment(opt.direction, opt.displayAlignment);
            qreal x = line.left();
            if (horizontal & Qt::AlignRight)
                x += textRect.width() - shown->Width;
            else if (horizontal & Qt::AlignHCenter)
                x += (textRect.width() - shown->Width) / 2;
            at = QPointF(x, line.top());
            TShapedTexts::Prepare(*shown, opt.text, opt.font);
        } else {
            // Cut short as the style does, at the start of the line; the cut is kept for the width.
            const QRect line = QStyle::alignedRect(opt.direction, opt.displayAlignment & ~Qt::AlignHorizontal_Mask,
                                                   QSize(textRect.width(), lineHeight), textRect);
            at = line.topLeft();
            const QString elided = shaped_.Elided(opt.text, opt.font, opt.textElideMode, textRect.width());
            shown = &shaped_.Shaped(elided, opt.font, true);
        }
        // A glyph's picture may take a pixel more on each side than its outline.
        inside = inside && QRectF(opt.rect).contains(shown->Ink.translated(at).adjusted(-1, -1, 1, 1));
    }

    std::optional<QStyleOptionFocusRect> focus;
    if (opt.state & QStyle::State_HasFocus) {
        focus.emplace();
        focus->QStyleOption::operator=(opt);
        focus->rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
        inside = inside && opt.rect.contains(focus->rect);
    }

    TPainterState state(*painter, inside ? nullptr : &opt.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    if (!iconRect.isNull()) {
        const QIcon::Mode mode = !(opt.state & QStyle::State_Enabled) ? QIcon::Disabled
                                 : opt.state & QStyle::State_Selected ? QIcon::Selected
                                                                      : QIcon::Normal;
        opt.icon.paint(painter, iconRect, opt.decorationAlignment, mode,
                       opt.state & QStyle::State_Open ? QIcon::On : QIcon::Off);
    }
    if (shown) {
        QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
            group = QPalette::Inactive;
        state.Pen(opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                               : QPalette::Text));
        state.Font(opt.font);
        painter->drawStaticText(at, shown->Text);
    }
    if (focus) {
        // The style's focus frame, as its own drawing of the cell ends.
        focus->state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        const QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        focus->backgroundColor =
            opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &*focus, painter, widget);
    }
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
