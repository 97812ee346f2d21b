/*
 * Exercises the conversion between UTF-16 text and numbered code pages, and the lookup of code
 * pages by charset name. The two directions have different contracts: encoding is strict and
 * throws ECodePageError for a character the code page lacks, while decoding never refuses bad
 * bytes and puts U+FFFD in their place. Table-driven tests name the current row through
 * SCOPED_TRACE and build the expected Qt values with Str and Bytes. The converter keeps
 * descriptors between calls, so some tests depend on the order of their calls and others use long
 * texts or several threads.
 */
#include "access/CodePage.h"
#include "access/Errors.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <atomic>
#include <ostream>
#include <string_view>
#include <thread>
#include <vector>

using namespace std::literals;

// Stays outside the unnamed namespace because GoogleTest finds PrintTo by argument-dependent
// lookup, in the namespace of QByteArray. A failed comparison then shows hex bytes instead of
// unreadable text.
static void PrintTo(const QByteArray &bytes, std::ostream *os) { *os << bytes.toHex(' ').toStdString(); }

namespace {

using namespace vx;

// The length comes from the view, not from a terminator, so u"a\0b"sv gives three characters.
QString Str(std::u16string_view text) { return QStringView(text.data(), qsizetype(text.size())).toString(); }
// Takes the length from the view as well. The UTF-16BE row starts with a zero byte and would
// become empty if it were read as a C string.
QByteArray Bytes(std::string_view bytes) { return QByteArray(bytes.data(), qsizetype(bytes.size())); }

// Every code page the converter is meant to handle.
constexpr unsigned kAllCodePages[] = {
    CP_ACP, 65000, 65001, 1252, 28591, 28592, 28599, 28603, 28597, 28598, 20127,
    20866,  21866, 1250,  1251, 1256,  1257,  850,   852,   866,   932,   51932,
    20932,  949,   936,   950,  874,   10000, 10029, 1200,  1201,  12000, 12001,
};

TEST(CodePage, RoundTrips)
{
    // Rows with an embedded zero need the sv suffix, since a plain literal converts to a view that
    // ends at the first zero.
    struct Case {
        const char *name;
        std::u16string_view text;
        unsigned codePage;
        std::string_view bytes;
    };
    // Some literals are split because a hex escape takes every hex digit that follows: "\x5Cb"
    // would be one oversized escape instead of a backslash and a b. As a worked row, the euro sign
    // U+20AC has 16 bits, padded to 18 for UTF-7, which gives the base64 digits 8, 10 and 48,
    // hence "+IKw-".
    const Case cases[] = {
        {"Cyrillic in 1251", u"Привет", 1251, "\xCF\xF0\xE8\xE2\xE5\xF2"},
        {"Cyrillic in KOI8-R", u"Привет", 20866, "\xF0\xD2\xC9\xD7\xC5\xD4"},
        // The trail byte is a backslash, which matters when escaping SQL.
        {"Japanese in 932", u"a表b", 932, "a\x95\x5C" "b"},
        {"Korean in 949", u"한국어", 949, "\xC7\xD1\xB1\xB9\xBE\xEE"},
        {"Chinese in 936", u"中文", 936, "\xD6\xD0\xCE\xC4"},
        {"Chinese in Big5", u"中文", 950, "\xA4\xA4\xA4\xE5"},
        {"emoji in UTF-8", u"x😀", 65001, "x\xF0\x9F\x98\x80"},
        {"process code page is UTF-8", u"é", CP_ACP, "\xC3\xA9"},
        {"euro in 1252", u"€", 1252, "\x80"},
        {"Latin-1", u"Grüße ÿ", 28591, "Gr\xFC\xDF" "e \xFF"},
        {"UTF-7", u"A≢Α.", CP_UTF7, "A+ImIDkQ."},
        {"UTF-7 closes its shift at the end", u"€", CP_UTF7, "+IKw-"},
        {"UTF-16BE with a surrogate pair", u"A😀", 1201, "\x00" "A\xD8\x3D\xDE\x00"sv},
        {"UTF-16LE", u"A", 1200, "A\x00"sv},
        {"UTF-32LE", u"😀", 12000, "\x00\xF6\x01\x00"sv},
        {"NUL is data", u"a\0b"sv, 1251, "a\0b"sv},
        {"empty", u"", 932, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CodePage::Encode(c.text, c.codePage), Bytes(c.bytes));
        // Decodes the expected bytes rather than what Encode returned, so a fault in one direction
        // can't hide one in the other.
        EXPECT_EQ(CodePage::Decode(Bytes(c.bytes), c.codePage), Str(c.text));
    }
}

TEST(CodePage, LongTextsRoundTrip)
{
    QString text;
    // Gives 20000 UTF-16 units. The encoded size differs by code page: 40000 bytes in 65001, 35000
    // in 932 and 80000 in 12001, so no fixed ratio to the input length holds.
    for (int i = 0; i < 5000; ++i)
        text += QStringView(u"表a±Ж");
    for (unsigned codePage : {65000u, 65001u, 932u, 1200u, 12001u}) {
        SCOPED_TRACE(codePage);
        // Not EXPECT_EQ: a failure would print 20000 characters twice.
        EXPECT_TRUE(CodePage::Decode(CodePage::Encode(text, codePage), codePage) == text);
    }
}

TEST(CodePage, RefusesWhatTheCodePageCannotHold)
{
    struct Case {
        const char *name;
        std::u16string_view text;
        unsigned codePage;
        // A whole code point, so a valid pair is reported as one character such as U+1F600. An
        // unpaired surrogate is reported as its own value.
        char32_t character;
    };
    // Where several units are bad, the first one counts: the swapped pair reports 0xDE00, because
    // a low surrogate with no high one before it is already an error.
    const Case cases[] = {
        {"Cyrillic in 1252", u"abcЖ", 1252, U'Ж'},
        {"emoji in 932 after a double-byte character", u"表😀", 932, U'😀'},
        {"ASCII", u"café", 20127, U'é'},
        {"Latin-1 fast path", u"aĀ", 28591, U'Ā'},
        {"Latin-1 fast path with a pair", u"é😀", 28591, U'😀'},
        {"first of several", u"ЖЯ", 1252, U'Ж'},
        {"lone surrogate in UTF-8", u"a\xD800" "b", 65001, 0xD800},
        {"lone surrogate in the process code page", u"\xDC00", CP_ACP, 0xDC00},
        {"swapped pair in UTF-8", u"\xDE00\xD83D", 65001, 0xDE00},
        {"high surrogate ending the text", u"Ж\xD83D", 1251, 0xD83D},
        {"lone low surrogate after a double-byte character", u"表\xDC00", 932, 0xDC00},
        {"lone surrogate after a pair in UTF-7", u"😀x\xDC00", CP_UTF7, 0xDC00},
        {"lone surrogate in UTF-16", u"\xD800" "a", 1200, 0xD800},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const QByteArray bytes = CodePage::Encode(c.text, c.codePage);
            // Records the failure without leaving the loop, so the remaining rows still run.
            ADD_FAILURE() << "encoded as " << bytes.toHex(' ').toStdString();
        } catch (const ECodePageError &e) {
            EXPECT_EQ(e.Character, c.character);
            // The error carries the number the caller passed, so the CP_ACP row expects CP_ACP and
            // not the code page it resolves to.
            EXPECT_EQ(e.CodePage, c.codePage);
        }
    }
}

