// The view, routine and event editors' rules over plain values.

#include "editors/StoredObjectRules.h"

#include <gtest/gtest.h>

namespace {

using namespace vx;
using namespace Qt::StringLiterals;

// Each row pairs a text with the verdict it must get. Leading comments, line breaks after the
// keyword and one closing semicolon are harmless, while a second statement is refused.
// "selected_rows" begins with the letters of select, so the rule has to match a whole word, not a
// prefix.
TEST(StoredObjectRulesTest, AViewQueryIsOneStatementOfTheFormsTheServerPrints)
{
    const struct {
        QString text;
        bool allowed;
    } cases[] = {
        {u"select a from t;"_s, true},
        {u"-- the list\nselect a from t"_s, true},
        {u"select\na from t"_s, true},
        {u"  SELECT  1  "_s, true},
        {u"select 1; select 2"_s, false},
        {u"(select 1 AS a) union (select 2 AS a)"_s, true},
        {u"with x as (select 1 AS a) select a from x"_s, true},
        {u"values (1),(2)"_s, true},
        {u"update t set a = 1"_s, false},
        {u"selected_rows"_s, false},
        {u""_s, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ViewStatementAllowed(c.text), c.allowed) << c.text.toStdString();
}

// One statement as the session reads the quotes: under NO_BACKSLASH_ESCAPES 'a\' ends before
// the ";", and a second statement follows; under ANSI_QUOTES "a\" is a whole name.
TEST(StoredObjectRulesTest, OneStatementAsTheSessionReadsTheQuotes)
{
    // The first flag turns backslash escapes off, the second makes double quotes enclose names.
    // The default value has neither, so a backslash still escapes the quote behind it.
    const TSQLQuoting plain, noEscapes{true, false}, ansi{false, true};
    // Without the C++ escaping this is SELECT 'a\'; DROP TABLE t; -- '. With escapes on, the
    // literal runs to the last quote and both semicolons are inside it. With escapes off it closes
    // after the backslash and DROP becomes a second statement.
    const QString twoUnderNoEscapes = u"SELECT 'a\\'; DROP TABLE t; -- '"_s;
    EXPECT_TRUE(ViewStatementAllowed(twoUnderNoEscapes, plain));
    EXPECT_FALSE(ViewStatementAllowed(twoUnderNoEscapes, noEscapes));
    // The same trap with double quotes: as a string, the \" keeps it open over the semicolon, and
    // as an ANSI name it closes there, so SELECT 2 stands alone.
    const QString routine = u"CREATE PROCEDURE p() SELECT 1 AS \"a\\\"; SELECT 2"_s;
    EXPECT_TRUE(RoutineSourceAllowed(routine, plain));
    EXPECT_FALSE(RoutineSourceAllowed(routine, ansi));
    // An event carries its quoting in the input, so changing that one field turns the verdict on
    // an unchanged statement.
    TEventInput event;
    event.name = u"e"_s;
    event.statement = twoUnderNoEscapes;
    EXPECT_TRUE(EventOkAllowed(event));
    event.quoting = noEscapes;
    EXPECT_FALSE(EventOkAllowed(event));
}

// The arguments are the wanted name, whether the view is new, its present name and the names
// already in use. Comparison ignores case, and the view's own name does not count as taken. An
// empty name is refused even for a new view.
TEST(StoredObjectRulesTest, AnExistingViewIsNotRenamedOntoAnotherTable)
{
    const QStringList taken{u"Orders"_s};
    EXPECT_FALSE(ViewNameAllowed(u"orders"_s, false, u"v"_s, taken)) << "another table in other case";
    EXPECT_TRUE(ViewNameAllowed(u"V"_s, false, u"v"_s, {u"v"_s})) << "the own name in other case";
    EXPECT_TRUE(ViewNameAllowed(u"free"_s, false, u"v"_s, {}));
    EXPECT_TRUE(ViewNameAllowed(u"orders"_s, true, {}, taken)) << "a new view's name is the server's to refuse";
    EXPECT_FALSE(ViewNameAllowed(u""_s, true, {}, {}));
}

TEST(StoredObjectRulesTest, TheCheckOptionBoxesKeepOneForm)
{
    using B = TCheckOptionBoxes;
    // The boxes stand in the order enabled, cascaded, local. Cascaded and local exclude each
    // other, so checking cascaded on {true, false, true} gives {true, true, false}. Clearing
    // enabled clears the form too, but clearing the form leaves enabled set, which means
    // voDefault.
    const struct {
        B before;
        TCheckOptionBox box;
        bool checked;
        B after;
        TCViewCheckOption option;
    } cases[] = {
        {{false, false, false}, TCheckOptionBox::Enabled, true, {true, false, false}, voDefault},
        {{true, false, true}, TCheckOptionBox::Cascaded, true, {true, true, false}, voCascaded},
        {{false, false, false}, TCheckOptionBox::Local, true, {true, false, true}, voLocal},
        {{true, true, false}, TCheckOptionBox::Enabled, false, {false, false, false}, voNone},
        {{true, true, false}, TCheckOptionBox::Cascaded, false, {true, false, false}, voDefault},
    };
    for (const auto &c : cases) {
        const B after = CheckOptionClicked(c.before, c.box, c.checked);
        EXPECT_EQ(after, c.after) << int(c.box) << c.checked;
        EXPECT_EQ(CheckOptionOf(after), c.option);
    }
    // Turning an option into boxes and back must give the same option, or opening a view and
    // saving it would alter its check option.
    for (TCViewCheckOption option : {voNone, voDefault, voCascaded, voLocal})
        EXPECT_EQ(CheckOptionOf(CheckOptionBoxes(option)), option);
}

TEST(StoredObjectRulesTest, ARoutineSourceIsOneCreateStatementAsTheServerWritesIt)
{
    // Semicolons between BEGIN and END belong to the body and do not end the statement. A definer
    // may lack a host or be CURRENT_USER(), but the word DEFINER without "=" is refused.
    const struct {
        QString text;
        bool allowed;
    } cases[] = {
        {u"create procedure p() select 1;"_s, true},
        {u"create procedure p() select 1; select 2;"_s, false},
        {u"-- helper\nCREATE FUNCTION f() RETURNS int RETURN 1"_s, true},
        {u"CREATE  PROCEDURE p() SELECT 1"_s, true},
        {u"CREATE\nPROCEDURE p() SELECT 1"_s, true},
        {u"CREATE DEFINER=`root`@`localhost` PROCEDURE `p`()\nBEGIN\n  SELECT 1;\n  SELECT 2;\nEND"_s, true},
        {u"CREATE DEFINER=`app_role` FUNCTION f() RETURNS int RETURN 1"_s, true},
        {u"CREATE DEFINER = CURRENT_USER() PROCEDURE p() SELECT 1"_s, true},
        {u"create or replace procedure p() select 1"_s, true},
        {u"CREATE AGGREGATE FUNCTION agg(x int) RETURNS int BEGIN RETURN x; END"_s, true},
        {u"CREATE PROCEDURE IF NOT EXISTS p() SELECT 1"_s, true},
        {u"CREATE TABLE t (a int)"_s, false},
        {u"CREATE DEFINER PROCEDURE p() SELECT 1"_s, false},
        {u"DROP PROCEDURE p"_s, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RoutineSourceAllowed(c.text), c.allowed) << c.text.toStdString();
}

TEST(StoredObjectRulesTest, AnEventNeedsANameOneStatementAndARecurringUnit)
{
    // Every input starts with a valid name, so the expectations below differ just in the
    // statement, the recurrence, the interval parts or the taken flag.
    const auto input = [](const QString &statement, bool recurring, TCIntervalParts parts, bool taken = false) {
        TEventInput i;
        i.name = u"e"_s;
        i.statement = statement;
        i.recurring = recurring;
        i.parts = parts;
        i.nameTaken = taken;
        return i;
    };
    EXPECT_FALSE(EventOkAllowed(input(u"do 1"_s, true, {}))) << "all parts 0";
    EXPECT_TRUE(EventOkAllowed(input(u"do 1"_s, true, {.Day = 1})));
    EXPECT_TRUE(EventOkAllowed(input(u"do 1"_s, true, {.Second = 1000000000})));
    // Zero parts are fine here because the event does not recur; the same parts fail above for a
    // recurring one.
    EXPECT_TRUE(EventOkAllowed(input(u"do 1;"_s, false, {})));
    EXPECT_FALSE(EventOkAllowed(input(u"do 1; do 2"_s, false, {}))) << "two statements";
    EXPECT_FALSE(EventOkAllowed(input(u"do 1"_s, true, {.Year = 1, .Day = 1}))) << "no unit holds both";
    EXPECT_FALSE(EventOkAllowed(input(u"do 1"_s, false, {}, true))) << "another event's name";
    // This starts from a one-off event with a valid statement, so the missing name is what refuses
    // it.
    TEventInput nameless = input(u"do 1"_s, false, {});
    nameless.name.clear();
    EXPECT_FALSE(EventOkAllowed(nameless));
}

} // namespace
