// A client window's Window-menu entry and window-bar button in a bare MDI frame.

#include "app/client/ClientWindowEntry.h"
#include "app/client/WindowBarCaption.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vx {
namespace {

using namespace Qt::StringLiterals;

// Holds caption fitting, menu numbers and button widths to limits measured with the running font,
// then drives window entries in a real main window. Each entry ties one MDI subwindow to an action
// in the Window menu and a button on the bar. Numbers and button widths depend on the other
// windows, so Renumber has to run on the remaining entries whenever one comes or goes. The tests
// click a button or trigger an action and read the result back from the MDI area, the menu and the
// bar.
TEST(WindowBarCaptionTest, FitsTheCaptionToTheWidth)
{
    const QFontMetrics metrics(QApplication::font());
    const QString longCaption = u"Production server - mysql://root@db.example.com:3306/warehouse/orders"_s;
    const QString shortCaption = u"Local - server"_s;
    // Short captions are filled up with blanks, so a gap narrower than one blank has to stay open.
    const int blank = metrics.horizontalAdvance(u' ');
    ASSERT_GT(blank, 0);
    // The widths sit at the borders. One pixel less than the caption must cut it; its exact width,
    // or up to one pixel less than a further blank, must not. A width too small for the three dots
    // still has to give the dots, and the emoji row tests cuts between the halves of a character.
    struct Case {
        QString Caption;
        int Width;
        bool Cut;
    } cases[] = {
        {longCaption, 60, true},
        {longCaption, metrics.horizontalAdvance(longCaption) - 1, true},
        {longCaption, metrics.horizontalAdvance(u"..."_s) - 1, true},
        {shortCaption, metrics.horizontalAdvance(shortCaption), false},
        {shortCaption, metrics.horizontalAdvance(shortCaption) + blank - 1, false},
        {shortCaption, 128, false},
        {u"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600 emoji"_s, 40, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Caption.toStdString() + " in " + std::to_string(c.Width));
        const QString fitted = FitWindowBarCaption(c.Caption, metrics, c.Width);
        if (c.Cut) {
            ASSERT_TRUE(fitted.endsWith(u"..."_s));
            const QString kept = fitted.chopped(3);
            EXPECT_TRUE(c.Caption.startsWith(kept));
            // Each emoji takes two UTF-16 units, so a cut by units could leave the first half
            // alone at the end.
            EXPECT_FALSE(!kept.isEmpty() && kept.back().isHighSurrogate()) << "half a character left";
            // When only the dots are left they may be wider than the button, so the limit holds
            // just for captions that keep some text.
            if (!kept.isEmpty()) {
                EXPECT_LE(metrics.horizontalAdvance(fitted), c.Width);
            }
            // Not one character more than needed went.
            const qsizetype next = kept.size() + (c.Caption[kept.size()].isHighSurrogate() ? 2 : 1);
            // The next character counts as two units when it is a surrogate pair, so this tries
            // the caption with one more whole character, and that must be too wide.
            EXPECT_GT(metrics.horizontalAdvance(c.Caption.left(next) + u"..."_s), c.Width);
        } else {
            ASSERT_TRUE(fitted.startsWith(c.Caption));
            EXPECT_TRUE(fitted.mid(c.Caption.size()).trimmed().isEmpty());
            EXPECT_LE(metrics.horizontalAdvance(fitted), c.Width);
            // The filling goes as far as it can: one more blank would pass the width.
            EXPECT_GT(metrics.horizontalAdvance(fitted + u' '), c.Width);
        }
    }
    // Exactly as wide: left as it is.
    EXPECT_EQ(FitWindowBarCaption(shortCaption, metrics, metrics.horizontalAdvance(shortCaption)), shortCaption);
}

TEST(WindowBarCaptionTest, MenuNumbersAndButtonWidths)
{
    // The number doubles as the access key, which works for a single digit only, so the tenth
    // window and later ones show the bare caption.
    EXPECT_EQ(WindowMenuCaption(1, u"A - b"_s), u"&1 A - b"_s);
    EXPECT_EQ(WindowMenuCaption(9, u"A - b"_s), u"&9 A - b"_s);
    EXPECT_EQ(WindowMenuCaption(10, u"A - b"_s), u"A - b"_s);
    EXPECT_EQ(WindowMenuCaption(11, u"A - b"_s), u"A - b"_s);

    // Two buttons could have 500 pixels each but stop at 128. Three in 301 get 100, the odd pixel
    // being left over, and with no buttons the width is 128 and nothing is divided by zero.
    EXPECT_EQ(WindowBarButtonWidth(1000, 2), 128);
    EXPECT_EQ(WindowBarButtonWidth(300, 3), 100);
    EXPECT_EQ(WindowBarButtonWidth(301, 3), 100);
    EXPECT_EQ(WindowBarButtonWidth(800, 0), 128);
}

// A main window with an MDI area, a Window menu with its separator and a window bar.
class WindowEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        main_ = std::make_unique<QMainWindow>();
        area_ = new QMdiArea(main_.get());
        main_->setCentralWidget(area_);
        menu_ = new QMenu(u"&Window"_s, main_.get());
        // Cascade and the separator take places 0 and 1 of the menu, so the first window's entry
        // is expected at 2.
        menu_->addAction(u"&Cascade"_s);
        menu_->addSeparator()->setObjectName(u"miWSeparator"_s);
        bar_ = new QToolBar(u"WindowBar"_s, main_.get());
        main_->addToolBar(Qt::BottomToolBarArea, bar_);
        main_->resize(800, 600);
        main_->show();
    }
    // The entries point to the menu, the bar and the subwindows, which belong to the main window,
    // so they have to go before it.
    void TearDown() override
    {
        entries_.clear();
        main_.reset();
    }

    // Adds a subwindow with its entry. The reference stays good while more windows are added,
    // because the vector holds pointers and moves only those; it ends when the entry is erased or
    // the vector cleared.
    TClientWindowEntry &AddWindow(const QString &caption)
    {
        QMdiSubWindow *window = area_->addSubWindow(new QWidget);
        window->setWindowTitle(caption);
        window->resize(300, 200);
        window->show();
        entries_.push_back(std::make_unique<TClientWindowEntry>(window, QIcon(), menu_, bar_));
        entries_.back()->SetCaption(caption);
        // Every other window renumbers, as the windows do on the broadcast.
        for (auto &entry : entries_)
            entry->Renumber();
        return *entries_.back();
    }

    std::unique_ptr<QMainWindow> main_;
    QMdiArea *area_ = nullptr;
    QMenu *menu_ = nullptr;
    QToolBar *bar_ = nullptr;
    std::vector<std::unique_ptr<TClientWindowEntry>> entries_;
};

