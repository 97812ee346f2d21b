/*
 * Turns a Scintilla editor into an SQL field whose look comes from the preferences, whose
 * positions are given in UTF-16 units, and which takes the program's edit actions and drags from
 * other controls. Scintilla counts UTF-8 bytes, so the position methods go through Utf16Position
 * or BytePosition. ExecuteAction and UpdateAction ask the search helper first and handle the
 * standard edit actions themselves. Drag enter and move share HandleForeignDrag, and a drop asks
 * the same callbacks once more before it delivers.
 */
#include "app/editor/SQLMemo.h"

#include "access/CodePage.h"
#include "app/editor/MainHighlighter.h"
#include "app/base/ProgramServices.h"
#include "settings/PreferenceSections.h"
#include "settings/Preferences.h"
#include "settings/forms/UIFunctions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QFontMetrics>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>

namespace vx {

TSQLMemo::TSQLMemo(QWidget *parent) : QsciScintilla(parent)
{
    // LoadBytes appends UTF-8 and the position methods convert from it, so the document must stay
    // in this encoding.
    setUtf8(true);
    setMarginWidth(1, 0);
    // The horizontal bar only once a line is wider than the view.
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    // Tracking widens the one-pixel start to the widest line displayed so far.
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
    // Without services or a highlighter the memo has no lexer; ApplyPreferences then skips the
    // per-style fonts.
    if (TMainHighlighter *highlighter = (ProgramServices() ? ProgramServices()->Highlighter() : nullptr))
        setLexer(highlighter);
}

// May be called again after a change: the gutter, right edge and current line are also set when
// switched off, which undoes an earlier call. preferences.Editor is dereferenced and must not be
// null.
void TSQLMemo::ApplyPreferences(const TPPreferences &preferences)
{
    QFont font(preferences.SQLFont.Name, preferences.SQLFont.Size);
    font.setBold(preferences.SQLFont.Style & fsBold);
    font.setItalic(preferences.SQLFont.Style & fsItalic);
    setFont(font);
    if (lexer()) {
        // The highlighter gives colours and styles; face and size are the editor's, also for
        // the right edge, which is measured in the default style.
        const QByteArray family = font.family().toUtf8();
        for (int style = 0; style <= STYLE_MAX; ++style) {
            SendScintilla(SCI_STYLESETFONT, style, family.constData());
            // The size goes over in hundredths of a point: 10.5 points are sent as 1050.
            SendScintilla(SCI_STYLESETSIZEFRACTIONAL, style, long(font.pointSizeF() * int(SC_FONT_SIZE_MULTIPLIER)));
        }
    }
    // Text without a colour of its own (blanks, symbols) is in the font's colour.
    const QColor color = ToQColor(preferences.SQLFont.Color, QPalette::Text);
    for (const int style : {int(STYLE_DEFAULT), int(TMainHighlighter::Default), int(TMainHighlighter::Operator)})
        SendScintilla(SCI_STYLESETFORE, static_cast<unsigned long>(style), color);
    setMarginsFont(font); // the gutter too
    const TPEditor &editor = *preferences.Editor;
    if (editor.LineNumbers) {
        setMarginType(0, QsciScintilla::NumberMargin);
        // Five digits measured in the gutter's own font, enough for line numbers up to 99999.
        setMarginWidth(0, QFontMetrics(font).horizontalAdvance(QStringLiteral("00000")));
    } else {
        setMarginWidth(0, 0);
    }
    setAutoIndent(editor.AutoIndent);
    setIndentationsUseTabs(!editor.TabToSpaces);
    // A width of 0 or less falls back to 8 columns.
    setTabWidth(editor.TabWidth > 0 ? editor.TabWidth : 8);
    if (editor.RightEdge > 0) {
        setEdgeMode(QsciScintilla::EdgeLine);
        setEdgeColumn(editor.RightEdge);
    } else {
        setEdgeMode(QsciScintilla::EdgeNone);
    }
    setCaretLineVisible(editor.CurrRowBGColorEnabled);
    if (editor.CurrRowBGColorEnabled)
        setCaretLineBackgroundColor(ToQColor(editor.CurrRowBGColor, QPalette::AlternateBase));
    tabAccepted_ = editor.TabAccepted;
}

bool TSQLMemo::event(QEvent *event)
{
    // While a run holds the text, Esc is the program's cancel, not the editor's.
    if (event->type() == QEvent::ShortcutOverride && isReadOnly()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // Qt sends ShortcutOverride before it looks for a shortcut, and accepting it would
            // claim the key for the editor. Returning true with the event ignored keeps the base
            // class from accepting it, so the shortcut can fire.
            event->ignore();
            return true;
        }
    }
    return QsciScintilla::event(event);
}

