/*
 * Pins down the rules behind the export and import wizards by calling them directly, with no
 * server and no modal run. The first tests feed tables of cases to static functions of the
 * navigator, the two dialogs and the run panel; several of these change their arguments in place,
 * so their cases hold a before and an after. RunPanelTest then drives a real panel with a clock
 * that the test sets, so that progress, error answers, the error list and cancelling can be
 * followed step by step. Message boxes are answered by a hook from a prepared list.
 */
#include "tools/dialogs/DExport.h"
#include "tools/dialogs/DImport.h"
#include "tools/dialogs/ToolsRunPanel.h"
#include "tools/dialogs/WizardNav.h"

#include "access/CodePage.h"
#include "settings/forms/UIFunctions.h"
#include "tests/support/HookGuards.h"
#include "tests/support/PreferencesFixture.h"
#include "tools/Tools.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <memory>

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

// One character stands for one page: '1' is enabled, anything else disabled, so "0100" gives four
// pages with only page 1 enabled. The vector is as long as the string, so the before and after of
// a case need the same length to compare equal.
std::vector<bool> Pattern(const char *pattern)
{
    std::vector<bool> pages;
    for (const char *c = pattern; *c; ++c)
        pages.push_back(*c == '1');
    return pages;
}

// Check also cuts the vector it is given. For "1101011" at page 1, page 0 allows Back, the nearest
// enabled page after 1 is 3, and pages 5 and 6 are cleared, which leaves "1101000". Finish is true
// only where the next page is the last one, 6.
TEST(WizardRulesTest, ThePagePatternGivesBackForwardAndItsCaption)
{
    struct Case {
        const char *before;
        int page;
        bool back;
        // Index of the nearest enabled page after the current one, or -1 when there is none.
        int next;
        bool finish;
        const char *after;
    };
    // Seven pages, the last one the execute page.
    const Case cases[] = {
        {"0100001", 1, false, 6, true, "0100001"},
        {"0100011", 1, false, 5, false, "0100010"}, // pages after the next one go
        {"1101011", 1, true, 3, false, "1101000"},
        {"0000010", 5, false, -1, false, "0000010"}, // nothing after: no Forward
        {"1000000", 0, false, -1, false, "1000000"},
        {"0010101", 4, true, 6, true, "0010101"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.before) + " @" + std::to_string(c.page));
        // A fresh vector for each case, because Check changes it and the result is compared with
        // the after pattern below.
        std::vector<bool> enabled = Pattern(c.before);
        const TWizardNav::TState state = TWizardNav::Check(enabled, c.page, 6);
        EXPECT_EQ(state.Back, c.back);
        EXPECT_EQ(state.Next, c.next);
        EXPECT_EQ(state.Finish, c.finish);
        EXPECT_EQ(enabled, Pattern(c.after));
    }
}

TEST(WizardRulesTest, TheNavigatorMovesBetweenEnabledPagesAndCaptionsForward)
{
    QWidget host;
    auto *stack = new QStackedWidget(&host);
    for (int i = 0; i < 4; ++i)
        stack->addWidget(new QWidget);
    QPushButton back(u"<"_s), forward, cancel;
    // The last argument is the index of the final page, so of the four pages here page 3 is the
    // one that turns Forward into Finish.
    TWizardNav nav(*stack, back, forward, cancel, 3);
    nav.ForwardText = u"Forward >"_s;
    nav.FinishText = u"Finish"_s;
    nav.CancelText = u"Cancel"_s;
    std::vector<int> shown;
    QObject::connect(&nav, &TWizardNav::PageShown, [&](int page) { shown.push_back(page); });
    nav.SetPageEnabled(1, true);
    nav.SetPageEnabled(2, true);
    nav.Start();
    EXPECT_EQ(nav.ActivePage(), -1) << "no page until the posted show";
    // Start only posts the first show, so the event loop has to run once before a page is active.
    // Page 0 was never enabled, which makes page 1 the first.
    QCoreApplication::processEvents();
    ASSERT_EQ(nav.ActivePage(), 1);
    nav.CheckActivePageChange(1);
    EXPECT_FALSE(back.isEnabled());
    EXPECT_TRUE(forward.isEnabled());
    EXPECT_EQ(forward.text(), u"Forward >"_s);
    QTest::mouseClick(&forward, Qt::LeftButton);
    EXPECT_EQ(nav.ActivePage(), 2);
    // Page 3 becomes the next page after 2 and is also the last, so the refresh that follows must
    // change the caption. Enabling it earlier would not have altered the caption on page 1, whose
    // next page is 2.
    nav.SetPageEnabled(3, true);
    nav.CheckActivePageChange(2);
    EXPECT_TRUE(back.isEnabled());
    EXPECT_EQ(forward.text(), u"Finish"_s);
    QTest::mouseClick(&back, Qt::LeftButton);
    EXPECT_EQ(nav.ActivePage(), 1);
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 1}));
}

