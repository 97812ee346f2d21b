#pragma once

// An icon made when it is first drawn or measured: a skin's images are decoded, and a style's
// icons looked up in the desktop's icon theme, only if something shows them. Copies of the
// icon share what was made.

#include <QIcon>
#include <QIconEngine>

#include <functional>
#include <memory>
#include <optional>

namespace vx {

class TLazyIconEngine : public QIconEngine {
public:
    // An icon that is never null: whoever asks for it gets an icon, made by make when needed.
    static QIcon Icon(std::function<QIcon()> make);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QString key() const override;
    QIconEngine *clone() const override;
    bool isNull() override { return false; }

private:
    struct TShared {
        std::function<QIcon()> Make;
        std::optional<QIcon> Made;
    };
    explicit TLazyIconEngine(std::shared_ptr<TShared> shared) : shared_(std::move(shared)) {}
    const QIcon &Made() const;

    std::shared_ptr<TShared> shared_;
};

} // namespace vx
