/*
 * Checks TPLanguage, which takes numbered texts from a translation's ini file, and the free
 * LoadStr, which fills in placeholders. The constructor does all the reading: it settles the code
 * page, decodes the bytes, and trims and unescapes the entries of [Strings]. A number without an
 * entry falls back to the built-in text. Bad input does not stop the loading; it shows up in
 * Problems, which the tests check along with the texts.
 */
#include "settings/Language.h"

#include "resources/BuiltInTexts.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace vx;
using namespace Qt::StringLiterals;

class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // Returns the path so that a test can write a file and load it in one expression. The file is
    // closed by then.
    QString WriteFile(const QString &name, std::string_view bytes) const
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so compiles
        // only in void functions.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes.data(), qsizetype(bytes.size()));
        return path;
    }

    QTemporaryDir dir_;
};

struct Text {
    int number;
    QString expected;
};

// The number goes into the message because a failure is reported at the line of this helper, which
// is the same for all texts.
void ExpectTexts(const TPLanguage &language, std::initializer_list<Text> texts)
{
    for (const Text &text : texts)
        EXPECT_EQ(language.LoadStr(text.number), text.expected) << "text " << text.number;
}

TEST_F(LanguageTest, Cp1251FileIsDecodedTrimmedAndUnescaped)
{
    // The C++ literals double each backslash. Entry 6 is stored as a\tb\\n: "\t" is no escape and
    // stays, then the first of the two backslashes stays and the second joins the n to make a line
    // feed. In entry 4 the control characters 0x01 and 0x02 are trimmed like blanks.
    const TPLanguage language(WriteFile(u"Russian.ini"_s, "[Font]\r\nCodePage=1251\r\n"
                                                          "[Language]\r\nLanguageId=1049\r\n"
                                                          "[Strings]\r\n"
                                                          "1=\xCF\xF0\xE8\xE2\xE5\xF2\r\n"
                                                          "2=\xC0\r\n"
                                                          "3=  \xC0\\n  \r\n"
                                                          "4=\x01\xC0 \\r\\n\x02\r\n"
                                                          "5=\"\xC0\"\r\n"
                                                          "6=a\\tb\\\\n\r\n"
                                                          "7=x=y\r\n"));
    EXPECT_EQ(language.CodePage(), 1251u);
    EXPECT_EQ(language.LanguageId(), 1049);
    EXPECT_TRUE(language.Problems().isEmpty());
    ExpectTexts(language, {
                              {1, u"Привет"_s},
                              {2, u"А"_s}, // 0xC0 is the Cyrillic capital A
                              {3, u"А\n"_s}, // trimmed before the escape, so the line feed stays
                              {4, u"А \r\n"_s},
                              {5, u"\"А\""_s}, // quotes are part of the text
                              {6, u"a\\tb\\\n"_s}, // only \n and \r are escapes
                              {7, u"x=y"_s}, // everything after the first "="
                              {8, BuiltInText(8)},
                          });
}

TEST_F(LanguageTest, ShiftJisTrailBytesThatLookLikeBackslashesSurvive)
{
    // 0x95 0x5C is "表" and 0x83 0x5C is "ソ": their trail byte is "\", so replacing the
    // escapes in the bytes would turn "表n" into a broken byte and a line feed.
    const TPLanguage language(WriteFile(u"Japanese.ini"_s, "[Font]\nCodePage=932\n"
                                                           "[Language]\nLanguageId=1041\n"
                                                           "[Strings]\n"
                                                           "1=\x95\x5Cn\\n\x83\x5C\n"
                                                           "2=\x83\x5C\x83\x5C\\r\\n\n"
                                                           "3=\x83\x5Cr\n"));
    EXPECT_EQ(language.CodePage(), 932u);
    EXPECT_EQ(language.LanguageId(), 1041);
    // In text 1 the bytes are 95 5C, 6E, 5C 6E, 83 5C, and only the middle 5C 6E is an escape. In
    // text 3 the 5C before the r belongs to the character, so no carriage return appears.
    ExpectTexts(language, {
                              {1, u"表n\nソ"_s},
                              {2, u"ソソ\r\n"_s},
                              {3, u"ソr"_s},
                          });
}

