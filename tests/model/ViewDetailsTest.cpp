/*
 * Checks how a view's definition travels between the server and the model. The server's CREATE
 * VIEW text is parsed into TCViewDetails, a listed view keeps those details until it is cleared,
 * and ViewDefinitionSQL turns them back into the text used to add or change a view. Changes go
 * through the database object, while the side connection prepares tables and looks at the result
 * independently of the model. Some tests set the connection's ServerVersion to an older number to
 * reach other forms of the statements, and put it back before they go on.
 */
#include "model/ObjectStatements.h"
#include "model/Tables.h"
#include "model/View.h"
#include "tests/model/TableFixture.h"

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

// Names come out unquoted, with doubled quotes made single, so `a``b`@`%` becomes a`b@%, and the
// database before the view's name is dropped. The check option and a closing semicolon are cut off
// the SELECT, but the same words inside a string literal stay part of it. Clauses that are absent
// give UNDEFINED, an empty definer and SQL SECURITY DEFINER.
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
        // New details for each row, so that a clause missing from one text cannot be filled from
        // the row before.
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

// The same pointer on the second call shows that the details are kept and not read again. Clear
// drops them, so the pointer must not be used after that.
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
    // The statement was created with an upper-case SELECT; the lower-case start shows that the
    // text is the server's own rewriting.
    EXPECT_TRUE(details->Stmt.startsWith(u"select "_s)) << details->Stmt.toStdString();
    EXPECT_EQ(view->GetDetails(), details);
    ASSERT_NE(view->GetFields(), nullptr);
    EXPECT_EQ(view->GetFields()->GetCount(), 1);

    // The copy has no name. Its Details field is looked at directly, since GetDetails would create
    // details by itself and hide that Assign had brought none.
    TCView copy(database, QString());
    copy.Assign(*view, true);
    ASSERT_NE(copy.Details, nullptr);
    EXPECT_EQ(copy.Details->CheckOption, voLocal);
    view->Clear(nullptr);
    EXPECT_EQ(view->Details, nullptr);

    // Without a name there is no view to ask the server for, yet GetDetails still returns details,
    // with an empty statement.
    TCView unnamed(database, QString());
    EXPECT_EQ(unnamed.GetDetails()->Stmt, QString());
}

class ViewStatementsTest : public TableFixture {
protected:
    // The base class goes first because db and side are used right after it. One row lies on each
    // side of zero, so a changed WHERE clause shows in what a view returns.
    void SetUp() override
    {
        TableFixture::SetUp();
        side.Query(u"CREATE TABLE `%1`.t (a int)"_s.arg(db.Name()));
        side.Query(u"INSERT INTO `%1`.t VALUES (1), (-1)"_s.arg(db.Name()));
    }
    QString ShowCreate(const QString &view)
    {
        // The first column is the view's name, the second its CREATE VIEW text.
        return side.Query(u"SHOW CREATE VIEW `%1`.`%2`"_s.arg(db.Name(), view)).at(0).at(1);
    }
    // Sorted by name, so the list can be compared as a whole; a view left behind by a rename would
    // show up as an extra entry.
    QStringList Views()
    {
        QStringList names;
        for (const QStringList &row : side.Query(u"SELECT TABLE_NAME FROM information_schema.VIEWS WHERE "
                                                 "TABLE_SCHEMA='%1' ORDER BY 1"_s.arg(db.Name())))
            names.append(row.at(0));
        return names;
    }
    // A listed view and an editor's working copy of it.
    std::unique_ptr<TCView> Copy(TCView &view)
    {
        // The details are read before Assign, so that the copy starts from the server's definition
        // and an edit changes only what a test sets.
        view.GetDetails();
        auto copy = std::make_unique<TCView>(database, view.Name);
        copy->Assign(view, true);
        return copy;
    }
    // Null when the name is not listed and also when it belongs to something other than a view, so
    // callers check the result before using it.
    TCView *Listed(const QString &name) { return dynamic_cast<TCView *>(database->TableByName(name)); }
};

