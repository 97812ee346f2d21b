/*
 * An inert QObject that accepts a sub-window, icon, menu and toolbar without keeping them; it gets
 * no parent, so its creator owns it.
 */
#pragma once

// Placeholder until the window entry lands.

#include <QIcon>
#include <QObject>
#include <functional>

class QMdiSubWindow;
class QMenu;
class QToolBar;

namespace vx {

class TClientWindowEntry : public QObject {
public:
    TClientWindowEntry(QMdiSubWindow *, const QIcon &, QMenu *, QToolBar *) {}
    void SetSubWindow(QMdiSubWindow *) {}
    void SetCaption(const QString &) {}
    void SetActive(bool) {}
    std::function<void()> ArrangeIcons;
};

} // namespace vx
