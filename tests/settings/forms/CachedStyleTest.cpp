#include "settings/forms/CachedStyle.h"

#include <QApplication>
#include <QStyleFactory>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using namespace vx;
using namespace Qt::StringLiterals;

// A window with each kind of element kept as a picture: tab pages, a group box, list frames and
// scroll bars in both directions.
struct Window {
    QWidget top;
    QTabWidget *tabs;
    QTreeView *list;
    QStandardItemModel rows{200, 6};

    Window()
    {
        auto *layout = new QVBoxLayout(&top);
        tabs = new QTabWidget(&top);
        auto *page = new QWidget;
        auto *inner = new QVBoxLayout(page);
        auto *group = new QGroupBox(u"Records"_s, page);
        auto *groupLayout = new QVBoxLayout(group);
        groupLayout->addWidget(new QLineEdit(u"text"_s, group));
        inner->addWidget(group);
        list = new QTreeView(page);
        for (int row = 0; row < rows.rowCount(); ++row)
            for (int column = 0; column < rows.columnCount(); ++column)
                rows.setItem(row, column, new QStandardItem(u"cell %1.%2"_s.arg(row).arg(column)));
        list->setModel(&rows);
        inner->addWidget(list);
        tabs->addTab(page, u"Fields"_s);
        tabs->addTab(new QLabel(u"other"_s), u"Indices"_s);
        layout->addWidget(tabs);
        top.resize(520, 440);
        top.show();
        QApplication::processEvents();
    }

    QImage Shot()
    {
        QApplication::processEvents();
        return top.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }
};

// The largest difference of a colour channel over the two pictures.
int Difference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 256;
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return most;
}

// Installs our style; plain: a fresh copy of the style under it.
void Styles(const TCachedStyle *&ours, std::unique_ptr<QStyle> &plain)
{
    TCachedStyle::Install();
    ours = qobject_cast<const TCachedStyle *>(QApplication::style());
    ASSERT_NE(ours, nullptr);
    plain.reset(QStyleFactory::create(ours->baseStyle()->name()));
    ASSERT_NE(plain, nullptr);
}

TEST(CachedStyleTest, AWindowLooksAsTheStyleDrawsItInEveryStateAndSize)
{
    // Each case changes the window, then it is shot under the plain style and under ours, twice:
    // once drawing the pictures, once from them.
    const std::pair<const char *, std::function<void(Window &)>> cases[] = {
        {"as shown", [](Window &) {}},
        {"scrolled", [](Window &w) {
             w.list->verticalScrollBar()->setValue(120);
             w.list->horizontalScrollBar()->setValue(40);
         }},
        {"resized", [](Window &w) { w.top.resize(610, 380); }},
        {"focused list", [](Window &w) { w.list->setFocus(); }},
        {"focused list in the active window, a row current", [](Window &w) {
             QApplication::setActiveWindow(&w.top);
             w.list->setFocus();
             w.list->setCurrentIndex(w.rows.index(2, 1));
         }},
        {"the whole row framed", [](Window &w) { w.list->setAllColumnsShowFocus(true); }},
        {"disabled", [](Window &w) { w.top.setEnabled(false); }},
        {"other page", [](Window &w) { w.tabs->setCurrentIndex(1); }},
    };
    QStyle *plain = QApplication::style();
    ASSERT_EQ(qobject_cast<TCachedStyle *>(plain), nullptr);
    std::vector<QImage> expected;
    {
        Window w;
        for (const auto &[name, change] : cases) {
            change(w);
            expected.push_back(w.Shot());
        }
    }
    TCachedStyle::Install();
    ASSERT_NE(qobject_cast<TCachedStyle *>(QApplication::style()), nullptr);
    const QStyle *ours = QApplication::style();
    TCachedStyle::Install();
    EXPECT_EQ(QApplication::style(), ours) << "installed once";
    for (int pass = 0; pass < 2; ++pass) {
        Window w;
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(std::string(cases[i].first) + (pass ? " from the pictures" : ""));
            cases[i].second(w);
            const QImage shot = w.Shot();
            // Blending a picture rounds a channel by one at most.
            EXPECT_LE(Difference(shot, expected[i]), 1);
        }
    }
}

TEST(CachedStyleTest, DialogButtonIconsAreTheStylesOwn)
{
    const TCachedStyle *ours = nullptr;
    std::unique_ptr<QStyle> plain;
    ASSERT_NO_FATAL_FAILURE(Styles(ours, plain));
    for (const QStyle::StandardPixmap icon :
         {QStyle::SP_DialogOkButton, QStyle::SP_DialogCancelButton, QStyle::SP_DialogHelpButton,
          QStyle::SP_DialogNoButton, QStyle::SP_DialogYesToAllButton, QStyle::SP_DialogIgnoreButton,
          QStyle::SP_MessageBoxWarning}) {
        SCOPED_TRACE(int(icon));
        const QIcon expected = plain->standardIcon(icon);
        const QIcon got = ours->standardIcon(icon);
        EXPECT_EQ(got.isNull(), expected.isNull());
        for (const int size : {16, 32})
            EXPECT_EQ(got.pixmap(size).toImage(), expected.pixmap(size).toImage()) << size;
    }
}

