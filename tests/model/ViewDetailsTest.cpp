#include "model/Tables.h"
#include "model/View.h"
#include "tests/model/TableFixture.h"

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

TEST(ViewDetails, TheServersTextGivesItsParts)
{
    struct Case {
        QString text;
        TCViewAlgorithm algorithm;
        QString definer;
        TCSecurityType security;
        QString name;
        TCViewCheckOption option;
        QString stmt;
    };
    const Case cases[] = {
        {u"CREATE ALGORITHM=UNDEFINED DEFINER=`root`@`localhost` SQL SECURITY DEFINER VIEW `v1` AS select 1 AS `1`"_s,
         vaUndefined, u"root@localhost"_s, seDefiner, u"v1"_s, voNone, u"select 1 AS `1`"_s},
        {u"CREATE ALGORITHM=MERGE DEFINER=`a``b`@`%` SQL SECURITY INVOKER VIEW `d`.`v2` AS select `t`.`a` AS `a` "
         "from `t` WITH CASCADED CHECK OPTION;"_s,
         vaMerge, u"a`b@%"_s, seInvoker, u"v2"_s, voCascaded, u"select `t`.`a` AS `a` from `t`"_s},
        {u"CREATE ALGORITHM=TEMPTABLE DEFINER=`r1` SQL SECURITY DEFINER VIEW `v3` AS select 2 WITH LOCAL CHECK OPTION"_s,
         vaTemptable, u"r1"_s, seDefiner, u"v3"_s, voLocal, u"select 2"_s},
        {u"CREATE VIEW \"v4\" AS select 3 WITH CHECK OPTION"_s, vaUndefined, {}, seDefiner, u"v4"_s, voDefault,
         u"select 3"_s},
        {u"CREATE DEFINER='u'@'h' VIEW `v5` AS select 'WITH CHECK OPTION' AS `x`"_s, vaUndefined, u"u@h"_s, seDefiner,
         u"v5"_s, voNone, u"select 'WITH CHECK OPTION' AS `x`"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TCViewDetails details;
        QString name;
        details.Parse(c.text, name);
        EXPECT_EQ(details.Algorithm, c.algorithm);
        EXPECT_EQ(details.Definer, c.definer);
        EXPECT_EQ(details.Security, c.security);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(details.CheckOption, c.option);
        EXPECT_EQ(details.Stmt, c.stmt);
    }
}

class ViewDetailsTest : public TableFixture {};

TEST_F(ViewDetailsTest, AListedViewReadsItsDetailsOnceUntilCleared)
{
    side.Query(u"CREATE TABLE `%1`.t (a int)"_s.arg(db.Name()));
    side.Query(u"CREATE DEFINER=`vxtest`@`%` SQL SECURITY INVOKER VIEW `%1`.v AS SELECT a FROM `%1`.t WHERE a > 0 "
               "WITH LOCAL CHECK OPTION"_s.arg(db.Name()));
    auto *view = dynamic_cast<TCView *>(database->TableByName(u"v"_s));
    ASSERT_NE(view, nullptr);
    TCViewDetails *details = view->GetDetails();
    EXPECT_EQ(details->Definer, u"vxtest@%"_s);
    EXPECT_EQ(details->Security, seInvoker);
    EXPECT_EQ(details->CheckOption, voLocal);
    EXPECT_TRUE(details->Stmt.startsWith(u"select "_s)) << details->Stmt.toStdString();
    EXPECT_EQ(view->GetDetails(), details);
    ASSERT_NE(view->GetFields(), nullptr);
    EXPECT_EQ(view->GetFields()->GetCount(), 1);

    TCView copy(database, QString());
    copy.Assign(*view, true);
    ASSERT_NE(copy.Details, nullptr);
    EXPECT_EQ(copy.Details->CheckOption, voLocal);
    view->Clear(nullptr);
    EXPECT_EQ(view->Details, nullptr);

    TCView unnamed(database, QString());
    EXPECT_EQ(unnamed.GetDetails()->Stmt, QString());
}

} // namespace
