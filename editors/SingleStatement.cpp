/*
 * Trims the text, checks its beginning against the prefixes if there are some, then splits off the
 * first statement and compares it with the whole. Text that is empty after trimming is refused.
 */
#include "editors/SingleStatement.h"

#include "access/SQLUtils.h"

namespace vx {

namespace {

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// A keyword ends where a word would: "SELECTED" does not begin with "SELECT".
bool BeginsWith(const QString &head, const QString &prefix)
{
    const QString word = prefix.simplified();
    if (!head.startsWith(word, Qt::CaseInsensitive))
        return false;
    // The word boundary counts only for a prefix ending in a word character: "(" also matches
    // "(SELECT", where a letter follows directly.
    return word.isEmpty() || !IsWordChar(word.back()) || head.size() == word.size() || !IsWordChar(head.at(word.size()));
}

} // namespace

bool IsSingleStatement(const QString &text, const QStringList &prefixes, TSQLQuoting quoting)
{
    const QString body = SQLTrimStmt(text);
    if (body.isEmpty())
        return false;
    if (!prefixes.isEmpty()) {
        const QString head = body.left(200).simplified();
        bool prefixed = false;
        for (const QString &prefix : prefixes)
            prefixed = prefixed || BeginsWith(head, prefix);
        if (!prefixed)
            return false;
    }
    QString first;
    SQLFirstStmt(body, first, quoting);
    // Anything left after the first statement makes the two differ.
    return SQLTrimStmt(first) == body;
}

} // namespace vx
