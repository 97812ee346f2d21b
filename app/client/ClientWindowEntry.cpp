/*
 * Keeps one MDI window's entry in the window menu and its button on the window bar in step, and
 * builds the button's popup from the window's system menu. Clicks on either go through
 * WindowMenuItemClick, except that the button of the active window minimizes it. Qt toggles a
 * checkable item on a click by itself, so the handlers end by setting the check marks from the
 * window's real state. The menu is shared between entries: their position numbers and their radio
 * group come from the menu itself.
 */
#include "app/client/ClientWindowEntry.h"

#include "app/client/WindowBarCaption.h"

#include <QAction>
#include <QActionGroup>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>


namespace vx {

using namespace Qt::StringLiterals;

namespace {

const QString SeparatorName = u"miWSeparator"_s;
const QString GroupName = u"WindowEntries"_s;

// The one radio group of the menu's entries, owned by the menu.
QActionGroup *EntryGroup(QMenu *menu)
{
    // The first entry makes the group and later ones find it by name. With a group for each entry,
    // several windows could be checked at once.
    auto *group = menu->findChild<QActionGroup *>(GroupName, Qt::FindDirectChildrenOnly);
    if (!group) {
        group = new QActionGroup(menu);
        group->setObjectName(GroupName);
    }
    return group;
}

} // namespace

// Menu and bar are both optional: without a menu there is no item, without a bar the button exists
// but stands nowhere and the destructor deletes it.
TClientWindowEntry::TClientWindowEntry(QMdiSubWindow *window, const QIcon &icon, QMenu *windowMenu,
                                       QToolBar *windowBar, QObject *parent)
    : QObject(parent), window_(window), windowMenu_(windowMenu), windowBar_(windowBar)
{
    if (windowMenu) {
        menuItem_ = new QAction(this);
        menuItem_->setCheckable(true);
        EntryGroup(windowMenu)->addAction(menuItem_);
        windowMenu->addAction(menuItem_);
        connect(menuItem_, &QAction::triggered, this, &TClientWindowEntry::WindowMenuItemClick);
    }

    button_ = new QToolButton();
    button_->setObjectName(u"WindowBarButton"_s);
    button_->setCheckable(true);
    button_->setAutoRaise(true);
    button_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button_->setIcon(icon);
    button_->setContextMenuPolicy(Qt::CustomContextMenu);
    popup_ = new QMenu(button_);
    popup_->setObjectName(u"MWindowBar"_s);
    connect(popup_, &QMenu::aboutToShow, this, &TClientWindowEntry::MWindowBarPopup);
    // The request's point is relative to the button, while popup() expects screen coordinates.
    connect(button_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { popup_->popup(button_->mapToGlobal(at)); });
    connect(button_, &QToolButton::clicked, this, &TClientWindowEntry::WindowBarButtonClick);
    if (windowBar) {
        button_->setIconSize(windowBar->iconSize());
        // The bar wraps the button in an action of its own, which is kept because deleting it
        // takes the button off the bar too.
        barItem_ = qobject_cast<QWidgetAction *>(windowBar->addWidget(button_));
    }
}

TClientWindowEntry::~TClientWindowEntry()
{
    delete menuItem_;
    // The bar's item owns the button.
    if (barItem_)
        delete barItem_;
    else
        delete button_;
}

// The entry's number among the windows, counted from the last named separator before it. With the
// separator at index 3 and the entry at 5 it is 2; without a separator the first item gets 1. 0
// means there is no menu entry.
int TClientWindowEntry::Position() const
{
    if (!windowMenu_ || !menuItem_)
        return 0;
    const QList<QAction *> items = windowMenu_->actions();
    const qsizetype own = items.indexOf(menuItem_);
    qsizetype separator = -1;
    for (qsizetype i = 0; i < own; ++i)
        if (items[i]->objectName() == SeparatorName)
            separator = i;
    return int(own - separator);
}

void TClientWindowEntry::SetCaption(const QString &caption)
{
    caption_ = caption;
    // Set before the early return below, because the position can change while the caption stays
    // the same.
    if (menuItem_)
        menuItem_->setText(WindowMenuCaption(Position(), caption));
    if (!button_)
        return;
    // The width used when there is no bar to share out.
    int width = 128;
    if (windowBar_) {
        qsizetype buttons = 0;
        for (QAction *item : windowBar_->actions())
            buttons += item->isVisible() ? 1 : 0;
        // All visible items of the bar share its width, so a button added or removed changes the
        // share of the others; their captions follow when SetCaption is called again.
        width = WindowBarButtonWidth(windowBar_->width(), int(buttons));
    }
    // These four values decide the fitted text; when none has changed, measuring and setting it
    // again is spared.
    if (caption == fittedCaption_ && width == fittedWidth_ && button_->font() == fittedFont_
        && button_->icon().cacheKey() == fittedIcon_)
        return;
    // The caption gets what the button's icon and margins leave of its share.
    const QFontMetrics metrics = button_->fontMetrics();
    // What the button needs besides its text. With a hint of 100 pixels and a text of 70 the
    // chrome is 30, so a share of 128 leaves 98 for the caption.
    const int chrome = button_->sizeHint().width() - metrics.size(Qt::TextShowMnemonic, button_->text()).width();
    button_->setText(FitWindowBarCaption(caption, metrics, width - chrome));
    // The tool tip keeps the full caption, which the button may show shortened.
    button_->setToolTip(caption);
    fittedCaption_ = caption;
    fittedWidth_ = width;
    fittedFont_ = button_->font();
    fittedIcon_ = button_->icon().cacheKey();
}

// setChecked emits neither triggered nor clicked, so this can be called from the click handlers
// without running them again.
void TClientWindowEntry::SetActive(bool active)
{
    if (menuItem_)
        menuItem_->setChecked(active);
    if (button_)
        button_->setChecked(active);
}

bool TClientWindowEntry::IsActive() const
{
    // The current window even while the program is in the background, as the menu shows it.
    return window_ && window_->mdiArea() && window_->mdiArea()->currentSubWindow() == window_;
}

void TClientWindowEntry::RestoreState()
{
    if (!window_ || !window_->isMinimized())
        return;
    // The state is stored by WindowBarButtonClick just before it minimizes, so a window that was
    // maximized then comes back maximized.
    if (rememberedState_ & Qt::WindowMaximized)
        window_->showMaximized();
    else
        window_->showNormal();
}

void TClientWindowEntry::WindowMenuItemClick()
{
    if (!window_)
        return;
    // Restored before it is activated, so that the window is not brought to the front while still
    // minimized.
    RestoreState();
    window_->raise();
    if (QMdiArea *area = window_->mdiArea())
        area->setActiveSubWindow(window_);
    // Activating a window runs other handlers, so window_ is tested again before its state is
    // read.
    if (window_)
        SetActive(IsActive() && !window_->isMinimized());
}

void TClientWindowEntry::WindowBarButtonClick()
{
    if (!window_)
        return;
    if (IsActive() && !window_->isMinimized()) {
        // Has to be read before showMinimized, after which the window no longer reports the state
        // to return to.
        rememberedState_ = window_->isMaximized() ? Qt::WindowMaximized : Qt::WindowNoState;
        window_->showMinimized();
        if (ArrangeIcons)
            ArrangeIcons();
    } else {
        WindowMenuItemClick();
    }
    // A click toggles the button by itself; it shows the window's state instead.
    if (window_)
        SetActive(IsActive() && !window_->isMinimized());
}

// Returns the command number an item carries as data, or else the one found by its text, or 0 when
// neither is known. An item of 0 still gets into the popup.
int TClientWindowEntry::SystemCommand(const QAction *item)
{
    bool isNumber = false;
    const int command = item->data().toInt(&isNumber);
    if (isNumber && command != 0)
        return command;
    // The window's own system menu carries no commands: its items are known by their texts.
    static const struct {
        const char *Text;
        int Command;
    } known[] = {{"&Restore", ScRestore},   {"&Move", ScMove},         {"&Size", ScSize},
                 {"Mi&nimize", ScMinimize}, {"Ma&ximize", ScMaximize}, {"&Close", ScClose}};
    for (const auto &entry : known)
        if (item->text() == QMdiSubWindow::tr(entry.Text))
            return entry.Command;
    return 0;
}

void TClientWindowEntry::MWindowBarPopup()
{
    BuildPopup();
}

// Rebuilt each time the popup is about to show, so texts, enabled states and check marks are those
// of the system menu at that moment. Without a window or system menu the popup stays empty.
void TClientWindowEntry::BuildPopup()
{
    popup_->setDefaultAction(nullptr);
    popup_->clear();
    QMenu *system = window_ ? window_->systemMenu() : nullptr;
    if (!system)
        return;
    // The bold default entry: restoring for a minimized window, closing otherwise.
    const int defaultCommand = window_->isMinimized() ? ScRestore : ScClose;
    for (QAction *item : system->actions()) {
        if (item->isSeparator()) {
            popup_->addSeparator();
            continue;
        }
        const QString text = item->text();
        const int command = SystemCommand(item);
        if (text.isEmpty() || command == ScNextWindow)
            continue;
        QString caption = text;
        QString shortcut;
        // A text can hold its shortcut after a tab: "&Close" and "Ctrl+F4" are split there and
        // joined again below. Without a tab the item's own shortcut is used.
        if (const qsizetype tab = text.indexOf(u'\t'); tab >= 0) {
            caption = text.left(tab);
            shortcut = text.mid(tab + 1);
        } else {
            shortcut = item->shortcut().toString(QKeySequence::NativeText);
        }
        // The shortcut is only shown: the system menu's item keeps the key.
        QAction *entry = popup_->addAction(shortcut.isEmpty() ? caption : caption + u'\t' + shortcut);
        entry->setData(command);
        entry->setEnabled(item->isEnabled());
        entry->setCheckable(item->isCheckable());
        entry->setChecked(item->isChecked());
        if (command == defaultCommand)
            popup_->setDefaultAction(entry);
        // The system menu's item is the connection's context, so the handler goes away with it.
        // Its enabled state is asked again because it can change while the popup is open.
        connect(entry, &QAction::triggered, item, [item] {
            if (item->isEnabled())
                item->trigger();
        });
    }
}

} // namespace vx
