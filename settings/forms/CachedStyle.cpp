#include "settings/forms/CachedStyle.h"

#include "settings/forms/LazyIconEngine.h"

#include <QApplication>
#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// The width of a frame's border kept in pieces; its inside is one colour.
constexpr int Margin = 8;
// A scroll bar or tab larger than this is drawn each time.
constexpr qint64 MaxPicturePixels = 1 << 17;
// A tab's shape may reach past its rectangle, over the page's frame.
constexpr int TabBleed = 4;

// The pieces of a frame at one size: its corners as pictures, and its borders and inside as
// colours, a border by lines of one colour each, from the outside in. Tall narrow pictures cost
// more to lay down than lines.
struct TFramePieces {
    // Top left, top right, bottom left, bottom right.
    QPixmap Corners[4];
    QRgb Top[Margin], Bottom[Margin], Left[Margin], Right[Margin];
    QRgb Inside = 0;
    // Some part is not of one colour: the frame is drawn each time.
    bool Direct = false;
};

QCache<QString, TFramePieces> &Frames()
{
    // About 60 KB for a frame of a large dialog's size.
    static QCache<QString, TFramePieces> frames(4 << 20);
    return frames;
}

// Only where a picture lands on whole pixels as the style's own drawing would.
bool Plain(const QPainter &painter)
{
    const QPaintDevice *device = painter.device();
    if (!device || device->devicePixelRatio() != 1.0)
        return false;
    const QTransform transform = painter.deviceTransform();
    return transform.type() <= QTransform::TxTranslate && transform.dx() == std::floor(transform.dx())
           && transform.dy() == std::floor(transform.dy()) && painter.opacity() == 1.0
           && painter.compositionMode() == QPainter::CompositionMode_SourceOver;
}

// A picture's key: what its drawing depends on, that of every option and the element's own fields.
QString Key(const char *kind, int element, const QStyleOption &option, const QPainter &painter, const QStyle *style,
            std::initializer_list<qint64> fields)
{
    QString key = u"vx"_s + QLatin1StringView(kind);
    const auto add = [&key](qint64 field) { key += u'/' + QString::number(field); };
    for (const qint64 field : {qint64(element), qint64(quintptr(style)), qint64(option.rect.width()),
                               qint64(option.rect.height()), qint64(option.state.toInt()), qint64(option.direction),
                               option.palette.cacheKey(), qint64(painter.renderHints().toInt())})
        add(field);
    for (const qint64 field : fields)
        add(field);
    return key;
}

// The option as it is, at the origin.
template <class Option> Option AtOrigin(const QStyleOption &option)
{
    Option copy = *static_cast<const Option *>(&option);
    copy.rect.moveTo(0, 0);
    return copy;
}

template <class Draw> QImage Render(QSize size, QPainter::RenderHints hints, Draw draw)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(hints);
    draw(painter);
    return image;
}

// The colour of the pixels from (x, y) on, count of them, step by step; none when they differ.
std::optional<QRgb> Uniform(const QImage &image, int x, int y, int count, int dx, int dy)
{
    const QRgb first = image.pixel(x, y);
    for (int i = 1; i < count; ++i)
        if (reinterpret_cast<const QRgb *>(image.constScanLine(y + i * dy))[x + i * dx] != first)
            return std::nullopt;
    return first;
}

// The frame's pieces from a drawing at its full size, or Direct when a part varies.
std::unique_ptr<TFramePieces> Pieces(const QImage &image)
{
    auto pieces = std::make_unique<TFramePieces>();
    const int width = image.width(), height = image.height();
    const int across = width - 2 * Margin, down = height - 2 * Margin;
    const auto take = [&](QRgb &into, std::optional<QRgb> colour) {
        if (colour)
            into = *colour;
        else
            pieces->Direct = true;
    };
    for (int i = 0; i < Margin; ++i) {
        take(pieces->Top[i], Uniform(image, Margin, i, across, 1, 0));
        take(pieces->Bottom[i], Uniform(image, Margin, height - Margin + i, across, 1, 0));
        take(pieces->Left[i], Uniform(image, i, Margin, down, 0, 1));
        take(pieces->Right[i], Uniform(image, width - Margin + i, Margin, down, 0, 1));
    }
    for (int y = Margin; y < height - Margin && !pieces->Direct; ++y)
        take(pieces->Inside, Uniform(image, Margin, y, across, 1, 0));
    if (!pieces->Direct && Uniform(image, Margin, Margin, down, 0, 1) != pieces->Inside)
        pieces->Direct = true;
    if (pieces->Direct)
        return pieces;
    const QPoint corners[4] = {{0, 0}, {width - Margin, 0}, {0, height - Margin}, {width - Margin, height - Margin}};
    for (int i = 0; i < 4; ++i)
        pieces->Corners[i] = QPixmap::fromImage(image.copy(QRect(corners[i], QSize(Margin, Margin))));
    return pieces;
}

