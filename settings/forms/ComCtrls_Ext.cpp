/*
 * Extends three Qt widgets: a list that handles the standard select-all action, a tree with its
 * own Shift-click range, and a spin box that asks its handlers before a step or a new position.
 * The tree records an anchor on Shift key presses and uses an anchor again when the mouse extends
 * the selection. In the spin box, SetPosition and stepBy both go through CanChange, and the value
 * stays as it is when that refuses.
 */
#include "settings/forms/ComCtrls_Ext.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <limits>

namespace vx {

// ---- list view ------------------------------------------------------------------------------

TListView_Ext::TListView_Ext(QWidget *parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

bool TListView_Ext::ExecuteAction(QAction *action)
{
    if (StandardEditAction(action) != TEditAction::SelectAll)
        return false;
    selectAll();
    return true;
}

bool TListView_Ext::UpdateAction(QAction *action)
{
    // Claims the action only while the list has focus. An empty list still answers true, with the
    // action disabled.
    if (StandardEditAction(action) != TEditAction::SelectAll || !hasFocus())
        return false;
    action->setEnabled(topLevelItemCount() > 0);
    return true;
}

// ---- tree view ------------------------------------------------------------------------------

void TTreeView_Ext::keyPressEvent(QKeyEvent *event)
{
    // Taken before the base class handles the key, since that may move the current item.
    if (event->modifiers() & Qt::ShiftModifier)
        anchor_ = currentIndex();
    QTreeWidget::keyPressEvent(event);
}

void TTreeView_Ext::mousePressEvent(QMouseEvent *event)
{
    const bool multi = selectionMode() == QAbstractItemView::ExtendedSelection ||
                       selectionMode() == QAbstractItemView::MultiSelection;
    // An exact match: Shift together with Ctrl goes to the base class.
    const bool shiftClick = event->modifiers() == Qt::ShiftModifier && event->button() == Qt::LeftButton;
    if (!multi || !shiftClick) {
        QTreeWidget::mousePressEvent(event);
        return;
    }

    // The range is our own: siblings of the anchor only, never the rows between two parents
    // that the view's own Shift-click would take. The click itself is a plain one.
    QMouseEvent plain(event->type(), event->position(), event->scenePosition(), event->globalPosition(),
                      event->button(), event->buttons(), Qt::NoModifier, event->pointingDevice());
    // Runs first, because a plain click in extended selection clears the old selection; the range
    // is added afterwards.
    QTreeWidget::mousePressEvent(&plain);
    event->setAccepted(plain.isAccepted());

    QTreeWidgetItem *anchor = Anchor();
    QTreeWidgetItem *clicked = itemAt(event->position().toPoint());
    if (!anchor || !clicked)
        return;
    // Null for a top-level item, so two top-level items count as siblings. With different parents
    // only the plain click takes effect.
    QTreeWidgetItem *parent = clicked->parent();
    if (anchor->parent() != parent)
        return;
    const auto position = [&](QTreeWidgetItem *item) {
        return parent ? parent->indexOfChild(item) : indexOfTopLevelItem(item);
    };
    const int from = qMin(position(anchor), position(clicked));
    // Works in either direction: anchor 5 and click 2 select 2 to 5. The cap limits only the upper
    // end.
    const int to = qMin(qMax(position(anchor), position(clicked)), kMaxRangePosition);
    for (int i = from; i <= to; ++i) {
        QTreeWidgetItem *sibling = parent ? parent->child(i) : topLevelItem(i);
        if (sibling && !sibling->isSelected())
            sibling->setSelected(true);
    }
}

void SetTreeNodeBold(QTreeWidgetItem *node, bool bold)
{
    if (!node)
        return;
    QFont font = node->font(0);
    font.setBold(bold);
    node->setFont(0, font);
}

// ---- up-down --------------------------------------------------------------------------------

TUpDown_Ext::TUpDown_Ext(QWidget *parent) : QSpinBox(parent)
{
    setRange(0, 100);
    setValue(0);
}

void TUpDown_Ext::SetMin(qint32 value)
{
    if (value != minimum())
        setMinimum(value);
}

void TUpDown_Ext::SetMax(qint32 value)
{
    // Qt pulls the current value into the new range without asking CanChange.
    if (value != maximum())
        setMaximum(value);
}

void TUpDown_Ext::SetPosition(qint32 value)
{
    if (value != Position() && CanChange(value, qint32(qint64(value) - Position())))
        setValue(value);
}

bool TUpDown_Ext::CanChange(qint32 newValue, qint32 change)
{
    bool allowChange = true;
    TUpDownDirection direction = TUpDownDirection::updNone;
    // Tested first so that a move past a limit reports no direction: from 98 to 103 with a maximum
    // of 100 gives updNone.
    if ((newValue < Min() && change < 0) || (newValue > Max() && change > 0))
        direction = TUpDownDirection::updNone;
    else if (change < 0)
        direction = TUpDownDirection::updDown;
    else if (change > 0)
        direction = TUpDownDirection::updUp;
    // The handlers share one flag, so a later one can overrule an earlier answer.
    if (OnChanging)
        OnChanging(this, allowChange);
    if (OnChangingEx)
        OnChangingEx(this, allowChange, qint16(newValue & 0x7FFF), direction);
    if (OnChangingEx32)
        OnChangingEx32(this, allowChange, newValue, direction);
    return allowChange;
}

void TUpDown_Ext::stepBy(int steps)
{
    // 64-bit arithmetic keeps a large step from overflowing. The result is not cut to the
    // control's range, so handlers see the overshoot.
    const qint64 wanted = qint64(value()) + qint64(steps) * singleStep();
    constexpr qint64 lowest = std::numeric_limits<qint32>::min(), highest = std::numeric_limits<qint32>::max();
    const qint64 bounded = qBound(lowest, wanted, highest);
    const qint32 change = qint32(qBound(lowest, bounded - value(), highest));
    if (CanChange(qint32(bounded), change))
        QSpinBox::stepBy(steps);
}

} // namespace vx
