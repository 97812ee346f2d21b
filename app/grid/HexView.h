#pragma once

// A hex editor for values of any size: 16 bytes a row with the offset in front and the
// characters behind. It paints only the rows on screen and holds at most one copy of the
// bytes: given the dataset's own (with what keeps them alive), it reads them until the first
// change, which copies them.

#include <QAbstractScrollArea>
#include <QByteArray>

#include <memory>
#include <set>

namespace vx {

class THexView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int BytesPerRow = 16;

    explicit THexView(QWidget *parent = nullptr);

    // Replaces the bytes; the view is unmodified afterwards. owner keeps raw data alive
    // while the view reads it.
    void SetData(QByteArray data, std::shared_ptr<const void> owner = nullptr);
    const QByteArray &Data() const { return data_; }
    void Clear() { SetData({}); }
    bool Modified() const { return modified_; }
    void SetModified(bool modified);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    // Insert mode (Insert toggles it): typed bytes go in before the caret instead of over it.
    bool InsertAllowed() const { return insertAllowed_; }
    void SetInsertAllowed(bool allowed);
    bool InsertMode() const { return insertMode_; }

    // The caret's byte (Data().size() is the place behind the last byte).
    qint64 Caret() const { return caret_; }
    void SetCaret(qint64 offset, bool extendSelection = false);
    void SelectAll();
    qint64 SelStart() const { return std::min(anchor_, caret_); }
    qint64 SelLength() const;
    void Copy() const;
    // Offsets changed since the last SetData.
    bool ByteChanged(qint64 offset) const { return changed_.count(offset) > 0; }
    // The first row on screen.
    qint64 TopRow() const;

Q_SIGNALS:
    // The bytes were changed by a key.
    void Changed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    qint64 Rows() const;
    int RowHeight() const;
    int CharWidth() const;
    int VisibleRows() const;
    void UpdateScrollBar();
    void EnsureCaretVisible();
    qint64 OffsetAt(const QPoint &pos) const;
    void TypeNibble(int value);
    void Erase(bool backwards);
    // Before a change: bytes of the view's own.
    void Detach();

    QByteArray data_;
    std::shared_ptr<const void> owner_;
    std::set<qint64> changed_;
    qint64 caret_ = 0;
    qint64 anchor_ = 0;
    bool lowNibble_ = false;
    bool modified_ = false;
    bool readOnly_ = false;
    bool insertAllowed_ = true;
    bool insertMode_ = false;
};

} // namespace vx
