/*
 * Puts the same actions on a plain tool bar and on one with TToolBarButtons installed and compares
 * the buttons after every change. The lambda "same" lets pending events run and then checks the
 * two buttons of each action against each other, geometry included. Event filters count the layout
 * requests: enabling and checking must cause none on our bar, though the plain one gets some. The
 * later steps change captions, menus and visibility and build on each other, so their order
 * matters.
 */
#include "settings/forms/ToolBarButtons.h"
#include "tests/support/SquareIcon.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace vx;
using namespace Qt::StringLiterals;

// Counts the layout requests a widget gets.
class LayoutRequests : public QObject {
public:
    explicit LayoutRequests(QWidget *widget) { widget->installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        Count += event->type() == QEvent::LayoutRequest;
        // The request is counted and passed on; swallowing it would stop the very layout that the
        // geometry comparison relies on.
        return false;
    }
};

TEST(ToolBarButtonsTest, ButtonsShowWhatThePlainBarShowsAndOnlyAStateChangeSkipsTheLayout)
{
    // The same actions on a plain bar and on ours.
    QAction plain(test::SquareIcon(Qt::red), u"&Plain"_s), check(u"Check"_s), late(u"Added later"_s);
    check.setCheckable(true);
    QMenu menu;
    menu.addAction(u"Entry"_s);
    QToolBar theirs, ours;
    // Installed while the bar is still empty, so the actions added below arrive after it.
    TToolBarButtons::Install(&ours);
    for (QToolBar *bar : {&theirs, &ours}) {
        bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        bar->addActions({&plain, &check});
        bar->show();
    }
    QApplication::processEvents();

    const auto same = [&](const char *step) {
        SCOPED_TRACE(step);
        // Layouts are posted and not done at once, so the geometries can be compared after the
        // events have run.
        QApplication::processEvents();
        for (QAction *action : {&plain, &check, &late}) {
            auto *a = qobject_cast<QToolButton *>(theirs.widgetForAction(action));
            auto *b = qobject_cast<QToolButton *>(ours.widgetForAction(action));
            // An action that is not on the bars, such as the late one at first or the plain one
            // after its removal, must have a button on neither. A failure here leaves the lambda,
            // not the whole test.
            ASSERT_EQ(a == nullptr, b == nullptr);
            if (!a)
                continue;
            EXPECT_EQ(b->text(), a->text());
            // Equal cache keys mean the buttons share the same icon and not just one that looks
            // alike.
            EXPECT_EQ(b->icon().cacheKey(), a->icon().cacheKey());
            EXPECT_EQ(b->toolTip(), a->toolTip());
            EXPECT_EQ(b->statusTip(), a->statusTip());
            EXPECT_EQ(b->font(), a->font());
            EXPECT_EQ(b->menu(), a->menu());
            EXPECT_EQ(b->isEnabled(), a->isEnabled());
            EXPECT_EQ(b->isCheckable(), a->isCheckable());
            EXPECT_EQ(b->isChecked(), a->isChecked());
            EXPECT_EQ(b->isVisible(), a->isVisible());
            EXPECT_EQ(b->geometry(), a->geometry());
        }
    };
    same("at first");

    // A change of state alone leaves the bar's layout alone; the plain bar lays itself out.
    LayoutRequests plainBar(&theirs), ourBar(&ours);
    // Three rounds that each flip both states. They end with the first action disabled and the
    // second one checked.
    for (bool enabled : {false, true, false}) {
        plain.setEnabled(enabled);
        check.setChecked(!enabled);
    }
    same("enabled and checked changed");
    EXPECT_GT(plainBar.Count, 0);
    EXPECT_EQ(ourBar.Count, 0);

    // Changes made while a button is hidden or after its action was removed are part of the list:
    // they must not bring the button back or reach one that is gone.
    const std::vector<std::pair<const char *, std::function<void()>>> steps = {
        {"a longer caption", [&] { plain.setText(u"A much longer caption"_s); }},
        {"disabled with the same caption", [&] { plain.setEnabled(false); }},
        {"another picture", [&] { plain.setIcon(test::SquareIcon(Qt::blue)); }},
        {"a hint", [&] { check.setToolTip(u"Checks"_s); check.setStatusTip(u"Checks it"_s); }},
        {"not checkable", [&] { check.setCheckable(false); }},
        {"checkable again, checked", [&] { check.setCheckable(true); check.setChecked(true); }},
        {"bold", [&] { QFont bold = check.font(); bold.setBold(true); check.setFont(bold); }},
        {"a menu", [&] { plain.setMenu(&menu); }},
        {"hidden", [&] { plain.setVisible(false); }},
        {"hidden and disabled", [&] { plain.setEnabled(true); plain.setEnabled(false); }},
        {"shown again", [&] { plain.setVisible(true); }},
        {"an action added", [&] { theirs.addAction(&late); ours.addAction(&late); }},
        {"the added one disabled", [&] { late.setEnabled(false); }},
        {"the added one renamed", [&] { late.setText(u"Renamed"_s); }},
        {"the first removed", [&] { theirs.removeAction(&plain); ours.removeAction(&plain); }},
        {"the removed one changed", [&] { plain.setEnabled(true); }},
    };
    for (const auto &[step, change] : steps) {
        change();
        same(step);
    }
}

} // namespace
