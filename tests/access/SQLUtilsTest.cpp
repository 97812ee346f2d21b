/*
 * Checks the functions that cut SQL scripts into statements, find the statement at a caret,
 * separate a statement from the comments around it, and lay out, fold or shorten its text. The
 * tests work on text alone and need no server. Nearly all are tables of input and exact expected
 * output, run in a loop that names the failing row; one feeds random scripts instead and checks
 * rules that hold for whatever text comes. The rule behind the splitting tests is that no
 * character gets lost: the pieces, joined in order, give the input again.
 */
#include "access/SQLUtils.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using namespace vx;

// The literals hold letters such as é and emoji as UTF-8. After the conversion, lengths and
// positions count UTF-16 units, so é is one and an emoji is two.
QString Str(const char *text) { return QString::fromUtf8(text); }

// Takes statements off the front of the script the way the executor does.
QStringList Walk(const QString &text)
{
    // Each length covers the statement, its ; and the blanks that belong to it, so the next
    // statement starts right behind. "SELECT 1; SELECT 2;" gives 10, then 9 from offset 10, and
    // the walk ends at 19, the size of the text.
    QStringList pieces;
    qsizetype offset = 0;
    while (offset < text.size()) {
        const qsizetype len = SQLFirstStmtLength(QStringView(text).mid(offset));
        // Stopping here leaves the rest of the text out of the pieces, so the caller's comparison
        // fails and the test does not hang.
        if (len <= 0)
            break; // would never end
        pieces.append(text.mid(offset, len));
        offset += len;
    }
    return pieces;
}

// Holds for any text, complete statement or not, so both the table test and the random test call
// it on whatever they have.
void ExpectSplitIdentity(const QString &text)
{
    const TSQLSplit split = SQLSplitStmtLengths(text);
    // Each part is checked by itself, because a negative length could be made up for by another
    // that is too long, and the sum would still be right.
    EXPECT_GE(split.Leading, 0);
    EXPECT_GE(split.Body, 0);
    EXPECT_GE(split.Trailing, 0);
    EXPECT_EQ(split.Leading + split.Body + split.Trailing, text.size()) << text.toStdString();
    QString leading, trailing, body;
    // The outputs come in the order leading, trailing, body, while in the text the body stands in
    // the middle. Swapping the last two arguments would still compile, as all three are strings.
    SQLSplitStmt(text, leading, trailing, body);
    EXPECT_EQ(leading + body + trailing, text);
}

