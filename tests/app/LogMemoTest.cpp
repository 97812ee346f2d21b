/*
 * Exercises the SQL log view through its public calls. Append only queues text; a delayed timer or
 * an explicit Flush moves the queue into the shown editor, where lines beyond LineLimit drop off
 * the top. The tests therefore flush before they read text() or LineCount(), except where the wait
 * itself or the still hidden lines are the point. A last group applies log preferences to a fresh
 * memo and reads the result back through Scintilla messages.
 */
#include "app/editor/LogMemo.h"

#include "settings/PreferenceSections.h"
#include "tests/support/PreferencesFixture.h"

#include <QFont>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace vx;
using namespace Qt::StringLiterals;

struct LimitCase {
    const char *name;
    int limit;
    std::vector<QString> appends;
    // With true each append meets lines that are already shown; with false the limit has to work
    // on the queue alone. Both ways must end in the same text.
    bool flushEach; // a flush after every append, else one at the end
    QString expected;
    int lines;
};

TEST(LogMemo, LinesAreSplitTrimmedAndBoundedByTheLimit)
{
    // For the row with empty lines, "a\n\nb\n" gives a, an empty line and b, and the lone "\n"
    // adds another empty line. Four lines against a limit of 3 drop the a, which leaves "\nb\n".
    const LimitCase cases[] = {
        {"two lines onto three keep the last three", 3, {u"a\r\nb\r\nc\r\n"_s, u"d\r\ne\r\n"_s}, true, u"c\nd\ne"_s, 3},
        {"the same in one flush", 3, {u"a\r\nb\r\nc\r\n"_s, u"d\r\ne\r\n"_s}, false, u"c\nd\ne"_s, 3},
        {"one entry beyond the limit", 2, {u"x\n"_s, u"1\n2\n3\n4"_s}, true, u"3\n4"_s, 2},
        {"the limit exactly", 3, {u"a\n"_s, u"b\nc"_s}, true, u"a\nb\nc"_s, 3},
        {"no limit at 0", 0, {u"1\n2\n3\n"_s, u"4\n5\n"_s}, true, u"1\n2\n3\n4\n5"_s, 5},
        {"no limit below 0", -1, {u"1\n2\n3\n"_s, u"4\n5\n"_s}, false, u"1\n2\n3\n4\n5"_s, 5},
        {"CR, LF and CR LF break lines", 0, {u"x\ry\nz\r\nw"_s}, true, u"x\ny\nz\nw"_s, 4},
        {"trailing blanks go, leading stay", 0, {u"  a \t\r\nb  "_s}, true, u"  a\nb"_s, 2},
        {"empty lines inside count", 3, {u"a\n\nb\n"_s, u"\n"_s}, true, u"\nb\n"_s, 3},
        {"an empty text adds nothing", 0, {u"a"_s, QString(), u"b"_s}, true, u"a\nb"_s, 2},
        {"a lone line break is one empty line", 0, {u"\r\n"_s, u"x"_s}, true, u"\nx"_s, 2},
    };
    for (const LimitCase &c : cases) {
        SCOPED_TRACE(c.name);
        TLogMemo memo;
        memo.LineLimit = c.limit;
        for (const QString &text : c.appends) {
            memo.Append(text);
            if (c.flushEach)
                memo.Flush();
        }
        // In the rows that flush after every append nothing is waiting here, so this call must
        // leave the text as it is.
        memo.Flush();
        EXPECT_EQ(memo.text(), c.expected);
        EXPECT_EQ(memo.LineCount(), c.lines);
    }
}

TEST(LogMemo, ManyAppendsAreShownInOneDelayedFlush)
{
    TLogMemo memo;
    QSignalSpy flushed(&memo, &TLogMemo::Flushed);
    // The loop does not return to the event loop, so the timer cannot fire between appends. 50000
    // appends of two lines make 100000 lines; the default limit keeps the last 200, which are the
    // pairs 49900 to 49999.
    for (int i = 0; i < 50000; ++i)
        memo.Append(u"SELECT %1;\r\n# info\r\n"_s.arg(i));
    EXPECT_EQ(memo.LineCount(), 0) << "nothing is shown before the timer";
    EXPECT_TRUE(flushed.wait(2000));
    // Waits three more intervals, so that a second flush for the same appends would be counted.
    QTest::qWait(3 * TLogMemo::FlushInterval);
    EXPECT_EQ(flushed.count(), 1);
    ASSERT_EQ(memo.LineCount(), 200);
    const QStringList lines = memo.text().split(u'\n');
    EXPECT_EQ(lines.first(), u"SELECT 49900;"_s);
    EXPECT_EQ(lines.last(), u"# info"_s);

    // A flush with nothing waiting changes nothing and says nothing.
    memo.Flush();
    EXPECT_EQ(flushed.count(), 1);
}

