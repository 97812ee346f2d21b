/*
 * Takes one token at a time, choosing its kind by the first character after the blanks. Quoted
 * runs all go through QuoteEnd, also inside a group, so a parenthesis within quotes never changes
 * the depth. Every token but End covers at least one character, so a loop that reads until End
 * finishes.
 */
#include "model/SQLToken.h"

#include "model/CharClass.h"

namespace vx {

namespace {

bool IsWordChar(QChar c) { return CharClass::IsTokenWord(c.unicode()); }

// The position behind a quoted run that opens at i.
qsizetype QuoteEnd(const QString &text, qsizetype i)
{
    const QChar quote = text.at(i);
    // Backslash escapes only in single quotes; in the other two a backslash is an ordinary
    // character.
    const bool escapes = quote == u'\'';
    for (++i; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (escapes && c == u'\\') {
            ++i;
        } else if (c == quote) {
            // A doubled quote stands for one and the run goes on: 'it''s' is a single literal.
            if (i + 1 < text.size() && text.at(i + 1) == quote)
                ++i;
            else
                return i + 1;
        }
    }
    // An escape at the very end can push i past the text, so the size is returned and not i.
    return text.size();
}

} // namespace

TSQLToken ReadToken(TSQLCursor &cursor)
{
    const QString &text = cursor.Text();
    cursor.Trim();
    qsizetype i = cursor.Pos;
    TSQLToken token;
    token.Start = i;
    if (i >= text.size()) {
        cursor.Pos = token.End = text.size();
        return token;
    }
    const QChar c = text.at(i);
    if (c == u'`' || c == u'"') {
        token.Kind = TSQLTokenKind::Name;
        i = QuoteEnd(text, i);
    } else if (c == u'\'') {
        token.Kind = TSQLTokenKind::String;
        i = QuoteEnd(text, i);
    } else if (c == u'(') {
        token.Kind = TSQLTokenKind::Group;
        int depth = 0;
        // For "(a, ')', (b))" the depth goes 1, 2, 1, 0: the quoted parenthesis is jumped over and
        // the last one ends the group.
        while (i < text.size()) {
            const QChar d = text.at(i);
            if (d == u'\'' || d == u'"' || d == u'`') {
                i = QuoteEnd(text, i);
                continue;
            }
            ++i;
            if (d == u'(') {
                ++depth;
            } else if (d == u')' && --depth == 0) {
                break;
            }
        }
    } else if (IsWordChar(c)) {
        token.Kind = TSQLTokenKind::Word;
        while (i < text.size() && IsWordChar(text.at(i)))
            ++i;
        // b'101', x'1f' and _utf8mb4'x' are one literal.
        if (i < text.size() && text.at(i) == u'\'') {
            // The quote must follow the word directly; after a blank, the literal is a token of
            // its own.
            token.Kind = TSQLTokenKind::String;
            i = QuoteEnd(text, i);
        }
    } else {
        token.Kind = TSQLTokenKind::Symbol;
        ++i;
    }
    cursor.Pos = token.End = i;
    return token;
}

} // namespace vx