// Compares only the text built for a given version; none of these statements is run.
TEST_F(ViewStatementsTest, TheDefinitionFollowsTheServersVersionAndTheEdit)
{
    const int version = connection->ServerVersion;
    TCView oldView(database, u"v"_s), newView(database, u"v"_s);
    // The definer that the second view is compared with when a row passes the old view along.
    oldView.GetDetails()->Definer = u"root@localhost"_s;
    TCViewDetails &details = *newView.GetDetails();
    // The semicolon has to go before the check option is appended, or the clause would stand after
    // the end of the statement.
    details.Stmt = u"select 1;"_s;
    details.CheckOption = voCascaded;
    const QString name = u"`"_s + db.Name() + u"`.`v`"_s;
    struct Case {
        int version;
        QString definer;
        bool withOld;
        QString expected;
    } cases[] = {
        // Servers before 5.0.16 know neither clause.
        {50015, u"u@h"_s, false, u"ALGORITHM=UNDEFINED VIEW "_s + name + u" AS select 1 WITH CASCADED CHECK OPTION"_s},
        {50016, u"u@h"_s, false,
         u"ALGORITHM=UNDEFINED DEFINER = 'u'@'h' SQL SECURITY DEFINER VIEW "_s + name +
             u" AS select 1 WITH CASCADED CHECK OPTION"_s},
        // A definer unchanged by the edit is left to the server; a host with "@" cuts at the last one.
        {50016, u"root@localhost"_s, true,
         u"ALGORITHM=UNDEFINED SQL SECURITY DEFINER VIEW "_s + name + u" AS select 1 WITH CASCADED CHECK OPTION"_s},
        {50016, u"a@b@h"_s, true,
         u"ALGORITHM=UNDEFINED DEFINER = 'a@b'@'h' SQL SECURITY DEFINER VIEW "_s + name +
             u" AS select 1 WITH CASCADED CHECK OPTION"_s},
        // A role is one literal.
        {version, u"it's"_s, true,
         u"ALGORITHM=UNDEFINED DEFINER = 'it\\'s' SQL SECURITY DEFINER VIEW "_s + name +
             u" AS select 1 WITH CASCADED CHECK OPTION"_s},
        {version, {}, false,
         u"ALGORITHM=UNDEFINED SQL SECURITY DEFINER VIEW "_s + name + u" AS select 1 WITH CASCADED CHECK OPTION"_s},
    };
    // The definer is cut at its last "@": a@b@h becomes 'a@b'@'h'. Only when the old view is
    // passed and has the same definer is the clause left out; without an old view, as for a new
    // one, it is written whenever the definer is not empty.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        connection->ServerVersion = c.version;
        details.Definer = c.definer;
        QString sql = ViewDefinitionSQL(*database, c.withOld ? &oldView : nullptr, newView);
        if (c.definer == u"it's"_s) // either escape of the quote is the server's literal
            sql.replace(u"'it''s'"_s, u"'it\\'s'"_s);
        EXPECT_EQ(sql, c.expected);
    }
    // Back to the real version before the rows below and before the fixture ends. The loop uses
    // EXPECT only, so a wrong text cannot leave the test ahead of this line.
    connection->ServerVersion = version;

    const struct {
        TCViewAlgorithm algorithm;
        TCSecurityType security;
        TCViewCheckOption option;
        QString front, back;
    } clauses[] = {
        {vaMerge, seInvoker, voNone, u"ALGORITHM=MERGE SQL SECURITY INVOKER "_s, u" AS select 1"_s},
        {vaTemptable, seDefiner, voDefault, u"ALGORITHM=TEMPTABLE SQL SECURITY DEFINER "_s,
         u" AS select 1 WITH CHECK OPTION"_s},
        {vaUndefined, seDefiner, voLocal, u"ALGORITHM=UNDEFINED SQL SECURITY DEFINER "_s,
         u" AS select 1 WITH LOCAL CHECK OPTION"_s},
    };
    // With no definer the clause is left out, and the expected fronts go straight from the
    // algorithm to SQL SECURITY.
    details.Definer.clear();
    for (const auto &c : clauses) {
        details.Algorithm = c.algorithm;
        details.Security = c.security;
        details.CheckOption = c.option;
        EXPECT_EQ(ViewDefinitionSQL(*database, nullptr, newView), c.front + u"VIEW "_s + name + c.back);
    }
}

