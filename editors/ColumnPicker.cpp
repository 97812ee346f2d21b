/*
 * Lets the user pick columns and put them in order with two lists. The chosen list itself holds
 * the result, while the available list is derived: after each move it is rebuilt from all_ without
 * the chosen names, which keeps it in table order. SetColumns has to run first to supply all_.
 * Moves by the user emit Changed, whereas SetColumns emits at most CurrentChanged, through the
 * selection.
 */
#include "editors/ColumnPicker.h"

#include "settings/forms/ImageList.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx {

using namespace Qt::StringLiterals;

TColumnPicker::TColumnPicker(const QString &chosenName, const QString &availableName, QWidget *parent)
    : QWidget(parent)
{
    LChosen = new QLabel(this);
    LAvailable = new QLabel(this);
    ChosenList = new QListWidget(this);
    ChosenList->setObjectName(chosenName);
    AvailableList = new QListWidget(this);
    AvailableList->setObjectName(availableName);
    LChosen->setBuddy(ChosenList);
    LAvailable->setBuddy(AvailableList);
    auto *buttons = new QVBoxLayout;
    buttons->addStretch();
    const auto tool = [&](QToolButton *&button, const QString &objectName, int image, const QString &text) {
        button = new QToolButton(this);
        button->setObjectName(objectName);
        button->setIcon(SmallImages().Icon(image));
        button->setText(text);
        button->setToolTip(text);
        button->setEnabled(false);
        buttons->addWidget(button);
    };
    tool(tbAddAll, u"tbAddAll"_s, 47, u"<<"_s);
    tool(tbAddOne, u"tbAddOne"_s, 48, u"<"_s);
    tool(tbUp, u"tbUp"_s, 49, u"^"_s);
    tool(tbDown, u"tbDown"_s, 50, u"v"_s);
    tool(tbRemoveOne, u"tbRemoveOne"_s, 51, u">"_s);
    tool(tbRemoveAll, u"tbRemoveAll"_s, 52, u">>"_s);
    buttons->addStretch();
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(LChosen, 0, 0);
    layout->addWidget(LAvailable, 0, 2);
    layout->addWidget(ChosenList, 1, 0);
    layout->addLayout(buttons, 1, 1);
    layout->addWidget(AvailableList, 1, 2);

    connect(tbAddOne, &QToolButton::clicked, this, &TColumnPicker::AddOne);
    connect(tbRemoveOne, &QToolButton::clicked, this, &TColumnPicker::RemoveOne);
    connect(tbUp, &QToolButton::clicked, this, [this] { Move(-1); });
    connect(tbDown, &QToolButton::clicked, this, [this] { Move(1); });
    connect(tbAddAll, &QToolButton::clicked, this, [this] {
        // AddOne works on the current row, so row 0 is selected before each call. Each pass
        // shortens the list by at least one, and Changed is emitted once per column moved, not
        // once for the whole click.
        while (AvailableList->count()) {
            AvailableList->setCurrentRow(0);
            AddOne();
        }
    });
    connect(tbRemoveAll, &QToolButton::clicked, this, [this] {
        while (ChosenList->count()) {
            ChosenList->setCurrentRow(0);
            RemoveOne();
        }
    });
    connect(AvailableList, &QListWidget::itemDoubleClicked, this, &TColumnPicker::AddOne);
    connect(ChosenList, &QListWidget::itemDoubleClicked, this, &TColumnPicker::RemoveOne);
    connect(ChosenList, &QListWidget::currentRowChanged, this, [this] {
        UpdateButtons();
        emit CurrentChanged();
    });
    connect(AvailableList, &QListWidget::currentRowChanged, this, &TColumnPicker::UpdateButtons);
}