TEST(CodePage, LongTextNamesTheRightCharacter)
{
    // The failing offset is mapped back from iconv's byte position.
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += QStringView(u"表😀");
    // chop counts UTF-16 units, so 2 removes exactly the last emoji. Removing 1 would leave a high
    // surrogate behind, and that would be the first bad character instead.
    text.chop(2);
    // The text now has 8998 + 3 = 9001 units with the lone surrogate at index 9000, which is byte
    // 18000 at two bytes a unit.
    text += QStringView(u"ab\xD800");
    try {
        CodePage::Encode(text, CP_UTF7);
        ADD_FAILURE() << "not refused";
    } catch (const ECodePageError &e) {
        EXPECT_EQ(e.Character, char32_t(0xD800));
    }
}

TEST(CodePage, ErrorMessageNamesCharacterAndCodePage)
{
    try {
        CodePage::Encode(u"abcЖ", 1252);
        ADD_FAILURE() << "not refused";
    } catch (const ECodePageError &e) {
        // Compares the whole message: the character itself, its code point padded to four hex
        // digits, and the code page number.
        EXPECT_EQ(e.Message(), QStringLiteral("The character \"Ж\" (U+0416) cannot be represented in code page 1252."));
    }
    try {
        CodePage::Encode(u"😀", 932);
        ADD_FAILURE() << "not refused";
    } catch (const ECodePageError &e) {
        // Above U+FFFF the code point takes five digits, and the quoted character must be the
        // complete surrogate pair.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("\"😀\" (U+1F600)"))) << e.what();
    }
}

