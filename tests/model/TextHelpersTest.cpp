#include "access/Errors.h"
#include "model/TextHelpers.h"
#include "model/ObjectArena.h"
#include "model/TextPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace vx;
using namespace Qt::StringLiterals;

TEST(TextHelpersTest, KeywordsMatchTheWholeTextInAnyCase)
{
    EXPECT_EQ(StrToIntervalType(u"day_hour"_s), itDayHour);
    EXPECT_EQ(StrToIntervalType(u"DAY_MINUTE"_s), itDayMinute);
    EXPECT_EQ(StrToIntervalType(u"SECOND_MICROSECOND"_s), itSecondMicrosecond);
    EXPECT_EQ(StrToIntervalType(u"fortnight"_s), itUnknown);
    EXPECT_EQ(StrToRowType(u"Compact"_s), rfCompact);
    EXPECT_EQ(StrToRowType(u"COMPACT "_s), rfUnknown);
    EXPECT_EQ(StrToRowType(u"Page"_s), rfUnknown);
    EXPECT_EQ(StrToPartitionType(u"list"_s), ptList);
    EXPECT_EQ(StrToEventType(u"one time"_s), etSingle);
    EXPECT_EQ(StrToEventType(u"RECURRING"_s), etMultiple);
}

TEST(TextHelpersTest, IntervalsQuoteTheBareValueOnce)
{
    EXPECT_EQ(IntervalToStr(u"1:30"_s, itHourMinute), u"'1:30' HOUR_MINUTE"_s);
    EXPECT_EQ(IntervalToStr(u"5"_s, itDayHour), u"'5' DAY_HOUR"_s);
    // A value that carries a quote stays one literal.
    EXPECT_EQ(IntervalToStr(u"1' DAY; DROP TABLE t; -- \\"_s, itDay), u"'1'' DAY; DROP TABLE t; -- \\\\' DAY"_s);
    EXPECT_EQ(IntervalToStr(u"1"_s, itUnknown), QString());
    EXPECT_EQ(IntervalToStr(u"1"_s, TCIntervalType(21)), QString());
}

enum class Reader { Identifier, Word, Value, Raw };

struct LexCase {
    Reader reader;
    QString text;
    QString result;
    QString rest;
};

TEST(TextHelpersTest, LexersTakeTheirPieceAndMoveOn)
{
    const LexCase cases[] = {
        {Reader::Identifier, u"`my table`.`x`"_s, u"my table"_s, u".`x`"_s},
        {Reader::Identifier, u"abc,def"_s, u"abc"_s, u",def"_s},
        {Reader::Identifier, u"\"q\" rest"_s, u"q"_s, u"rest"_s},
        {Reader::Identifier, u"  `a``b` (x)"_s, u"a`b"_s, u"(x)"_s},
        {Reader::Identifier, u"`ab``` x"_s, u"ab`"_s, u"x"_s},
        {Reader::Identifier, u"`@fk` FOREIGN"_s, u"@fk"_s, u"FOREIGN"_s},
        {Reader::Identifier, u"`open x"_s, QString(), u"pen x"_s},
        {Reader::Word, u"int(11) unsigned"_s, u"int"_s, u"(11) unsigned"_s},
        {Reader::Word, u"(11)"_s, QString(), u"(11)"_s},
        {Reader::Word, u"a\tb\"c d"_s, u"a\tb\"c"_s, u"d"_s},
        {Reader::Value, u"'it''s' NOT NULL"_s, u"it's"_s, u" NOT NULL"_s},
        {Reader::Value, u"(a,(b)) x"_s, u"a,(b)"_s, u" x"_s},
        {Reader::Value, u"b'101' COMMENT"_s, u"b'101'"_s, u" COMMENT"_s},
        {Reader::Value, u"'a b',c"_s, u"a b"_s, u",c"_s},
        {Reader::Value, u"CURRENT_TIMESTAMP ON UPDATE"_s, u"CURRENT_TIMESTAMP"_s, u" ON UPDATE"_s},
        {Reader::Value, u"'it\\'s, ok' x"_s, u"it\\'s, ok"_s, u" x"_s},
        {Reader::Value, u"'a\\\\' b"_s, u"a\\\\"_s, u" b"_s},
        {Reader::Value, u"((1, 2), (3)) y"_s, u"(1, 2), (3)"_s, u" y"_s},
        {Reader::Value, u"'never closed, (x"_s, u"'never closed, (x"_s, QString()},
        {Reader::Value, u"`a``b`,x"_s, u"a`b"_s, u",x"_s},
        {Reader::Raw, u"'it''s' NOT NULL"_s, u"'it''s'"_s, u" NOT NULL"_s},
        {Reader::Raw, u"(`a` * 2) COMMENT"_s, u"(`a` * 2)"_s, u" COMMENT"_s},
        {Reader::Raw, u"current_timestamp(6) ON UPDATE"_s, u"current_timestamp(6)"_s, u" ON UPDATE"_s},
        {Reader::Raw, u"'a\\'b'"_s, u"'a\\'b'"_s, QString()},
    };
    for (const LexCase &c : cases) {
        TSQLCursor cursor(c.text);
        QString result;
        switch (c.reader) {
        case Reader::Identifier: result = ReadIdentifier(cursor); break;
        case Reader::Word: result = ReadWord(cursor); break;
        case Reader::Value: result = ReadValue(cursor); break;
        case Reader::Raw: result = ReadRawValue(cursor); break;
        }
        EXPECT_EQ(result, c.result) << c.text.toStdString();
        EXPECT_EQ(cursor.Rest().toString(), c.rest) << c.text.toStdString();
    }
}