TEST_F(WindowEntryTest, MenuEntriesAreNumberedUpToTheNinth)
{
    for (int i = 1; i <= 10; ++i)
        AddWindow(u"Session %1 - localhost"_s.arg(i));
    EXPECT_EQ(entries_[0]->MenuItem()->text(), u"&1 Session 1 - localhost"_s);
    EXPECT_EQ(entries_[8]->MenuItem()->text(), u"&9 Session 9 - localhost"_s);
    EXPECT_EQ(entries_[9]->MenuItem()->text(), u"Session 10 - localhost"_s);
    // The entries come after the separator, in one radio group.
    const QList<QAction *> items = menu_->actions();
    // Ten windows, the Cascade item and the separator.
    ASSERT_EQ(items.size(), 12);
    EXPECT_EQ(items[2], entries_[0]->MenuItem());
    // The fourth is not switched off by hand: activating the sixth has to clear its check mark.
    entries_[3]->SetActive(true);
    entries_[5]->SetActive(true);
    EXPECT_FALSE(entries_[3]->MenuItem()->isChecked());
    EXPECT_TRUE(entries_[5]->MenuItem()->isChecked());
    EXPECT_TRUE(entries_[5]->Button()->isChecked());
    // Switching off the checked entry leaves none checked, as when no window is active.
    entries_[5]->SetActive(false);
    EXPECT_FALSE(entries_[5]->MenuItem()->isChecked());
    EXPECT_FALSE(entries_[5]->Button()->isChecked());

    // A window goes: its entry and button with it, and the others move up.
    QPointer<QToolButton> button = entries_[0]->Button();
    entries_.erase(entries_.begin());
    for (auto &entry : entries_)
        entry->Renumber();
    EXPECT_TRUE(button.isNull());
    EXPECT_EQ(menu_->actions().size(), 11);
    // The bar holds nothing but the buttons, so one of ten gone leaves nine; the menu keeps its
    // two fixed items besides.
    EXPECT_EQ(bar_->actions().size(), 9);
    EXPECT_EQ(entries_[0]->MenuItem()->text(), u"&1 Session 2 - localhost"_s);
    // Session 10 had no number as the tenth window and gets 9 on moving up.
    EXPECT_EQ(entries_[8]->MenuItem()->text(), u"&9 Session 10 - localhost"_s);
}