TEST(WizardRulesTest, TheSQLOptionRule)
{
    using O = TDExport::TSQLOptions;
    // The boxes in the order Objects, Data, CreateDatabase, UseDatabase, Drop, UpdateData,
    // FullInsert, DisableKeys, LockTables.
    auto opts = [](const char *p) {
        // The pattern must have nine characters, one per option, since at(8) reads the last of
        // them.
        auto at = [p](int i) { return p[i] == '1'; };
        return O{at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8)};
    };
    struct Case {
        O checked;
        O expected;
        O enabled;
        bool any;
    };
    // In the first case Create database is checked and Select database is not. The rule checks the
    // latter and takes its enabling away, and clears and disables UpdateData and FullInsert, while
    // DisableKeys and LockTables stay. The returned flag is false only in the last case, where
    // neither Objects nor Data is checked.
    const Case cases[] = {
        // Create database checks and disables Select database, and disables the data options.
        {opts("111001111"), opts("111100011"), opts("111010011"), true},
        // Without data the data options go.
        {opts("100101111"), opts("100100000"), opts("111110000"), true},
        // Without structure Create and Drop go; Drop gone enables update again.
        {opts("011010100"), opts("010000100"), opts("110101111"), true},
        // Drop disables update and full insert.
        {opts("110111100"), opts("110110000"), opts("111110011"), true},
        {opts("000000000"), opts("000000000"), opts("110100000"), false},
    };
    // Spelled out as a vector so that one comparison covers all nine flags, in the same order as
    // opts reads them.
    auto bits = [](const O &o) {
        return std::vector<bool>{o.Objects,    o.Data,       o.CreateDatabase, o.UseDatabase, o.Drop,
                                 o.UpdateData, o.FullInsert, o.DisableKeys,    o.LockTables};
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // checked goes in as the user left it and comes back corrected, while enabled is only an
        // output; both are compared in full.
        O checked = cases[i].checked, enabled;
        EXPECT_EQ(TDExport::SQLOptionRule(checked, enabled), cases[i].any);
        EXPECT_EQ(bits(checked), bits(cases[i].expected));
        EXPECT_EQ(bits(enabled), bits(cases[i].enabled));
    }
}

TEST(WizardRulesTest, TheCSVDelimiterAndQuoteRules)
{
    struct Case {
        int separator, quote;
        QString quoteChar;
        int quoteAfter;
        QString charAfter;
        bool buttons, charEnabled;
    };
    const Case cases[] = {
        {1, 1, u"'"_s, 1, u"'"_s, true, true},
        {2, 1, u"'"_s, 2, u"'"_s, false, true}, // fixed width: strings give way to all
        {2, 0, u""_s, 0, u""_s, false, false},
        {0, 2, u""_s, 2, u"\""_s, true, true}, // a kind chosen without a character gets "
        {1, 0, u"'"_s, 0, u"'"_s, true, false},
    };
    for (const Case &c : cases) {
        // Separator and quote as two digits: 21 is separator 2 with quote 1.
        SCOPED_TRACE(c.separator * 10 + c.quote);
        // Copies, because the rule may change the quote kind and the quote character in place.
        int quote = c.quote;
        QString quoteChar = c.quoteChar;
        const TDExport::TCSVEnables enables = TDExport::CSVOptionRule(c.separator, quote, quoteChar);
        EXPECT_EQ(quote, c.quoteAfter);
        EXPECT_EQ(quoteChar, c.charAfter);
        EXPECT_EQ(enables.QuoteButtons, c.buttons);
        EXPECT_EQ(enables.QuoteChar, c.charEnabled);
    }
}

// The row changed last wins, and each other row with the same choice falls back to -1. With {2, 2,
// 2} and row 1 changed, rows 0 and 2 are cleared. A changed row that is itself -1 must clear
// nothing, or unmapped rows would count as duplicates of each other.
TEST(WizardRulesTest, TwoMappingRowsNamingOneFieldKeepTheLastChoice)
{
    struct Case {
        std::vector<int> before;
        size_t changed;
        std::vector<int> after;
    };
    const Case cases[] = {
        {{0, 1, 0}, 2, {-1, 1, 0}},
        {{2, 2, 2}, 1, {-1, 2, -1}},
        {{-1, -1, 3}, 0, {-1, -1, 3}}, // none chosen clears nothing
    };
    for (const Case &c : cases) {
        std::vector<int> choices = c.before;
        TDImport::ClearDuplicates(choices, c.changed);
        EXPECT_EQ(choices, c.after);
    }
}

