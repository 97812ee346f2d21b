// The field, index and foreign key editors' rules over plain values.

#include "editors/FieldDialogRules.h"
#include "editors/KeyDialogRules.h"

#include <gtest/gtest.h>

namespace {

using namespace vx;
using namespace Qt::StringLiterals;

// The default server for these tests: a version number and a flag for the server family. The flag
// matters because the same feature arrives at different version numbers in the two families.
const TFieldServer MariaDB{101100, true};

// Each row of the table goes through the four rule functions for one type. Expected texts given as
// {} match any empty QString, null or not.
TEST(KeyAndFieldRulesTest, EachTypeShowsItsControlsAndProposesItsLength)
{
    // The values are matched by position, so the order of the flags must stay in step with the
    // rows. In the mfVarChar row, for example, the true values fall on size, defaultValue and
    // charset.
    const struct {
        TCMySQLFieldType type;
        bool size, decimals, defaultValue, radios, members, charset, autoIncrement;
        QString proposed, decimalsProposed;
        int max;
    } cases[] = {
        {mfVarChar, true, false, true, false, false, true, false, u"255"_s, {}, 65535},
        {mfChar, true, false, true, false, false, true, false, u"1"_s, {}, 255},
        {mfDecimal, true, true, true, false, false, false, false, u"10"_s, u"2"_s, 65},
        {mfBit, true, false, true, false, false, false, false, u"1"_s, {}, 64},
        {mfTinyInt, true, false, true, false, false, false, true, u"4"_s, {}, 4},
        {mfFloat, true, true, true, false, false, false, false, {}, {}, 255},
        // Fraction digits, 0 to 6; the now radios for TIMESTAMP and DATETIME.
        {mfTimeStamp, true, false, true, true, false, false, false, {}, {}, 6},
        {mfDateTime, true, false, true, true, false, false, false, {}, {}, 6},
        {mfTime, true, false, true, false, false, false, false, {}, {}, 6},
        {mfDate, false, false, true, false, false, false, false, {}, {}, 0},
        {mfText, false, false, false, false, false, true, false, {}, {}, 0},
        {mfEnum, false, false, false, false, true, false, false, {}, {}, 0},
        {mfOther, false, false, false, false, false, false, false, {}, {}, 0},
    };
    for (const auto &c : cases) {
        // The rows have no names, so the type's number is what tells them apart in a failure
        // message.
        SCOPED_TRACE(int(c.type));
        const TFieldControls s = FieldControls(c.type, MariaDB);
        EXPECT_EQ(s.size, c.size);
        EXPECT_EQ(s.decimals, c.decimals);
        EXPECT_EQ(s.defaultValue, c.defaultValue);
        EXPECT_EQ(s.timestampRadios, c.radios);
        EXPECT_EQ(s.members, c.members);
        EXPECT_EQ(s.charset, c.charset);
        EXPECT_EQ(s.autoIncrement, c.autoIncrement);
        // No type offers display formats on this server; the case where they do appear is checked
        // further down with an old one.
        EXPECT_FALSE(s.formatTimestamp);
        EXPECT_EQ(ProposedSize(c.type, false), c.proposed);
        EXPECT_EQ(ProposedDecimals(c.type), c.decimalsProposed);
        EXPECT_EQ(MaxFieldSize(c.type, false, MariaDB), c.max);
    }
    EXPECT_EQ(MaxFieldDecimals(mfDecimal), 38);
    EXPECT_EQ(MaxFieldDecimals(mfDouble), 30);
    // Old servers: display formats, no fractions, no now default for DATETIME.
    const TFieldServer old{40012, false};
    // On such a server TIMESTAMP trades the size field for the format choice, and its maximum is
    // 14 instead of the 6 fraction digits above.
    EXPECT_TRUE(FieldControls(mfTimeStamp, old).formatTimestamp);
    EXPECT_FALSE(FieldControls(mfTimeStamp, old).size);
    EXPECT_EQ(MaxFieldSize(mfTimeStamp, false, old), 14);
    // 100000 is the larger number and yet is refused, while 50605 is accepted: the family flag
    // decides which version limit counts.
    EXPECT_FALSE(FieldControls(mfDateTime, TFieldServer{100000, true}).timestampRadios);
    EXPECT_TRUE(FieldControls(mfDateTime, TFieldServer{50605, false}).timestampRadios);
}

// In these rows a length carries over only between related types: 36 stays 36 from CHAR to
// VARCHAR, and 300 is cut to the 255 that CHAR can hold. Elsewhere the old number is dropped for
// the new type's proposal, so 11 from INT becomes 255 for VARCHAR and nothing for DATETIME.
TEST(KeyAndFieldRulesTest, ASwitchedTypeGetsAValidLengthNeverALeftover)
{
    const struct {
        TCMySQLFieldType from, to;
        QString size, expected;
    } cases[] = {
        {mfInt, mfDateTime, u"11"_s, {}},
        {mfInt, mfTimeStamp, u"11"_s, {}},
        {mfDateTime, mfTimeStamp, u"6"_s, u"6"_s},
        {mfInt, mfVarChar, u"11"_s, u"255"_s},
        {mfVarChar, mfChar, u"300"_s, u"255"_s},
        {mfChar, mfVarChar, u"36"_s, u"36"_s},
        {mfInt, mfTinyInt, u"11"_s, u"4"_s},
        {mfVarChar, mfDecimal, u"20"_s, u"10"_s},
        {mfVarChar, mfText, u"20"_s, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SizeAfterTypeChange(c.from, c.to, c.size, false, MariaDB), c.expected) << int(c.from) << " " << int(c.to);
}

TEST(KeyAndFieldRulesTest, MembersReadQuotedAndUnquotedAndWriteQuoted)
{
    // A comma inside quotes belongs to the member, and a doubled quote stands for one, so three
    // members come out and not four.
    EXPECT_EQ(ParseMembers(u"'a,b','c','it''s'"_s), (QStringList{u"a,b"_s, u"c"_s, u"it's"_s}));
    EXPECT_EQ(ParseMembers(u"a,b,c"_s), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    // The C++ literal's four backslashes are two in the text, which read as one. The blank after
    // the comma is skipped.
    EXPECT_EQ(ParseMembers(u"'back\\\\slash', 'x'"_s), (QStringList{u"back\\slash"_s, u"x"_s}));
    // Blank input gives no members at all, not one empty member.
    EXPECT_EQ(ParseMembers(u"  "_s), QStringList());
    const QStringList members{u"a,b"_s, u"c"_s, u"it's"_s, u"back\\slash"_s};
    EXPECT_EQ(MembersText(members), u"'a,b','c','it''s','back\\\\slash'"_s);
    // What is written must read back unchanged, or opening and saving a column would alter its
    // members.
    EXPECT_EQ(ParseMembers(MembersText(members)), members);
}

TEST(KeyAndFieldRulesTest, DefaultsReadInTheModelsConventionAndWriteAsLiterals)
{
    // The kind has to be compared besides the text, since None, Null, Insert and Update all leave
    // the text empty. An expression such as uuid() is kept word for word as a Value.
    const struct {
        QString literal;
        TDefaultKind kind;
        QString text;
    } reads[] = {
        {u""_s, TDefaultKind::None, {}},
        {u"NULL"_s, TDefaultKind::Null, {}},
        {u"current_timestamp()"_s, TDefaultKind::Insert, {}},
        {u"CURRENT_TIMESTAMP"_s, TDefaultKind::Insert, {}},
        {u"current_timestamp(6)"_s, TDefaultKind::Insert, {}},
        {u"current_timestamp(3) ON UPDATE current_timestamp(3)"_s, TDefaultKind::Update, {}},
        {u"CURRENT_TIMESTAMP on update CURRENT_TIMESTAMP"_s, TDefaultKind::Update, {}},
        {u"'it''s'"_s, TDefaultKind::Value, u"it's"_s},
        {u"''"_s, TDefaultKind::Value, u""_s},
        {u"1.5"_s, TDefaultKind::Value, u"1.5"_s},
        {u"uuid()"_s, TDefaultKind::Value, u"uuid()"_s},
        {u"(`a` * 2)"_s, TDefaultKind::Value, u"(`a` * 2)"_s},
    };
    for (const auto &r : reads) {
        const TDefaultView view = ReadDefault(r.literal);
        EXPECT_EQ(int(view.kind), int(r.kind)) << r.literal.toStdString();
        EXPECT_EQ(view.text, r.text) << r.literal.toStdString();
    }
    // A precision of 0 leaves out the parentheses.
    EXPECT_EQ(NowLiteral(0), u"CURRENT_TIMESTAMP"_s);
    EXPECT_EQ(NowLiteral(6), u"CURRENT_TIMESTAMP(6)"_s);

    // A simple quoting function that escapes nothing. That is enough here, because the only text
    // below with quotes in it, b'101', is expected back unquoted.
    const auto quote = [](const QString &text) { return u'\'' + text + u'\''; };
    // The two signs are those the user types with. With a comma as decimal sign, 1.234,5 loses its
    // group sign and the comma becomes a point: 1234.5. Text that is no number is quoted even for
    // a numeric type, and a character type quotes everything, 42 and uuid() included.
    const struct {
        TCMySQLFieldType type;
        QString text;
        QChar decimal, thousand;
        QString literal;
    } writes[] = {
        {mfInt, u"42"_s, u'.', {}, u"42"_s},
        {mfFloat, u"1,5"_s, u',', u'.', u"1.5"_s},
        // A "." where "," is the decimal sign stays a decimal point, never a group.
        {mfFloat, u"1.5"_s, u',', u'.', u"1.5"_s},
        {mfDecimal, u"1.234,5"_s, u',', u'.', u"1234.5"_s},
        {mfInt, u"abc"_s, u'.', {}, u"'abc'"_s},
        {mfBit, u"b'101'"_s, u'.', {}, u"b'101'"_s},
        {mfVarChar, u"42"_s, u'.', {}, u"'42'"_s},
        {mfChar, u"uuid()"_s, u'.', {}, u"'uuid()'"_s},
    };
    for (const auto &w : writes)
        EXPECT_EQ(DefaultLiteral(w.type, w.text, w.decimal, w.thousand, quote), w.literal) << w.text.toStdString();

    // The result has a point whichever sign was typed, and is filled up to the given decimals: 1,5
    // with 3 gives 1.500. Text that is no number comes back unchanged.
    EXPECT_EQ(FloatDefaultText(u"1,5"_s, 3, u','), u"1.500"_s);
    EXPECT_EQ(FloatDefaultText(u"1.5"_s, 3, u','), u"1.500"_s);
    EXPECT_EQ(FloatDefaultText(u"abc"_s, 3, u'.'), u"abc"_s);
    EXPECT_EQ(ZeroPadded(u"42"_s, 5), u"00042"_s);
    // The width is a minimum: a longer number is not cut.
    EXPECT_EQ(ZeroPadded(u"123456"_s, 5), u"123456"_s);
    // The flag turns the proposal off: INT gets 0 with false and nothing with true. VARCHAR gets
    // nothing even with false.
    EXPECT_EQ(ProposedDefault(mfInt, false), u"0"_s);
    EXPECT_EQ(ProposedDefault(mfInt, true), QString());
    EXPECT_EQ(ProposedDefault(mfVarChar, false), QString());
}

// FieldOkAllowed decides whether the OK button is enabled, while FieldRefusal names the reason for
// turning down an input once OK is pressed.
TEST(KeyAndFieldRulesTest, TheFieldOkRuleAndTheChecksOnOk)
{
    // Starts from a new column with a free name and a chosen enum default, so each case below
    // fails only for the one thing it changes.
    const auto input = [](TCMySQLFieldType type, const QString &size, const QString &decimals) {
        TFieldOkInput i;
        i.name = u"c"_s;
        i.isNew = true;
        i.type = type;
        i.size = size;
        i.decimals = decimals;
        i.enumDefaultChosen = true;
        return i;
    };
    EXPECT_TRUE(FieldOkAllowed(input(mfFloat, u"7"_s, u"3"_s)));
    EXPECT_TRUE(FieldOkAllowed(input(mfFloat, {}, {})));
    // FLOAT takes length and decimals together or neither.
    EXPECT_FALSE(FieldOkAllowed(input(mfFloat, u"7"_s, {}))) << "float with length only";
    TFieldOkInput enumInput = input(mfEnum, {}, {});
    enumInput.members = {u"a"_s};
    EXPECT_TRUE(FieldOkAllowed(enumInput));
    enumInput.enumDefaultChosen = false;
    EXPECT_FALSE(FieldOkAllowed(enumInput)) << "enum without default";
    // Put back before the members are cleared, so that the missing members alone cause the next
    // refusal.
    enumInput.enumDefaultChosen = true;
    enumInput.members.clear();
    EXPECT_FALSE(FieldOkAllowed(enumInput)) << "enum without members";
    TFieldOkInput named = input(mfInt, u"11"_s, {});
    named.name.clear();
    EXPECT_FALSE(FieldOkAllowed(named));
    named.name = u"Own"_s;
    named.nameTaken = true;
    EXPECT_FALSE(FieldOkAllowed(named)) << "a taken name for a new column";
    // nameTaken stays true from here on. For an existing column it does not block OK as long as
    // the name matches ownName, letter case aside.
    named.isNew = false;
    named.ownName = u"own"_s;
    EXPECT_TRUE(FieldOkAllowed(named)) << "own name in other case";
    named.ownName = u"other"_s;
    EXPECT_FALSE(FieldOkAllowed(named));

    // The minus is refused only together with the unsigned flag; the same -1 passes two lines down
    // without it. The hyphen in a-b is ordinary text.
    EXPECT_EQ(FieldRefusal(mfInt, true, u"-1"_s, true, u"11"_s), TFieldRefusal::MinusInUnsignedDefault);
    EXPECT_EQ(FieldRefusal(mfDecimal, true, u"-1.5"_s, true, u"10"_s), TFieldRefusal::MinusInUnsignedDefault);
    EXPECT_EQ(FieldRefusal(mfInt, false, u"-1"_s, true, u"11"_s), TFieldRefusal::None);
    EXPECT_EQ(FieldRefusal(mfVarChar, false, u"a-b"_s, true, u"10"_s), TFieldRefusal::None);
    EXPECT_EQ(FieldRefusal(mfVarChar, false, {}, true, {}), TFieldRefusal::VarCharWithoutLength);
}

// A prefix is the number of leading characters of a column that an index covers; 0 means the whole
// column or a type that takes none.
TEST(KeyAndFieldRulesTest, PrefixesAreProposedAndStoredAsTheServerKeepsThem)
{
    EXPECT_EQ(ProposedPrefix(mfVarChar, 100), 100);
    // A text column has no length of its own, passed as -1, so a fixed 10 is proposed where
    // VARCHAR proposes its full length.
    EXPECT_EQ(ProposedPrefix(mfText, -1), 10);
    EXPECT_EQ(ProposedPrefix(mfInt, 11), 0);
    EXPECT_FALSE(TakesPrefix(mfInt));
    EXPECT_TRUE(TakesPrefix(mfBlob));
    // A prefix as long as the column is the whole column, so 100 of 100 is stored as 0, while 20
    // of 100 stays 20.
    EXPECT_EQ(StoredPrefix(mfVarChar, 100, 100), 0);
    EXPECT_EQ(StoredPrefix(mfVarChar, 100, 20), 20);
    // Never clamped.
    EXPECT_EQ(StoredPrefix(mfText, -1, 300), 300);

    // Engine, version, family and column types must all fit. InnoDB is refused at 100004 in one
    // family yet accepted at 50604 in the other, so the version cannot be judged without the flag.
    EXPECT_TRUE(FulltextAllowed(u"InnoDB"_s, 101100, true, {mfText, mfVarChar}));
    EXPECT_FALSE(FulltextAllowed(u"InnoDB"_s, 100004, true, {mfText}));
    EXPECT_TRUE(FulltextAllowed(u"InnoDB"_s, 50604, false, {mfText}));
    EXPECT_TRUE(FulltextAllowed(u"Aria"_s, 101100, true, {mfChar}));
    EXPECT_FALSE(FulltextAllowed(u"MEMORY"_s, 101100, true, {mfChar}));
    EXPECT_FALSE(FulltextAllowed(u"MyISAM"_s, 101100, true, {mfInt}));
    // With no columns there is none of a wrong type, so the empty list needs its own refusal.
    EXPECT_FALSE(FulltextAllowed(u"MyISAM"_s, 101100, true, {}));
}

TEST(KeyAndFieldRulesTest, TheIndexAndForeignKeyOkRules)
{
    // The input's values are, in order: new, number of columns, primary, name, a primary key
    // exists, names in use. Typing PRIMARY as a name counts as asking for a primary key. Names in
    // use hold back only a new index, as the last row shows.
    const struct {
        const char *what;
        TIndexOkInput input;
        bool allowed;
    } keys[] = {
        {"no column", {true, 0, false, u"k"_s, false, {}}, false},
        {"new key", {true, 1, false, u"k"_s, false, {u"j"_s}}, true},
        {"taken name", {true, 1, false, u"K"_s, false, {u"k"_s}}, false},
        {"second primary", {true, 1, true, {}, true, {}}, false},
        {"typed PRIMARY", {true, 1, false, u"PRIMARY"_s, true, {}}, false},
        {"first primary", {true, 1, true, {}, false, {}}, true},
        {"existing, renamed onto a name", {false, 1, false, u"k"_s, false, {u"k"_s}}, true},
    };
    for (const auto &c : keys)
        EXPECT_EQ(IndexOkAllowed(c.input), c.allowed) << c.what;

    // The input's values are, in order: new, child columns, parent table chosen, parent columns,
    // name, own name, other names. Unlike an index, an existing key is also refused another key's
    // name, and only its own may differ in case. The name may be left out.
    const struct {
        const char *what;
        TForeignKeyOkInput input;
        bool allowed;
    } foreignKeys[] = {
        {"complete", {true, 2, true, 2, u"fk"_s, {}, {u"other"_s}}, true},
        {"no child column", {true, 0, true, 1, {}, {}, {}}, false},
        {"no parent table", {true, 1, false, 1, {}, {}, {}}, false},
        {"no parent column", {true, 1, true, 0, {}, {}, {}}, false},
        {"another key's name in other case", {false, 1, true, 1, u"OTHER"_s, u"fk"_s, {u"other"_s}}, false},
        {"own name in other case", {false, 1, true, 1, u"FK"_s, u"fk"_s, {u"other"_s}}, true},
        {"no name", {true, 1, true, 1, {}, {}, {u"other"_s}}, true},
    };
    for (const auto &c : foreignKeys)
        EXPECT_EQ(ForeignKeyOkAllowed(c.input), c.allowed) << c.what;
    // Only an existing key on a server below 40013 is read-only; a new one can be edited even
    // there.
    EXPECT_TRUE(ForeignKeyReadOnly(false, 40012));
    EXPECT_FALSE(ForeignKeyReadOnly(true, 40012));
    EXPECT_FALSE(ForeignKeyReadOnly(false, 40013));
    // The order is that of the entries in the action list. Both directions are checked, so a key's
    // action survives being shown and read back.
    const TCForeignKeyAction actions[] = {faRestrict, faCascade, faSetNull, faSetDefault, faNoAction};
    for (int entry = 0; entry < 5; ++entry) {
        EXPECT_EQ(ForeignKeyActionOfEntry(entry), actions[entry]);
        EXPECT_EQ(ForeignKeyEntryOfAction(actions[entry]), entry);
    }
    // A Qt combo box reports -1 when nothing is selected, and this falls back to RESTRICT.
    EXPECT_EQ(ForeignKeyActionOfEntry(-1), faRestrict);
}

} // namespace
