/*
 * Tests a list that keeps the newest text first, and its storage in the registry. The plain tests
 * build a list with Append and check what Add, IndexOf, Delete and Clear do to it. The fixture
 * tests run LoadMRUList and SaveMRUList on a registry file in a temporary folder: the value
 * "MRUList" holds the order as a string of letters, and each letter names the value with that
 * entry's text. After a save, a second Registry object on the same file shows what was written.
 */
#include "settings/MRUList.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace vx;
using namespace Qt::StringLiterals;

QStringList Numbered(int count, const QString &prefix = u"item"_s)
{
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << prefix + QString::number(i);
    return texts;
}

// A list whose entries are exactly texts, entry 0 first.
TMRUList Filled(const QStringList &texts, int maxCount = 10)
{
    TMRUList list(maxCount);
    // Append neither trims to maxCount nor merges duplicates, so tests can build lists that Add
    // would not leave behind: 30 entries with a maximum of 10, or "B" next to "b".
    for (const QString &text : texts)
        list.Append(text);
    return list;
}

TEST(MRUListTest, AddPutsTheTextFirstAndDropsDuplicatesIgnoringCase)
{
    TMRUList list(10);
    list.Add(u"one"_s);
    list.Add(u"two"_s);
    // "one" sits at index 1 by now. The new spelling replaces it and moves to the front, so the
    // count stays 2.
    list.Add(u"ONE"_s);
    EXPECT_EQ(list.Values(), (QStringList{u"ONE"_s, u"two"_s}));

    // Case-insensitive beyond ASCII.
    list.Add(u"ärger"_s);
    list.Add(u"ÄRGER"_s);
    EXPECT_EQ(list.Values(), (QStringList{u"ÄRGER"_s, u"ONE"_s, u"two"_s}));
}

TEST(MRUListTest, AFullListKeepsItsMaximum)
{
    // A duplicate in a full list replaces that entry and drops nothing else.
    QStringList texts = Numbered(10);
    // An entry in the middle tells the two removals apart: the duplicate goes from index 4, while
    // a full list loses index 9.
    texts[4] = u"SELECT"_s;
    TMRUList list = Filled(texts);
    list.Add(u"select"_s);
    QStringList expected = texts;
    expected.removeAt(4);
    expected.prepend(u"select"_s);
    EXPECT_EQ(list.Values(), expected);

    // A new text drops the oldest entry.
    list.Add(u"new"_s);
    EXPECT_EQ(list.Count(), 10);
    EXPECT_EQ(list.Value(0), u"new"_s);
    // Before this Add the order was select, item0 to item3, item5 to item9. "new" pushes item9
    // out, which leaves item8 at index 9.
    EXPECT_EQ(list.Value(9), texts[8]);
    EXPECT_EQ(list.IndexOf(texts[9]), -1);
}

TEST(MRUListTest, AListLoadedBeyondItsMaximumShrinksOnTheNextAdd)
{
    TMRUList list = Filled(Numbered(14));
    list.Add(u"new"_s);
    EXPECT_EQ(list.Count(), 10);
    // One Add removes as many entries as needed: 14 + 1 - 5 = 10, so item9 to item13 go together.
    EXPECT_EQ(list.Values(), QStringList{u"new"_s} + Numbered(9));
}

TEST(MRUListTest, IndexOfFindsTheLastMatchAndDeleteChecksTheIndex)
{
    TMRUList list = Filled({u"a"_s, u"B"_s, u"b"_s, u"c"_s});
    EXPECT_EQ(list.IndexOf(u"b"_s), 2);
    EXPECT_EQ(list.IndexOf(u"x"_s), -1);

    list.Delete(0);
    EXPECT_EQ(list.Values(), (QStringList{u"B"_s, u"b"_s, u"c"_s}));
    for (int bad : {-1, 3, 100})
        EXPECT_THROW(list.Delete(bad), std::out_of_range) << bad;
    EXPECT_EQ(list.Count(), 3);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_THROW(list.Delete(0), std::out_of_range);
}

class MRUListRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        registry_ = std::make_unique<Registry>(dir_.filePath(u"registry.json"_s));
    }

    // Closes the key again so that the code under test has to open it itself. A failed ASSERT_TRUE
    // in here leaves only this helper, not the calling test.
    template <typename Fill> void Seed(Fill fill)
    {
        ASSERT_TRUE(registry_->OpenKey(key_, true));
        fill(*registry_);
        registry_->CloseKey();
    }

    // Declared before registry_, so the folder is removed only after the registry object is
    // destroyed.
    QTemporaryDir dir_;
    std::unique_ptr<Registry> registry_;
    const QString key_ = u"\\Software\\Orvanta\\Vellomarix\\Find\\FindTextMRU"_s;
};

