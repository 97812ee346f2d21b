/*
 * Reads a view's definition from front to back with one cursor. Each optional clause overwrites
 * the default that Clear has set, so a clause that is absent keeps its default. What follows AS is
 * the statement, and the check option is cut from its end because it stands behind the query.
 * Parse reports no failure: a text that is no CREATE VIEW leaves the name untouched and the
 * statement empty.
 */
#include "model/ViewDetails.h"

#include "access/SQLUtils.h"
#include "model/SQLToken.h"
#include "model/TextHelpers.h"

namespace vx {

void TCViewDetails::Assign(const TCViewDetails &source)
{
    Clear();
    Algorithm = source.Algorithm;
    CheckOption = source.CheckOption;
    Definer = source.Definer;
    Security = source.Security;
    Stmt = source.Stmt;
}

void TCViewDetails::Clear()
{
    Algorithm = vaUndefined;
    CheckOption = voNone;
    Definer.clear();
    Security = seDefiner;
    Stmt.clear();
}

namespace {

// A definer part: a name in backquotes or double quotes (doubled quotes inside), a string, or a
// bare word.
QString DefinerPart(TSQLCursor &text)
{
    text.Trim();
    if (text.Peek() == u'\'') {
        const TSQLToken token = ReadToken(text);
        text.Trim();
        return StringLiteralValue(text.Text().mid(token.Start, token.End - token.Start));
    }
    return ReadIdentifier(text);
}

} // namespace

void TCViewDetails::Parse(const QString &createView, QString &name)
{
    Clear();
    QString body = SQLTrimStmt(createView);
    if (body.endsWith(u';'))
        body.chop(1);
    TSQLCursor text(body);
    text.Trim();
    if (!text.SkipKeyword(u"CREATE", Qt::CaseSensitive))
        return;
    text.SkipKeyword(u"OR REPLACE", Qt::CaseSensitive);
    if (text.SkipKeyword(u"ALGORITHM", Qt::CaseSensitive)) {
        text.SkipChar(u'=');
        const QString algorithm = ReadWord(text).toUpper();
        // Any other word, or none, counts as undefined.
        Algorithm = algorithm == u"MERGE" ? vaMerge : algorithm == u"TEMPTABLE" ? vaTemptable : vaUndefined;
    }
    if (text.SkipKeyword(u"DEFINER", Qt::CaseSensitive)) {
        text.SkipChar(u'=');
        // The quotes go and the "@" stays: `root`@`localhost` becomes root@localhost.
        Definer = DefinerPart(text);
        if (text.SkipChar(u'@'))
            Definer += u'@' + DefinerPart(text);
    }
    if (text.SkipKeyword(u"SQL SECURITY DEFINER", Qt::CaseSensitive))
        Security = seDefiner;
    else if (text.SkipKeyword(u"SQL SECURITY INVOKER", Qt::CaseSensitive))
        Security = seInvoker;
    if (!text.SkipKeyword(u"VIEW", Qt::CaseSensitive))
        return;
    // Of `shop`.`v1` the first read gives shop, and the read after the dot replaces it with v1.
    name = ReadIdentifier(text);
    if (text.SkipChar(u'.'))
        name = ReadIdentifier(text);
    text.SkipKeyword(u"AS", Qt::CaseSensitive);
    QString statement = text.Rest().toString();
    static const struct {
        const char16_t *clause;
        TCViewCheckOption option;
    } options[] = {{u"WITH CHECK OPTION", voDefault},
                   {u"WITH CASCADED CHECK OPTION", voCascaded},
                   {u"WITH LOCAL CHECK OPTION", voLocal}};
    // None of the three clauses is the ending of another, so their order does not matter: "select
    // 1 WITH LOCAL CHECK OPTION" matches only the last and leaves "select 1".
    for (const auto &option : options)
        if (statement.endsWith(QStringView(option.clause))) {
            CheckOption = option.option;
            statement.chop(QStringView(option.clause).size());
            break;
        }
    Stmt = SQLTrimStmt(statement);
}

} // namespace vx
