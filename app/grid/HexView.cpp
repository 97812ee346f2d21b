/*
 * Shows and edits a byte array as hex digits and characters; caret_, anchor_ and lowNibble_ are
 * the one editing position that painting, mouse and keys share. Clicks and movement keys come down
 * to SetCaret, typed digits go to TypeNibble and deletions to Erase. Those two take a private copy
 * through Detach before they write, and keep the offsets in changed_ in step with the bytes.
 * Afterwards they renew the scroll bar range before bringing the caret into view, since a scroll
 * bar clamps its value to its range. They also emit Changed, which SetData and SetModified do not.
 */
#include "app/grid/HexView.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

namespace vx {

namespace {

constexpr int OffsetDigits = 10;
// Columns of characters: the offset and ": ", three per byte, a gap, one per byte.
constexpr int HexColumn = OffsetDigits + 2;
// Works out to 12 + 16 * 3 + 1 = 61: hex cells fill columns 12 to 59, 60 is blank and the
// characters take 61 to 76. paintEvent and OffsetAt both build on these constants, so a click
// finds the byte drawn there.
constexpr int TextColumn = HexColumn + THexView::BytesPerRow * 3 + 1;
const QColor ChangedBackground(0xFF, 0xFF, 0xE0);
const QColor ChangedText(0x80, 0x00, 0x00);

// Gives 0 to 15 for a hex digit in either case, else -1, by which keyPressEvent tells digits from
// other keys.
int HexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - '0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - 'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - 'A' + 10;
    return -1;
}

} // namespace

