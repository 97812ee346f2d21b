/*
 * Wraps a function that makes an icon in an icon engine, and checks that the function runs on
 * first use, once for the icon and its copies.
 */
#include "settings/forms/LazyIconEngine.h"
#include "tests/support/SquareIcon.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

using namespace vx;

TEST(LazyIconEngineTest, TheIconIsMadeOnceWhenFirstUsedAndSharedByItsCopies)
{
    int made = 0;
    QIcon icon = TLazyIconEngine::Icon([&made] {
        ++made;
        return test::SquareIcon(Qt::red);
    });
    const QIcon copy = icon;
    EXPECT_FALSE(icon.isNull());
    // Copying the icon and asking whether it is null must not run the maker.
    EXPECT_EQ(made, 0) << "made before it was needed";

    EXPECT_EQ(copy.pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(16, 16)});
    EXPECT_EQ(icon.actualSize(QSize(32, 32)), QSize(16, 16));
    QPixmap target(16, 16);
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        icon.paint(&painter, target.rect());
    }
    EXPECT_EQ(target.toImage().pixelColor(8, 8), QColor(Qt::red));
    // Still one after a pixmap from the copy and sizes and painting from the original.
    EXPECT_EQ(made, 1);

    // A maker that gives nothing leaves an icon that draws nothing.
    const QIcon empty = TLazyIconEngine::Icon([] { return QIcon(); });
    EXPECT_TRUE(empty.pixmap(16).isNull());
}

} // namespace
