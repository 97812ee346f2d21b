/*
 * Paints the grid's cells and runs their editors, holding an editor open while its text is
 * refused. Each editor widget carries its own cell index and last accepted text as properties. Key
 * presses, focus loss and setModelData all lead to Commit, which compares the text with the
 * accepted one and passes a change to the model's setData. While the error box is up, committing_
 * blocks the nested commit that its focus change would start.
 */
#include "app/grid/GridDelegate.h"

#include "access/DataSet.h"
#include "app/grid/DataGridModel.h"
#include "settings/forms/UIFunctions.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <array>

namespace vx {

namespace {

const char *const IndexProperty = "vxIndex";
const char *const CommittedProperty = "vxCommitted";

// The minus sign counts: -128 and 127 give 4.
int LongerText(qint64 a, qint64 b) { return int(std::max(QString::number(a).size(), QString::number(b).size())); }

} // namespace

TGridDelegate::TGridDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

// The result is a number of characters, where 0 means no limit and createEditor leaves the
// editor's own maximum alone.
int TGridDelegate::EditLimit(const TField *field)
{
    if (!field || IsBlobField(*field))
        return 0;
    const qint64 min = field->MinValue.value_or(0), max = field->MaxValue.value_or(0);
    switch (field->DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftWideString:
        return std::max(field->Size, 0);
    case TFieldType::ftWord:
        return LongerText(min, max);
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftDecimal:
        // Missing bounds were read as 0, so a pair of zeros means no known range and must not
        // limit the text to one character. A range of 0 to 255 gives 3.
        return min == 0 && max == 0 ? 0 : LongerText(min, max);
    default:
        return 0;
    }
}

void TGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    std::array<QModelRoleData, 5> roles{QModelRoleData(Qt::BackgroundRole), QModelRoleData(Qt::ForegroundRole),
                                        QModelRoleData(Qt::FontRole), QModelRoleData(Qt::DisplayRole),
                                        QModelRoleData(Qt::TextAlignmentRole)};
    // One call fetches all five roles, sparing repeated record lookups. The results are read by
    // position, so the order of the array and the indexes below must change together.
    index.multiData(roles);
    const QVariant &back = roles[0].data(), &fore = roles[1].data(), &font = roles[2].data();
    const bool selected = option.state & QStyle::State_Selected;
    const bool active = option.state & QStyle::State_Active;
    const QPalette &palette = option.palette;
    QColor background, foreground;
    // Selection colours replace the model's, including the gray of NULL cells; an inactive window
    // uses the button colours.
    if (selected) {
        background = palette.color(active ? QPalette::Highlight : QPalette::Button);
        foreground = palette.color(active ? QPalette::HighlightedText : QPalette::ButtonText);
    } else {
        background = back.isValid() ? back.value<QColor>() : palette.color(QPalette::Base);
        foreground = fore.isValid() ? fore.value<QColor>() : palette.color(QPalette::Text);
    }
    painter->fillRect(option.rect, background);
    painter->setFont(font.isValid() ? font.value<QFont>() : option.font);
    painter->setPen(foreground);
    const QRect textRect = option.rect.adjusted(2, 0, -2, 0);
    const QString text = roles[3].data().toString();
    const int alignment = roles[4].data().toInt();
    // One line at its baseline: the text is measured once and not laid out again.
    const QFontMetrics metrics = painter->fontMetrics();
    QString shown = text;
    int width = metrics.horizontalAdvance(text);
    if (width > textRect.width()) {
        shown = metrics.elidedText(text, Qt::ElideRight, textRect.width());
        width = metrics.horizontalAdvance(shown);
    }
    // QRect::right() is the last pixel inside, hence the 1: with left 2 and width 96 it is 97, so
    // a text 30 wide starts at 68 and ends at the edge.
    const int x = alignment & Qt::AlignRight ? textRect.right() + 1 - width : textRect.left();
    // drawText takes the baseline: in a row 20 high, a font of height 14 and ascent 11 is drawn at
    // 3 + 11 = 14 below the top.
    const int y = textRect.top() + (textRect.height() - metrics.height()) / 2 + metrics.ascent();
    painter->drawText(QPoint(x, y), shown);
    if (option.state & QStyle::State_HasFocus) {
        QPen pen(foreground, 1, Qt::DotLine);
        painter->setPen(pen);
        // A one-pixel pen draws a rectangle one pixel larger than its size, so it is shrunk to
        // stay inside the cell.
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
}

QWidget *TGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *model = qobject_cast<const TDataGridModel *>(index.model());
    QWidget *editor;
    QLineEdit *line;
    if (model && !model->Column(index.column()).PickList.isEmpty()) {
        // An ENUM column: its members to pick from, and the text still free to type.
        auto *combo = new QComboBox(parent);
        combo->setEditable(true);
        // Typed text is not added to the list when Enter is pressed.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setFrame(false);
        combo->addItems(model->Column(index.column()).PickList);
        editor = combo;
        line = combo->lineEdit();
    } else {
        line = new QLineEdit(parent);
        line->setFrame(false);
        editor = line;
    }
    if (model)
        if (const int limit = EditLimit(model->FieldOfColumn(index.column())))
            line->setMaxLength(limit);
    // A persistent index follows its cell when rows are inserted or removed above it, and turns
    // invalid after a model reset, in which case Commit writes nothing.
    editor->setProperty(IndexProperty, QVariant::fromValue(QPersistentModelIndex(index)));
    return editor;
}

void TGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // A refused text stays in the editor; only a new editor takes the field's text.
    if (!editor->property(CommittedProperty).isValid()) {
        // Remembering the starting text lets Commit recognise an untouched editor, so merely
        // opening a NULL cell does not store an empty string.
        editor->setProperty(CommittedProperty, index.data(Qt::EditRole).toString());
        QStyledItemDelegate::setEditorData(editor, index);
    }
}

void TGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &) const
{
    // The cell comes from the editor's own property, so the model and index passed in are not
    // needed.
    Commit(editor);
}

// True means the editor may close: the text was stored, was unchanged or has no cell to go to.
// False means it was refused or another commit is still running.
bool TGridDelegate::Commit(QWidget *editor) const
{
    // A pick list's text field has the focus, its box holds the cell.
    if (editor && !editor->property(IndexProperty).isValid() && qobject_cast<QComboBox *>(editor->parentWidget()))
        editor = editor->parentWidget();
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        line = combo->lineEdit();
    const QPersistentModelIndex index = editor ? editor->property(IndexProperty).value<QPersistentModelIndex>() : QPersistentModelIndex();
    if (!line || !index.isValid())
        return true;
    if (committing_)
        return false;
    if (line->text() == editor->property(CommittedProperty).toString())
        return true; // unchanged: the record stays as it is
    auto *model = const_cast<TDataGridModel *>(qobject_cast<const TDataGridModel *>(index.model()));
    if (!model || model->setData(index, line->text(), Qt::EditRole)) {
        // Enter commits here first and the base class then asks again through setModelData; with
        // the text noted as accepted, the second call finds no change.
        editor->setProperty(CommittedProperty, line->text());
        return true;
    }
    // The box takes the focus from the editor: that focus change commits nothing.
    committing_ = true;
    // An empty message means the refusal was already reported, so no box is shown.
    if (!model->LastError().isEmpty())
        MsgBox(model->LastError(), QString(), MB_OK | MB_ICONERROR);
    committing_ = false;
    return false;
}

bool TGridDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QWidget *>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Commit has to run before the base class sees these keys, since its handling closes the
        // editor. Escape is not in the list, so it cancels without a commit.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab) &&
            !Commit(editor))
            return true; // the editor stays open with the refused text
    }
    // Swallowing the event keeps the base class from closing the editor, both when the text is
    // refused and while the error box holds the focus.
    if (editor && event->type() == QEvent::FocusOut && (committing_ || !Commit(editor)))
        return true;
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace vx