TEST(TextHelpersTest, StringLiteralsResolveQuotesAndEscapesOnce)
{
    EXPECT_EQ(StringLiteralValue(u"'it''s'"_s), u"it's"_s);
    EXPECT_EQ(StringLiteralValue(u"'it\\'s'"_s), u"it's"_s);
    EXPECT_EQ(StringLiteralValue(u"'a \\\\ test'"_s), u"a \\ test"_s);
    EXPECT_EQ(StringLiteralValue(u"'\\\\'''"_s), u"\\'"_s);
    EXPECT_EQ(StringLiteralValue(u"'l1\\nl2'"_s), u"l1\nl2"_s);
    EXPECT_EQ(StringLiteralValue(u"'100\\%'"_s), u"100\\%"_s);
    EXPECT_EQ(StringLiteralValue(u"NULL"_s), u"NULL"_s);
    // Every escape the server writes, a doubled quote last, a lone backslash at the end, and
    // the quotes that know no backslash escapes.
    EXPECT_EQ(StringLiteralValue(u"'\\0\\b\\t\\r\\Z\\_x'"_s),
              QString(QChar(0)) + QChar(8) + u"\t\r"_s + QChar(26) + u"\\_x"_s);
    EXPECT_EQ(StringLiteralValue(u"'a'''"_s), u"a'"_s);
    EXPECT_EQ(StringLiteralValue(u"'a\\'"_s), u"a\\"_s);
    EXPECT_EQ(StringLiteralValue(u"\"say \"\"hi\"\"\""_s), u"say \"hi\""_s);
    EXPECT_EQ(StringLiteralValue(u"`a\\b``c`"_s), u"a\\b`c"_s);
    // Written behind what the text held, and cut to the value's length.
    QString out = u"x="_s;
    AppendStringLiteralValue(u"'it''s \\n'", out);
    EXPECT_EQ(out, u"x=it's \n"_s);
}