TEST(LogMemo, StaysReadOnlyWithoutUndoAfterAppends)
{
    TLogMemo memo;
    memo.show();
    memo.Append(u"SELECT 1;\nSELECT 2;"_s);
    memo.Flush();
    memo.Clear();
    memo.Append(u"SELECT 3;"_s);
    memo.Flush();
    // The keys reach the widget's own key handling, so it is the read-only state that has to keep
    // them out.
    QTest::keyClicks(&memo, u"zz"_s);
    QTest::keyClick(&memo, Qt::Key_Backspace);
    EXPECT_EQ(memo.text(), u"SELECT 3;"_s);
    EXPECT_TRUE(memo.isReadOnly());
    EXPECT_FALSE(memo.isUndoAvailable());
}

TEST(LogMemo, AVisibleLogScrollsToItsLastLine)
{
    TLogMemo memo;
    memo.resize(300, 120);
    memo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
    memo.LineLimit = 0;
    for (int i = 0; i < 100; ++i)
        memo.Append(u"SELECT %1;"_s.arg(i));
    memo.Flush();
    QApplication::processEvents();
    const int first = memo.firstVisibleLine();
    EXPECT_GT(first, 50);
    // The first visible line counts from 0. The sum may pass the 100 lines by one, which leaves
    // room for a single row below the last line.
    EXPECT_LE(first + memo.SendScintilla(QsciScintilla::SCI_LINESONSCREEN), 100 + 1);
}

TEST(LogMemo, ClearDropsShownAndWaitingLines)
{
    TLogMemo memo;
    memo.Append(u"a\nb"_s);
    memo.Flush();
    memo.Append(u"c"_s); // still waiting
    memo.Clear();
    // If Clear had emptied just the editor, this flush would bring the waiting c back.
    memo.Flush();
    EXPECT_EQ(memo.text(), QString());
    EXPECT_EQ(memo.LineCount(), 0);
    memo.Append(u"d"_s);
    memo.Flush();
    EXPECT_EQ(memo.text(), u"d"_s) << "no empty line before the first";
}

TEST(LogMemo, SelectedOrAllTextTakesTheSelectionElseEverythingWaitingToo)
{
    TLogMemo memo;
    memo.Append(u"SELECT 1;\r\nSELECT 22;\r\n"_s);
    memo.Flush();
    memo.Append(u"SELECT 333;\r\n"_s);
    // No flush is called for the third line: the call itself has to include what still waits.
    // Lines are joined with LF, without a break at the end.
    EXPECT_EQ(memo.SelectedOrAllText(), u"SELECT 1;\nSELECT 22;\nSELECT 333;"_s);

    QSignalSpy selection(&memo, &QsciScintilla::selectionChanged);
    // Lines and columns count from 0: from column 7 of "SELECT 22;" to column 6 of "SELECT 333;",
    // which spans "22;", the line break and "SELECT".
    memo.setSelection(1, 7, 2, 6);
    EXPECT_GE(selection.count(), 1);
    EXPECT_EQ(memo.SelectedOrAllText(), u"22;\nSELECT"_s);
    memo.Append(u"SELECT 4;"_s);
    EXPECT_EQ(memo.SelectedOrAllText(), u"22;\nSELECT"_s) << "a flush keeps the selection";
    memo.setSelection(-1, -1, -1, -1);
    // The argument false removes the selection instead of making one, so the whole text is
    // returned next.
    memo.selectAll(false);
    EXPECT_EQ(memo.SelectedOrAllText(), u"SELECT 1;\nSELECT 22;\nSELECT 333;\nSELECT 4;"_s);
}

class LogMemoPreferences : public vx::test::PreferencesFixture {};

TEST_F(LogMemoPreferences, FontGutterAndTabsFollowTheLogSettings)
{
    TPPreferences prefs(setup_);
    prefs.LogFont.Name = u"DejaVu Sans Mono"_s;
    prefs.LogFont.Size = 13;
    prefs.LogFont.Style = fsBold;
    prefs.LogFont.Color = Colors::clMaroon;
    prefs.LogLinenumbers = true;
    prefs.LogHighlighting = true; // no main window, so no shared highlighter to take
    prefs.Editor->TabWidth = 3;
    TLogMemo memo;
    memo.ApplyPreferences(prefs);
    EXPECT_EQ(memo.lexer(), nullptr);
    EXPECT_EQ(memo.SendScintilla(QsciScintilla::SCI_STYLEGETSIZE, 0UL), 13);
    // The editor keeps Qt's font weight, negated.
    EXPECT_EQ(memo.SendScintilla(QsciScintilla::SCI_STYLEGETWEIGHT, 0UL), -int(QFont::Bold));
    // Scintilla holds colours as blue, green, red from the high byte down, so maroon's red of 0x80
    // stands in the lowest byte.
    EXPECT_EQ(memo.SendScintilla(QsciScintilla::SCI_STYLEGETFORE, 0UL), 0x000080);
    EXPECT_EQ(memo.SendScintilla(QsciScintilla::SCI_STYLEGETSIZE, QsciScintilla::STYLE_LINENUMBER), 13);
    EXPECT_GT(memo.marginWidth(0), 0);
    EXPECT_EQ(memo.tabWidth(), 3);

    // The same memo takes the settings a second time, so a margin set up earlier has to be taken
    // back as well.
    prefs.LogLinenumbers = false;
    memo.ApplyPreferences(prefs);
    EXPECT_EQ(memo.marginWidth(0), 0);
}

} // namespace