TEST(CodePage, UnknownCodePage)
{
    try {
        CodePage::Encode(u"x", 12345);
        ADD_FAILURE() << "not refused";
    } catch (const ECodePageError &e) {
        // Zero tells the caller that the code page is at fault and not a character of the text.
        EXPECT_EQ(e.Character, char32_t(0));
        EXPECT_EQ(e.CodePage, 12345u);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("12345"))) << e.what();
    }
    // Decoding doesn't throw here either: each byte becomes the character of the same number, 0x80
    // giving U+0080.
    EXPECT_EQ(CodePage::Decode("\x80\xFF", 12345), Str(u"\x0080\x00FF"));
    EXPECT_FALSE(CodePage::IsKnown(12345));
    EXPECT_TRUE(CodePage::IconvName(12345).isEmpty());
    EXPECT_EQ(CodePage::IconvName(CP_ACP), "UTF-8");
}

TEST(CodePage, DecodeReplacesBadBytes)
{
    struct Case {
        const char *name;
        std::string_view bytes;
        unsigned codePage;
        std::u16string_view text;
    };
    // How much one U+FFFD stands for matters. In 932 a space can't be a trail byte, so only 0x81
    // is replaced and the space survives. In UTF-32 the value 0x110000 lies just past the last
    // code point, and all four of its bytes must be skipped or the following A would be read out
    // of step.
    const Case cases[] = {
        {"invalid UTF-8", "a\xFF" "b", 65001, u"a\uFFFDb"},
        {"lead byte ending the data", "a\x95", 932, u"a\uFFFD"},
        {"bad trail byte", "\x81\x20x", 932, u"\uFFFD x"},
        {"unassigned in 1252", "a\x81", 1252, u"a\uFFFD"},
        {"high bit in ASCII", "\x80" "a", 20127, u"\uFFFDa"},
        {"odd length UTF-16", "\x00" "A\x00"sv, 1201, u"A\uFFFD"},
        {"lone surrogate in UTF-16", "\x00\xD8" "A\x00"sv, 1200, u"\uFFFDA"},
        {"out of range UTF-32 keeps alignment", "\x00\x00\x11\x00" "A\x00\x00\x00"sv, 12000, u"\uFFFDA"},
        {"broken UTF-7", "a+\xFF" "b", CP_UTF7, u"a\uFFFDb"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString decoded;
        EXPECT_NO_THROW(decoded = CodePage::Decode(Bytes(c.bytes), c.codePage));
        EXPECT_EQ(decoded, Str(c.text));
    }
}

TEST(CodePage, FailedConversionLeavesNoStateBehind)
{
    // Descriptors are cached, so shift or partial-character state must not leak.
    EXPECT_THROW(CodePage::Encode(u"€\xD800", CP_UTF7), ECodePageError);
    // Uses the same code page as the refused call before it. A shift left open there would change
    // how the leading "a" is written.
    EXPECT_EQ(CodePage::Encode(u"a€", CP_UTF7), "a+IKw-");
    EXPECT_EQ(CodePage::Decode("\x95", 932), Str(u"\uFFFD"));
    // 0x95 0x5C is 表 in 932, so a lead byte kept from the previous call would swallow this
    // backslash.
    EXPECT_EQ(CodePage::Decode("\x5C" "a", 932), "\\a");
    CodePage::Decode("+IK", CP_UTF7); // ends inside a shift
    // "a" is also a base64 digit, so it would vanish into a shift that was still open.
    EXPECT_EQ(CodePage::Decode("a", CP_UTF7), "a");
}

TEST(CodePage, ThreadsConvertIndependently)
{
    // Both code pages must be able to hold every character: an ECodePageError leaving a thread
    // function would terminate the whole process.
    const QString text = Str(u"a表Жb");
    std::vector<std::thread> threads;
    // Atomic because four threads may increment it. The threads only count, and the check follows
    // once they have ended.
    std::atomic<int> failures = 0;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                for (unsigned codePage : {CP_UTF7, 932u}) {
                    if (CodePage::Decode(CodePage::Encode(text, codePage), codePage) != text)
                        ++failures;
                }
            }
        });
    }
    // The threads use text and failures by reference, so they must finish before the check and
    // before these locals go away. Destroying a joinable std::thread also terminates the process.
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
}

TEST(CodePage, EveryCodePageOpensBothWays)
{
    for (unsigned codePage : kAllCodePages) {
        SCOPED_TRACE(codePage);
        ASSERT_TRUE(CodePage::IsKnown(codePage));
        // Kept in a local because the pairs below hold raw pointers into its data.
        const QByteArray name = CodePage::IconvName(codePage);
        ASSERT_FALSE(name.isEmpty());
        // iconv_open takes the target first, so the two pairs cover encoding and then decoding.
        // These descriptors are opened directly, apart from those of the converter.
        for (const auto &[to, from] : {std::pair(name.constData(), "UTF-16LE"), std::pair("UTF-16LE", name.constData())}) {
            const iconv_t cd = iconv_open(to, from);
            // iconv_open signals failure with -1 and not with null, and such a value must not
            // reach iconv_close.
            EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from << " -> " << to;
            if (cd != reinterpret_cast<iconv_t>(-1))
                iconv_close(cd);
        }
        EXPECT_EQ(CodePage::Decode(CodePage::Encode(u"A", codePage), codePage), "A");
    }
}

