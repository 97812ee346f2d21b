// The editors' rules over plain values: names, OK, pages, list actions, numbers, statements.

#include "editors/ListPage.h"
#include "editors/NewName.h"
#include "editors/OptionalIntEdit.h"
#include "editors/SingleStatement.h"
#include "editors/TableDialogRules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace vx;
using namespace Qt::StringLiterals;

// Checks the editors' decision functions on plain inputs: a test fills a struct or a string, calls
// the function and compares the returned value with the expected one. Four of the tests walk a
// table of cases and print the case's label or text on a mismatch, so that the failing row can be
// told. The number test also fills a real edit, and the template test writes a file into temporary
// folders. The tests share no state, so their order does not matter.
TEST(EditorRulesTest, AFreeNameCountsOnFromTheProposal)
{
    // The number starts at 2 and the first gap wins: with NewTable and NewTable3 taken the answer
    // is NewTable2. It is appended to the whole proposal, so NewTable7 becomes NewTable72 and not
    // NewTable8.
    const struct {
        QString proposal;
        QStringList taken;
        QString expected;
    } cases[] = {
        {u"NewTable"_s, {}, u"NewTable"_s},
        {u"NewTable"_s, {u"NewTable"_s, u"NewTable2"_s}, u"NewTable3"_s},
        {u"NewTable"_s, {u"NewTable"_s, u"NewTable3"_s}, u"NewTable2"_s},
        // A proposal from a template whose rest is no number still finds a name.
        {u"orders"_s, {u"orders"_s}, u"orders2"_s},
        {u"NewTable7"_s, {u"NewTable7"_s}, u"NewTable72"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FreeName(c.proposal, [&](const QString &name) { return c.taken.contains(name); }), c.expected)
            << c.proposal.toStdString();
}

TEST(EditorRulesTest, ATableNameMustBeFreeOrTheTablesOwn)
{
    // The input reads: typed name, new table or not, the table's own stored name, whether names
    // are lowered, the names in use. Lowering decides the last two rows: U would become the taken
    // u and is refused, while with names kept U and u are two tables.
    const struct {
        const char *what;
        TTableNameInput input;
        bool allowed;
    } cases[] = {
        {"empty", {u""_s, true, {}, false, {}}, false},
        {"free", {u"t2"_s, true, {}, false, {u"t"_s}}, true},
        {"taken, new", {u"t"_s, true, {}, false, {u"t"_s}}, false},
        {"own name", {u"t"_s, false, u"t"_s, false, {u"t"_s}}, true},
        {"another table's", {u"u"_s, false, u"t"_s, false, {u"t"_s, u"u"_s}}, false},
        {"own in other case, names kept", {u"T"_s, false, u"t"_s, false, {u"t"_s}}, true},
        {"own in other case, names lowered", {u"T"_s, false, u"t"_s, true, {u"t"_s}}, true},
        {"another's in other case, names lowered", {u"U"_s, false, u"t"_s, true, {u"t"_s, u"u"_s}}, false},
        {"another's in other case, names kept", {u"U"_s, false, u"t"_s, false, {u"t"_s, u"u"_s}}, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TableNameAllowed(c.input), c.allowed) << c.what;
}

TEST(EditorRulesTest, TheDesignerShowsThePagesOfWhatItEdits)
{
    // The current and the stored engine are set alike, so the cases describe tables whose engine
    // was not switched in the dialog. The trigger list is there in each case; a missing triggers
    // page therefore comes from the other flags.
    const auto pages = [](bool several, bool isNew, bool innoDB, bool partitioned, bool edited) {
        TTablePagesInput input;
        input.several = several;
        input.isNew = isNew;
        input.engineInnoDB = input.storedEngineInnoDB = innoDB;
        input.hasTriggerList = true;
        input.partitioned = partitioned;
        input.edited = edited;
        return TablePages(input);
    };
    TTablePages newTable;
    newTable.general = newTable.fields = newTable.indices = newTable.foreignKeys = true;
    EXPECT_EQ(pages(false, true, true, false, false), newTable);

    TTablePages existing = newTable;
    existing.informations = existing.triggers = existing.referenced = existing.extras = existing.source = true;
    EXPECT_EQ(pages(false, false, true, false, false), existing);

    TTablePages myisamPartitioned = existing;
    myisamPartitioned.foreignKeys = myisamPartitioned.referenced = false;
    myisamPartitioned.partitions = true;
    myisamPartitioned.source = false;
    EXPECT_EQ(pages(false, false, false, true, true), myisamPartitioned);

    // Built from an empty set, not from the pages above: the shared general page takes the place
    // of the single one. The input says partitioned, yet no partitions page is expected for
    // several tables.
    TTablePages several;
    several.generalSeveral = several.informations = several.extras = several.source = true;
    EXPECT_EQ(pages(true, false, true, true, false), several);
}

TEST(EditorRulesTest, ListActionsFollowTheSelection)
{
    // A row of -1 means that there is no single selected row, which holds for an empty selection
    // as well as for two rows.
    const auto state = [](int selected, int row, int rows, bool movable, bool keepOne) {
        TListState s;
        s.selectedCount = selected;
        s.selectedRow = row;
        s.rowCount = rows;
        s.movable = movable;
        s.keepOne = keepOne;
        return s;
    };
    // The second flag is off for the only field, where keepOne is set, and on for the only key,
    // where it is not. The last two follow the row's place: the fourth is off at the first row,
    // the fifth at the last.
    const struct {
        const char *what;
        TListState state;
        TListActions expected;
    } cases[] = {
        {"nothing selected", state(0, -1, 3, true, true), {true, false, false, false, false}},
        {"the first of three", state(1, 0, 3, true, true), {false, true, true, false, true}},
        {"the second of three", state(1, 1, 3, true, true), {false, true, true, true, true}},
        {"the last of three", state(1, 2, 3, true, true), {false, true, true, true, false}},
        {"two of three", state(2, -1, 3, true, true), {false, true, false, false, false}},
        {"the only field", state(1, 0, 1, true, true), {false, false, true, false, false}},
        {"both of two fields", state(2, -1, 2, true, true), {false, true, false, false, false}},
        {"the only key", state(1, 0, 1, false, false), {false, true, true, false, false}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ListActionsEnabled(c.state), c.expected) << c.what;

    // The same state as the second of three above, where the third flag was on; without an editor
    // that flag alone goes off.
    TListState noEditor = state(1, 1, 3, true, true);
    noEditor.editorAvailable = false;
    EXPECT_EQ(ListActionsEnabled(noEditor), (TListActions{false, true, false, true, true}));
}

TEST(EditorRulesTest, OptionalNumbersTakeSixtyFourBitsAndRefuseTheRest)
{
    EXPECT_EQ(TOptionalIntEdit::ParseUnsigned(u"3000000000"_s), 3000000000u);
    // The largest unsigned 64-bit value is still taken; one more must give none instead of
    // wrapping round to 0.
    EXPECT_EQ(TOptionalIntEdit::ParseUnsigned(u"18446744073709551615"_s), 18446744073709551615u);
    EXPECT_EQ(TOptionalIntEdit::ParseUnsigned(u"18446744073709551616"_s), std::nullopt);
    EXPECT_EQ(TOptionalIntEdit::ParseUnsigned(u"-1"_s), std::nullopt);
    EXPECT_EQ(TOptionalIntEdit::ParseUnsigned(u"12a"_s), std::nullopt);
    EXPECT_EQ(TOptionalIntEdit::ParseUnsigned(u""_s), std::nullopt);
    EXPECT_EQ(TOptionalIntEdit::ParseSigned(u" -42 "_s), -42);

    // Value answers none for an empty text and for a wrong one, so only the flag tells them apart.
    // It starts as false, so the first check also proves that the call sets it.
    TOptionalIntEdit edit;
    bool valid = false;
    edit.setText(u""_s);
    EXPECT_EQ(edit.Value(&valid), std::nullopt);
    EXPECT_TRUE(valid) << "empty is none, not wrong";
    edit.setText(u"x"_s);
    edit.Value(&valid);
    EXPECT_FALSE(valid);
}

TEST(EditorRulesTest, ASingleStatementStartsWithItsPrefix)
{
    // The prefixes match in either case, and a line break after the word will do as well as a
    // blank. A closing semicolon does not start a second statement.
    const QStringList view{u"SELECT"_s, u"WITH"_s, u"("_s};
    const struct {
        QString text;
        bool single;
    } cases[] = {
        {u"SELECT 1"_s, true},
        {u"select 1;"_s, true},
        {u"select\n  1"_s, true},
        {u"(select 1)"_s, true},
        {u"with x as (select 1) select * from x"_s, true},
        {u"SELECT 1; SELECT 2"_s, false},
        {u"UPDATE t SET a = 1"_s, false},
        {u""_s, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsSingleStatement(c.text, view), c.single) << c.text.toStdString();
}

TEST(EditorRulesTest, TheTemplateIsTheFirstFileFoundAndReadAsUtf8)
{
    QTemporaryDir first, second;
    EXPECT_TRUE(ReadNewTableTemplate({first.path(), second.path()}).isEmpty());
    QFile file(QDir(second.path()).filePath(NewTableTemplateName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The explicit length of 5 keeps the leading zero byte and the four letters; without it the
    // array would end at once. The expected text stops before that byte.
    file.write(u"CREATE TABLE größe (a int)"_s.toUtf8() + QByteArray("\0rest", 5));
    file.close();
    EXPECT_EQ(ReadNewTableTemplate({first.path(), second.path()}), u"CREATE TABLE größe (a int)"_s);
}

} // namespace