void TSQLMemo::keyPressEvent(QKeyEvent *event)
{
    // Without tabs accepted, Tab moves the focus as in any other field; an open completion box
    // takes it all the same.
    if (!tabAccepted_ && !isListActive() && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        && !(event->modifiers() & Qt::ControlModifier)) {
        // Shift+Tab arrives as Key_Backtab and so moves to the previous field. With Ctrl held the
        // key goes to the editor instead.
        focusNextPrevChild(event->key() == Qt::Key_Tab);
        return;
    }
    QsciScintilla::keyPressEvent(event);
}

// Counts the UTF-16 units from the start of the text to the byte position. In "é1" byte 2 gives 1,
// as "é" takes two bytes but one unit; a character outside the BMP takes four bytes and two units.
qsizetype TSQLMemo::Utf16Position(qsizetype bytePosition) const
{
    return qsizetype(SendScintilla(SCI_COUNTCODEUNITS, 0UL, long(bytePosition)));
}

qsizetype TSQLMemo::BytePosition(qsizetype utf16Position) const
{
    // The start is answered here because below a 0 from Scintilla means past the end; without
    // this, position 0 would become the end of the text.
    if (utf16Position <= 0)
        return 0;
    // In "é1", unit 1 gives byte 2, while unit 5 is past the end and gives the length, 3.
    const long position = SendScintilla(SCI_POSITIONRELATIVECODEUNITS, 0UL, long(utf16Position));
    // Past the end Scintilla answers 0.
    return position == 0 ? qsizetype(length()) : qsizetype(position);
}

void TSQLMemo::SelectUtf16(qsizetype start, qsizetype length)
{
    // Both ends are converted on their own, since the length in bytes depends on the characters
    // between. In "aéb", start 1 and length 1 select bytes 1 to 3.
    const qsizetype from = BytePosition(start);
    const qsizetype to = BytePosition(start + length);
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(from), long(to));
    SendScintilla(SCI_SCROLLCARET);
}

qsizetype TSQLMemo::SelectionStartUtf16() const
{
    // With nothing selected Scintilla answers the caret, so the result equals CaretUtf16.
    return Utf16Position(qsizetype(SendScintilla(SCI_GETSELECTIONSTART)));
}

qsizetype TSQLMemo::CaretUtf16() const
{
    return Utf16Position(qsizetype(SendScintilla(SCI_GETCURRENTPOS)));
}

void TSQLMemo::LoadBytes(QByteArrayView bytes, unsigned codePage)
{
    // Without undo collection the text is not kept a second time as an undo step.
    SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
    // Scintilla ignores changes to a read-only document, so the editor must be writable when this
    // is called.
    SendScintilla(SCI_CLEARALL);
    // CP_ACP is taken as UTF-8 too; other code pages pass through a decoded string and a second
    // UTF-8 buffer.
    if (codePage == CP_UTF8 || codePage == CP_ACP) {
        // The explicit size keeps zero bytes within the text.
        SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()), bytes.data());
    } else {
        const QByteArray utf8 = CodePage::Decode(bytes, codePage).toUtf8();
        SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()), utf8.constData());
    }
    // Older undo steps refer to the replaced text, so they go before collecting starts again.
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
    SendScintilla(SCI_GOTOPOS, 0UL);
    setModified(false);
}