bool Small(const QRect &rect) { return !rect.isEmpty() && qint64(rect.width()) * rect.height() <= MaxPicturePixels; }

// Lays down the picture kept under key over area, made by draw first when there is none.
void DrawPicture(QPainter &painter, const QString &key, const QRect &area, const std::function<void(QPainter &)> &draw)
{
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        picture = QPixmap::fromImage(Render(area.size(), painter.renderHints(), draw));
        QPixmapCache::insert(key, picture);
    }
    painter.drawPixmap(area.topLeft(), picture);
}

void FillLine(QPainter &painter, const QRect &line, QRgb colour)
{
    if (qAlpha(colour))
        painter.fillRect(line, QColor::fromRgba(qUnpremultiply(colour)));
}

} // namespace

TCachedStyle::TCachedStyle(QStyle *base)
    : QProxyStyle(base), plain_(baseStyle()->name().compare(u"fusion"_s, Qt::CaseInsensitive) == 0)
{
}

void TCachedStyle::Install()
{
    if (qobject_cast<TCachedStyle *>(QApplication::style()))
        return;
    if (QStyle *base = QStyleFactory::create(QApplication::style()->name()))
        QApplication::setStyle(new TCachedStyle(base));
}

QIcon TCachedStyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const
{
    // Only those the style always has a picture of: an icon never null stands in for them.
    if (icon < SP_DialogOkButton || icon > SP_DialogNoButton || option)
        return QProxyStyle::standardIcon(icon, option, widget);
    const QPointer<const TCachedStyle> self(this);
    const QPointer<const QWidget> owner(widget);
    return TLazyIconEngine::Icon([self, icon, owner] {
        return self ? self->QProxyStyle::standardIcon(icon, nullptr, owner) : QIcon();
    });
}

void TCachedStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                 const QWidget *widget) const
{
    // The plain style leaves a cell or row of a list that is not selected, alternate or given a
    // background as it is, yet works out its colours first at every call: once per cell shown.
    if (plain_ && (element == PE_PanelItemViewItem || element == PE_PanelItemViewRow))
        if (const auto *cell = qstyleoption_cast<const QStyleOptionViewItem *>(option);
            cell && !(cell->state & State_Selected) && !(cell->features & QStyleOptionViewItem::Alternate)
            && (element == PE_PanelItemViewRow || cell->backgroundBrush.style() == Qt::NoBrush))
            return;
    if (element == PE_FrameFocusRect && option && painter && DrawFocusFrame(*option, *painter, widget))
        return;
    const bool frame = element == PE_Frame || element == PE_FrameGroupBox || element == PE_FrameTabWidget;
    if (!frame || !option || !painter || !DrawFrame(element, *option, *painter, widget))
        QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void TCachedStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    if (element != CE_TabBarTabShape || !option || !painter || !DrawTab(*option, *painter, widget))
        QProxyStyle::drawControl(element, option, painter, widget);
}

void TCachedStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                      const QWidget *widget) const
{
    if (control != CC_ScrollBar || !option || !painter || !DrawScrollBar(*option, *painter, widget))
        QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void TCachedStyle::drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette,
                                bool enabled, const QString &text, QPalette::ColorRole textRole) const
{
    // A disabled text is drawn like any other, in the palette's colour, by the plain style; other
    // styles may dither it (drawn by the style) or etch it (a light copy below) by their hints.
    if (!painter || (!enabled && !plain_ && proxy()->styleHint(SH_DitherDisabledText))) {
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
        return;
    }
    const bool etched = !enabled && !plain_ && proxy()->styleHint(SH_EtchDisabledText);
    const QColor light = etched ? palette.light().color() : QColor();
    const QPen pen = painter->pen();
    if (textRole != QPalette::NoRole)
        painter->setPen(QPen(palette.brush(textRole), pen.widthF()));
    const bool drawn = DrawCaption(*painter, rect, flags, text, etched ? &light : nullptr);
    if (textRole != QPalette::NoRole)
        painter->setPen(pen);
    if (!drawn)
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
}

