#include "tools/ImportSQL.h"

#include "access/CodePage.h"
#include "access/SQLUtils.h"
#include "access/MySQLQuery.h"
#include "model/Connection.h"

#include <QRegularExpression>

namespace vx {

namespace {

enum class TPieceKind { NeedMore, Statement, Delimiter, End, OpenComment };

struct TPiece {
    TPieceKind Kind = TPieceKind::NeedMore;
    qsizetype Consumed = 0; // characters of the pending text the piece takes
    QStringView Text;       // the statement, or the new delimiter
};

bool IsGapSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v'; }
bool IsLineEnd(QChar c) { return c == u'\n' || c == u'\r'; }

bool DashComment(QStringView p, qsizetype i)
{
    return p[i] == u'-' && i + 1 < p.size() && p[i + 1] == u'-' && (i + 2 >= p.size() || p[i + 2].unicode() <= 0x20);
}

// A block comment the server skips: "/*" not opening a version comment.
bool PlainBlockComment(QStringView p, qsizetype i)
{
    if (p[i] != u'/' || i + 1 >= p.size() || p[i + 1] != u'*')
        return false;
    if (i + 2 < p.size() && p[i + 2] == u'!')
        return false;
    return !(i + 3 < p.size() && p[i + 2] == u'M' && p[i + 3] == u'!');
}

// Past the blanks and plain comments at the start of the text. Undecided: the text ends
// before it is clear what comes (more of the file may decide it). OpenComment: where a block
// comment begins that the end of the file leaves open.
qsizetype SkipGap(QStringView p, bool atEnd, bool &undecided, qsizetype *openComment = nullptr)
{
    const qsizetype n = p.size();
    qsizetype i = 0;
    for (;;) {
        while (i < n && IsGapSpace(p[i]))
            ++i;
        if (i >= n)
            return i;
        // "--" and "/*!" need a few characters of look-ahead.
        if (!atEnd && n - i < 4) {
            undecided = true;
            return i;
        }
        if (p[i] == u'#' || DashComment(p, i)) {
            qsizetype e = i;
            while (e < n && !IsLineEnd(p[e]))
                ++e;
            if (e >= n && !atEnd) {
                undecided = true;
                return i;
            }
            i = e;
            continue;
        }
        if (PlainBlockComment(p, i)) {
            const qsizetype e = p.indexOf(QStringView(u"*/"), i + 2);
            if (e < 0) {
                undecided = !atEnd;
                if (atEnd && openComment)
                    *openComment = i;
                return atEnd ? n : i;
            }
            i = e + 2;
            continue;
        }
        return i;
    }
}

// Where the delimiter stands outside quotes and comments; -1 when it does not, or when a
// quote or comment is still open at the end of the text. Version comments hold code: the
// delimiter counts in them. Quotes are read as the session reads them.
qsizetype FindDelimiter(QStringView p, QStringView delimiter, TSQLQuoting quoting)
{
    const qsizetype n = p.size();
    const QChar first = delimiter.front();
    QChar quote;
    for (qsizetype k = 0; k < n;) {
        const QChar c = p[k];
        if (!quote.isNull()) {
            if (c == u'\\' && quoting.Escapes(quote.unicode())) {
                k += 2;
                continue;
            }
            if (c == quote)
                quote = QChar();
            ++k;
            continue;
        }
        if (c == first && p.mid(k).startsWith(delimiter))
            return k;
        if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
            ++k;
        } else if (c == u'#' || DashComment(p, k)) {
            while (k < n && !IsLineEnd(p[k]))
                ++k;
            if (k >= n)
                return -1;
        } else if (PlainBlockComment(p, k)) {
            const qsizetype e = p.indexOf(QStringView(u"*/"), k + 2);
            if (e < 0)
                return -1;
            k = e + 2;
        } else {
            ++k;
        }
    }
    return -1;
}

// The next piece of the pending text: a statement, a DELIMITER line, or the request to read
// more because what is there does not decide it yet.
TPiece NextPiece(QStringView p, QStringView delimiter, bool atEnd, TSQLQuoting quoting)
{
    bool undecided = false;
    qsizetype openComment = -1;
    const qsizetype i = SkipGap(p, atEnd, undecided, &openComment);
    if (undecided)
        return {};
    const qsizetype n = p.size();
    if (openComment >= 0)
        return {TPieceKind::OpenComment, n, p.mid(openComment)};
    if (i >= n)
        return atEnd ? TPiece{TPieceKind::End, n, {}} : TPiece{};
    const QStringView rest = p.mid(i);

    // The client's DELIMITER command: the rest of its line, never sent.
    static constexpr QStringView command = u"DELIMITER ";
    if (!atEnd && rest.size() < command.size() && command.startsWith(rest, Qt::CaseInsensitive))
        return {};
    if (rest.size() > 9 && rest.left(9).compare(command.left(9), Qt::CaseInsensitive) == 0 &&
        (rest[9] == u' ' || rest[9] == u'\t')) {
        qsizetype e = 9;
        while (e < rest.size() && !IsLineEnd(rest[e]))
            ++e;
        if (e >= rest.size() && !atEnd)
            return {};
        const QStringView arguments = rest.mid(9, e - 9).trimmed();
        qsizetype t = 0;
        while (t < arguments.size() && !arguments[t].isSpace())
            ++t;
        return {TPieceKind::Delimiter, i + std::min(e + 1, rest.size()), arguments.left(t)};
    }

    if (delimiter == QLatin1StringView(";")) {
        // A statement that runs to the end of the text may go on in the next block.
        const qsizetype length = SQLFirstStmtLength(rest, quoting);
        if (length == rest.size() && !atEnd)
            return {};
        return {TPieceKind::Statement, i + length, rest.left(length)};
    }
    const qsizetype k = FindDelimiter(rest, delimiter, quoting);
    if (k < 0)
        return atEnd ? TPiece{TPieceKind::Statement, n, rest} : TPiece{};
    return {TPieceKind::Statement, i + k + delimiter.size(), rest.left(k)};
}

// The server's character set the file's bytes go in as they are; empty when the file must be
// converted to UTF-8 first: UTF-16 and UTF-32 cannot be a client's character set, and in
// Shift-JIS, GBK and Big5 a character's second byte may be a quote or a backslash.
QString ScriptCharset(unsigned int codePage, int serverVersion)
{
    if (codePage == CP_ACP || codePage == CP_UTF8)
        return serverVersion >= 50503 ? QStringLiteral("utf8mb4") : QStringLiteral("utf8");
    // Where several share a code page, the first is taken.
    static const char *const cutOnBytes[] = {
        "latin1", "latin2", "latin5", "latin7", "cp1250", "cp1251", "cp1256", "cp1257", "cp850", "cp852",
        "cp866",  "koi8r",  "koi8u",  "greek",  "hebrew", "ascii",  "tis620", "ujis",   "eucjpms", "euckr",
        "gb2312", "macroman", "macce", "armscii8", "geostd8", "keybcs2", "dec8", "hp8", "swe7"};
    for (const char *name : cutOnBytes)
        if (MySQLCharsetToCodePage(QLatin1StringView(name)) == codePage)
            return QLatin1StringView(name).toString();
    return {};
}

// A statement that may change the session's sql_mode (plain, or in a version comment). One
// INSERT or REPLACE cannot (its rows may still spell the name): not searched through.
bool ChangesSqlMode(QStringView statement, bool single)
{
    if (single) {
        bool undecided = false;
        const QStringView head = statement.mid(SkipGap(statement, true, undecided));
        if (head.startsWith(QLatin1StringView("INSERT"), Qt::CaseInsensitive) ||
            head.startsWith(QLatin1StringView("REPLACE"), Qt::CaseInsensitive))
            return false;
    }
    return statement.contains(u"sql_mode", Qt::CaseInsensitive);
}

// The text with every CR right before a LF left out, in one pass.
QString WithoutCRBeforeLF(QStringView text)
{
    QString result(text.size(), Qt::Uninitialized);
    QChar *out = result.data();
    const QChar *in = text.data(), *end = in + text.size();
    for (; in != end; ++in)
        if (*in != u'\r' || in + 1 == end || in[1] != u'\n')
            *out++ = *in;
    result.truncate(out - result.constData());
    return result;
}

} // namespace