bool TSQLMemo::ExecuteAction(QAction *action)
{
    if (search_.ExecuteAction(action))
        return true;
    // True means that the action belongs here, even if it changed nothing, as with Delete and no
    // selection.
    switch (StandardEditAction(action)) {
    case TEditAction::Undo:
        undo();
        return true;
    case TEditAction::Cut:
        cut();
        return true;
    case TEditAction::Copy:
        copy();
        return true;
    case TEditAction::Paste:
        paste();
        return true;
    case TEditAction::Delete:
        removeSelectedText();
        return true;
    case TEditAction::SelectAll:
        selectAll(true);
        return true;
    default:
        return false;
    }
}

// Returns true once the action's enabled state has been decided here, by the same split between
// search and edit actions as in ExecuteAction.
bool TSQLMemo::UpdateAction(QAction *action)
{
    if (search_.UpdateAction(action))
        return true;
    const bool selection = hasSelectedText();
    // While a statement runs the editor is read-only: only what leaves its text alone.
    const bool writable = !isReadOnly();
    switch (StandardEditAction(action)) {
    case TEditAction::Undo:
        action->setEnabled(writable && isUndoAvailable());
        return true;
    case TEditAction::Cut:
    case TEditAction::Delete:
        action->setEnabled(writable && selection);
        return true;
    case TEditAction::Copy:
        action->setEnabled(selection);
        return true;
    case TEditAction::Paste: {
        const QMimeData *data = QApplication::clipboard()->mimeData();
        action->setEnabled(writable && data && data->hasText());
        return true;
    }
    case TEditAction::SelectAll:
        action->setEnabled(!Empty());
        return true;
    default:
        return false;
    }
}

bool TSQLMemo::HandleForeignDrag(QDragMoveEvent *event)
{
    // The data is asked first; nullopt from the callback falls through to the check by source.
    if (const QMimeData *data = event->mimeData(); data && OnDataDragOver) {
        if (const std::optional<bool> taken = OnDataDragOver(*data, event->source())) {
            if (*taken)
                event->acceptProposedAction();
            else
                event->ignore();
            return true;
        }
    }
    QObject *source = event->source();
    // A drag without a source comes from another program, and one from the memo or its viewport
    // moves its own text; both stay with Scintilla.
    if (!source || source == this || source == viewport() || !OnDragOver)
        return false;
    if (OnDragOver(source))
        event->acceptProposedAction();
    else
        event->ignore();
    // True for a refused drag as well, or the base class could still accept it.
    return true;
}

void TSQLMemo::dragEnterEvent(QDragEnterEvent *event)
{
    // QDragEnterEvent derives from QDragMoveEvent, so one helper serves both events.
    if (!HandleForeignDrag(event))
        QsciScintilla::dragEnterEvent(event);
}

void TSQLMemo::dragMoveEvent(QDragMoveEvent *event)
{
    if (!HandleForeignDrag(event))
        QsciScintilla::dragMoveEvent(event);
}

void TSQLMemo::dropEvent(QDropEvent *event)
{
    // Asked again at the drop, as the answer during the move is not kept. Both data callbacks must
    // be set, or the drop is judged by its source alone.
    if (const QMimeData *data = event->mimeData(); data && OnDataDragOver && OnDataDrop) {
        if (const std::optional<bool> taken = OnDataDragOver(*data, event->source())) {
            if (*taken) {
                event->acceptProposedAction();
                OnDataDrop(*data, event->source());
            } else {
                event->ignore();
            }
            return;
        }
    }
    QObject *source = event->source();
    if (source && source != this && source != viewport() && OnDragDrop) {
        // Without OnDragOver nobody can approve the source, so the drop is refused.
        if (OnDragOver && OnDragOver(source)) {
            event->acceptProposedAction();
            OnDragDrop(source);
        } else {
            event->ignore();
        }
        return;
    }
    QsciScintilla::dropEvent(event);
}

} // namespace vx