bool TCachedStyle::DrawCaption(QPainter &painter, const QRect &rect, int flags, const QString &text,
                               const QColor *etch) const
{
    // One line of left-to-right text that fits, with no mnemonic, tab or spaces at its ends: the
    // style lays it out at the same place whatever it holds.
    constexpr int Plain = Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignVertical_Mask
                          | Qt::TextSingleLine | Qt::TextDontClip | Qt::TextShowMnemonic | Qt::TextHideMnemonic
                          | Qt::TextExpandTabs | Qt::TextForceLeftToRight;
    if (text.isEmpty() || (flags & ~Plain) || painter.layoutDirection() == Qt::RightToLeft
        || painter.transform().type() > QTransform::TxTranslate || text.front().isSpace() || text.back().isSpace())
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Controls, '&', and past the scripts written left to right without joining (but for
        // dashes, quotes and the ellipsis of a cut caption).
        if (u < 0x20 || u == u'&' || (u >= 0x7f && u < 0xa0) || (u >= 0x0590 && (u < 0x2010 || u > 0x2027)))
            return false;
    }
    const QFont font = painter.font();
    const TShapedTexts::TShaped &shaped = captions_.Shaped(text, font, true);
    const qreal height = shaped.Height;
    if (shaped.Width > rect.width() || height > rect.height())
        return false; // clipped by the style
    qreal x = rect.x();
    qreal y = rect.y();
    if (flags & Qt::AlignRight)
        x += rect.width() - shaped.Width;
    else if (flags & Qt::AlignHCenter)
        x += (rect.width() - shaped.Width) / 2;
    if (flags & Qt::AlignBottom)
        y += rect.height() - height;
    else if (flags & Qt::AlignVCenter)
        y += (rect.height() - height) / 2;
    if (etch) {
        // One pixel right and down, as the style etches it.
        const QPen pen = painter.pen();
        painter.setPen(*etch);
        painter.drawStaticText(QPointF(x + 1, y + 1), shaped.Text);
        painter.setPen(pen);
    }
    painter.drawStaticText(QPointF(x, y), shaped.Text);
    return true;
}

bool TCachedStyle::DrawFrame(PrimitiveElement element, const QStyleOption &option, QPainter &painter,
                             const QWidget *widget) const
{
    const QRect rect = option.rect;
    // A small frame costs little to draw.
    if (rect.width() < 4 * Margin || rect.height() < 4 * Margin || !Plain(painter))
        return false;
    QString key;
    std::function<void(QPainter &)> draw;
    if (const auto *tabs = qstyleoption_cast<const QStyleOptionTabWidgetFrame *>(&option)) {
        const QRect bar = tabs->tabBarRect.translated(-rect.topLeft());
        const QRect selected = tabs->selectedTabRect.translated(-rect.topLeft());
        key = Key("frame", element, option, painter, this,
                  {tabs->lineWidth, tabs->midLineWidth, tabs->shape, tabs->tabBarSize.width(),
                   tabs->tabBarSize.height(), tabs->leftCornerWidgetSize.width(), tabs->leftCornerWidgetSize.height(),
                   tabs->rightCornerWidgetSize.width(), tabs->rightCornerWidgetSize.height(), bar.x(), bar.y(),
                   bar.width(), bar.height(), selected.x(), selected.y(), selected.width(), selected.height()});
        draw = [&, copy = AtOrigin<QStyleOptionTabWidgetFrame>(option)](QPainter &on) {
            baseStyle()->drawPrimitive(element, &copy, &on, widget);
        };
    } else if (const auto *plain = qstyleoption_cast<const QStyleOptionFrame *>(&option)) {
        key = Key("frame", element, option, painter, this,
                  {plain->lineWidth, plain->midLineWidth, plain->features.toInt(), plain->frameShape});
        draw = [&, copy = AtOrigin<QStyleOptionFrame>(option)](QPainter &on) {
            baseStyle()->drawPrimitive(element, &copy, &on, widget);
        };
    } else {
        return false;
    }
    TFramePieces *pieces = Frames().object(key);
    if (!pieces) {
        std::unique_ptr<TFramePieces> made = Pieces(Render(rect.size(), painter.renderHints(), draw));
        const qsizetype cost = made->Direct ? 64 : 4 * 4 * Margin * Margin + 4 * 4 * Margin;
        pieces = made.get();
        if (!Frames().insert(key, made.release(), cost))
            return false;
    }
    if (pieces->Direct)
        return false;
    const int left = rect.left(), top = rect.top(), right = rect.right() + 1, bottom = rect.bottom() + 1;
    const int across = rect.width() - 2 * Margin, down = rect.height() - 2 * Margin;
    painter.drawPixmap(QPoint(left, top), pieces->Corners[0]);
    painter.drawPixmap(QPoint(right - Margin, top), pieces->Corners[1]);
    painter.drawPixmap(QPoint(left, bottom - Margin), pieces->Corners[2]);
    painter.drawPixmap(QPoint(right - Margin, bottom - Margin), pieces->Corners[3]);
    for (int i = 0; i < Margin; ++i) {
        FillLine(painter, QRect(left + Margin, top + i, across, 1), pieces->Top[i]);
        FillLine(painter, QRect(left + Margin, bottom - Margin + i, across, 1), pieces->Bottom[i]);
        FillLine(painter, QRect(left + i, top + Margin, 1, down), pieces->Left[i]);
        FillLine(painter, QRect(right - Margin + i, top + Margin, 1, down), pieces->Right[i]);
    }
    FillLine(painter, QRect(left + Margin, top + Margin, across, down), pieces->Inside);
    return true;
}

