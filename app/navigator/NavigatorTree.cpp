#include "app/navigator/NavigatorTree.h"

#include <QMouseEvent>

namespace vx {

TNavigatorTree::TNavigatorTree(QWidget *parent) : QTreeView(parent) {}

void TNavigatorTree::keyPressEvent(QKeyEvent *event)
{
    if (KeyDown)
        KeyDown(event);
    QTreeView::keyPressEvent(event);
}

void TNavigatorTree::mousePressEvent(QMouseEvent *event)
{
    handlingMouse_ = true;
    QTreeView::mousePressEvent(event);
    handlingMouse_ = false;
    pressed_ = true;
    if (MouseDown)
        MouseDown(event);
}

void TNavigatorTree::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click folds or unfolds the node, as a press does.
    handlingMouse_ = true;
    QTreeView::mouseDoubleClickEvent(event);
    handlingMouse_ = false;
    pressed_ = true;
    if (MouseDown)
        MouseDown(event);
}

void TNavigatorTree::mouseReleaseEvent(QMouseEvent *event)
{
    // Some styles fold on the release.
    handlingMouse_ = true;
    QTreeView::mouseReleaseEvent(event);
    handlingMouse_ = false;
    const bool click = pressed_;
    pressed_ = false;
    if (click && Click)
        Click(event);
    if (MouseUp)
        MouseUp(event);
}

} // namespace vx
