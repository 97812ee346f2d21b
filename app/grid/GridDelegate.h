#pragma once

// The grid's cell editor: a line edit limited to what the field can hold, which stays open
// with the typed text when the field refuses it.

#include <QStyledItemDelegate>

namespace vx {

class TField;

class TGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TGridDelegate(QObject *parent = nullptr);

    // The characters the editor accepts for a field; 0: no limit.
    static int EditLimit(const TField *field);

    // Cells are plain text on their background: drawn directly, without the style's text
    // layout, so that a page of many columns paints within a frame.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    // Hands the editor's text to the model; false (after the one message) when it was refused.
    bool Commit(QWidget *editor) const;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    mutable bool committing_ = false;
};

} // namespace vx