// Runs each script through three functions: the walk must give exactly the listed pieces,
// SQLFirstStmt() the first of them, and the split into leading, body and trailing must add up for
// the script and for each piece.
TEST(SQLUtils, SplitsScripts)
{
    struct Case {
        const char *name;
        const char *text;
        // The pieces are exact, with the blanks that go with them. Spaces and line breaks after
        // the ; stay with the statement before it, but a tab ends that run: in "SELECT
        // 1;\t\nSELECT 2;" the second piece starts with the tab and takes the line break along.
        std::vector<const char *> statements;
    };
    const Case cases[] = {
        {"blank after the ; belongs to the statement", "SELECT 1; SELECT 2;", {"SELECT 1; ", "SELECT 2;"}},
        {"last statement without ;", "SELECT 1; SELECT 2", {"SELECT 1; ", "SELECT 2"}},
        {"leading and trailing line breaks", "\n\nSELECT 1;\n\nSELECT 2;", {"\n\nSELECT 1;\n\n", "SELECT 2;"}},
        {"a tab is no trailing blank", "SELECT 1;\t\nSELECT 2;", {"SELECT 1;", "\t\nSELECT 2;"}},
        {"empty", "", {}},
        {"blanks only", " \n", {" \n"}},

        {"; in a string", "SELECT ';'; SELECT 2;", {"SELECT ';'; ", "SELECT 2;"}},
        {"escaped quote", "SELECT 'it\\'s;'; SELECT 2;", {"SELECT 'it\\'s;'; ", "SELECT 2;"}},
        {"escaped backslash before the quote", "SELECT 'a\\\\'; SELECT 2;", {"SELECT 'a\\\\'; ", "SELECT 2;"}},
        {"doubled quote", "SELECT 'a''b;'; SELECT 2;", {"SELECT 'a''b;'; ", "SELECT 2;"}},
        {"other quote characters inside a quote", "SELECT \"it's;\", `a\"b;`; SELECT 2;",
         {"SELECT \"it's;\", `a\"b;`; ", "SELECT 2;"}},
        {"backslash escapes no backquote", "SELECT `a\\`; SELECT 2;", {"SELECT `a\\`; ", "SELECT 2;"}},
        {"backslash outside quotes escapes nothing", "SELECT 1 \\'x;'; SELECT 2;", {"SELECT 1 \\'x;'; ", "SELECT 2;"}},
        {"unclosed quote", "SELECT 'a; SELECT 2;", {"SELECT 'a; SELECT 2;"}},

        {"# comment with ; and a quote", "# it's; x\nSELECT 1; SELECT 2;", {"# it's; x\nSELECT 1; ", "SELECT 2;"}},
        {"-- comment line", "-- a; b\r\nSELECT 1;\r\nSELECT 2;", {"-- a; b\r\nSELECT 1;\r\n", "SELECT 2;"}},
        {"-- without a blank is no comment", "SELECT 1--1; SELECT 2;", {"SELECT 1--1; ", "SELECT 2;"}},
        {"-- before ; is no comment", "SELECT 1 --;\nSELECT 2;", {"SELECT 1 --;\n", "SELECT 2;"}},
        {"-- comment hides the ;", "SELECT 1 -- c;\nSELECT 2;", {"SELECT 1 -- c;\nSELECT 2;"}},
        {"-- and a tab", "SELECT 1 --\tc;\nSELECT 2;", {"SELECT 1 --\tc;\nSELECT 2;"}},
        {"# in a string", "SELECT '#'; SELECT 2;", {"SELECT '#'; ", "SELECT 2;"}},

        // Block comments: a ";" inside ends nothing, and the comment stays in the text.
        {"; in a block comment", "SELECT 1 /* a; b */; SELECT 2;", {"SELECT 1 /* a; b */; ", "SELECT 2;"}},
        {"block comment first", "/* a; */ SELECT 1; SELECT 2;", {"/* a; */ SELECT 1; ", "SELECT 2;"}},
        {"block comment over lines", "/* a;\n b; */\nSELECT 1;\nSELECT 2;",
         {"/* a;\n b; */\nSELECT 1;\n", "SELECT 2;"}},
        {"quote in a block comment", "SELECT 1 /* it's; */; SELECT 2;", {"SELECT 1 /* it's; */; ", "SELECT 2;"}},
        {"line comment marks in a block comment", "SELECT 1 /* -- a;\n# b; */; SELECT 2;",
         {"SELECT 1 /* -- a;\n# b; */; ", "SELECT 2;"}},
        {"/*/ opens without closing", "SELECT 1 /*/ ; */; SELECT 2;", {"SELECT 1 /*/ ; */; ", "SELECT 2;"}},
        {"unclosed block comment", "SELECT 1 /* a; SELECT 2;", {"SELECT 1 /* a; SELECT 2;"}},
        {"block comment marks in strings", "SELECT '/*'; SELECT 2; SELECT \"*/;\";",
         {"SELECT '/*'; ", "SELECT 2; ", "SELECT \"*/;\";"}},
        {"block comment mark in a line comment", "SELECT 1; -- /* a\nSELECT 2; # b */\nSELECT 3;",
         {"SELECT 1; ", "-- /* a\nSELECT 2; ", "# b */\nSELECT 3;"}},
        {"version comments", "/*!40101 SET NAMES utf8 */;\n/*M!100301 SET @a = 1; */;\nSELECT 1;",
         {"/*!40101 SET NAMES utf8 */;\n", "/*M!100301 SET @a = 1; */;\n", "SELECT 1;"}},
        {"quote in a version comment", "/*!50003 SELECT '*/;' */; SELECT 2;",
         {"/*!50003 SELECT '*/;' */; ", "SELECT 2;"}},
        {"routine in a version comment", "/*!50003 CREATE PROCEDURE p() BEGIN SELECT 1; END */;\nSELECT 2;",
         {"/*!50003 CREATE PROCEDURE p() BEGIN SELECT 1; END */;\n", "SELECT 2;"}},
        {"BEGIN, comment, WORK", "BEGIN /* tx */ WORK; SELECT 1;", {"BEGIN /* tx */ WORK; ", "SELECT 1;"}},
        {"BEGIN, line comment, ;", "BEGIN -- tx\n; SELECT 1;", {"BEGIN -- tx\n; ", "SELECT 1;"}},
        {"END and a block comment", "CREATE PROCEDURE p() BEGIN SELECT 1; END /* done */;\nSELECT 2;",
         {"CREATE PROCEDURE p() BEGIN SELECT 1; END /* done */;\n", "SELECT 2;"}},
        {"END, comment, IF", "CREATE PROCEDURE p() BEGIN IF 1 THEN SELECT 1; END /* c */ IF; SELECT 2; END;\nSELECT 3;",
         {"CREATE PROCEDURE p() BEGIN IF 1 THEN SELECT 1; END /* c */ IF; SELECT 2; END;\n", "SELECT 3;"}},
        {"END label and a comment", "CREATE PROCEDURE p() l: BEGIN SELECT 1; END l /* c */;\nSELECT 2;",
         {"CREATE PROCEDURE p() l: BEGIN SELECT 1; END l /* c */;\n", "SELECT 2;"}},

        {"procedure body", "CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END;\nSELECT 3;",
         {"CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END;\n", "SELECT 3;"}},
        {"any letter case", "create procedure p() begin select 1; end;\nselect 2;",
         {"create procedure p() begin select 1; end;\n", "select 2;"}},
        {"BEGIN;", "BEGIN; SELECT 1; COMMIT;", {"BEGIN; ", "SELECT 1; ", "COMMIT;"}},
        {"BEGIN WORK", "begin work;\nSELECT 1;", {"begin work;\n", "SELECT 1;"}},
        {"BEGIN, tab, WORK", "BEGIN\tWORK; SELECT 1;", {"BEGIN\tWORK; ", "SELECT 1;"}},
        {"quoted text after BEGIN", "XA BEGIN 'x'; SELECT 1;", {"XA BEGIN 'x'; ", "SELECT 1;"}},
        {"nested blocks", "CREATE PROCEDURE p() BEGIN BEGIN SELECT 1; END; SELECT 2; END;\nSELECT 3;",
         {"CREATE PROCEDURE p() BEGIN BEGIN SELECT 1; END; SELECT 2; END;\n", "SELECT 3;"}},
        {"END IF, CASE expression",
         "CREATE PROCEDURE p() BEGIN DECLARE x INT; IF x THEN SET x=1; END IF; "
         "SELECT CASE WHEN x THEN 1 ELSE 2 END; END;\nSELECT 2;",
         {"CREATE PROCEDURE p() BEGIN DECLARE x INT; IF x THEN SET x=1; END IF; "
          "SELECT CASE WHEN x THEN 1 ELSE 2 END; END;\n",
          "SELECT 2;"}},
        {"loops",
         "CREATE PROCEDURE p() BEGIN w: WHILE 0 DO SELECT 1; END WHILE w; l: LOOP LEAVE l; END LOOP l; "
         "REPEAT SET @a = 1; UNTIL 1 END REPEAT; FOR i IN 1..2 DO SELECT i; END FOR; END;\nSELECT 2;",
         {"CREATE PROCEDURE p() BEGIN w: WHILE 0 DO SELECT 1; END WHILE w; l: LOOP LEAVE l; END LOOP l; "
          "REPEAT SET @a = 1; UNTIL 1 END REPEAT; FOR i IN 1..2 DO SELECT i; END FOR; END;\n",
          "SELECT 2;"}},
        {"CASE statement holding a block",
         "CREATE PROCEDURE p(x INT) BEGIN CASE x WHEN 1 THEN BEGIN SELECT 1; END; ELSE SELECT 2; END CASE; "
         "SELECT 3; END;\nSELECT 4;",
         {"CREATE PROCEDURE p(x INT) BEGIN CASE x WHEN 1 THEN BEGIN SELECT 1; END; ELSE SELECT 2; END CASE; "
          "SELECT 3; END;\n",
          "SELECT 4;"}},
        {"CASE expressions ending amid a statement",
         "CREATE PROCEDURE p() BEGIN SELECT CASE WHEN 1 THEN 2 END AS c, (CASE 1 WHEN 1 THEN 1 END)+1; "
         "SELECT 2; END;\nSELECT 3;",
         {"CREATE PROCEDURE p() BEGIN SELECT CASE WHEN 1 THEN 2 END AS c, (CASE 1 WHEN 1 THEN 1 END)+1; "
          "SELECT 2; END;\n",
          "SELECT 3;"}},
        {"END label", "CREATE PROCEDURE p() lbl: BEGIN SELECT 1; END lbl;\nSELECT 2;",
         {"CREATE PROCEDURE p() lbl: BEGIN SELECT 1; END lbl;\n", "SELECT 2;"}},
        {"END and a comment", "CREATE PROCEDURE p() BEGIN SELECT 1; END -- done\n;\nSELECT 2;",
         {"CREATE PROCEDURE p() BEGIN SELECT 1; END -- done\n;\n", "SELECT 2;"}},
        {"column named end", "CREATE PROCEDURE p() BEGIN SELECT end FROM t; SELECT 1; END;\nSELECT 2;",
         {"CREATE PROCEDURE p() BEGIN SELECT end FROM t; SELECT 1; END;\n", "SELECT 2;"}},
        {"routine last, without ;", "SELECT 1;\nCREATE PROCEDURE p() BEGIN SELECT 1; END",
         {"SELECT 1;\n", "CREATE PROCEDURE p() BEGIN SELECT 1; END"}},

        {"begin inside a name", "SELECT * FROM beginners; SELECT 2;", {"SELECT * FROM beginners; ", "SELECT 2;"}},
        {"begin ending a name", "SELECT * FROM t_begin; SELECT 2;", {"SELECT * FROM t_begin; ", "SELECT 2;"}},
        {"begin after a non-ASCII letter", "SELECT * FROM ébegin; SELECT 2;", {"SELECT * FROM ébegin; ", "SELECT 2;"}},
        {"quoted begin", "SELECT 1 AS `begin`; SELECT 2;", {"SELECT 1 AS `begin`; ", "SELECT 2;"}},
        {"end inside a name closes nothing", "CREATE PROCEDURE p() BEGIN SELECT legend;\nSELECT 1; END;\nSELECT 2;",
         {"CREATE PROCEDURE p() BEGIN SELECT legend;\nSELECT 1; END;\n", "SELECT 2;"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = Str(c.text);
        QStringList expected;
        for (const char *s : c.statements)
            expected.append(Str(s));
        // Comparing the lists checks the number of pieces, their borders and their order at once.
        EXPECT_EQ(Walk(text), expected);

        QString first;
        SQLFirstStmt(text, first);
        // An empty script has no pieces, and first() must not be called on an empty list.
        // SQLFirstStmt() then has to give back the text as it is.
        EXPECT_EQ(first, expected.isEmpty() ? text : expected.first());

        ExpectSplitIdentity(text);
        // A piece is split again on its own, since callers may pass a single statement as well as
        // a script.
        for (const QString &statement : expected)
            ExpectSplitIdentity(statement);
    }
}

// Scripts glued from the splitter's tricky tokens: every walk consumes the text exactly, and the
// caret search answers a part of the text for every position.
TEST(SQLUtils, RandomScriptsStayConsistent)
{
    // Several tokens are halves of others, so chance joins them into new marks: "-", "-" and " "
    // start a line comment, "*" and "/" close a block comment, and "x" before "BEGIN" turns the
    // keyword into part of a name.
    const char *tokens[] = {"'", "\"", "`", "\\", ";", " ", "\n", "\r", "\t", "#", "-", "--", "BEGIN",
                            "begin", "END", "end", "CASE", "IF", "WORK", "x", "é", "lbl", "/*", "*/", "/*!1",
                            "/*M!", "/", "*"};
    // The seed is fixed and the standard defines the output of mt19937, so each run builds the
    // same scripts and a failure can be repeated. The plain remainder serves the same end, as the
    // distributions of the standard library may differ between implementations.
    std::mt19937 random(1106);
    for (int round = 0; round < 2000; ++round) {
        QString text;
        // 0 to 29 tokens, so empty scripts occur as well.
        const int count = int(random() % 30);
        for (int k = 0; k < count; ++k)
            text += Str(tokens[random() % std::size(tokens)]);
        SCOPED_TRACE(text.toStdString());

        // If the walk stops early or a piece overlaps its neighbour, the joined text differs from
        // the script.
        EXPECT_EQ(Walk(text).join(QString()), text);
        ExpectSplitIdentity(text);
        QString first, at;
        SQLFirstStmt(text, first);
        SQLStmtAt(text, 1, at);
        // SQLStmtAt() gives nothing for a statement without an end, while SQLFirstStmt() still
        // gives the text: for "SELECT 1" the one is empty and the other "SELECT 1". The two can be
        // compared only where there is an end.
        if (!at.isEmpty()) {
            EXPECT_EQ(first, at);
        }
        // Caret positions count from 1, and the one past the last character is valid too. An empty
        // script is thus tried once, at position 1.
        for (int position = 1; position <= text.size() + 1; ++position) {
            int start = 0;
            QString stmt;
            SQLFindStmt(text, position, start, stmt, false);
            // The borders use ASSERT and not EXPECT because start is the index of the comparison
            // below, which would mean nothing with a start outside the text. A start of size + 1
            // is allowed and goes with an empty statement.
            ASSERT_GE(start, 1);
            ASSERT_LE(start, text.size() + 1);
            // Whatever comes back, even an empty string, must stand in the script at the reported
            // start, so a right statement with a wrong start fails as well.
            EXPECT_EQ(stmt, text.mid(start - 1, stmt.size()));
        }
    }
}

// The same texts under each session's quoting rules: a backslash escapes only in strings, and
// only without NO_BACKSLASH_ESCAPES; under ANSI_QUOTES "..." is a name and escapes nothing.
TEST(SQLUtils, FollowsTheSessionsQuoting)
{
    // The first flag is NO_BACKSLASH_ESCAPES and the second ANSI_QUOTES. Both are plain booleans,
    // so a swap would go unnoticed by the compiler; the FromSqlMode() checks at the end of the
    // test tie each flag to its name.
    const TSQLQuoting plain, noEscapes{true, false}, ansi{false, true}, both{true, true};
    struct Case {
        const char *name;
        TSQLQuoting quoting;
        const char *text;
        std::vector<const char *> statements;
    };
    // The text SELECT 'a\'; SELECT 2; shows the difference. With noEscapes the string is 'a\' and
    // the ; behind it ends the first statement. With plain the \' is an escaped quote, the string
    // stays open and the script would be one piece. In the ansi row the backslash in "a\" escapes
    // nothing, but in '\'' it still does.
    const Case cases[] = {
        {"escaped quote", plain, "SELECT 'a\\'; b'; SELECT 2;", {"SELECT 'a\\'; b'; ", "SELECT 2;"}},
        {"backslash ends before the quote", noEscapes, "SELECT 'a\\'; SELECT 2;", {"SELECT 'a\\'; ", "SELECT 2;"}},
        {"backslash and doubled quote", noEscapes, "SELECT 'a\\''; '; SELECT 2;", {"SELECT 'a\\''; '; ", "SELECT 2;"}},
        {"double-quoted string", noEscapes, "SELECT \"a\\\"; SELECT 2;", {"SELECT \"a\\\"; ", "SELECT 2;"}},
        {"double-quoted string escapes", plain, "SELECT \"a\\\"; b\"; SELECT 2;", {"SELECT \"a\\\"; b\"; ", "SELECT 2;"}},
        {"double-quoted name", ansi, "SELECT 1 AS \"a\\\"; SELECT '\\'';", {"SELECT 1 AS \"a\\\"; ", "SELECT '\\'';"}},
        {"both", both, "SELECT '\\', \"\\\"; SELECT 2;", {"SELECT '\\', \"\\\"; ", "SELECT 2;"}},
        {"version comment", noEscapes, "/*!50003 SELECT 'a\\' */; SELECT 2;", {"/*!50003 SELECT 'a\\' */; ", "SELECT 2;"}},
        {"version comment escapes", plain, "/*!50003 SELECT 'a\\' */' */; SELECT 2;",
         {"/*!50003 SELECT 'a\\' */' */; ", "SELECT 2;"}},
        {"routine body", noEscapes,
         "CREATE PROCEDURE p() BEGIN SELECT 'a\\'; SELECT '\r\n'; END;\r\nSELECT 2;",
         {"CREATE PROCEDURE p() BEGIN SELECT 'a\\'; SELECT '\r\n'; END;\r\n", "SELECT 2;"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = Str(c.text);
        QStringList pieces;
        // The loop of Walk() again, because that helper takes no quoting. A length of zero or less
        // ends the whole test here.
        for (qsizetype offset = 0; offset < text.size();) {
            const qsizetype length = SQLFirstStmtLength(QStringView(text).mid(offset), c.quoting);
            ASSERT_GT(length, 0);
            pieces.append(text.mid(offset, length));
            offset += length;
        }
        QStringList expected;
        for (const char *s : c.statements)
            expected.append(Str(s));
        EXPECT_EQ(pieces, expected);
        // The caret in the last statement finds it.
        int start = 0;
        QString stmt;
        // Positions count from 1, so the size of the text is the place of its last character. The
        // quoting has to be the one used for the pieces, or the search would see other borders.
        // The last statement may lack its ;, hence the false.
        SQLFindStmt(text, int(text.size()), start, stmt, false, c.quoting);
        EXPECT_EQ(stmt, expected.last());
    }
    // The layout breaks lines only outside strings as the session reads them.
    QString laidOut;
    // Without escapes 'a\' is a complete string and ' from ' is another, so only the last from
    // gets a new line. Read with escapes, the string would run up to the quote before the first
    // from, and the break would land there.
    SQLFormatStmt(Str("select 'a\\' AS x, ' from ' AS y from tbl"), {Str("from")}, 0, laidOut, noEscapes);
    EXPECT_EQ(laidOut, Str("select 'a\\' AS x, ' from ' AS y\r\nfrom tbl"));

    // The mode names are found anywhere in the comma-separated list and in any letter case, but
    // only as whole names: NO_BACKSLASH_ESCAPES_X sets nothing.
    EXPECT_EQ(TSQLQuoting::FromSqlMode(u"STRICT_TRANS_TABLES,no_backslash_escapes"), noEscapes);
    EXPECT_EQ(TSQLQuoting::FromSqlMode(u"REAL_AS_FLOAT,PIPES_AS_CONCAT,ANSI_QUOTES,IGNORE_SPACE,ANSI"), ansi);
    EXPECT_EQ(TSQLQuoting::FromSqlMode(u"NO_BACKSLASH_ESCAPES_X"), plain);
}

TEST(SQLUtils, FindsTheStatementAtTheCaret)
{
    struct Case {
        const char *name;
        const char *text;
        int position;
        // If set, a statement without its ; counts as not found and stmt comes back empty, yet
        // start still tells where it begins: 11 for the second half of "SELECT 1; SELECT 2".
        bool mustEnd;
        int start;
        const char *stmt;
    };
    // In "SELECT 1; SELECT 2;" the first statement takes positions 1 to 10 with its blank, so a
    // caret at 14 answers start 11. In "SELECT 'a;b'; SELECT 2;" the caret at 11 stands on the b,
    // right behind a ; at 10 that is part of the string, so the start has to be 1.
    const Case cases[] = {
        {"second of two on a line", "SELECT 1; SELECT 2;", 14, true, 11, "SELECT 2;"},
        {"first position", "SELECT 1; SELECT 2;", 1, true, 1, "SELECT 1; "},
        {"statement over lines", "SELECT 1;\nSELECT\n 2;\n", 19, true, 11, "SELECT\n 2;\n"},
        {"caret inside a string after its ;", "SELECT 'a;b'; SELECT 2;", 11, true, 1, "SELECT 'a;b'; "},
        {"must end without ;", "SELECT 1; SELECT 2", 14, true, 11, ""},
        {"may end without ;", "SELECT 1; SELECT 2", 14, false, 11, "SELECT 2"},
        {"caret past the end", "SELECT 1; SELECT 2", 19, false, 11, "SELECT 2"},
        // Only a scan from the start knows what a ";" before the caret stands in.
        {"caret in a block comment after its ;", "SELECT 1 /* a; b */; SELECT 2;", 16, true, 1,
         "SELECT 1 /* a; b */; "},
        {"caret after a block comment holding ;", "SELECT 1 /* a; b */, 2; SELECT 3;", 20, true, 1,
         "SELECT 1 /* a; b */, 2; "},
        {"caret after a # comment holding ;", "SELECT 1 # a; b\n, 2; SELECT 3;", 17, true, 1,
         "SELECT 1 # a; b\n, 2; "},
        {"caret in a string over lines after its ;", "SELECT 'a\n;b'; SELECT 2;", 12, true, 1,
         "SELECT 'a\n;b'; "},
        {"caret in a routine body", "SELECT 0;\nCREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END;\nSELECT 3;", 50,
         true, 11, "CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END;\n"},
        {"unclosed block comment is no statement", "SELECT 1 /* a;", 3, true, 1, ""},
        {"; in a line comment at the end is no end", "SELECT 1 -- a;", 3, true, 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // No valid start is 0, so a call that fails to set it shows up in the check.
        int start = 0;
        QString stmt;
        SQLFindStmt(Str(c.text), c.position, start, stmt, c.mustEnd);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(stmt, Str(c.stmt));
        // SQLStmtAt() has no such switch and acts as if the end were required, so only these rows
        // can be compared with it.
        if (c.mustEnd) {
            SQLStmtAt(Str(c.text), c.position, stmt);
            EXPECT_EQ(stmt, Str(c.stmt));
        }
    }
    // Filled beforehand to show that a statement that is not found empties the output and does not
    // leave the old text in it.
    QString stmt = QStringLiteral("x");
    SQLStmtAt(QStringLiteral("SELECT 1"), 1, stmt);
    EXPECT_EQ(stmt, QString());
    SQLFirstStmt(QStringLiteral("SELECT 1"), stmt);
    EXPECT_EQ(stmt, QStringLiteral("SELECT 1"));
}

TEST(SQLUtils, SplitsLeadingBodyTrailing)
{
    struct Case {
        const char *text, *leading, *body, *trailing;
    };
    // The leading part takes whole lines that are blank or a comment, an indented comment
    // included. The blanks before a statement stay with the body, as in "  SELECT 1;". The
    // trailing part takes spaces and line breaks but stops at a tab, so "SELECT 1;\t \n" has the
    // tab in its body. Text that holds no statement goes to the leading part and leaves the body
    // empty.
    const Case cases[] = {
        {"-- c\r\nSELECT 1;\r\n", "-- c\r\n", "SELECT 1;", "\r\n"},
        {"SELECT 1", "", "SELECT 1", ""},
        {"  # a\n\n-- b\nSELECT 1; \n", "  # a\n\n-- b\n", "SELECT 1;", " \n"},
        {"# a\n  SELECT 1;", "# a\n", "  SELECT 1;", ""}, // indented line ends the leading part
        {"-- only", "-- only", "", ""},
        {"\r\n# x", "\r\n# x", "", ""},
        {"--1;\nSELECT 2;", "", "--1;\nSELECT 2;", ""},
        {"   ", "   ", "", ""},
        {"", "", "", ""},
        {"SELECT 1;\t \n", "", "SELECT 1;\t", " \n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QString leading, trailing, body;
        SQLSplitStmt(Str(c.text), leading, trailing, body);
        EXPECT_EQ(leading, Str(c.leading));
        EXPECT_EQ(body, Str(c.body));
        EXPECT_EQ(trailing, Str(c.trailing));
        // SQLTrimStmt() must agree with the body of the split, so it gives an empty string for
        // text made up of comments.
        EXPECT_EQ(SQLTrimStmt(Str(c.text)), Str(c.body));
    }
}

TEST(SQLUtils, TellsCommentsOnlyFromStatements)
{
    // Blanks and a lone ; do not count as a statement, so even the empty text answers true. A line
    // break after the two dashes is enough to make them a comment. An unclosed block comment
    // answers false, just as the caret search finds no finished statement in one.
    const struct {
        const char *text;
        bool commentsOnly;
    } cases[] = {
        {"", true},
        {" ;\r\n", true},
        {"/* end; */", true},
        {"/* a */ -- b\n# c\n;", true},
        {"--\n", true},
        {"/*!40101 SET NAMES utf8 */;", false}, // runs on the server
        {"/*M!100301 SET @a = 1 */", false},
        {"/* unclosed", false},
        {"--1", false}, // no blank after the dashes: an expression
        {"/* a */ SELECT 1", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SQLCommentsOnly(Str(c.text)), c.commentsOnly);
    }
}

TEST(SQLUtils, FormatsStatements)
{
    // Keywords are matched in the letter case given here: "SELECT a FROM t1 WHERE b = 1" stays on
    // one line because the list is in lower case.
    const QStringList view = {"from", "where", "group by", "having", "order by", "limit", "procedure"};
    struct Case {
        const char *text;
        QStringList keywords;
        // The number of spaces put before a keyword on its new line. With 2, "select x from t1"
        // becomes "select x", a line break and "  from t1".
        int indent;
        const char *result;
    };
    // The blanks and line breaks before a keyword are replaced by a single \r\n, so text that is
    // already laid out does not change. A keyword needs no blank before it, as in max(a)from, but
    // it must be a whole word: fromage is left alone. Keywords inside strings are skipped.
    const Case cases[] = {
        {"select a, 'x from y' from t1 where a = 1 order by id", view, 0,
         "select a, 'x from y'\r\nfrom t1\r\nwhere a = 1\r\norder by id"},
        {"SELECT a FROM t1 WHERE b = 1", view, 0, "SELECT a FROM t1 WHERE b = 1"},
        {"select max(a)from t1,t2", view, 0, "select max(a)\r\nfrom t1,t2"},
        {"select a  \r\n from t1", view, 0, "select a\r\nfrom t1"},
        {"select a\r\nfrom t1", view, 0, "select a\r\nfrom t1"},
        {"select fromage from t1", view, 0, "select fromage\r\nfrom t1"},
        {"select 'a\\' from b' from t1", view, 0, "select 'a\\' from b'\r\nfrom t1"},
        {"select x from t1 where(a=1)", {"from", "where"}, 2, "select x\r\n  from t1\r\n  where(a=1)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QString result;
        SQLFormatStmt(Str(c.text), c.keywords, c.indent, result);
        EXPECT_EQ(result, Str(c.result));
    }
}

TEST(SQLUtils, FoldsAndShortens)
{
    // The spaces around a line break go with it and one space takes its place, so "t  \n WHERE"
    // becomes "t WHERE". Two \r\n in a row leave two spaces. A tab is not a space here and stays.
    const struct {
        const char *text, *result;
    } lines[] = {
        {"SELECT a,\r\n  b\r\n\r\nFROM t  \n WHERE 1", "SELECT a, b  FROM t WHERE 1"},
        {"a \n \n b", "a  b"}, // line breaks meeting after the spaces go are not merged
        {"a\n\tb", "a \tb"},
    };
    for (const auto &c : lines) {
        SCOPED_TRACE(c.text);
        QString result;
        SQLSingleLine(Str(c.text), result);
        EXPECT_EQ(result, Str(c.result));
    }

    // The count covers the text that is kept, and the dots come on top: 9 of "0123456789" gives 12
    // characters, more than the original, while 10 leaves it as it is. The emoji takes units 3 and
    // 4 of its text, so a count of 3 would cut it in two and falls back to "ab".
    const struct {
        const char *text;
        int count;
        const char *result;
    } shortened[] = {
        {"0123456789", 10, "0123456789"},
        {"0123456789", 9, "012345678..."},
        {"0123456789", 0, "..."},
        {"ab😀c", 3, "ab..."}, // never half a surrogate pair
        {"ab😀c", 4, "ab😀..."},
    };
    for (const auto &c : shortened) {
        SCOPED_TRACE(c.count);
        QString result;
        SQLShorten(Str(c.text), c.count, result);
        EXPECT_EQ(result, Str(c.result));
    }
}

TEST(SQLUtils, AnEditOfTheFoldedLineKeepsTheLineBreaksItLeftAlone)
{
    // The second column is the folded line after the user changed it, and the result puts the
    // change back into the original. "a\r\nb\nc\td" folds to "a b c\td"; with an X typed after the
    // b, both breaks return in their own form, \r\n and \n. The two emoji in the table share their
    // first UTF-16 unit, so a comparison unit by unit differs in the middle of a pair, and the
    // result must still hold a whole one.
    const struct {
        // Bytes are written as \x escapes, which take in as many hex digits as follow. A letter
        // from a to f right after one would become part of it.
        const char *text, *edited, *result;
    } cases[] = {
        {"q'\\ \"\r\n \xc3\xbc", "q'\\ \" \xc3\xbcx", "q'\\ \"\r\n \xc3\xbcx"}, // appended
        {"a\r\nb\nc\td", "a bX c\td", "a\r\nbX\nc\td"},                       // within a line
        {"a\r\nb", "a Xb", "a\r\nXb"},                                      // just after a break
        {"a\r\nb", "aX b", "aX\r\nb"},                                      // just before one
        {"a  \n  b", "a b", "a  \n  b"},                                    // untouched
        {"a \n b", "ab", "ab"},                                             // the break removed
        {"a\n\nb\r\n\r\nc", "a b  Zc", "a\n\nb\r\n\r\nZc"},
        {"a\nb", "", ""},
        {"", "  new  ", "new"},                                             // typed text is trimmed
        {"a\nb", "a b ", "a\nb"},
        {"a\nb\n", "a b x", "a\nb\nx"},
        {"foo\nbar", " bar", "bar"},                                        // an edited end is trimmed
        {"ab\xf0\x9f\x98\x80\ncd", "ab\xf0\x9f\x98\x81 cd", "ab\xf0\x9f\x98\x81\ncd"},
        {"x\r\ny", "completely other", "completely other"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // No folded form of the original is passed in, so the function has to work out from the
        // original text alone what the user saw before the edit.
        EXPECT_EQ(SQLSingleLineEdit(Str(c.text), Str(c.edited)), Str(c.result));
    }
}

} // namespace