TEST(WizardRulesTest, TheCSVPreviewsTerminatorAndText)
{
    EXPECT_EQ(TDImport::RecordTerminator("a;b\nc;d\n"), u"\n"_s);
    EXPECT_EQ(TDImport::RecordTerminator("a;b\r\nc;d\r\n"), u"\r\n"_s);
    EXPECT_EQ(TDImport::RecordTerminator("a;b\n"), u"\r\n"_s) << "a single line keeps CR LF";
    // A head cut inside a character ends at the last whole line.
    const QByteArray head = QByteArray("x;\xC3\xA9\n") + QByteArray("y;\xC3", 3);
    // The second line holds "y;" and the first byte of a two-byte character. Decoding it would
    // give a broken character, so the preview stops after the first line's break.
    EXPECT_EQ(TDImport::PreviewText(head, CP_UTF8), u"x;é\n"_s);
}

TEST(WizardRulesTest, CountsAndDurations)
{
    const QLocale german(QLocale::German, QLocale::Germany), english(QLocale::English, QLocale::UnitedStates);
    // A negative count means that the total is not known.
    EXPECT_EQ(TToolsRunPanel::FormatCount(-1, english), u"???"_s);
    EXPECT_EQ(TToolsRunPanel::FormatCount(1234567, english), u"1,234,567"_s);
    EXPECT_EQ(TToolsRunPanel::FormatCount(1234567, german), u"1.234.567"_s);
    EXPECT_EQ(TToolsRunPanel::FormatCount(999, english), u"999"_s);
    EXPECT_EQ(TToolsRunPanel::FormatDuration(0), u"0:00:00"_s);
    // Durations are in milliseconds: 3723000 is 3723 seconds, that is 1 hour, 2 minutes and 3
    // seconds.
    EXPECT_EQ(TToolsRunPanel::FormatDuration(3723000), u"1:02:03"_s);
    EXPECT_EQ(TToolsRunPanel::FormatDuration(90000000), u"25:00:00"_s) << "not wrapped at a day";
}

TEST(WizardRulesTest, ErrorLinesAndTheirTrim)
{
    // A CR LF pair becomes one space, not two, and the statement loses its outer blanks. The code
    // stands in brackets after the message and is left out when it is 0, as the next check shows.
    EXPECT_EQ(TToolsRunPanel::ErrorLine(u"Duplicate entry '1'\r\nfor key"_s, 1062, u"  INSERT INTO t\r\nVALUES\n(1)  "_s),
              u"Duplicate entry '1' for key (1062)  -  INSERT INTO t VALUES (1)"_s);
    EXPECT_EQ(TToolsRunPanel::ErrorLine(u"gone"_s, 0, u"X"_s), u"gone  -  X"_s);

    QString list;
    TToolsRunPanel::AppendErrorLine(list, u"first"_s);
    // Thirty lines of 500 characters with their breaks come to over 15000 characters, so lines
    // between the first and the newest have to go to keep the list within 10000.
    for (int i = 0; i < 30; ++i)
        TToolsRunPanel::AppendErrorLine(list, QString(500, QLatin1Char('a' + i % 26)));
    EXPECT_LE(list.size(), 10000);
    EXPECT_TRUE(list.startsWith(u"first\n"_s)) << "the first error stays";
    EXPECT_TRUE(list.endsWith(QString(500, QLatin1Char('a' + 29 % 26)))) << "the newest stays";

    QString single;
    TToolsRunPanel::AppendErrorLine(single, QString(12000, u'x'));
    // The limit drops whole lines but does not cut one, so a list of a single line may be longer
    // than 10000.
    EXPECT_EQ(single.size(), 12000) << "a single long line stays";
}

// The tool a handler is handed; only its error count is read.
class CountingTool : public TTools {
protected:
    bool DoUpdateGUI(bool) override { return true; }
};

class RunPanelTest : public PreferencesFixture {
protected:
    void SetUp() override
    {
        PreferencesFixture::SetUp();
        prefs_ = std::make_unique<TPPreferences>(setup_);
        panel_ = std::make_unique<TToolsRunPanel>(*prefs_);
        // The panel asks this function for the current second, so a test decides when a second has
        // passed by setting second_.
        panel_->ClockSecond = [this] { return second_; };
        // The labels are formatted with the default locale, and the expected "2,500" needs English
        // grouping. TearDown puts the C locale back, since the default is shared by the whole
        // process.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        PreferencesFixture::TearDown();
    }
    // Looks a label up by its object name and dereferences the result unchecked, so the name must
    // belong to a QLabel of the panel.
    QString Label(const char *name) const { return panel_->findChild<QLabel *>(QString::fromLatin1(name))->text(); }

