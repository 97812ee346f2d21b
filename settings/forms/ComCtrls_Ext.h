#pragma once

// A list that serves Select All, a tree with Shift-click range selection among siblings, and a
// spin control with a veto on every change and the full 32-bit value in it.

#include "settings/forms/StdCtrls_Ext.h"

#include <QFrame>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSpinBox>
#include <QTreeWidget>

#include <functional>

namespace vx {

// Opaque: it paints its own background.
class TPanel_Ext : public QFrame {
public:
    explicit TPanel_Ext(QWidget *parent = nullptr) : QFrame(parent) { setAutoFillBackground(true); }
};

class TListView_Ext : public QTreeWidget, public TEditActionTarget {
public:
    explicit TListView_Ext(QWidget *parent = nullptr);

    bool ExecuteAction(QAction *action) override;
    bool UpdateAction(QAction *action) override;
};

class TTreeView_Ext : public QTreeWidget {
public:
    // Positions beyond this among the siblings never join a Shift-click range.
    static constexpr int kMaxRangePosition = 255;

    explicit TTreeView_Ext(QWidget *parent = nullptr) : QTreeWidget(parent) {}

    QTreeWidgetItem *Anchor() const { return itemFromIndex(anchor_); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // Persistent, so a node deleted since it was taken is no anchor any more.
    QPersistentModelIndex anchor_;
};

void SetTreeNodeBold(QTreeWidgetItem *node, bool bold);

enum class TUpDownDirection { updNone, updUp, updDown };

class TUpDown_Ext : public QSpinBox {
public:
    using TUDChangingEvent = std::function<void(QObject *sender, bool &allowChange)>;
    // The value as the old 16-bit event saw it: its low 15 bits.
    using TUDChangingEventEx = std::function<void(QObject *sender, bool &allowChange, qint16 newValue,
                                                  TUpDownDirection direction)>;
    using TUDChangingEventEx32 = std::function<void(QObject *sender, bool &allowChange, qint32 newValue,
                                                    TUpDownDirection direction)>;

    explicit TUpDown_Ext(QWidget *parent = nullptr);

    qint32 Min() const { return minimum(); }
    qint32 Max() const { return maximum(); }
    qint32 Position() const { return value(); }
    void SetMin(qint32 value);
    void SetMax(qint32 value);
    // Taken only when it differs and the change is allowed.
    void SetPosition(qint32 value);

    TUDChangingEvent OnChanging;
    TUDChangingEventEx OnChangingEx;
    TUDChangingEventEx32 OnChangingEx32;

    // Asks the events whether the position may become newValue (change = newValue - position).
    virtual bool CanChange(qint32 newValue, qint32 change);

    void stepBy(int steps) override;
};

} // namespace vx
