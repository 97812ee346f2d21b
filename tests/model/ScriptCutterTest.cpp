/*
 * Checks how TCScriptCutter splits an SQL script into pieces that fit a packet limit. CutAll
 * drains the cutter into a list, and two kinds of test use it: fixed cases compare that list with
 * expected pieces, while ExpectSoundCut works out statement ends and byte sizes by itself and
 * holds generated multi-byte scripts against them. Bytes encodes the text for real and so serves
 * as the measure for both the budget and TCScriptCutter::EncodedSize. Where the cutter's count may
 * be too high, the tests ask for an upper bound and drop the check for full pieces.
 */
#include "model/ScriptCutter.h"

#include "access/CodePage.h"
#include "access/SQLUtils.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <set>
#include <vector>

namespace {

using namespace vx;

QString Str(const char *text) { return QString::fromUtf8(text); }

// Calls Next until it returns false and copies each view into a string, so the returned pieces
// depend neither on the cutter nor on the script.
QStringList CutAll(const QString &script, qint64 limit, unsigned codePage)
{
    TCScriptCutter cutter(script, limit, codePage);
    QStringList pieces;
    QStringView piece;
    while (cutter.Next(piece)) {
        pieces.append(piece.toString());
        // Pieces without text would let the loop run forever. A script of n units yields at most n
        // non-empty pieces, so a count above n + 1 proves that case; ADD_FAILURE does not leave
        // the function, hence the break.
        if (pieces.size() > script.size() + 1) {
            ADD_FAILURE() << "the cut does not end";
            break;
        }
    }
    return pieces;
}

qint64 Bytes(QStringView text, unsigned codePage) { return CodePage::Encode(text, codePage).size(); }

// Checks a cut against the rules that do not depend on how it was made: the pieces give the
// script back, each ends where a statement ends, each fits unless it is one statement alone,
// and (where the byte count is exact) no piece could have taken the next statement as well.
void ExpectSoundCut(const QString &script, qint64 limit, unsigned codePage, bool exact)
{
    const QStringList pieces = CutAll(script, limit, codePage);
    EXPECT_EQ(pieces.join(QString()), script);

    std::set<qsizetype> statementEnds;
    // Adds up statement lengths, so the set holds the offset behind each statement. "SELECT 1;
    // SELECT 2;" gives 10 and 19, as the blank after the first semicolon belongs to the first
    // statement.
    for (qsizetype at = 0; at < script.size();)
        statementEnds.insert(at += SQLFirstStmtLength(QStringView(script).mid(at)));

    const qint64 budget = TCScriptCutter::PieceBudget(limit);
    qsizetype end = 0;
    for (qsizetype k = 0; k < pieces.size(); ++k) {
        const QString &piece = pieces[k];
        // A failed ASSERT returns from this helper only, not from the calling test.
        ASSERT_FALSE(piece.isEmpty()) << "piece " << k;
        end += piece.size();
        EXPECT_TRUE(statementEnds.count(end)) << "piece " << k << " ends inside a statement";
        const qint64 bytes = Bytes(piece, codePage);
        // Going over the budget is allowed for a single statement, which cannot be split; the
        // first statement's length must then be the whole piece.
        if (bytes > budget) {
            EXPECT_EQ(SQLFirstStmtLength(piece), piece.size()) << "piece " << k << " of " << bytes << " bytes";
        }
        // The last piece has no successor to compare with, and an upper-bound count may end a
        // piece earlier than its real bytes require.
        if (exact && k + 1 < pieces.size()) {
            const QString &next = pieces[k + 1];
            const qint64 withNext = bytes + Bytes(QStringView(next).left(SQLFirstStmtLength(next)), codePage);
            EXPECT_GT(withNext, budget) << "piece " << k << " was cut too early";
        }
    }
}

TEST(ScriptCutter, CutsOnStatementEnds)
{
    // A limit of 40 leaves 30 bytes per piece.
    struct Case {
        const char *name;
        const char *script;
        qint64 limit;
        unsigned codePage;
        std::vector<const char *> pieces;
    };
    // Worked sums for the budget of 30: three short statements take 10 + 10 + 9 = 29 bytes and
    // stay together. Two statements with '€€€' take 20 + 19 = 39 in UTF-8 and are split, while two
    // with 'éééé' take 15 + 14 = 29 in code page 1252 and are not.
    const Case cases[] = {
        {"three statements that fit go as one", "SELECT 1; SELECT 2; SELECT 3;", 40, CP_UTF8,
         {"SELECT 1; SELECT 2; SELECT 3;"}},
        {"limit 0 sends everything at once", "SELECT 1; SELECT 'a very long statement indeed, longer than 40';", 0,
         CP_UTF8, {"SELECT 1; SELECT 'a very long statement indeed, longer than 40';"}},
        {"a negative limit is as unknown", "SELECT 1; SELECT 2;", -1, CP_UTF8, {"SELECT 1; SELECT 2;"}},
        {"empty script, no piece", "", 40, CP_UTF8, {}},
        {"the last statement without ;", "SELECT 1; SELECT 22222222222222222", 40, CP_UTF8,
         {"SELECT 1; ", "SELECT 22222222222222222"}},
        {"; in a string is no end", "SELECT 'a;b;c;d;e;f;g'; SELECT 2;", 40, CP_UTF8,
         {"SELECT 'a;b;c;d;e;f;g'; ", "SELECT 2;"}},
        {"; in a comment is no end", "/* a;b;c;d;e;f */ SELECT 1; SELECT 2;", 40, CP_UTF8,
         {"/* a;b;c;d;e;f */ SELECT 1; ", "SELECT 2;"}},
        {"; in a line comment is no end", "SELECT 1; -- a;b;c;d;e\nSELECT 2;", 40, CP_UTF8,
         {"SELECT 1; ", "-- a;b;c;d;e\nSELECT 2;"}},
        {"a block with ; stays whole", "SELECT 0; CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END; SELECT 3;", 80,
         CP_UTF8, {"SELECT 0; ", "CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END; ", "SELECT 3;"}},
        {"an over-long statement goes alone", "SELECT 1; SELECT 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'; SELECT 2;", 40, CP_UTF8,
         {"SELECT 1; ", "SELECT 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'; ", "SELECT 2;"}},
        {"an over-long statement first", "SELECT 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'; SELECT 2;", 40, CP_UTF8,
         {"SELECT 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'; ", "SELECT 2;"}},
        {"over-long statements in a row", "SELECT 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx';SELECT 'yyyyyyyyyyyyyyyyyyyyyyyyyyyyyy';",
         40, CP_UTF8, {"SELECT 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx';", "SELECT 'yyyyyyyyyyyyyyyyyyyyyyyyyyyyyy';"}},
        {"3-byte characters count 3", "SELECT '€€€'; SELECT '€€€';", 40, CP_UTF8,
         {"SELECT '€€€'; ", "SELECT '€€€';"}},
        {"4-byte characters count 4", "SELECT '😀😀'; SELECT '😀😀';", 40, CP_UTF8,
         {"SELECT '😀😀'; ", "SELECT '😀😀';"}},
        {"the process code page is UTF-8", "SELECT '€€€'; SELECT '€€€';", 40, CP_ACP,
         {"SELECT '€€€'; ", "SELECT '€€€';"}},
        {"a single-byte code page counts 1", "SELECT 'éééé'; SELECT 'éééé';", 40, 1252,
         {"SELECT 'éééé'; SELECT 'éééé';"}},
        {"a double-byte code page counts 2", "SELECT '日本語'; SELECT '日本語';", 40, 932,
         {"SELECT '日本語'; ", "SELECT '日本語';"}},
        {"UTF-16 counts 2 per unit", "SELECT 1; SELECT 2;", 40, 1200, {"SELECT 1; ", "SELECT 2;"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList expected;
        for (const char *piece : c.pieces)
            expected.append(Str(piece));
        EXPECT_EQ(CutAll(Str(c.script), c.limit, c.codePage), expected);
    }
}

TEST(ScriptCutter, CountsEncodedBytes)
{
    // Longer than one counting block, so sums that wrap would show.
    const QString longText = QString(40000, QChar(0x20AC)) + QString(40000, u'a') + Str("😀").repeated(20000);
    struct Case {
        const char *name;
        QString text;
        unsigned codePage;
        bool exact;
    };
    const Case cases[] = {
        {"ASCII", Str("SELECT 1;"), CP_UTF8, true},
        {"2-, 3- and 4-byte UTF-8", Str("é€😀ß日"), CP_UTF8, true},
        {"long UTF-8", longText, CP_UTF8, true},
        {"the process code page", Str("é€😀"), CP_ACP, true},
        {"Windows-1252", Str("aé€Š"), 1252, true},
        {"KOI8-R", Str("aЖы"), 20866, true},
        {"Shift-JIS", Str("a日本ｱ"), 932, false},
        {"GBK", Str("a中文"), 936, false},
        {"EUC-JP", Str("a日本"), 51932, false},
        {"UTF-16 with a pair", Str("a😀"), 1200, true},
        {"UTF-32", Str("a€😀"), 12001, false},
        {"UTF-7", Str("a+€~\\"), CP_UTF7, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 counted = TCScriptCutter::EncodedSize(c.text, c.codePage);
        const qint64 actual = Bytes(c.text, c.codePage);
        // An upper bound is enough to keep pieces within the budget; a count below the real size
        // would let a piece grow past it. Shift-JIS shows how a bound can overshoot: kanji take
        // two bytes there, but half-width katakana take one.
        if (c.exact)
            EXPECT_EQ(counted, actual);
        else
            EXPECT_GE(counted, actual);
    }
}

// 200 statements of wide text with ";", quotes and comment marks inside; Words are the
// characters of the statements' strings.
QString MultiByteScript(const QString &words, const QString &more)
{
    QString script;
    // The repeats run through 35 combinations: rows 0, 35, 70 and so on end in an empty string,
    // while row 34 holds words six times and more four times.
    for (int n = 0; n < 200; ++n) {
        // The first arg fills every %1 with the row number, which leaves %2 and %3 as the lowest
        // markers for the two-argument call.
        script += QStringLiteral("-- row %1; %2\nINSERT INTO t VALUES (%1, '%2; -- %3 it''s \"%1\"', '")
                      .arg(n)
                      .arg(words, more);
        script += words.repeated(n % 7) + more.repeated(n % 5) + QStringLiteral("');\n");
    }
    return script;
}

TEST(ScriptCutter, PiecesOfMultiByteScriptsFitInBytes)
{
    const QString script = MultiByteScript(Str("漢字かな交じり文数据库"), Str("😀🎉🙂"));
    const qint64 limit = 4096;
    const qint64 budget = TCScriptCutter::PieceBudget(limit);
    EXPECT_EQ(budget, 3072);
    ExpectSoundCut(script, limit, CP_UTF8, true);

    // Counted in characters (a single-byte code page counts one per unit) the pieces would
    // have grown past the packet limit.
    qint64 largest = 0;
    // A kanji counts 1 here but takes 3 bytes in UTF-8, so a piece of close to 3072 counted units
    // can exceed 4096 real bytes.
    for (const QString &piece : CutAll(script, limit, 1252))
        largest = std::max(largest, Bytes(piece, CP_UTF8));
    EXPECT_GT(largest, limit);

    // The whole script stays below 100 KB, so a limit of 1 MiB leaves room for it in one piece.
    // With 100 the reverse holds: even row 0 takes 138 bytes, so each statement goes alone.
    ExpectSoundCut(script, 1 << 20, CP_UTF8, true);
    ExpectSoundCut(script, 100, CP_UTF8, true);
    ExpectSoundCut(script, limit, 1200, true);
    ExpectSoundCut(script, limit, 12000, false);
    // The bounded code pages, on text each can hold.
    const QString japanese = MultiByteScript(Str("漢字かな交じり文ｶﾅ"), Str("日本語"));
    ExpectSoundCut(japanese, limit, 932, false);
    ExpectSoundCut(japanese, limit, 51932, false);
    ExpectSoundCut(MultiByteScript(Str("数据库"), Str("中文")), limit, 936, false);
    // These characters, € included, take one byte each in code page 1252, so the exact check
    // applies.
    ExpectSoundCut(MultiByteScript(Str("éàü"), Str("€")), 1024, 1252, true);
}

} // namespace
