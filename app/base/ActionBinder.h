#pragma once

// A pane's one route to the actions it serves: the window's own (by name, always there) and
// the main window's (none without a main window), plus the main window's preferences and its
// one place for errors. The window that owns the pane fills it in.

#include <QString>

#include <exception>
#include <functional>

class QAction;
class QMenu;
class QObject;

namespace vx {

class TMainAction;
class TPPreferences;

class TActionBinder {
public:
    // clientAction: the window's own actions (throws for an unknown name); active: whether the
    // window serves the main actions now; sender: whom the error place names.
    TActionBinder(QObject *sender, std::function<TMainAction *(const QString &)> clientAction,
                  std::function<bool()> active);

    TMainAction *Client(const QString &name) const { return clientAction_(name); }
    // Null without a main window.
    TMainAction *Main(const QString &name) const;
    // A listed main action for a menu item or a tool button; throws for an unknown name.
    QAction *Listed(const QString &name) const;
    bool HasMain() const;
    // An item of the main window's menu bar by name; null without a main window or item.
    QAction *MainMenuItem(const QString &name) const;
    // A menu of the main window's menu bar by name; null without a main window or menu.
    QMenu *MainMenu(const QString &name) const;
    // The main window's edit actions follow the focus now, not once the program idles.
    void UpdateFocusedActions() const;
    bool Active() const { return active_(); }
    // Null without a main window.
    TPPreferences *Preferences() const;
    // Through the main window's error box; nothing without a main window.
    void ShowException(const std::exception &error) const;
    // Tells the main window that a box of the pane shows, so that no second one stacks on it.
    void SetErrorBoxVisible(bool visible) const;

private:
    QObject *sender_;
    std::function<TMainAction *(const QString &)> clientAction_;
    std::function<bool()> active_;
};

} // namespace vx