// The three clauses are set in the model, pass through the server and must be the same when read
// back, apart from the plain check option.
TEST_F(ViewStatementsTest, AddedViewsKeepTheirClausesAndACheckOptionChangesAlone)
{
    const struct {
        QString name;
        TCViewAlgorithm algorithm;
        TCSecurityType security;
        TCViewCheckOption option;
        // How the server's text must end. Without a check option that is the end of the WHERE
        // clause, which proves that nothing was appended. The TEMPTABLE view is the one without
        // the option because such a view is not updatable, and the server refuses a check option
        // on it.
        QString showCreate;
    } cases[] = {
        {u"vc"_s, vaMerge, seInvoker, voCascaded, u" WITH CASCADED CHECK OPTION"_s},
        {u"vl"_s, vaUndefined, seDefiner, voLocal, u" WITH LOCAL CHECK OPTION"_s},
        // The server writes a plain check option as CASCADED.
        {u"vd"_s, vaMerge, seDefiner, voDefault, u" WITH CASCADED CHECK OPTION"_s},
        {u"vn"_s, vaTemptable, seInvoker, voNone, u"`.`t`.`a` > 0"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        TCView view(database, c.name);
        TCViewDetails &details = *view.GetDetails();
        details.Algorithm = c.algorithm;
        details.Security = c.security;
        details.CheckOption = c.option;
        details.Definer = u"vxtest@%"_s;
        details.Stmt = u"SELECT a FROM t WHERE a > 0"_s;
        ASSERT_TRUE(database->AddView(view));
        EXPECT_TRUE(ShowCreate(c.name).endsWith(c.showCreate)) << ShowCreate(c.name).toStdString();

        // Read back from the server's text.
        TCView *listed = Listed(c.name);
        ASSERT_NE(listed, nullptr);
        const TCViewDetails *read = listed->GetDetails();
        EXPECT_EQ(read->Algorithm, c.algorithm);
        EXPECT_EQ(read->Security, c.security);
        // A plain option was sent, but the server stored CASCADED, so that is what the listed view
        // must report.
        EXPECT_EQ(read->CheckOption, c.option == voDefault ? voCascaded : c.option);
        EXPECT_EQ(read->Definer, u"vxtest@%"_s);
    }

    // The check option alone: ALTER without a DEFINER clause; the definer stays.
    TCView *view = Listed(u"vc"_s);
    ASSERT_NE(view, nullptr);
    auto copy = Copy(*view);
    // Everything else in the copy stays as read, so the check option is the only difference that
    // UpdateView finds.
    copy->Details->CheckOption = voLocal;
    ASSERT_TRUE(database->UpdateView(view, *copy));
    // ALTER VIEW replaces the whole definition, so the unchanged algorithm and security are sent
    // again; left out, they would fall back to their defaults.
    EXPECT_EQ(Sent(u"ALTER ALGORITHM=MERGE SQL SECURITY INVOKER VIEW `"_s + db.Name() + u"`.`vc` AS "_s), 1);
    const QString text = ShowCreate(u"vc"_s);
    EXPECT_TRUE(text.endsWith(u" WITH LOCAL CHECK OPTION"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"DEFINER=`vxtest`@`%`"_s)) << text.toStdString();
    // The listed view reads its new text on next use.
    EXPECT_EQ(view->GetDetails()->CheckOption, voLocal);
}

// A rename together with a new SELECT either succeeds in both or changes neither, on the server
// and in the model.
TEST_F(ViewStatementsTest, ARenameKeepsTheViewWhenTheNewDefinitionFails)
{
    side.Query(u"CREATE VIEW `%1`.v AS SELECT a FROM `%1`.t WHERE a > 0"_s.arg(db.Name()));
    const QString before = ShowCreate(u"v"_s);

    // A new name and a new SELECT.
    TCView *view = Listed(u"v"_s);
    ASSERT_NE(view, nullptr);
    auto copy = Copy(*view);
    copy->Name = u"w"_s;
    copy->Details->Stmt = u"SELECT a FROM t WHERE a < 0"_s;
    ASSERT_TRUE(database->UpdateView(view, *copy));
    // The listed object itself takes the new name and stays the one found under it, so pointers to
    // it remain valid after the edit.
    EXPECT_EQ(view->Name, u"w"_s);
    EXPECT_EQ(Views(), QStringList{u"w"_s});
    // The fixture's table holds 1 and -1, so the answer -1 proves that the new condition a < 0 is
    // in force and not the old one.
    EXPECT_EQ(side.Value(u"SELECT a FROM `%1`.w"_s.arg(db.Name())), u"-1"_s);
    EXPECT_EQ(database->TableByName(u"w"_s), view);
    EXPECT_EQ(database->TableByName(u"v"_s), nullptr);

    // A SELECT the server refuses: the view stays under its old name with its old definition.
    const QString renamed = ShowCreate(u"w"_s);
    // A new copy, because the first was made when the view was still called v.
    copy = Copy(*view);
    copy->Name = u"x"_s;
    copy->Details->Stmt = u"SELECT a FROM missing_table"_s;
    {
        // Collects the codes of errors shown while it is in scope, so the block limits it to this
        // one update. 1146 is the server's code for a table that does not exist.
        ShownErrors shown;
        EXPECT_FALSE(database->UpdateView(view, *copy));
        EXPECT_EQ(shown.codes, std::vector<int>{1146});
    }
    EXPECT_EQ(Views(), QStringList{u"w"_s});
    EXPECT_EQ(ShowCreate(u"w"_s), renamed);
    EXPECT_EQ(view->Name, u"w"_s);
    EXPECT_NE(before, renamed);
}

// With the real version a view is renamed by RENAME TABLE. With 50013 it is created under the new
// name from its own definition, and the old one is dropped.
TEST_F(ViewStatementsTest, RenamingAViewOnServersWithoutRenameMakesItAgain)
{
    side.Query(u"CREATE VIEW `%1`.v AS SELECT a FROM `%1`.t"_s.arg(db.Name()));
    TCView *view = Listed(u"v"_s);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(database->RenameTable(view, u"v2"_s));
    EXPECT_EQ(Sent(u"RENAME TABLE `"_s + db.Name() + u"`.`v` TO `"_s + db.Name() + u"`.`v2`"_s), 1);
    EXPECT_EQ(Views(), QStringList{u"v2"_s});

    const int version = connection->ServerVersion;
    connection->ServerVersion = 50013;
    // The result is held back and asserted only after the version is restored, because a failing
    // ASSERT leaves the test at once.
    const bool renamed = database->RenameTable(view, u"v3"_s);
    connection->ServerVersion = version;
    ASSERT_TRUE(renamed);
    EXPECT_EQ(view->Name, u"v3"_s);
    EXPECT_EQ(Views(), QStringList{u"v3"_s});
    // Made first, dropped after.
    const QString log = connection->Monitor->CacheText();
    // indexOf gives -1 for a text that is not found. The first check rules that out for the
    // CREATE, and a DROP position beyond it shows both that the DROP was sent and that it came
    // later. In the other order, a failing CREATE would lose the view.
    const qsizetype create = log.indexOf(u"CREATE ALGORITHM=UNDEFINED VIEW `"_s + db.Name() + u"`.`v3`"_s);
    const qsizetype drop = log.indexOf(u"DROP VIEW `"_s + db.Name() + u"`.`v2`"_s);
    EXPECT_GE(create, 0);
    EXPECT_GT(drop, create);
    // The view has no condition, so it must return both rows of the fixture's table.
    EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM `%1`.v3"_s.arg(db.Name())), u"2"_s);
}

} // namespace
