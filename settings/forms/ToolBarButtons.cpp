/*
 * Sits as an event filter on a tool bar and on its child widgets, and stops action changes that
 * need no rebuild. For a button, the snapshot kept in shown_ is compared with a fresh one: if they
 * are equal, just the button's flags are set and the event ends here; if not, the new snapshot is
 * stored and Qt handles the event. For the bar itself, visible_ decides in the same way by
 * visibility.
 */
#include "settings/forms/ToolBarButtons.h"

#include <QAction>
#include <QActionEvent>
#include <QChildEvent>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace vx {

TToolBarButtons::TToolBarButtons(QToolBar *toolBar) : QObject(toolBar), toolBar_(toolBar) {}

void TToolBarButtons::Install(QToolBar *toolBar)
{
    // The filter object is a direct child of the bar, so a second call finds it and does nothing.
    if (!toolBar || toolBar->findChild<TToolBarButtons *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto *buttons = new TToolBarButtons(toolBar);
    toolBar->installEventFilter(buttons);
    for (QObject *child : toolBar->children())
        buttons->Serve(child);
}

void TToolBarButtons::Serve(QObject *child)
{
    // Any widget: a child is told of before it is made whole, and only a button is served.
    if (!child->isWidgetType())
        return;
    child->installEventFilter(this);
    // The table is keyed by address: an entry left behind could be taken for that of a later
    // button created at the same place.
    connect(child, &QObject::destroyed, this, [this](QObject *gone) { shown_.remove(gone); });
}

TToolBarButtons::TShown TToolBarButtons::Of(const QAction &action)
{
    return {action.iconText(), action.toolTip(), action.statusTip(), action.whatsThis(), action.icon().cacheKey(),
            action.isCheckable(), action.font(), action.menu<QMenu *>()};
}

bool TToolBarButtons::eventFilter(QObject *object, QEvent *event)
{
    if (object == toolBar_) {
        if (event->type() == QEvent::ChildAdded)
            Serve(static_cast<QChildEvent *>(event)->child());
        const auto *change = event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionChanged
                                     || event->type() == QEvent::ActionRemoved
                                 ? static_cast<QActionEvent *>(event)
                                 : nullptr;
        if (!change)
            return false;
        const QAction *action = change->action();
        if (event->type() == QEvent::ActionRemoved) {
            visible_.remove(action);
            return false;
        }
        if (event->type() == QEvent::ActionAdded) {
            visible_.insert(action, action->isVisible());
            return false;
        }
        // The bar lays itself out again for an action shown or hidden; its buttons ask for it
        // themselves when they change their size.
        const auto known = visible_.constFind(action);
        // Returning true keeps the event from the bar. An action not yet in visible_, such as one
        // added before Install, goes to Qt once and is recorded.
        if (known != visible_.constEnd() && *known == action->isVisible())
            return true;
        visible_.insert(action, action->isVisible());
        return false;
    }

    if (event->type() != QEvent::ActionChanged && event->type() != QEvent::ActionAdded)
        return false;
    auto *button = qobject_cast<QToolButton *>(object);
    QAction *action = static_cast<QActionEvent *>(event)->action();
    if (!button || !action || action != button->defaultAction())
        return false;
    TButton &shown = shown_[button];
    if (event->type() == QEvent::ActionAdded) {
        // Made the button's action: the button copies it as it is now.
        shown = {action, Of(*action)};
        return false;
    }
    TShown now = Of(*action);
    // A button seen for the first time has a default entry with a null Action, so its first change
    // goes to Qt.
    if (shown.Action == action && shown.Shown == now) {
        // Checkable comes first, because a button that is not checkable ignores setChecked.
        button->setCheckable(action->isCheckable());
        button->setChecked(action->isChecked());
        button->setEnabled(action->isEnabled());
        return true;
    }
    shown = {action, std::move(now)};
    return false;
}

} // namespace vx
