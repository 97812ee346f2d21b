/*
 * Draws the same rows with the style's own delegate and with TListDelegate and expects equal
 * pixels and equal size hints. MakeList builds both lists alike, so a difference can come from the
 * delegate alone. A second test puts such a list in a window, moves the activation away and back,
 * and counts paint events: a repaint is due where the inactive palette differs from the active
 * one. It then compares what was left on screen with a forced repaint, so a skipped paint that
 * leaves old colours is caught.
 */
#include "settings/forms/ListDelegate.h"
#include "tests/support/SquareIcon.h"

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace vx;
using namespace Qt::StringLiterals;

// The same rows in two lists: one drawn by the style's delegate, one by ours.
std::unique_ptr<QTreeWidget> MakeList(bool ours, bool allColumnsShowFocus = true)
{
    auto list = std::make_unique<QTreeWidget>();
    list->setColumnCount(3);
    list->setRootIsDecorated(false);
    // All rows take one height, so a tall cell further down does not get the room it asks for and
    // has to be cut off the same way by both delegates.
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAllColumnsShowFocus(allColumnsShowFocus);
    // Taller than a row of text: the rows with a picture draw it past their cells.
    list->setIconSize(QSize(24, 24));
    if (ours)
        TListDelegate::Install(list.get());
    // Fixed sizes for the list and the first two columns make both lists shorten the long texts at
    // the same place.
    list->resize(420, 300);
    list->header()->resizeSection(0, 150);
    list->header()->resizeSection(1, 90);

    // The list is the parent of its items and frees them. The order of the calls fixes the row
    // numbers the tests use: "plain" is row 0 and "selected" row 7 of ten.
    const auto add = [&](const QStringList &texts) { return new QTreeWidgetItem(list.get(), texts); };
    add({u"plain"_s, u"int(11)"_s, u"column 1"_s});
    QTreeWidgetItem *icon = add({u"with icon"_s, u"12345"_s, u"ä ö ü – €"_s});
    icon->setIcon(0, test::SquareIcon(Qt::darkGreen));
    icon->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    QTreeWidgetItem *bold = add({u"bold"_s, u"centred"_s, QString()});
    QFont font = list->font();
    font.setBold(true);
    bold->setFont(0, font);
    bold->setTextAlignment(1, Qt::AlignCenter);
    bold->setForeground(2, Qt::red);
    bold->setText(2, u"red"_s);
    add({u"a name far too long for its column, cut short"_s, u"a long type text"_s, u"x"_s});
    QTreeWidgetItem *disabled = add({u"disabled"_s, u"no"_s, u"-"_s});
    disabled->setFlags(disabled->flags() & ~Qt::ItemIsEnabled);
    add({u"two\nlines"_s, u"tab\there"_s, u"end"_s});
    QTreeWidgetItem *check = add({u"checked"_s, u"yes"_s, QString()});
    check->setCheckState(0, Qt::Checked);
    QTreeWidgetItem *selected = add({u"selected"_s, u"row"_s, u"shown"_s});
    selected->setIcon(0, test::SquareIcon(Qt::blue));
    selected->setSelected(true);
    add({QString(), QString(), u"only last"_s});
    // Drawn past its cell without the cell's clip: rows keep the first row's height.
    QTreeWidgetItem *tall = add({u"tall italic ƒ"_s, u"Ǻ"_s, u"big icon"_s});
    QFont large = list->font();
    large.setPointSizeF(large.pointSizeF() * 2);
    large.setItalic(true);
    tall->setFont(0, large);
    tall->setFont(1, large);
    tall->setIcon(2, test::SquareIcon(Qt::darkRed));
    list->show();
    // Lets the pending layout and show events run, so the first picture is taken of a finished
    // list.
    QApplication::processEvents();
    return list;
}