// Sends the statement that changed the mode and reads the mode: the server's status flags tell
// NO_BACKSLASH_ESCAPES after every statement, only sql_mode itself tells ANSI_QUOTES.
void TTImportSQL::ReadSqlMode()
{
    SendBatch();
    if (Success != daRetry)
        return;
    TMySQLQuery mode;
    if (Connection.RunSQL(&mode, QStringLiteral("SELECT @@SESSION.sql_mode")) && mode.Active() && !mode.Eof())
        Connection.NoteSqlMode(mode.Fields().at(0)->AsString());
}

TTImportSQL::TTImportSQL(const QString &fileName, TCConnection &connection, TCDatabase *database,
                         unsigned int codePage)
    : TTImportFile(fileName, connection, database, codePage)
{
    RawText = true;
}

QString TTImportSQL::SetNamesCharset(QStringView statement, int serverVersion, bool mariaDB, bool &collate)
{
    collate = false;
    const auto chopSemicolons = [](QStringView text) {
        text = text.trimmed();
        while (text.endsWith(u';'))
            text = text.chopped(1).trimmed();
        return text;
    };
    QStringView text = chopSemicolons(statement);
    bool undecided = false;
    text = text.mid(SkipGap(text, true, undecided));
    if (text.startsWith(QLatin1StringView("/*!")) || text.startsWith(QLatin1StringView("/*M!"))) {
        const bool onlyMariaDB = text[2] == u'M';
        if (onlyMariaDB && !mariaDB)
            return QString();
        const qsizetype digits = onlyMariaDB ? 4 : 3;
        qsizetype end = digits;
        while (end < text.size() && text[end].isDigit())
            ++end;
        if (end > digits && text.mid(digits, end - digits).toInt() > serverVersion)
            return QString();
        if (!text.endsWith(QLatin1StringView("*/")) || text.size() < end + 2)
            return QString();
        text = chopSemicolons(text.mid(end, text.size() - 2 - end));
    }
    // Only a SET statement can match: no copy of a long INSERT for the expression.
    if (!text.startsWith(QLatin1StringView("SET"), Qt::CaseInsensitive))
        return QString();
    static const QRegularExpression setNames(
        QStringLiteral("^SET\\s+NAMES\\s+(['\"`]?)([A-Za-z0-9_]+)\\1(\\s+COLLATE\\s+\\S+)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = setNames.match(text.toString());
    if (!match.hasMatch() || match.captured(2).compare(QLatin1StringView("DEFAULT"), Qt::CaseInsensitive) == 0)
        return QString();
    collate = match.capturedLength(3) > 0;
    return match.captured(2);
}

bool TTImportSQL::DefinesStoredProgram(QStringView statement)
{
    bool undecided = false;
    // The dump tool splits the head over version comments ("/*!50003 CREATE*/ /*!50017
    // DEFINER=...*/ /*!50003 TRIGGER"): their marks are read as blanks.
    static const QRegularExpression marks(QStringLiteral("/\\*M?!\\d*|\\*/"));
    QString head = statement.mid(SkipGap(statement, true, undecided)).left(1024).toString();
    head.replace(marks, QStringLiteral(" "));
    // A quoted user or host may hold blanks and "@".
    static const QRegularExpression create(
        QStringLiteral("^\\s*CREATE(?:\\s+OR\\s+REPLACE)?"
                       "(?:\\s+DEFINER\\s*=\\s*(?:'(?:[^'\\\\]|\\\\.|'')*'|`(?:[^`]|``)*`|[^\\s@'`]+)"
                       "(?:\\s*@\\s*(?:'(?:[^'\\\\]|\\\\.|'')*'|`(?:[^`]|``)*`|[^\\s'`]+))?)?"
                       "(?:\\s+SQL\\s+SECURITY\\s+\\w+)?(?:\\s+AGGREGATE)?"
                       "\\s+(?:PROCEDURE|FUNCTION|TRIGGER|EVENT|PACKAGE)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return create.match(head).hasMatch();
}

void TTImportSQL::Execute()
{
    TAfterExecuteGuard guard(*this);
    DoBeforeExecute();
    // The script goes byte for byte, as the file holds it, in the character set of its
    // encoding: binary strings arrive unchanged.
    QString charset;
    if (Success == daRetry) {
        DoOpenFile();
        charset = ScriptCharset(EffectiveCodePage(), Connection.ServerVersion);
        KeepBytes(charset.isEmpty() ? TKeep::Utf8Bytes : TKeep::Bytes);
        if (charset.isEmpty())
            charset = ScriptCharset(CP_UTF8, Connection.ServerVersion);
    }
    if (Success == daRetry)
        SelectDatabase();
    if (Success == daRetry && !charset.isEmpty() && Connection.Charset().compare(charset, Qt::CaseInsensitive) != 0)
        SwitchCharset(charset);
    QString delimiter = QStringLiteral(";");
    TToolsItem item;
    ToolsItem(item);
    while (Success == daRetry) {
        // The session's quoting as the server reported it after the last statement sent.
        const TPiece piece = NextPiece(Pending(), delimiter, AtEnd(), Connection.SessionQuoting());
        if (piece.Kind == TPieceKind::NeedMore) {
            ReadContent();
            continue;
        }
        // The view stays valid until the next read.
        const QStringView text = piece.Text;
        if (piece.Kind == TPieceKind::OpenComment) {
            // What such a comment takes in (an INSERT, say) is not run, and not lost unseen.
            TToolsError error;
            MessageError(QStringLiteral("%1: a comment that is never closed; the rest of the script is not run.")
                             .arg(Place(text.data() - Pending().data())),
                         error);
            DoReport(error, item);
            Consume(piece.Consumed);
            break;
        }
        const QString place = piece.Kind == TPieceKind::Statement ? Place(text.data() - Pending().data()) : QString();
        Consume(piece.Consumed);
        if (piece.Kind == TPieceKind::End)
            break;
        if (piece.Kind == TPieceKind::Delimiter) {
            if (!text.isEmpty() && !text.contains(u'\\')) {
                delimiter = text.toString();
                continue;
            }
            TToolsError error;
            MessageError(QStringLiteral("DELIMITER must be followed by a delimiter without a backslash."), error);
            // The line is gone already: retrying it is skipping it.
            DoReport(error, item);
            continue;
        }
        bool collate = false;
        const QString charset = SetNamesCharset(text, Connection.ServerVersion, Connection.IsMariaDB(), collate);
        if (!charset.isEmpty()) {
            SwitchCharset(charset);
            if (!collate)
                continue;
        }
        if (SQLCommentsOnly(text))
            continue;
        // What follows a change of the SQL mode is cut as the new mode reads it.
        const bool mode = ChangesSqlMode(text, delimiter == QLatin1StringView(";"));
        // A CR right before a LF belongs to the line end, as for the command-line client: CR LF
        // line ends reach no body or name, and a dump's CR CR LF gives its CR LF.
        if (text.contains(QLatin1StringView("\r\n"))) {
            AddStatement(WithoutCRBeforeLF(text), delimiter != QLatin1StringView(";") || mode, place);
        } else {
            AddStatement(text, delimiter != QLatin1StringView(";") || mode, place);
        }
        if (mode)
            ReadSqlMode();
    }
    if (Success == daRetry)
        SendBatch();
    FileStream.reset();
    DoAfterExecute();
    guard.Done();
}

} // namespace vx