TEST_F(MRUListRegistryTest, LoadFollowsTheLetterOrderAndSkipsMissingLetters)
{
    struct Case {
        const char *letters;
        QStringList values; // for "a", "b", "c"; an empty text means no value
        QStringList expected;
    };
    // In "ax?c" the x names a value that was not written and the ? is no letter. Both are passed
    // over, and c still loads.
    const Case cases[] = {
        {"abc", {u"A"_s, u"B"_s, u"C"_s}, {u"A"_s, u"B"_s, u"C"_s}},
        {"acb", {u"A"_s, u"B"_s, u"C"_s}, {u"A"_s, u"C"_s, u"B"_s}},
        {"abc", {u"A"_s, {}, u"C"_s}, {u"A"_s, u"C"_s}},
        {"", {u"A"_s, u"B"_s, u"C"_s}, {}},
        {"ax?c", {u"A"_s, u"B"_s, u"C"_s}, {u"A"_s, u"C"_s}},
    };
    for (const Case &c : cases) {
        // Without this, a value from the case before would remain: the third case leaves "b" out,
        // but the second wrote it.
        registry_->DeleteKey(key_);
        Seed([&c](Registry &r) {
            r.WriteString(u"MRUList"_s, QString::fromLatin1(c.letters));
            for (int i = 0; i < 3; ++i)
                if (!c.values[i].isEmpty())
                    r.WriteString(QString(QChar(u'a' + i)), c.values[i]);
        });
        TMRUList list(10);
        list.Add(u"stale"_s);
        ASSERT_TRUE(LoadMRUList(*registry_, key_, list));
        EXPECT_EQ(list.Values(), c.expected) << c.letters;
    }
}

TEST_F(MRUListRegistryTest, AListLoadedBeyondItsMaximumKeepsItsEntriesUntilTheNextAdd)
{
    Seed([](Registry &r) {
        QString letters;
        for (int i = 0; i < 14; ++i) {
            letters += QChar(u'a' + i);
            r.WriteString(QString(QChar(u'a' + i)), u"item"_s + QString::number(i));
        }
        r.WriteString(u"MRUList"_s, letters);
    });
    TMRUList list(10);
    ASSERT_TRUE(LoadMRUList(*registry_, key_, list));
    EXPECT_EQ(list.Values(), Numbered(14));
    list.Add(u"item3"_s);
    // item3 moves to the front and the list shrinks to 10 in the same step, so item10 to item13
    // are dropped.
    EXPECT_EQ(list.Values(), (QStringList{u"item3"_s, u"item0"_s, u"item1"_s, u"item2"_s, u"item4"_s, u"item5"_s,
                                          u"item6"_s, u"item7"_s, u"item8"_s, u"item9"_s}));
}

TEST_F(MRUListRegistryTest, LoadOfAMissingKeyEmptiesTheListAndCreatesNothing)
{
    TMRUList list = Filled({u"x"_s});
    EXPECT_FALSE(LoadMRUList(*registry_, key_, list));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(registry_->KeyExists(key_));
}

TEST_F(MRUListRegistryTest, LoadSkipsALetterOfAnotherTypeAndReportsIt)
{
    Seed([](Registry &r) {
        r.WriteString(u"MRUList"_s, u"abc"_s);
        r.WriteString(u"a"_s, u"first"_s);
        r.WriteInteger(u"b"_s, 7);
        r.WriteString(u"c"_s, u"third"_s);
    });
    TMRUList list(10);
    ASSERT_TRUE(LoadMRUList(*registry_, key_, list));
    EXPECT_EQ(list.Values(), (QStringList{u"first"_s, u"third"_s}));
    EXPECT_EQ(registry_->Problems().size(), 1);
}

TEST_F(MRUListRegistryTest, SaveRewritesTheLettersAndDeletesStaleOnes)
{
    Seed([](Registry &r) {
        r.WriteString(u"MRUList"_s, u"abcde"_s);
        // A range over a string literal includes its terminating null, which the test for zero
        // skips.
        for (const char16_t letter : u"abcde")
            if (letter)
                r.WriteString(QString(QChar(letter)), u"old"_s);
    });
    const TMRUList list = Filled({u"x"_s, u"y"_s, u"z"_s});
    registry_->OpenKey(u"\\Software"_s, false); // the caller's current key is left alone
    ASSERT_TRUE(SaveMRUList(*registry_, key_, list));
    EXPECT_EQ(registry_->CurrentPath(), u"Software"_s);

    Registry check(registry_->FileName());
    ASSERT_TRUE(check.OpenKey(key_, false));
    EXPECT_EQ(check.ReadString(u"MRUList"_s), u"abc"_s);
    EXPECT_EQ(check.ReadString(u"a"_s), u"x"_s);
    EXPECT_EQ(check.ReadString(u"c"_s), u"z"_s);
    EXPECT_FALSE(check.ValueExists(u"d"_s));
    EXPECT_FALSE(check.ValueExists(u"e"_s));

    TMRUList back(10);
    ASSERT_TRUE(LoadMRUList(*registry_, key_, back));
    EXPECT_EQ(back.Values(), list.Values());
}

TEST_F(MRUListRegistryTest, SaveStopsAtTwentySixEntries)
{
    const TMRUList list = Filled(Numbered(30), 10);
    ASSERT_TRUE(SaveMRUList(*registry_, key_, list));
    Registry check(registry_->FileName());
    ASSERT_TRUE(check.OpenKey(key_, false));
    EXPECT_EQ(check.ReadString(u"MRUList"_s), u"abcdefghijklmnopqrstuvwxyz"_s);
    EXPECT_EQ(check.ReadString(u"z"_s), u"item25"_s);
    EXPECT_EQ(check.GetValueNames().size(), 27);

    // Empty lists write an empty letter list and clear every letter.
    ASSERT_TRUE(SaveMRUList(*registry_, key_, TMRUList(10)));
    // The reader was opened before this save, so its answers must follow what registry_ has
    // changed in the meantime.
    EXPECT_EQ(check.GetValueNames(), QStringList{u"MRUList"_s});
    EXPECT_EQ(check.ReadString(u"MRUList"_s), QString());
}

} // namespace