QImage Picture(QTreeWidget &list)
{
    // Just the viewport, without the header. The white ground gives pixels that nobody paints a
    // defined value, or the comparison would read uninitialised memory.
    QImage image(list.viewport()->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    list.viewport()->render(&image);
    return image;
}

TEST(ListDelegateTest, DrawsAndMeasuresEachKindOfCellAsTheStyleDoes)
{
    // The focus frame around the current row, or around its current cell: on a plain row and
    // on the selected one.
    struct TCase {
        bool active;
        int current;
        bool wholeRow;
    };
    // Row 0 is a plain row and row 7 the selected one, so the frame is checked with and without
    // the selection behind it, and once in a window that is not active.
    for (const TCase &c : {TCase{true, 0, true}, {true, 0, false}, {true, 7, false}, {false, 0, false}}) {
        const auto [active, current, wholeRow] = c;
        SCOPED_TRACE((active ? "active window, current row " : "inactive window, current row ") + std::to_string(current)
                     + (wholeRow ? ", whole row" : ""));
        auto theirs = MakeList(false, wholeRow);
        auto ours = MakeList(true, wholeRow);
        // NoUpdate moves the current row without touching the selection. Otherwise making row 0
        // current would select it and take the selection from row 7.
        theirs->setCurrentItem(theirs->topLevelItem(current), 0, QItemSelectionModel::NoUpdate);
        ours->setCurrentItem(ours->topLevelItem(current), 0, QItemSelectionModel::NoUpdate);
        // Two windows cannot be active at the same time, so each list is activated just before its
        // own picture. Focus is needed as well for the frame to be drawn.
        const auto picture = [active](QTreeWidget &list) {
            QApplication::setActiveWindow(active ? &list : nullptr);
            if (active)
                list.setFocus();
            QApplication::processEvents();
            return Picture(list);
        };

        const QImage expected = picture(*theirs);
        for (int round = 0; round < 2; ++round) { // the second round draws from the kept texts
            const QImage drawn = picture(*ours);
            ASSERT_EQ(drawn.size(), expected.size());
            int differing = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    differing += drawn.pixel(x, y) != expected.pixel(x, y);
            EXPECT_EQ(differing, 0) << "round " << round;
        }

        // The last row, with the doubled font, is left out of the size comparison; its drawing is
        // covered by the pixels above.
        for (int row = 0; row < theirs->topLevelItemCount() - 1; ++row) // sizes of one height
            for (int column = 0; column < 3; ++column) {
                const QModelIndex a = theirs->model()->index(row, column), b = ours->model()->index(row, column);
                // Both delegates get the same option, taken from one list, so a different size
                // cannot come from different fonts or palettes in the option.
                QStyleOptionViewItem option;
                option.initFrom(theirs.get());
                option.features = {};
                EXPECT_EQ(ours->itemDelegate()->sizeHint(option, b), theirs->itemDelegate()->sizeHint(option, a))
                    << "row " << row << " column " << column;
            }
    }
}

// Counts the events of one type a widget gets.
class EventCount : public QObject {
public:
    // The widget does not own the counter. Qt drops an event filter when the filter object is
    // destroyed, so a counter can live for one round of a loop.
    EventCount(QWidget *widget, QEvent::Type type) : type_(type) { widget->installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        Count += event->type() == type_;
        // False passes the event on, so the widget behaves as it would without the counter.
        return false;
    }

private:
    QEvent::Type type_;
};

TEST(ListDelegateTest, AListIsRepaintedOnActivationOnlyWhereItsColoursChange)
{
    // The list in a window whose focus is elsewhere: a focus change repaints for its own reason.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QLineEdit(&window);
    layout->addWidget(edit);
    // The smart pointer gives the list up because adding it to the layout makes it a child of the
    // window, which then frees it.
    QTreeWidget *list = MakeList(true).release();
    layout->addWidget(list);
    list->show(); // shown on its own before
    auto *inside = new QLabel(u"inside"_s);
    // The list takes the label over. It stands for widgets that live inside the list and depend on
    // being told of activation themselves.
    list->setIndexWidget(list->model()->index(0, 2), inside);
    window.show();
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    QApplication::processEvents();

    // What the window shows, not the list drawn anew.
    const auto onScreen = [&](QWidget *part) {
        // The position within the window is needed because the grab is made of the window and cut
        // to the part's rectangle.
        const QPoint at = part->mapTo(&window, QPoint(0, 0));
        return window.screen()->grabWindow(window.winId(), at.x(), at.y(), part->width(), part->height()).toImage();
    };
    // Every inactive brush is a copy of the active one, so losing activation changes no colour.
    // The other palette differs in the inactive highlight, which the selected row makes visible.
    QPalette one = list->palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role)
        one.setBrush(QPalette::Inactive, QPalette::ColorRole(role), one.brush(QPalette::Active, QPalette::ColorRole(role)));
    QPalette differing = one;
    differing.setColor(QPalette::Inactive, QPalette::Highlight, Qt::darkGray);
    for (const bool same : {true, false}) {
        SCOPED_TRACE(same ? "one palette for both states" : "an inactive palette of its own");
        list->setPalette(same ? one : differing);
        // The paints caused by the new palette have to be done before the counters are created, or
        // they would be counted as caused by the deactivation.
        QApplication::processEvents();
        ASSERT_TRUE(list->isActiveWindow());
        EventCount paints(list->viewport(), QEvent::Paint), headerPaints(list->header()->viewport(), QEvent::Paint),
            deactivated(inside, QEvent::WindowDeactivate), activated(inside, QEvent::WindowActivate);
        QApplication::setActiveWindow(&other);
        QApplication::processEvents();
        ASSERT_FALSE(list->isActiveWindow());
        // With equal palettes no paint may arrive at all; with differing ones at least one must.
        // The header follows the same rule.
        EXPECT_EQ(paints.Count > 0, !same);
        EXPECT_EQ(headerPaints.Count > 0, !same);
        // The widgets on the list hear of it either way.
        EXPECT_EQ(deactivated.Count, 1);
        // What was left on screen is what a repaint draws.
        const QImage kept = onScreen(list->viewport()), keptHeader = onScreen(list->header()->viewport());
        list->viewport()->repaint();
        list->header()->viewport()->repaint();
        EXPECT_EQ(onScreen(list->viewport()), kept);
        EXPECT_EQ(onScreen(list->header()->viewport()), keptHeader);
        // Gives the activation back, so the next palette also starts with an active list.
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
        EXPECT_EQ(activated.Count, 1);
    }
}

} // namespace
