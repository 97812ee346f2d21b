#pragma once

// The navigator's tree view: tells the window of key presses before the tree moves, and of
// mouse presses once the tree has taken them (the selection has then moved, or was refused).

#include <QPersistentModelIndex>
#include <QTreeView>

#include <functional>

namespace vx {

class TNavigatorTree : public QTreeView {
    Q_OBJECT
public:
    explicit TNavigatorTree(QWidget *parent = nullptr);

    std::function<void(QKeyEvent *event)> KeyDown;
    std::function<void(QMouseEvent *event)> MouseDown;
    // Runs before MouseUp when the press and the release were both on this tree.
    std::function<void(QMouseEvent *event)> Click;
    std::function<void(QMouseEvent *event)> MouseUp;

    // True while the tree handles a mouse button (a node folded then went by its button).
    bool HandlingMouse() const { return handlingMouse_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // A drag takes the pressed node, selectable or not (columns, keys and routines are not):
    // the view's own drag would take the selected node instead.
    void mouseMoveEvent(QMouseEvent *event) override;
    // Qt repaints the whole tree when it loses the focus, every node's text again. What changes
    // is the current node's focus frame, the selected nodes where the palette's inactive colours
    // differ (a view without the focus draws in them), and the frame a style may draw for a
    // focused view: only those are repainted.
    void focusOutEvent(QFocusEvent *event) override;

private:
    QPersistentModelIndex dragNode_;
    QPoint pressPosition_;
    bool handlingMouse_ = false;
    bool pressed_ = false;
};

} // namespace vx