TEST_F(WindowEntryTest, ButtonCaptionsShareTheBar)
{
    const QString longCaption = u"A session with a very long name - mysql://root@localhost/warehouse/orders"_s;
    for (int i = 0; i < 7; ++i)
        AddWindow(u"Session %1"_s.arg(i));
    TClientWindowEntry &crowded = AddWindow(longCaption);
    // Eight buttons share the bar: at a width of 800 each would get 100 pixels.
    const int share = WindowBarButtonWidth(bar_->width(), 8);
    // From a width of 1024 on, each button would get the full 128 and nothing would have to be
    // shared, so the test would prove nothing.
    ASSERT_LT(share, 128);
    QToolButton *button = crowded.Button();
    EXPECT_TRUE(button->text().endsWith(u"..."_s)) << button->text().toStdString();
    // The size hint also covers the icon and the frame, so the text itself has to fit into less
    // than the share.
    EXPECT_LE(button->sizeHint().width(), share);
    EXPECT_EQ(button->toolTip(), longCaption);

    // This button was first fitted when its window was the only one; the renumbering after each
    // new window has to fit it again to the smaller share.
    QToolButton *padded = entries_[0]->Button();
    EXPECT_TRUE(padded->text().startsWith(u"Session 0 "_s)) << padded->text().toStdString();
    EXPECT_EQ(padded->text().trimmed(), u"Session 0"_s);
    EXPECT_LE(padded->sizeHint().width(), share);
    EXPECT_GT(padded->sizeHint().width() + padded->fontMetrics().horizontalAdvance(u' '), share);
    EXPECT_EQ(padded->toolTip(), u"Session 0"_s);
    EXPECT_EQ(padded->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
}

TEST_F(WindowEntryTest, TheButtonMinimisesTheActiveWindowAndRestoresItsState)
{
    for (const bool maximised : {true, false}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        // The entries go before the subwindows they point to, then the second round starts from an
        // empty area.
        entries_.clear();
        qDeleteAll(area_->subWindowList());
        AddWindow(u"Other"_s);
        TClientWindowEntry &entry = AddWindow(u"Mine"_s);
        int arranged = 0;
        // Counts the calls for arranging the minimised windows: one is due on minimising and none
        // on restoring.
        entry.ArrangeIcons = [&] { ++arranged; };
        QMdiSubWindow *window = entry.Window();
        area_->setActiveSubWindow(window);
        if (maximised)
            window->showMaximized();
        // The first click minimises only if the window is the active one, so this has to hold
        // before it.
        ASSERT_EQ(area_->currentSubWindow(), window);

        entry.Button()->click();
        EXPECT_TRUE(window->isMinimized());
        EXPECT_EQ(arranged, 1);
        EXPECT_FALSE(entry.Button()->isChecked());

        entry.Button()->click();
        EXPECT_FALSE(window->isMinimized());
        // A window that was maximised has to come back maximised, not at its normal size.
        EXPECT_EQ(window->isMaximized(), maximised);
        EXPECT_EQ(area_->currentSubWindow(), window);
        EXPECT_TRUE(entry.Button()->isChecked());
        EXPECT_EQ(arranged, 1);
    }
}

TEST_F(WindowEntryTest, TheButtonAndTheMenuEntryRaiseAnInactiveWindow)
{
    TClientWindowEntry &first = AddWindow(u"First"_s);
    TClientWindowEntry &second = AddWindow(u"Second"_s);
    area_->setActiveSubWindow(second.Window());
    // The same click that minimises an active window has to bring an inactive one to the front and
    // leave it open.
    first.Button()->click();
    EXPECT_EQ(area_->currentSubWindow(), first.Window());
    EXPECT_FALSE(first.Window()->isMinimized());
    EXPECT_TRUE(first.Button()->isChecked());

    second.MenuItem()->trigger();
    EXPECT_EQ(area_->currentSubWindow(), second.Window());
    EXPECT_TRUE(second.MenuItem()->isChecked());
    EXPECT_FALSE(first.MenuItem()->isChecked());
}

TEST_F(WindowEntryTest, PopupMirrorsTheSystemMenu)
{
    TClientWindowEntry &entry = AddWindow(u"Mine"_s);
    QMdiSubWindow *window = entry.Window();
    area_->setActiveSubWindow(window);
    QMenu *system = window->systemMenu();
    ASSERT_NE(system, nullptr);
    // Items Qt does not have: the move to the next window, one with its key after a tab, one
    // that cannot be read.
    auto *next = new QAction(u"Nex&t\tCtrl+F6"_s, system);
    // The popup knows an item by the command number in its data, so this is what marks the item to
    // be left out.
    next->setData(int(TClientWindowEntry::ScNextWindow));
    system->addAction(next);
    auto *tabbed = new QAction(u"&Layout\tCtrl+L"_s, system);
    tabbed->setEnabled(false);
    system->addAction(tabbed);
    system->addAction(new QAction(system));

    entry.BuildPopup();
    QMenu *popup = entry.PopupMenu();
    QList<QAction *> items = popup->actions();
    // Separators carry no command and are noted as -1.
    QList<int> commands;
    for (QAction *item : items)
        commands.append(item->isSeparator() ? -1 : item->data().toInt());
    EXPECT_FALSE(commands.contains(int(TClientWindowEntry::ScNextWindow)));
    for (int command : {TClientWindowEntry::ScRestore, TClientWindowEntry::ScMove, TClientWindowEntry::ScSize,
                        TClientWindowEntry::ScMinimize, TClientWindowEntry::ScMaximize, TClientWindowEntry::ScClose})
        EXPECT_TRUE(commands.contains(command)) << std::hex << command;
    EXPECT_TRUE(commands.contains(-1));
    // Every readable item, the next-window one left out.
    EXPECT_EQ(items.size(), system->actions().size() - 2);
    // The item added last that can be read is also last in the popup, with its key text and its
    // disabled state carried over.
    QAction *layout = items.last();
    EXPECT_EQ(layout->text(), u"&Layout\tCtrl+L"_s);
    EXPECT_FALSE(layout->isEnabled());
    // Close is the default while the window is open; once it is minimised, the default has to
    // change to Restore.
    ASSERT_NE(popup->defaultAction(), nullptr);
    EXPECT_EQ(popup->defaultAction()->data().toInt(), int(TClientWindowEntry::ScClose));

    // A click runs the system item: Minimize.
    for (QAction *item : items)
        if (item->data().toInt() == TClientWindowEntry::ScMinimize)
            item->trigger();
    EXPECT_TRUE(window->isMinimized());

    // Rebuilt, not added to, and Restore is the default now.
    entry.BuildPopup();
    // The popup is the same menu object as before, so the pointer still holds. Of the first list
    // only the size is used now, since its actions may be gone after the rebuild.
    EXPECT_EQ(popup->actions().size(), items.size());
    ASSERT_NE(popup->defaultAction(), nullptr);
    EXPECT_EQ(popup->defaultAction()->data().toInt(), int(TClientWindowEntry::ScRestore));
    EXPECT_TRUE(popup->defaultAction()->isEnabled());
}

TEST_F(WindowEntryTest, WorksWithoutMenuAndBar)
{
    QMdiSubWindow *window = area_->addSubWindow(new QWidget);
    window->show();
    // On the stack, so that it is gone before TearDown deletes the window it points to.
    TClientWindowEntry entry(window, QIcon(), nullptr, nullptr);
    entry.SetCaption(u"Alone"_s);
    EXPECT_EQ(entry.MenuItem(), nullptr);
    EXPECT_EQ(entry.Position(), 0);
    area_->setActiveSubWindow(window);
    // There is no button or menu item to click, so the handlers are called directly; minimising
    // and restoring have to work from the window alone.
    entry.WindowBarButtonClick();
    EXPECT_TRUE(window->isMinimized());
    entry.WindowMenuItemClick();
    EXPECT_FALSE(window->isMinimized());
}

} // namespace
} // namespace vx