bool TCachedStyle::DrawScrollBar(const QStyleOptionComplex &option, QPainter &painter, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(&option);
    const QRect rect = option.rect;
    if (!bar || !Small(rect) || !Plain(painter))
        return false;
    // A bar that fades in and out is drawn by its animation.
    if (styleHint(SH_ScrollBar_Transient, &option, widget))
        return false;
    const QString key = Key("bar", CC_ScrollBar, option, painter, this,
                            {bar->subControls.toInt(), bar->activeSubControls.toInt(), bar->orientation,
                             bar->minimum, bar->maximum, bar->sliderPosition, bar->singleStep, bar->pageStep,
                             bar->upsideDown});
    DrawPicture(painter, key, rect, [&](QPainter &on) {
        const QStyleOptionSlider copy = AtOrigin<QStyleOptionSlider>(option);
        baseStyle()->drawComplexControl(CC_ScrollBar, &copy, &on, widget);
    });
    return true;
}

bool TCachedStyle::DrawTab(const QStyleOption &option, QPainter &painter, const QWidget *widget) const
{
    const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(&option);
    const QRect rect = option.rect;
    if (!tab || !Small(rect) || !Plain(painter))
        return false;
    const QString key = Key("tab", CE_TabBarTabShape, option, painter, this,
                            {tab->shape, tab->position, tab->selectedPosition, tab->cornerWidgets.toInt(),
                             tab->documentMode, tab->features.toInt(), tab->row});
    DrawPicture(painter, key, rect.adjusted(-TabBleed, -TabBleed, TabBleed, TabBleed), [&](QPainter &on) {
        QStyleOptionTab copy = *tab;
        copy.rect.moveTo(TabBleed, TabBleed);
        baseStyle()->drawControl(CE_TabBarTabShape, &copy, &on, widget);
    });
    return true;
}

bool TCachedStyle::DrawFocusFrame(const QStyleOption &option, QPainter &painter, const QWidget *widget) const
{
    // Only the plain style's, which it draws inside the frame's place.
    const auto *focus = qstyleoption_cast<const QStyleOptionFocusRect *>(&option);
    if (!plain_ || !focus || !Small(option.rect) || !Plain(painter))
        return false;
    const QString key = Key("focus", PE_FrameFocusRect, option, painter, this,
                            {qint64(focus->backgroundColor.rgba64())});
    DrawPicture(painter, key, option.rect, [&](QPainter &on) {
        const QStyleOptionFocusRect copy = AtOrigin<QStyleOptionFocusRect>(option);
        baseStyle()->drawPrimitive(PE_FrameFocusRect, &copy, &on, widget);
    });
    return true;
}

} // namespace vx
