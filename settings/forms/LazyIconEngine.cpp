/*
 * Puts off making an icon until Qt paints it, measures it or asks for a pixmap; each such call
 * goes through Made, which runs the given function once and passes the request on to the result.
 */
#include "settings/forms/LazyIconEngine.h"

#include <QPainter>

namespace vx {

QIcon TLazyIconEngine::Icon(std::function<QIcon()> make)
{
    auto shared = std::make_shared<TShared>();
    shared->Make = std::move(make);
    return QIcon(new TLazyIconEngine(std::move(shared)));
}

const QIcon &TLazyIconEngine::Made() const
{
    // The optional tells "not made yet" from "made, but null", so a function that gave a null icon
    // is not run again.
    if (!shared_->Made)
        shared_->Made = shared_->Make ? shared_->Make() : QIcon();
    return *shared_->Made;
}

void TLazyIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    Made().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QSize TLazyIconEngine::actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return Made().actualSize(size, mode, state);
}

QPixmap TLazyIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return Made().pixmap(size, mode, state);
}

QPixmap TLazyIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    return Made().pixmap(size, scale, mode, state);
}

QList<QSize> TLazyIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    return Made().availableSizes(mode, state);
}

QString TLazyIconEngine::key() const { return QStringLiteral("vx-lazy"); }

// The clone shares the same state, so an icon made through one copy serves the others.
QIconEngine *TLazyIconEngine::clone() const { return new TLazyIconEngine(shared_); }

} // namespace vx