TEST(CodePage, MimeCharsetToCodePage)
{
    // Names match regardless of ASCII case but otherwise in full: "utf" and "utf-8 " with a
    // trailing blank find nothing. Similar names can differ, as latin1 gives 1252 but ISO-8859-1
    // gives 28591. UTF-16 without a stated byte order is big-endian, 1201.
    const std::pair<std::u16string_view, unsigned> cases[] = {
        {u"utf-7", 65000},       {u"UTF-8", 65001},       {u"utf8mb3", 65001},     {u"UTF8MB4", 65001},
        {u"latin1", 1252},       {u"ISO-8859-1", 28591},  {u"Windows-1252", 1252}, {u"cp1252", 1252},
        {u"latin2", 28592},      {u"iso-8859-2", 28592},  {u"latin5", 28599},      {u"iso-8859-9", 28599},
        {u"latin7", 28603},      {u"iso-8859-13", 28603}, {u"greek", 28597},       {u"iso-8859-7", 28597},
        {u"hebrew", 28598},      {u"iso-8859-8", 28598},  {u"ascii", 20127},       {u"US-ASCII", 20127},
        {u"koi8-r", 20866},      {u"koi8r", 20866},       {u"KOI8-U", 21866},      {u"koi8u", 21866},
        {u"koi8-ru", 21866},     {u"windows-1250", 1250}, {u"cp1250", 1250},       {u"windows-1251", 1251},
        {u"cp1251", 1251},       {u"x-cp1251", 1251},     {u"windows-1256", 1256}, {u"cp1256", 1256},
        {u"windows-1257", 1257}, {u"cp1257", 1257},       {u"cp850", 850},         {u"IBM850", 850},
        {u"cp852", 852},         {u"ibm852", 852},        {u"cp866", 866},         {u"ibm866", 866},
        {u"csShiftJIS", 932},    {u"Shift_JIS", 932},     {u"sjis", 932},          {u"cp932", 932},
        {u"EUC-JP", 51932},      {u"ujis", 51932},        {u"eucjpms", 20932},     {u"euc-kr", 949},
        {u"euckr", 949},         {u"gbk", 936},           {u"GB2312", 936},        {u"big5", 950},
        {u"tis620", 874},        {u"TIS-620", 874},       {u"macroman", 10000},    {u"macce", 10029},
        {u"ucs2", 1201},         {u"utf16", 1201},        {u"utf-16", 1201},       {u"utf16le", 1200},
        {u"utf32", 12001},
        // No counterpart among the code pages.
        {u"dec8", 0},            {u"hp8", 0},             {u"swe7", 0},            {u"keybcs2", 0},
        {u"armscii8", 0},        {u"geostd8", 0},         {u"binary", 0},          {u"dos", 0},
        {u"", 0},                {u"utf-8 ", 0},          {u"utf", 0},
        // Folding is ASCII only: U+017F would fold to 's' under Unicode rules.
        {u"\u017Fjis", 0},
    };
    for (const auto &[name, codePage] : cases) {
        SCOPED_TRACE(Str(name).toStdString());
        EXPECT_EQ(CodePage::MimeCharsetToCodePage(QStringView(name.data(), qsizetype(name.size()))), codePage);
        // 0 means no match here, so only real results have to be code pages the converter knows.
        if (codePage != 0) {
            EXPECT_TRUE(CodePage::IsKnown(codePage));
        }
    }
}

TEST(CodePage, DecodeProviderText)
{
    // Text that is valid UTF-8 is read as such, and null counts as empty. In the last row the
    // final 0xE9 begins a sequence that never completes, so the earlier C3 A9 is also read as two
    // Windows-1252 characters.
    const std::pair<const char *, std::u16string_view> cases[] = {
        {nullptr, u""},
        {"", u""},
        {"Ошибка 😀", u"Ошибка 😀"},
        {"\xE9t\xE9", u"été"},
        {"\x80 5", u"€ 5"},
        // One bad sequence makes the whole text Windows-1252.
        {"caf\xC3\xA9 \xE9", u"cafÃ© é"},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text ? text : "nullptr");
        EXPECT_EQ(CodePage::DecodeProviderText(text), Str(expected));
    }
}

} // namespace