TEST(CachedStyleTest, CaptionsAreDrawnWhereTheStyleDrawsThem)
{
    const TCachedStyle *ours = nullptr;
    std::unique_ptr<QStyle> plain;
    ASSERT_NO_FATAL_FAILURE(Styles(ours, plain));

    QFont bold = QApplication::font();
    bold.setBold(true);
    QFont large = QApplication::font();
    large.setPointSizeF(large.pointSizeF() * 1.7);
    // Captions the kept layouts draw, and some the style draws itself: a mnemonic, several
    // lines, a tab, spaces at the ends, right-to-left, one too wide or too tall for its place.
    const QString texts[] = {u"OK"_s, u"Fields"_s, u"int(10) unsig\u2026"_s, u"Max. rows: 1,000"_s, u"&Open"_s,
                             u"two\nlines"_s, u"a\tb"_s, u" padded "_s, u"\u05e9\u05dc\u05d5\u05dd"_s,
                             u"a caption far too wide for the place it is given"_s};
    const int alignments[] = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignCenter, Qt::AlignRight | Qt::AlignVCenter,
                              Qt::AlignLeft | Qt::AlignTop, Qt::AlignRight | Qt::AlignBottom,
                              Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextShowMnemonic,
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextHideMnemonic | Qt::TextSingleLine,
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextExpandTabs
                                  | Qt::TextForceLeftToRight,
                              Qt::AlignCenter | Qt::TextWordWrap};
    const QRect places[] = {QRect(3, 2, 151, 21), QRect(4, 5, 150, 22), QRect(0, 0, 151, 12)};
    const QPalette palette = QApplication::palette();
    for (const QFont &font : {QApplication::font(), bold, large})
        for (const QString &text : texts)
            for (const int flags : alignments)
                for (const QRect &place : places)
                    for (const bool enabled : {true, false}) {
                        SCOPED_TRACE(text.toStdString() + " flags " + std::to_string(flags) + " in "
                                     + std::to_string(place.width()) + "x" + std::to_string(place.height())
                                     + " size " + std::to_string(font.pointSizeF()) + (enabled ? "" : " disabled"));
                        QImage shots[2];
                        for (int twice = 0; twice < 2; ++twice) // the second from the kept layout
                            for (int which = 0; which < 2; ++which) {
                                QImage image(160, 40, QImage::Format_ARGB32_Premultiplied);
                                // Not white: a light copy below a disabled text would not show.
                                image.fill(palette.color(QPalette::Window));
                                QPainter painter(&image);
                                painter.setFont(font);
                                painter.setPen(Qt::red);
                                (which ? static_cast<const QStyle *>(ours) : plain.get())
                                    ->drawItemText(&painter, place, flags, palette, enabled, text,
                                                   QPalette::WindowText);
                                EXPECT_EQ(painter.pen().color(), QColor(Qt::red)) << "the pen is given back";
                                painter.end();
                                shots[which] = image.convertToFormat(QImage::Format_ARGB32);
                            }
                        EXPECT_EQ(Difference(shots[1], shots[0]), 0);
                    }
}

TEST(CachedStyleTest, ListCellPanelsAreTheStylesOwn)
{
    const TCachedStyle *ours = nullptr;
    std::unique_ptr<QStyle> plain;
    ASSERT_NO_FATAL_FAILURE(Styles(ours, plain));
    QTreeView list; // the style looks at the list's own settings
    using S = QStyle::StateFlag;
    const QStyle::State states[] = {S::State_Enabled | S::State_Active,
                                    S::State_Enabled | S::State_Active | S::State_MouseOver,
                                    S::State_Enabled | S::State_Active | S::State_HasFocus,
                                    S::State_Enabled | S::State_Active | S::State_Selected,
                                    S::State_Enabled | S::State_Selected,
                                    S::State_None};
    for (const QStyle::PrimitiveElement element : {QStyle::PE_PanelItemViewItem, QStyle::PE_PanelItemViewRow})
        for (const QStyle::State state : states)
            for (const bool alternate : {false, true})
                for (const bool background : {false, true})
                    for (const bool decorationSelected : {false, true}) {
                        SCOPED_TRACE("element " + std::to_string(int(element)) + " state " + std::to_string(int(state))
                                     + (alternate ? " alternate" : "") + (background ? " background" : "")
                                     + (decorationSelected ? " decoration selected" : ""));
                        QStyleOptionViewItem cell;
                        cell.initFrom(&list);
                        cell.state = state;
                        cell.rect = QRect(2, 3, 120, 20);
                        cell.text = u"cell"_s;
                        cell.showDecorationSelected = decorationSelected;
                        if (alternate)
                            cell.features |= QStyleOptionViewItem::Alternate;
                        if (background)
                            cell.backgroundBrush = QColor(Qt::yellow);
                        QImage shots[2];
                        for (int which = 0; which < 2; ++which) {
                            QImage image(130, 30, QImage::Format_ARGB32_Premultiplied);
                            image.fill(cell.palette.color(QPalette::Window));
                            QPainter painter(&image);
                            (which ? static_cast<const QStyle *>(ours) : plain.get())
                                ->drawPrimitive(element, &cell, &painter, &list);
                            painter.end();
                            shots[which] = image;
                        }
                        EXPECT_EQ(shots[1], shots[0]);
                    }
}

} // namespace
