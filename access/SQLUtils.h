#pragma once

// Cutting SQL scripts into statements and tidying statement text.
//
// The splitter knows the three quote characters (a quote closes only on its own character;
// inside a string a backslash escapes ' " 0 and \, as the session's quoting rules say), "#" line comments, "--" line comments when a
// blank, a control character or the end of the text follows, /* */ block comments (version
// comments "/*!..." and "/*M!..." with their quotes), and compound blocks: BEGIN (as a whole
// word, not followed by ";" or WORK) ... END, with CASE ... END nested inside blocks. A ";"
// inside a quote, a comment or a block ends nothing; comments stay in the statement text.
// There is no DELIMITER.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace vx {

// How the session reads quoted text: under NO_BACKSLASH_ESCAPES a backslash is plain text in
// strings; under ANSI_QUOTES "..." is a name, in which a backslash is plain text as in `...`.
struct TSQLQuoting {
    bool NoBackslashEscapes = false;
    bool AnsiQuotes = false;

    // Whether a backslash inside a run opened by this quote character escapes what follows.
    bool Escapes(char16_t quote) const
    {
        return !NoBackslashEscapes && (quote == u'\'' || (quote == u'"' && !AnsiQuotes));
    }
    // From an sql_mode value ("ANSI" implies ANSI_QUOTES).
    static TSQLQuoting FromSqlMode(QStringView mode);
    bool operator==(const TSQLQuoting &) const = default;
};

// Positions are 1-based UTF-16 positions, as the windows use them.

// The statement that holds Position (1 to the length plus one); Start receives its first
// position. A statement carries its leading comments and blanks, its ";" and the blanks after
// it. MustEnd: Stmt is empty unless the statement is complete (ends with ";", no open quote).
void SQLFindStmt(const QString &text, int position, int &start, QString &stmt, bool mustEnd,
                 TSQLQuoting quoting = {});
void SQLStmtAt(const QString &text, int position, QString &stmt, TSQLQuoting quoting = {});
// The first complete statement; the whole text when it has none.
void SQLFirstStmt(const QString &text, QString &stmt, TSQLQuoting quoting = {});

// Offset forms for the executor: length of the first statement of text as SQLFirstStmt gives it
// (the whole text when it has no complete statement). Taking it off the front repeatedly walks
// a script in time linear in its length.
qsizetype SQLFirstStmtLength(QStringView text, TSQLQuoting quoting = {});

struct TSQLSplit {
    qsizetype Leading = 0, Body = 0, Trailing = 0; // lengths, summing to text.size()
};
// Leading comment lines and blanks, the statement, and the blanks after it.
TSQLSplit SQLSplitStmtLengths(QStringView text);
void SQLSplitStmt(const QString &text, QString &leading, QString &trailing, QString &body);
// Whether the text holds nothing the server would run: blanks, ";" and comments, but no
// version comment (/*! ... */ and /*M! ... */ run as code). Sent alone, such a text fails
// with "Query was empty".
bool SQLCommentsOnly(QStringView text);
void SQLTrimStmt(const QString &text, QString &body);
QString SQLTrimStmt(const QString &text);

// A line break and Indent spaces before each keyword (matched case-sensitively, outside quotes).
void SQLFormatStmt(const QString &text, const QStringList &keywords, int indent, QString &result,
                   TSQLQuoting quoting = {});
// Folds the text into one line.
void SQLSingleLine(const QString &text, QString &result);
// The text with the edit the user made on its folded line (SQLSingleLine): what the edit left
// alone keeps its line breaks; an end the edit reached is trimmed, as typed text is.
QString SQLSingleLineEdit(const QString &text, const QString &edited);
// At most Count characters followed by "..." when the text is longer.
void SQLShorten(const QString &text, int count, QString &result);

} // namespace vx
