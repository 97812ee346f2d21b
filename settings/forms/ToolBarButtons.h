#pragma once

// A tool bar whose buttons follow a change of their action's enabled or checked state without
// being rebuilt. At every change of an action Qt copies the whole action into its button again
// (caption, picture, hints), which makes the button measure itself anew and the bar lay itself
// out again; a client window's actions change together at every modal dialog and at every
// choice in its lists. A change of anything else, and of an action's visibility, is left to Qt.

#include <QFont>
#include <QHash>
#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QToolBar;

namespace vx {

class TToolBarButtons : public QObject {
    Q_OBJECT
public:
    // Serves the bar's buttons, those it has and those it gets later; owned by the bar.
    static void Install(QToolBar *toolBar);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    explicit TToolBarButtons(QToolBar *toolBar);
    void Serve(QObject *child);

    // What a button copies from its action, besides its enabled and checked state.
    struct TShown {
        QString IconText, ToolTip, StatusTip, WhatsThis;
        qint64 Icon = 0;
        bool Checkable = false;
        QFont Font;
        const QMenu *Menu = nullptr;
        bool operator==(const TShown &) const = default;
    };
    static TShown Of(const QAction &action);

    QToolBar *toolBar_;
    // As of the action's last change that was left to Qt.
    struct TButton {
        const QAction *Action = nullptr;
        TShown Shown;
    };
    QHash<const QObject *, TButton> shown_;  // by button
    QHash<const QAction *, bool> visible_; // on the bar
};

} // namespace vx