THexView::THexView(QWidget *parent) : QAbstractScrollArea(parent)
{
    // Positions are a column number times the width of one character, which fits the drawn text
    // only with a fixed-pitch font.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(11);
    setFont(font);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void THexView::SetData(QByteArray data, std::shared_ptr<const void> owner)
{
    // The bytes are replaced before the owner: the other way round, the old owner could be
    // released while data_ still points into its buffer.
    data_ = std::move(data);
    owner_ = std::move(owner);
    changed_.clear();
    caret_ = anchor_ = 0;
    lowNibble_ = false;
    modified_ = false;
    UpdateScrollBar();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void THexView::SetModified(bool modified)
{
    if (modified)
        Detach(); // modified bytes get written back: never a view into another's buffer
    modified_ = modified;
    if (!modified) {
        // Being unmodified also means having no change marks; the bytes and the caret stay as they
        // are.
        changed_.clear();
        viewport()->update();
    }
}

void THexView::SetReadOnly(bool readOnly)
{
    // Tested in keyPressEvent alone: typing and deleting stop, while moving, selecting and copying
    // go on.
    readOnly_ = readOnly;
}

void THexView::SetInsertAllowed(bool allowed)
{
    // Without inserting, the length is fixed: TypeNibble does not append, Erase does nothing, and
    // insert mode has to end because it would still lengthen the data.
    insertAllowed_ = allowed;
    if (!allowed)
        insertMode_ = false;
}

qint64 THexView::SelLength() const
{
    return std::abs(caret_ - anchor_);
}

void THexView::SetCaret(qint64 offset, bool extendSelection)
{
    // The size itself is a valid position, behind the last byte. Callers can pass a raw sum: Up
    // from offset 5 asks for 5 - 16 = -11 and ends at 0.
    caret_ = std::clamp<qint64>(offset, 0, data_.size());
    if (!extendSelection)
        anchor_ = caret_;
    // A move abandons a half-typed byte, so the next digit starts with the high nibble again.
    lowNibble_ = false;
    EnsureCaretVisible();
    viewport()->update();
}

void THexView::SelectAll()
{
    anchor_ = 0;
    caret_ = data_.size();
    viewport()->update();
}

void THexView::Copy() const
{
    // An empty selection leaves the clipboard alone. The bytes 0A FF are copied as the text "0a
    // ff".
    if (SelLength() > 0)
        QApplication::clipboard()->setText(QString::fromLatin1(data_.mid(SelStart(), SelLength()).toHex(' ')));
}

qint64 THexView::Rows() const
{
    // The added row gives the caret a place behind the last byte even when the last row is full:
    // 32 bytes make 3 rows, 20 bytes make 2 and no bytes make 1.
    return data_.size() / BytesPerRow + 1;
}

int THexView::RowHeight() const
{
    return fontMetrics().height();
}

int THexView::CharWidth() const
{
    return fontMetrics().horizontalAdvance(u'0');
}

int THexView::VisibleRows() const
{
    // At least one row, so that paging still moves the caret in a viewport lower than a line.
    return std::max(1, viewport()->height() / RowHeight());
}

qint64 THexView::TopRow() const
{
    return verticalScrollBar()->value();
}

void THexView::UpdateScrollBar()
{
    // Vertical values count rows, horizontal ones pixels. With 100 rows of which 20 fit, the last
    // top row is 80.
    verticalScrollBar()->setRange(0, int(std::max<qint64>(0, Rows() - VisibleRows())));
    verticalScrollBar()->setPageStep(VisibleRows());
    const int width = (TextColumn + BytesPerRow + 1) * CharWidth();
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void THexView::EnsureCaretVisible()
{
    const qint64 row = caret_ / BytesPerRow;
    // Scrolls no further than needed: with 20 rows visible from row 0, a caret in row 25 makes row
    // 6 the top one and 25 the last.
    if (row < TopRow())
        verticalScrollBar()->setValue(int(row));
    else if (row >= TopRow() + VisibleRows())
        verticalScrollBar()->setValue(int(row - VisibleRows() + 1));
}

void THexView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBar();
}

void THexView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const int rowHeight = RowHeight();
    const int charWidth = CharWidth();
    const int ascent = fontMetrics().ascent();
    const int left = -horizontalScrollBar()->value();
    const QPalette &colors = palette();
    painter.fillRect(viewport()->rect(), colors.base());
    const qint64 selStart = SelStart(), selEnd = SelStart() + SelLength();
    const qint64 first = TopRow();
    // One row more than fits whole, for the one cut off at the lower edge.
    const qint64 last = std::min(Rows(), first + VisibleRows() + 1);
    for (qint64 row = first; row < last; ++row) {
        const int y = int(row - first) * rowHeight;
        painter.setPen(colors.color(QPalette::Text));
        painter.drawText(left, y + ascent, QString::number(row * BytesPerRow, 16).rightJustified(OffsetDigits, u'0') + u':');
        for (int column = 0; column < BytesPerRow; ++column) {
            const qint64 offset = row * BytesPerRow + column;
            const int hexX = left + (HexColumn + column * 3) * charWidth;
            const int textX = left + (TextColumn + column) * charWidth;
            // Comes before the end-of-data check so that the caret is also drawn behind the last
            // byte. Insert mode narrows it from a whole character to 2 pixels.
            if (offset == caret_ && hasFocus()) {
                const int nibbleX = hexX + (lowNibble_ ? charWidth : 0);
                painter.fillRect(QRect(nibbleX, y, insertMode_ ? 2 : charWidth, rowHeight), colors.highlight().color().lighter(150));
                painter.fillRect(QRect(textX, y, insertMode_ ? 2 : charWidth, rowHeight), colors.highlight().color().lighter(170));
            }
            if (offset >= data_.size())
                break;
            const auto byte = static_cast<unsigned char>(data_.at(offset)); // no detaching
            const bool selected = offset >= selStart && offset < selEnd;
            const bool changed = changed_.count(offset) > 0;
            QColor text = colors.color(QPalette::Text);
            // The selection goes before the change mark: a changed byte inside it shows only the
            // highlight.
            if (selected) {
                painter.fillRect(QRect(hexX, y, 2 * charWidth, rowHeight), colors.highlight());
                painter.fillRect(QRect(textX, y, charWidth, rowHeight), colors.highlight());
                text = colors.color(QPalette::HighlightedText);
            } else if (changed) {
                painter.fillRect(QRect(hexX, y, 2 * charWidth, rowHeight), ChangedBackground);
                painter.fillRect(QRect(textX, y, charWidth, rowHeight), ChangedBackground);
                text = ChangedText;
            }
            painter.setPen(text);
            painter.drawText(hexX, y + ascent, QString::number(byte, 16).rightJustified(2, u'0'));
            // Control characters, 0x00 to 0x1F and 0x7F to 0x9F, become dots; the others are shown
            // as Latin-1, whose codes equal the first 256 of Unicode.
            const QChar shown = byte < 0x20 || (byte >= 0x7F && byte < 0xA0) ? QChar(u'.') : QChar(byte);
            painter.drawText(textX, y + ascent, QString(shown));
        }
    }
}

qint64 THexView::OffsetAt(const QPoint &pos) const
{
    const int charWidth = CharWidth();
    const int x = pos.x() + horizontalScrollBar()->value();
    const qint64 row = TopRow() + pos.y() / RowHeight();
    int column = 0;
    const int charColumn = x / charWidth;
    if (charColumn >= TextColumn)
        column = charColumn - TextColumn;
    else
        column = (charColumn - HexColumn) / 3;
    // Covers the places between and beside the cells: the gap in column 60 gives (60 - 12) / 3 =
    // 16 and becomes 15, the offset in front gives a negative number and becomes 0.
    column = std::clamp(column, 0, BytesPerRow - 1);
    return std::clamp<qint64>(row * BytesPerRow + column, 0, data_.size());
}

void THexView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        SetCaret(OffsetAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
    QAbstractScrollArea::mousePressEvent(event);
}

void THexView::mouseMoveEvent(QMouseEvent *event)
{
    // The anchor stays where the press put it, so dragging extends the selection.
    if (event->buttons() & Qt::LeftButton)
        SetCaret(OffsetAt(event->position().toPoint()), true);
}

void THexView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The caret is painted only with the focus, so gaining or losing it needs a repaint.
    viewport()->update();
}

