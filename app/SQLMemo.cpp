#include "app/SQLMemo.h"

#include "app/MainHighlighter.h"
#include "app/WMain.h"
#include "settings/PreferenceSections.h"
#include "settings/Preferences.h"
#include "settings/forms/UIFunctions.h"

#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>

namespace vx {

TSQLMemo::TSQLMemo(QWidget *parent) : QsciScintilla(parent)
{
    setUtf8(true);
    setMarginWidth(1, 0);
    // The horizontal bar only once a line is wider than the view.
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
    if (TMainHighlighter *highlighter = MainHighlighter())
        setLexer(highlighter);
}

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
            SendScintilla(SCI_STYLESETSIZEFRACTIONAL, style, long(font.pointSizeF() * int(SC_FONT_SIZE_MULTIPLIER)));
        }
    }
    setMarginsFont(font); // the gutter too
    const TPEditor &editor = *preferences.Editor;
    if (editor.LineNumbers) {
        setMarginType(0, QsciScintilla::NumberMargin);
        setMarginWidth(0, QFontMetrics(font).horizontalAdvance(QStringLiteral("00000")));
    } else {
        setMarginWidth(0, 0);
    }
    setAutoIndent(editor.AutoIndent);
    setIndentationsUseTabs(!editor.TabToSpaces);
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

void TSQLMemo::keyPressEvent(QKeyEvent *event)
{
    // Without tabs accepted, Tab moves the focus as in any other field; an open completion box
    // takes it all the same.
    if (!tabAccepted_ && !isListActive() && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        && !(event->modifiers() & Qt::ControlModifier)) {
        focusNextPrevChild(event->key() == Qt::Key_Tab);
        return;
    }
    QsciScintilla::keyPressEvent(event);
}

} // namespace vx
