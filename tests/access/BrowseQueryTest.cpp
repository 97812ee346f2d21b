// The data browser's query as SQL: the clauses it adds after the table's name, and which
// filters it lets into a WHERE clause.

#include "access/BrowseQuery.h"

#include <gtest/gtest.h>

using namespace vx;

namespace {

// Passed to Clauses as the quoting callback. Doubling an inner backtick keeps it from ending the
// name early: x`y becomes `x``y`.
QString Backticks(const QString &name)
{
    // replace edits in place, so it works on a copy of the const name.
    return u'`' + QString(name).replace(u'`', QStringLiteral("``")) + u'`';
}

struct ClauseCase {
    const char *what;
    TBrowseQuery query;
    qint64 loaded;
    const char *sql;
};

TEST(BrowseQuery, ClausesFollowTheValue)
{
    // Each query lists its condition, its sort columns (true for ascending), its limit and its
    // offset. Loaded rows move the offset on: offset 20 with 100 loaded gives LIMIT 120,100. A
    // limit of zero or less drops the whole clause, offset included.
    const ClauseCase cases[] = {
        {"nothing asked", {}, 0, ""},
        {"a filter alone", {QStringLiteral("a > 1"), {}, 0, 0}, 0, " WHERE a > 1"},
        {"one column down", {{}, {{QStringLiteral("a"), false}}, 0, 0}, 0, " ORDER BY `a` DESC"},
        {"columns in their order, names quoted",
         {{}, {{QStringLiteral("b"), true}, {QStringLiteral("x`y"), false}}, 0, 0},
         0,
         " ORDER BY `b`, `x``y` DESC"},
        {"a first page", {{}, {}, 100, 0}, 0, " LIMIT 0,100"},
        {"a later page", {{}, {}, 10, 20}, 0, " LIMIT 20,10"},
        {"the next block of a page: as many rows again", {{}, {}, 100, 20}, 100, " LIMIT 120,100"},
        {"an offset without a limit reads everything", {{}, {}, 0, 20}, 0, ""},
        {"no limit", {{}, {}, -1, 0}, 0, ""},
        {"all clauses in SQL's order",
         {QStringLiteral("n LIKE 'x%'"), {{QStringLiteral("id"), true}}, 5, 10},
         0,
         " WHERE n LIKE 'x%' ORDER BY `id` LIMIT 10,5"},
    };
    for (const ClauseCase &c : cases)
        EXPECT_EQ(c.query.Clauses(Backticks, c.loaded), QString::fromUtf8(c.sql)) << c.what;
}

TEST(BrowseQuery, OnlyOneConditionIsAFilter)
{
    // Semicolons and comment marks count only outside quotes. A backslash escapes a quote within a
    // string but not a backtick within a name, so in the last case the name ends at the second
    // backtick and the semicolon after it splits the text.
    const std::pair<const char *, bool> cases[] = {
        {"", true},
        {"a = 1 AND b <> 'x'", true},
        {"a = ';' OR b = \"--\" OR c = '/*' OR d = '#'", true},
        {"`x;y` = 1", true},
        {"a = 'it\\'s; still text'", true},
        {"1=1; DROP TABLE t", false},
        {"a = 1 -- rest", false},
        {"a = 1 # rest", false},
        {"a = 1 /* rest */", false},
        {"a = 'unclosed", false},
        {"`a\\` = 1; DROP TABLE t", false},
    };
    for (const auto &[condition, single] : cases)
        EXPECT_EQ(TBrowseQuery::IsSingleCondition(QString::fromUtf8(condition)), single) << condition;
}

} // namespace