TEST(TextHelpersTest, PooledTextsShareABlockYetAreEachTheirOwn)
{
    QString kept;
    std::vector<QString> texts;
    {
        TCTextPool pool(64);
        // More than one block's worth, a text too long for a block, an empty one.
        for (int i = 0; i < 20; ++i)
            texts.push_back(pool.Add(u"name%1"_s.arg(i)));
        texts.push_back(pool.Add(QString(40, u'x')));
        EXPECT_TRUE(pool.Add(QStringView()).isEmpty());
        kept = pool.Add(u"kept"_s);
        // A second string on a pooled text's characters; one from elsewhere is copied as usual.
        const QString shared = pool.Share(kept);
        EXPECT_EQ(shared.constData(), kept.constData());
        EXPECT_EQ(pool.Share(u"elsewhere"_s), u"elsewhere"_s);
    }
    {
        // Many more texts on one block than the references it takes at once; most are dropped
        // at once, some outlive the pool (the address sanitizer sees a block freed early or
        // never).
        TCTextPool pool(4096);
        for (int i = 0; i < 600; ++i) {
            const QString text = pool.Add(u"t%1"_s.arg(i));
            const QString shared = pool.Share(text);
            EXPECT_EQ(shared, u"t%1"_s.arg(i));
            if (i % 100 == 0)
                texts.push_back(shared);
        }
    }
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(texts[21 + i], u"t%1"_s.arg(i * 100));
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(texts[size_t(i)], u"name%1"_s.arg(i));
        // The zero every QString has behind its characters.
        EXPECT_EQ(texts[size_t(i)].utf16()[texts[size_t(i)].size()], 0);
    }
    EXPECT_EQ(texts[20], QString(40, u'x'));
    // Changing one leaves its neighbours alone, also when it grows into their place.
    texts[0] += u"-changed, and longer than the rest of the block"_s;
    texts[1].prepend(u"pre-"_s);
    EXPECT_EQ(texts[0], u"name0-changed, and longer than the rest of the block"_s);
    EXPECT_EQ(texts[1], u"pre-name1"_s);
    EXPECT_EQ(texts[2], u"name2"_s);
    // The last text of a block, with the pool and its neighbours gone.
    texts.clear();
    kept.append(u" and more"_s);
    EXPECT_EQ(kept, u"kept and more"_s);
}

TEST(TextHelpersTest, KeywordsStopAtWordEnds)
{
    TSQLCursor cursor(u"SETTING x"_s);
    EXPECT_FALSE(cursor.SkipKeyword(u"SET"));
    EXPECT_TRUE(cursor.SkipKeyword(u"setting"));
    EXPECT_EQ(cursor.Rest(), u"x");
    TSQLCursor spaced(u"ON   update  restrict"_s);
    EXPECT_TRUE(spaced.SkipKeyword(u"ON UPDATE"));
    EXPECT_EQ(spaced.Rest(), u"restrict");
    // Keywords fold in ASCII only: a long s is no "s".
    TSQLCursor longS(u"\u017Fet x"_s);
    EXPECT_FALSE(longS.SkipKeyword(u"SET"));
    // A probe answers as SkipKeyword would, and does not move.
    TSQLCursor probe(u"primary  KEY (`id`)"_s);
    EXPECT_TRUE(probe.AtKeyword(u"PRIMARY KEY"));
    EXPECT_FALSE(probe.AtKeyword(u"PRIMARY_KEY"));
    EXPECT_FALSE(probe.AtKeyword(u"PRIM"));
    EXPECT_FALSE(probe.AtKeyword(u"PRIMARY", Qt::CaseSensitive));
    EXPECT_EQ(probe.Pos, 0);
}

TEST(TextHelpersTest, AnArenaGivesAlignedRoomThatNeverOverlaps)
{
    // Small pieces, so that objects of many sizes and alignments run over several of them, one
    // larger than any piece; each is filled with its own byte and all are checked at the end
    // (the address sanitizer sees a write beyond a piece).
    TCObjectArena arena(64);
    struct Given {
        unsigned char *at;
        size_t size;
    };
    std::vector<Given> given;
    const size_t alignments[] = {1, 8, 16, 64};
    for (size_t i = 0; i < 200; ++i) {
        const size_t size = i == 150 ? 5000 : 1 + i * 7 % 300;
        const size_t alignment = alignments[i % 4];
        auto *at = static_cast<unsigned char *>(arena.Allocate(size, alignment));
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(at) % alignment, 0u) << i;
        std::memset(at, int(i % 251), size);
        given.push_back({at, size});
    }
    for (size_t i = 0; i < given.size(); ++i)
        for (size_t b = 0; b < given[i].size; ++b)
            ASSERT_EQ(given[i].at[b], i % 251) << i << " byte " << b;
}

} // namespace
