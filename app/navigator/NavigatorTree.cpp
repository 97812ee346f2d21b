/*
 * Runs the window's callbacks at fixed points around QTreeView's handling of keys and mouse
 * buttons, starts drags itself, and narrows the repaint on loss of focus. A press records the node
 * and the position; a move that goes far enough turns them into a drag, and otherwise the release
 * ends the press as a click. A flag is set around the base class's button handlers, so that code
 * called from within them can tell that a mouse button is the cause.
 */
#include "app/navigator/NavigatorTree.h"

#include <QApplication>
#include <QDrag>
#include <QFocusEvent>
#include <QInputMethod>
#include <QMimeData>
#include <QMouseEvent>

namespace vx {

TNavigatorTree::TNavigatorTree(QWidget *parent) : QTreeView(parent) {}

void TNavigatorTree::keyPressEvent(QKeyEvent *event)
{
    if (KeyDown)
        KeyDown(event);
    QTreeView::keyPressEvent(event);
}

void TNavigatorTree::focusOutEvent(QFocusEvent *)
{
    // As the widget's own handling does, without its repaint of everything.
    if (qApp->autoSipEnabled() && testAttribute(Qt::WA_InputMethodEnabled))
        QGuiApplication::inputMethod()->hide();
    update(QRegion(rect()) - QRegion(viewport()->geometry()));
    QRegion changed;
    if (const QModelIndex current = currentIndex(); current.isValid()) {
        const QRect cell = visualRect(current);
        // visualRect leaves out the indentation to the left of the node, so the strip is widened
        // to the whole viewport. A cell at y 40 with height 20 in a viewport 300 wide gives (0,
        // 40, 300, 20).
        changed += QRect(0, cell.top(), viewport()->width(), cell.height());
    }
    if (selectionModel() && !palette().isEqual(QPalette::Active, QPalette::Inactive))
        for (const QRect &rows : visualRegionForSelection(selectionModel()->selection()))
            changed += QRect(0, rows.top(), viewport()->width(), rows.height());
    viewport()->update(changed);
}

void TNavigatorTree::mousePressEvent(QMouseEvent *event)
{
    pressPosition_ = event->position().toPoint();
    // The index is persistent because the model may change between the press and the move; if the
    // node is removed, the index turns invalid and no drag starts. A press of another button
    // clears it.
    dragNode_ = event->button() == Qt::LeftButton ? QPersistentModelIndex(indexAt(pressPosition_))
                                                  : QPersistentModelIndex();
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
    // Qt sends this event in place of the second press, so a double click runs Click twice, once
    // on each release.
    pressed_ = true;
    if (MouseDown)
        MouseDown(event);
}

void TNavigatorTree::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton) && dragNode_.isValid() && dragEnabled() && model() &&
        (model()->flags(dragNode_) & Qt::ItemIsDragEnabled) &&
        (event->position().toPoint() - pressPosition_).manhattanLength() >= QApplication::startDragDistance()) {
        const QModelIndex node = dragNode_;
        // Cleared before exec, which runs an event loop until the drop: a move handled in the
        // meantime finds no node to drag.
        dragNode_ = QPersistentModelIndex();
        if (QMimeData *data = model()->mimeData({node})) {
            auto *drag = new QDrag(this);
            drag->setMimeData(data);
            drag->exec(model()->supportedDragActions(), defaultDropAction());
        }
        // The drag took the release.
        pressed_ = false;
        if (MouseUp)
            MouseUp(event);
        return;
    }
    QTreeView::mouseMoveEvent(event);
}

void TNavigatorTree::mouseReleaseEvent(QMouseEvent *event)
{
    dragNode_ = QPersistentModelIndex();
    // Some styles fold on the release.
    handlingMouse_ = true;
    QTreeView::mouseReleaseEvent(event);
    handlingMouse_ = false;
    const bool click = pressed_;
    // Cleared before the callbacks run, so a release that arrives while Click is still at work is
    // not a second click.
    pressed_ = false;
    if (click && Click)
        Click(event);
    if (MouseUp)
        MouseUp(event);
}

} // namespace vx
