#include "access/MySQLConnection.h"
#include "tests/access/ProviderConnection.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::test;

namespace {

class SplitExecutionTest : public ProviderTest {};

// A ";" inside a comment ends no statement, in one batch and one by one: each statement reaches
// the server whole and answers once.
TEST_P(SplitExecutionTest, CommentsHoldingSemicolonsCutNoStatement)
{
    const struct {
        const char *name, *script;
        QStringList values;
        bool countsTwo = true; // a batch may count a trailing comment as a statement
    } cases[] = {
        {"block comment", "SELECT 1 /* a; b */;\nSELECT 2;", {"1", "2"}},
        {"quote in a block comment", "SELECT 3 /* it's */;\nSELECT 4;", {"3", "4"}},
        {"version comment, # comment", "/*!40101 SELECT 5 */;\nSELECT 6 # x; y\n;", {"5", "6"}},
        {"-- comment", "SELECT 7 -- a; b\n;\nSELECT 8;", {"7", "8"}},
        // A comment after the last statement is nothing to run, not an empty query.
        {"trailing comments", "SELECT 9;\n/* end; */\nSELECT 10; /* a */ -- b\n# c\n;", {"9", "10"}, false},
    };
    for (const bool single : {false, true}) {
        if (single)
            connection->BeginSingleStatements();
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (single ? ", one by one" : ", batch"));
            Receiver receiver;
            ASSERT_NO_THROW(connection->ExecuteSQL(QString::fromUtf8(c.script), &receiver));
            EXPECT_EQ(receiver.firstValues, c.values);
            if (c.countsTwo || single) {
                EXPECT_EQ(connection->LastExecution().StatementCount, 2);
            }
            EXPECT_TRUE(connection->LastExecution().ErrorSQL.isEmpty());
        }
        if (single)
            connection->EndSingleStatements();
    }
}

} // namespace

VX_INSTANTIATE_FOR_EVERY_PROVIDER(SplitExecutionTest);
