#pragma once

// Two lists for the columns of a key in their order: the chosen ones, and the table's others
// in table order, with buttons (and double clicks) that move a column between them or up and
// down. A column put back goes to its place in the table.

#include <QStringList>
#include <QWidget>

class QLabel;
class QListWidget;
class QToolButton;

namespace vx {

class TColumnPicker : public QWidget {
    Q_OBJECT
public:
    // The object names of the two lists.
    TColumnPicker(const QString &chosenName, const QString &availableName, QWidget *parent = nullptr);

    QLabel *LChosen, *LAvailable;
    QListWidget *ChosenList, *AvailableList;
    QToolButton *tbAddAll, *tbAddOne, *tbUp, *tbDown, *tbRemoveOne, *tbRemoveAll;

    // all: the table's columns in table order; chosen: the key's in key order.
    void SetColumns(const QStringList &all, const QStringList &chosen);
    QStringList Chosen() const;
    QStringList All() const { return all_; }
    // The chosen column selected; empty with none.
    QString Current() const;

signals:
    // The user changed the chosen columns or their order.
    void Changed();
    // Another chosen column is selected.
    void CurrentChanged();

private:
    void FillAvailable(const QString &select);
    void AddOne();
    void RemoveOne();
    void Move(int step);
    void UpdateButtons();

    QStringList all_;
};

} // namespace vx
