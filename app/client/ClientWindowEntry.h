#pragma once

// One client window's entry in the main window's Window menu (a radio item after the
// separator "miWSeparator") and its check button on the window bar, with the clicks that
// raise, minimise and restore the window and the button's popup built from the window's
// system menu. Either the menu or the bar may be missing.
//
// Positions count the entries after the separator, so they change when another window comes
// or goes: the owner then calls Renumber (or SetCaption) on every remaining entry, the
// destructor does not.

#include <QAction>
#include <QIcon>
#include <QMdiSubWindow>
#include <QMenu>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <functional>

namespace vx {

class TClientWindowEntry : public QObject {
    Q_OBJECT
public:
    // The commands of the system menu items that the popup knows.
    enum : int { ScSize = 0xF000, ScMove = 0xF010, ScMinimize = 0xF020, ScMaximize = 0xF030,
                 ScNextWindow = 0xF040, ScClose = 0xF060, ScRestore = 0xF120 };

    TClientWindowEntry(QMdiSubWindow *window, const QIcon &icon, QMenu *windowMenu, QToolBar *windowBar,
                       QObject *parent = nullptr);
    // Takes the entry from the menu and the button from the bar.
    ~TClientWindowEntry() override;

    QMdiSubWindow *Window() const { return window_; }
    void SetWindow(QMdiSubWindow *window) { window_ = window; }
    QAction *MenuItem() const { return menuItem_; }
    QToolButton *Button() const { return button_; }
    QString Caption() const { return caption_; }

    // The menu text by the entry's position, the button text fitted to its share of the bar,
    // the whole caption as hint.
    void SetCaption(const QString &caption);
    // The same caption again, after the positions or the number of buttons changed.
    void Renumber() { SetCaption(caption_); }
    // 1 for the first entry after the separator; 0 without a menu.
    int Position() const;

    // The entry checked and the button down.
    void SetActive(bool active);

    // Restores a window its button minimised to the state it had, raises it and makes it the
    // active one.
    void WindowMenuItemClick();
    // The active window, not minimised, is minimised (its state remembered); any other is
    // treated as the menu entry's click.
    void WindowBarButtonClick();
    // A minimised window back to the state it had before its button minimised it.
    void RestoreState();
    Qt::WindowStates RememberedState() const { return rememberedState_; }

    // Rebuilds the popup from the window's system menu.
    void BuildPopup();
    QMenu *PopupMenu() const { return popup_; }
    // The system command of a system menu item: its data when that is a number, else known by
    // its text; 0 for none.
    static int SystemCommand(const QAction *item);

    // Lines the minimised windows up; the main window sets it.
    std::function<void()> ArrangeIcons;

private:
    void MWindowBarPopup();
    bool IsActive() const;

    QPointer<QMdiSubWindow> window_;
    QPointer<QMenu> windowMenu_;
    QPointer<QToolBar> windowBar_;
    QPointer<QAction> menuItem_;
    QPointer<QWidgetAction> barItem_;
    QPointer<QToolButton> button_;
    QPointer<QMenu> popup_;
    QString caption_;
    // What the button's text was last fitted to: the caption is set again on every change of
    // the chosen object, mostly unchanged.
    QString fittedCaption_;
    int fittedWidth_ = -1;
    QFont fittedFont_;
    qint64 fittedIcon_ = 0;
    Qt::WindowStates rememberedState_ = Qt::WindowNoState;
};

} // namespace vx
