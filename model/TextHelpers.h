#pragma once

// Readers the model's definition parsers share: keyword texts of the model's enumerations and
// small lexers that take an identifier, a bare word or a value off a definition text.

#include "model/IntervalType.h"
#include "model/SQLCursor.h"

#include <QString>

namespace vx {

class TCField;
class TCTextPool;

enum TCRowType : quint8 { rfUnknown, rfFixed, rfDynamic, rfCompressed, rfRedundant, rfCompact };
enum TCPartitionType : quint8 { ptUnknown, ptHash, ptKey, ptRange, ptList };
enum TCEventType : quint8 { etUnknown, etSingle, etMultiple };

// A whole number between blanks; raises EConvertError for anything else.
int StrToInt(const QString &text);
// Whole-text, case-insensitive keyword matches; the unknown value when nothing matches.
TCRowType StrToRowType(const QString &text);
TCPartitionType StrToPartitionType(const QString &text);
TCEventType StrToEventType(const QString &text);
TCIntervalType StrToIntervalType(const QString &text);
QString PartitionTypeToStr(TCPartitionType type);
QString IntervalTypeToStr(TCIntervalType type);
// The interval as SQL: the bare quantity quoted once, then the unit; empty for no unit.
QString IntervalToStr(const QString &value, TCIntervalType type);

// A backquoted or double-quoted name (a doubled quote inside stands for one) or a bare word;
// blanks around it are skipped. An opening quote without partner gives an empty name.
QString ReadIdentifier(TSQLCursor &sql);
// The same without a copy: a view into the cursor's text, or into unquoted when quotes were
// doubled; valid while both are.
QStringView ReadIdentifierView(TSQLCursor &sql, QString &unquoted);
// The same where the blanks before the name are already skipped (a reader that keeps its
// cursor trimmed saves the second look).
QStringView ReadIdentifierViewHere(TSQLCursor &sql, QString &unquoted);
// The characters up to the first delimiter (line break, blank, quote, parenthesis, comma,
// period, semicolon, backquote); no quotes are recognised.
QString ReadWord(TSQLCursor &sql);
// A value up to the first line break, blank, "," or ")" outside quotes and parentheses. A
// doubled quote inside quotes stands for one; backslash escapes in strings are kept as they
// are. One enclosing pair of quotes or parentheses falls away. Blanks behind are not skipped.
QString ReadValue(TSQLCursor &sql);
// The same extent as ReadValue, but the text exactly as written (a literal or expression as
// the server printed it).
QString ReadRawValue(TSQLCursor &sql);
// The same as a view into the cursor's text.
QStringView ReadRawValueView(TSQLCursor &sql);
// A string's content with its backslash escapes resolved (as the server reads them).
QString UnescapeBackslashes(const QString &text);
// The content of a quoted string literal: quotes doubled or escaped with a backslash become
// one, the other backslash escapes are resolved.
QString StringLiteralValue(const QString &literal);
// The same appended to out; a text that is no quoted literal is appended as it is.
void AppendStringLiteralValue(QStringView literal, QString &out);
// The body of a literal in quote holds neither that quote nor a backslash: it is its value as
// it stands.
inline bool IsPlainLiteralBody(QStringView body, QChar quote)
{
    for (const QChar c : body)
        if (c == quote || c == u'\\')
            return false;
    return true;
}

// Reads a column type from the cursor into the column (type, size, decimals, items and the
// type flags) and leaves what follows the type. A type name the model does not know gives
// mfOther with the raw type text. Raises EConvertError on a size that is no number.
// With a pool, the texts read (items, an unknown type) are written into it.
void ParseColumnType(TSQLCursor &text, TCField &column, TCTextPool *pool = nullptr);
// The same where the blanks before the type are already skipped.
void ParseColumnTypeHere(TSQLCursor &text, TCField &column, TCTextPool *pool = nullptr);
// The same on a whole type text (version comments resolved first by the column's connection);
// returns the rest behind the type, trimmed.
QString ParseColumnType(const QString &text, TCField &column);

} // namespace vx