TEST_F(LanguageTest, CodePages)
{
    // The codePage column is what the object reports, which can differ from what it decodes with:
    // 12345 is kept and reported as a problem, yet the byte E9 is read as in Windows-1252. A value
    // that is no number counts as no code page and is not a problem.
    struct Case {
        const char *name;
        std::string_view content;
        unsigned codePage;
        QString expected; // text 1
        bool problem;
    };
    // In the first row the e is written as \x65, since a plain e after \x9F would be taken as
    // another hex digit. In UTF-7, "+AOQ-" is ä and "+-" is a plus sign, and the second run ends
    // at the backslash, which is not a base64 character.
    const Case cases[] = {
        {"utf-8", "[Font]\nCodePage=65001\n[Strings]\n1=Gr\xC3\xBC\xC3\x9F\x65\\n", 65001, u"Grüße\n"_s, false},
        {"utf-7 with escapes and ~", "[Font]\nCodePage=65000\n[Strings]\n1=+AOQ-\\n+AOQ\\r~+-", 65000, u"ä\nä\r~+"_s,
         false},
        {"utf-8 bom wins", "\xEF\xBB\xBF[Font]\nCodePage=1251\n[Strings]\n1=\xD0\x96", 1251, u"Ж"_s, false},
        {"no code page, utf-8 bytes", "[Strings]\n1=\xC3\xA9", 65001, u"é"_s, false},
        {"no code page, 8-bit bytes", "[Strings]\n1=\xE9", 1252, u"é"_s, false},
        {"not a number", "[Font]\nCodePage=cyrillic\n[Strings]\n1=\xE9", 1252, u"é"_s, false},
        {"unknown code page", "[Font]\nCodePage=12345\n[Strings]\n1=\xE9", 12345, u"é"_s, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TPLanguage language(WriteFile(u"lang.ini"_s, c.content));
        EXPECT_EQ(language.CodePage(), c.codePage);
        // A file without a LanguageId gives 0, whereas a missing file gives a constant of its own.
        EXPECT_EQ(language.LanguageId(), 0);
        EXPECT_EQ(language.LoadStr(1), c.expected);
        EXPECT_EQ(language.Problems().isEmpty(), !c.problem) << language.Problems().join(u'\n').toStdString();
    }
}

TEST_F(LanguageTest, StringsSectionRules)
{
    const TPLanguage language(WriteFile(u"lang.ini"_s, "[Strings]\n"
                                                       "20=twenty\n"
                                                       "3=three\n"
                                                       "; 4=comment\n"
                                                       "3=three again\n"
                                                       "abc=x\n"
                                                       "12a=y\n"
                                                       "0x10=z\n"
                                                       "$11=z\n"
                                                       "007=seven\n"
                                                       " 22 = spaced \n"
                                                       "+23=plus\n"
                                                       "1=\n"
                                                       "2=first\n"
                                                       "2=\n"
                                                       "5=\x01\n"
                                                       "[strings]\n"
                                                       "24=second header\n"));
    // 16 and 17 are the values of 0x10 and $11, so these two rows would show it if hexadecimal
    // keys were accepted.
    ExpectTexts(language, {
                              {20, u"twenty"_s}, // numbers need not ascend
                              {3, u"three again"_s}, // the later line wins
                              {4, BuiltInText(4)},
                              {16, BuiltInText(16)}, // not decimal keys are ignored
                              {17, BuiltInText(17)},
                              {7, u"seven"_s},
                              {22, u"spaced"_s},
                              {23, u"plus"_s},
                              {1, u"Open Session"_s}, // an empty entry means the built-in text
                              {2, u"Edit Sessions"_s}, // even when it follows a non-empty one
                              {5, QString()}, // not empty until trimmed
                              {24, u"second header"_s},
                          });
    // The seven are 3, 5, 7, 20, 22, 23 and 24. Numbers 1 and 2 are not counted, because their
    // last entry is empty.
    EXPECT_EQ(language.TextCount(), 7);
    EXPECT_FALSE(language.HasText(1));
    // Entry 5 holds a control character, so the line is not empty and counts as a text. Trimming
    // then leaves nothing, and LoadStr gives empty text instead of the built-in one.
    EXPECT_TRUE(language.HasText(5));
    EXPECT_TRUE(language.Problems().isEmpty());
}

// Valid numbers run from 1 to 65535. The cap keeps one line with a huge number from deciding how
// much memory the texts take.
TEST_F(LanguageTest, NumbersOutsideTheCapAreIgnoredAndReported)
{
    std::string content = "[Strings]\n"
                          "2000000000=huge\n"
                          "99999999999999999999999=huger\n"
                          "-5=negative\n"
                          "0=zero\n"
                          "65536=just above\n"
                          "65535=largest\n"
                          "1=first\n";
    // These numbers start at 100000, so all of them lie above the cap.
    for (int i = 0; i < 10000; ++i)
        content += std::to_string(100000 + i) + "=many\n";
    const TPLanguage language(WriteFile(u"huge.ini"_s, content));
    EXPECT_EQ(language.TextCount(), 2);
    EXPECT_EQ(language.LoadStr(65535), u"largest"_s);
    EXPECT_EQ(language.LoadStr(1), u"first"_s);
    EXPECT_EQ(language.LoadStr(0), QString());
    EXPECT_EQ(language.LoadStr(2000000000), QString());
    // One report for the whole file, naming the first few.
    ASSERT_EQ(language.Problems().size(), 1);
    EXPECT_TRUE(language.Problems().front().contains(u"2000000000"_s)) << language.Problems().front().toStdString();
    // Five of the lines written out above are out of range, and the loop adds 10000, which makes
    // 10005. The number too long for an int is counted too.
    EXPECT_TRUE(language.Problems().front().contains(u"10005"_s)) << language.Problems().front().toStdString();
}

TEST_F(LanguageTest, MissingOrUnreadableFileGivesTheBuiltInTexts)
{
    struct Case {
        const char *name;
        QString fileName;
        bool problem;
    };
    // A missing file or an empty name is an ordinary case and reports nothing. Something that
    // exists but cannot be read is reported as a problem.
    std::vector<Case> cases = {
        {"missing", dir_.filePath(u"none.ini"_s), false},
        {"no name", QString(), false},
        {"a folder", dir_.path(), true},
    };
    if (geteuid() != 0) { // root reads every file
        const QString locked = WriteFile(u"locked.ini"_s, "[Strings]\n1=locked\n");
        ASSERT_EQ(chmod(QFile::encodeName(locked).constData(), 0), 0);
        cases.push_back({"no permission", locked, true});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TPLanguage language(c.fileName);
        // Both kinds of failure leave the same state, so callers can use the object without asking
        // whether the file was read.
        EXPECT_EQ(language.CodePage(), TPLanguage::kMissingFileCodePage);
        EXPECT_EQ(language.LanguageId(), TPLanguage::kMissingFileLanguageId);
        EXPECT_EQ(language.TextCount(), 0);
        EXPECT_EQ(language.LoadStr(1), u"Open Session"_s);
        EXPECT_EQ(language.Problems().isEmpty(), !c.problem);
    }
}

TEST_F(LanguageTest, LoadStrFillsPlaceholders)
{
    const TPLanguage language(WriteFile(u"lang.ini"_s, "[Strings]\n"
                                                       "1=%1 and %2 and %3\n"
                                                       "2=%1-%2-%4-%1\n"
                                                       "3=100%\n"));
    struct Case {
        const char *name;
        // A null language is allowed and means the built-in texts alone.
        const TPLanguage *language;
        int number;
        QString p1, p2, p3;
        QString expected;
    };
    // %1 is filled before the others, so placeholders inside p1 are filled as well: "%3%2" becomes
    // "cb". A %1 that arrives with p2 comes too late and stays. Each occurrence is replaced, while
    // %4 and a lone percent sign are left as they are.
    const Case cases[] = {
        {"built-in two line feeds", nullptr, 165, u"1045"_s, u"Access denied"_s, {},
         u"SQL execution error # 1045. Response from the database:\n\nAccess denied"_s},
        {"built-in through a language", &language, 165, u"1045"_s, u"Access denied"_s, {},
         u"SQL execution error # 1045. Response from the database:\n\nAccess denied"_s},
        {"quoted placeholder", nullptr, 46, u"db"_s, {}, {},
         u"Do you really want to delete the session named \"db\"?"_s},
        {"built-in trailing blank trimmed", nullptr, 532, {}, {}, {}, u"Please select the skins folder"_s},
        {"no placeholders given", nullptr, 1, u"x"_s, {}, {}, u"Open Session"_s},
        {"file text", &language, 1, u"a"_s, u"b"_s, u"c"_s, u"a and b and c"_s},
        {"p1 brings in %3 and %2", &language, 1, u"%3%2"_s, u"b"_s, u"c"_s, u"cb and b and c"_s},
        {"p2 brings in %1: left", &language, 1, u"a"_s, u"%1"_s, u"c"_s, u"a and %1 and c"_s},
        {"missing parameters are empty", &language, 2, u"a"_s, {}, {}, u"a--%4-a"_s},
        {"lone percent", &language, 3, u"a"_s, {}, {}, u"100%"_s},
        {"no built-in text", nullptr, 18, u"a"_s, {}, {}, QString()},
        {"beyond the table", &language, 100000, {}, {}, {}, QString()},
        {"negative", nullptr, -1, {}, {}, {}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadStr(c.language, c.number, c.p1, c.p2, c.p3), c.expected);
    }
    // Parameters left out count as empty. The blanks around the placeholders remain, because
    // trimming applies to the stored text and not to the filled result.
    EXPECT_EQ(LoadStr(&language, 1), u" and  and "_s);
}

} // namespace