void TColumnPicker::SetColumns(const QStringList &all, const QStringList &chosen)
{
    // Names in chosen that are missing from all are shown, but they would not reappear in the
    // available list once removed. Callers should therefore include them in all.
    all_ = all;
    ChosenList->clear();
    for (const QString &column : chosen)
        ChosenList->addItem(column);
    // Comes after the chosen list is filled, because FillAvailable reads that list to know what to
    // leave out.
    FillAvailable({});
    if (ChosenList->count())
        ChosenList->setCurrentRow(0);
    UpdateButtons();
}

QStringList TColumnPicker::Chosen() const
{
    QStringList chosen;
    for (int row = 0; row < ChosenList->count(); ++row)
        chosen.append(ChosenList->item(row)->text());
    return chosen;
}

QString TColumnPicker::Current() const
{
    return ChosenList->currentItem() ? ChosenList->currentItem()->text() : QString();
}

void TColumnPicker::FillAvailable(const QString &select)
{
    const QStringList chosen = Chosen();
    // Read before clear(), which loses the current row.
    const int row = AvailableList->currentRow();
    AvailableList->clear();
    for (const QString &column : all_)
        if (!chosen.contains(column, Qt::CaseInsensitive))
            AvailableList->addItem(column);
    // A column just put back is selected by its name. Otherwise the selection stays at its old
    // position: with row 2 of three moved away, two rows remain and qBound(0, 2, 1) selects row 1.
    if (!select.isEmpty()) {
        const QList<QListWidgetItem *> found = AvailableList->findItems(select, Qt::MatchFixedString);
        if (!found.isEmpty())
            AvailableList->setCurrentItem(found.first());
    } else if (AvailableList->count()) {
        AvailableList->setCurrentRow(qBound(0, row, AvailableList->count() - 1));
    }
}

void TColumnPicker::AddOne()
{
    QListWidgetItem *item = AvailableList->currentItem();
    if (!item)
        return;
    // The item is only copied here; FillAvailable then drops it from the other list and deletes
    // it, so item must not be used after that call.
    ChosenList->addItem(item->text());
    ChosenList->setCurrentRow(ChosenList->count() - 1);
    FillAvailable({});
    UpdateButtons();
    emit Changed();
}

void TColumnPicker::RemoveOne()
{
    const int row = ChosenList->currentRow();
    if (row < 0)
        return;
    // The text is copied first, since the item is deleted on the next line.
    const QString column = ChosenList->item(row)->text();
    // takeItem hands the item over to the caller, which has to delete it.
    delete ChosenList->takeItem(row);
    // The column that followed moves into the freed row and is selected; after removing the last
    // of three, qMin(2, 1) selects row 1.
    if (ChosenList->count())
        ChosenList->setCurrentRow(qMin(row, ChosenList->count() - 1));
    FillAvailable(column);
    UpdateButtons();
    emit Changed();
    // Emitted explicitly because the selected row number can be the same as before while another
    // column now stands there.
    emit CurrentChanged();
}

void TColumnPicker::Move(int step)
{
    const int row = ChosenList->currentRow();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= ChosenList->count())
        return;
    // The item is taken out before it is inserted, so the target counts positions without it.
    // Moving A down in A, B, C leaves B, C, and inserting at 1 gives B, A, C.
    ChosenList->insertItem(to, ChosenList->takeItem(row));
    ChosenList->setCurrentRow(to);
    ChosenList->scrollToItem(ChosenList->item(to));
    UpdateButtons();
    emit Changed();
}

void TColumnPicker::UpdateButtons()
{
    const bool enabled = isEnabled();
    const int row = ChosenList->currentRow();
    // A single chosen column can be removed but not moved: row 0 fails the test for up and is also
    // the last row for down.
    tbUp->setEnabled(enabled && row > 0);
    tbDown->setEnabled(enabled && row >= 0 && row < ChosenList->count() - 1);
    tbRemoveOne->setEnabled(enabled && row >= 0);
    tbRemoveAll->setEnabled(enabled && ChosenList->count() > 0);
    tbAddOne->setEnabled(enabled && AvailableList->currentRow() >= 0);
    tbAddAll->setEnabled(enabled && AvailableList->count() > 0);
}

} // namespace vx