    int second_ = 7;
    std::unique_ptr<TPPreferences> prefs_;
    std::unique_ptr<TToolsRunPanel> panel_;
    CountingTool tool_;
};

TEST_F(RunPanelTest, ProgressActsOncePerSecondUnlessForced)
{
    TToolsProgress progress;
    progress.ObjectsSum = -1;
    progress.RecordsSum = 2500;
    progress.RecordsDone = 1000;
    progress.TimeDone = 61000;
    progress.Progress = 40;
    EXPECT_TRUE(panel_->Update(tool_, progress, false));
    EXPECT_EQ(Label("FEntieredTables"), u"???"_s);
    EXPECT_EQ(Label("FEntieredRecords"), u"2,500"_s);
    EXPECT_EQ(Label("FDoneTime"), u"0:01:01"_s);

    // The clock still says 7, so the unforced call leaves the label at 1,000 yet answers true; the
    // run goes on. Forcing shows 2,000 within the same second, and moving the clock to 8 lets an
    // ordinary call through again.
    progress.RecordsDone = 2000;
    EXPECT_TRUE(panel_->Update(tool_, progress, false));
    EXPECT_EQ(Label("FDoneRecords"), u"1,000"_s) << "the same second changes nothing";
    EXPECT_TRUE(panel_->Update(tool_, progress, true));
    EXPECT_EQ(Label("FDoneRecords"), u"2,000"_s);
    progress.RecordsDone = 2500;
    second_ = 8;
    EXPECT_TRUE(panel_->Update(tool_, progress, false));
    EXPECT_EQ(Label("FDoneRecords"), u"2,500"_s);
    EXPECT_EQ(panel_->findChild<QProgressBar *>(u"FProgressBar"_s)->value(), 40);

    panel_->CancelRequested = true;
    EXPECT_FALSE(panel_->Update(tool_, progress, false)) << "Cancel makes the next call answer false";
}

TEST_F(RunPanelTest, ErrorAnswersBoxesAndTheList)
{
    // Each box takes its answer from the front, so the list must hold as many answers as boxes are
    // expected.
    std::vector<int> answers;
    int boxes = 0;
    MsgBoxHookGuard guard([&](const QString &, const QString &, int style) {
        ++boxes;
        EXPECT_EQ(style, MB_ABORTRETRYIGNORE | MB_ICONERROR);
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
    TToolsError file;
    file.ErrorType = teFile;
    file.ErrorMessage = u"disk full"_s;
    TToolsItem item;
    TDataAction success = daRetry;

    answers = {IDRETRY, IDIGNORE, IDABORT};
    // Retry asks for another attempt, Ignore gives the step up and goes on, and Abort ends the
    // run.
    for (TDataAction expected : {daRetry, daFail, daAbort}) {
        ++tool_.ErrorCount;
        panel_->Error(tool_, file, item, success);
        EXPECT_EQ(success, expected);
    }
    EXPECT_EQ(boxes, 3);
    EXPECT_EQ(panel_->ErrorList(), QString()) << "a file error adds no line";

    // Stop on error off: no box, every failure skipped; a report is listed even with the list off.
    panel_->StopOnError = false;
    panel_->ShowErrors = false;
    // Its type is not set to teFile, which is what lets it reach the list; with no statement
    // attached, the list is the bare message.
    TToolsError report;
    report.ErrorMessage = u"Records: 2  Deleted: 0  Skipped: 1  Warnings: 1"_s;
    ++tool_.ErrorCount;
    panel_->Error(tool_, report, item, success);
    EXPECT_EQ(success, daFail);
    EXPECT_EQ(boxes, 3);
    EXPECT_EQ(panel_->ErrorList(), report.ErrorMessage);
    // Three file errors and one report were counted on the tool, and the panel shows the tool's
    // count, not the number of listed lines.
    EXPECT_EQ(panel_->ErrorCounter(), u"4"_s);

    // A cancelled run answers abort without asking.
    panel_->StopOnError = true;
    panel_->CancelRequested = true;
    panel_->Error(tool_, file, item, success);
    EXPECT_EQ(success, daAbort);
    EXPECT_EQ(boxes, 3);
}

} // namespace