void THexView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void THexView::Detach()
{
    // Copy first, then let go: releasing the owner earlier could free the buffer being copied.
    data_.detach();
    owner_.reset();
}

// Writes one hex digit at the caret. The first of a pair sets the high nibble and leaves the
// caret, the second sets the low one and moves on: f and then a typed over 41 give F1, then FA.
void THexView::TypeNibble(int value)
{
    if (caret_ >= data_.size() && !insertAllowed_)
        return;
    Detach();
    // Only the first digit of a pair inserts a byte; the second completes the one just added.
    if (insertMode_ && !lowNibble_) {
        data_.insert(caret_, char(0));
        // Offsets behind the new byte moved one up.
        std::set<qint64> moved;
        for (qint64 offset : changed_)
            moved.insert(offset >= caret_ ? offset + 1 : offset);
        changed_.swap(moved);
    } else if (caret_ >= data_.size()) {
        // Behind the last byte there is nothing to overwrite, so a zero byte is added for the
        // digit to land in.
        data_.append(char(0));
    }
    auto byte = static_cast<unsigned char>(data_[caret_]);
    byte = lowNibble_ ? (byte & 0xF0) | value : (byte & 0x0F) | (value << 4);
    data_[caret_] = char(byte);
    changed_.insert(caret_);
    modified_ = true;
    if (lowNibble_) {
        lowNibble_ = false;
        caret_ = anchor_ = caret_ + 1;
    } else {
        lowNibble_ = true;
    }
    UpdateScrollBar();
    EnsureCaretVisible();
    viewport()->update();
    Q_EMIT Changed();
}

// Removes the selection or, without one, the single byte before or at the caret.
void THexView::Erase(bool backwards)
{
    if (!insertAllowed_)
        return;
    qint64 from = SelStart(), count = SelLength();
    if (count == 0) {
        from = backwards ? caret_ - 1 : caret_;
        count = 1;
    }
    // Backspace at offset 0 gives -1 and Delete behind the last byte gives the size: both return
    // before anything is copied or marked as modified.
    if (from < 0 || from >= data_.size())
        return;
    count = std::min<qint64>(count, data_.size() - from);
    Detach();
    data_.remove(from, count);
    // Marks on removed bytes go and later ones move down: with 2 bytes removed at offset 4, the
    // marks 3, 5, 9 become 3, 7.
    std::set<qint64> moved;
    for (qint64 offset : changed_)
        if (offset < from)
            moved.insert(offset);
        else if (offset >= from + count)
            moved.insert(offset - count);
    changed_.swap(moved);
    modified_ = true;
    caret_ = anchor_ = from;
    lowNibble_ = false;
    UpdateScrollBar();
    EnsureCaretVisible();
    viewport()->update();
    Q_EMIT Changed();
}

void THexView::keyPressEvent(QKeyEvent *event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const qint64 page = qint64(VisibleRows()) * BytesPerRow;
    if (event->matches(QKeySequence::Copy)) {
        Copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left: SetCaret(caret_ - 1, shift); return;
    case Qt::Key_Right: SetCaret(caret_ + 1, shift); return;
    case Qt::Key_Up: SetCaret(caret_ - BytesPerRow, shift); return;
    case Qt::Key_Down: SetCaret(caret_ + BytesPerRow, shift); return;
    case Qt::Key_PageUp: SetCaret(caret_ - page, shift); return;
    case Qt::Key_PageDown: SetCaret(caret_ + page, shift); return;
    case Qt::Key_Home:
        // From offset 37, Home goes to 37 - 5 = 32 and End to 47, or to the size if the data ends
        // sooner. With Ctrl they go to the ends of the data.
        SetCaret(event->modifiers() & Qt::ControlModifier ? 0 : caret_ - caret_ % BytesPerRow, shift);
        return;
    case Qt::Key_End:
        SetCaret(event->modifiers() & Qt::ControlModifier ? data_.size()
                                                          : std::min<qint64>(data_.size(), caret_ - caret_ % BytesPerRow + BytesPerRow - 1),
                 shift);
        return;
    case Qt::Key_Insert:
        if (insertAllowed_)
            insertMode_ = !insertMode_;
        viewport()->update();
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (!readOnly_)
            Erase(event->key() == Qt::Key_Backspace);
        return;
    default:
        break;
    }
    const QString text = event->text();
    // Digits typed with Ctrl are left to the base class, as are all keys not handled above.
    if (!readOnly_ && text.size() == 1 && HexValue(text[0]) >= 0 && !(event->modifiers() & Qt::ControlModifier)) {
        TypeNibble(HexValue(text[0]));
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

} // namespace vx
