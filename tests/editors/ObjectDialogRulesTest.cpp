// The OK rules of the partition, trigger and database editors, and the database size text.

#include "editors/ObjectDialogRules.h"

#include <gtest/gtest.h>

namespace {

using namespace vx;
using namespace Qt::StringLiterals;

TEST(ObjectDialogRulesTest, APartitionNeedsAnExpressionAndAFreeName)
{
    const QStringList taken{u"p0"_s, u"p1"_s};
    const struct {
        QString name, expression, ownName;
        bool lowerCaseNames;
        bool expected;
    } cases[] = {
        {u"p2"_s, QString(), QString(), false, false},
        {QString(), u"10"_s, QString(), false, true},
        {u"p2"_s, u"10"_s, QString(), false, true},
        {u"p1"_s, u"10"_s, QString(), false, false},
        // Another partition's name in other case: taken only under lower-case names.
        {u"P1"_s, u"10"_s, QString(), false, true},
        {u"P1"_s, u"10"_s, QString(), true, false},
        // Its own name, in any case.
        {u"p1"_s, u"10"_s, u"p1"_s, false, true},
        {u"P1"_s, u"10"_s, u"p1"_s, true, true},
        {u"p0"_s, u"10"_s, u"p1"_s, false, false},
    };
    for (const auto &c : cases) {
        TPartitionInput input{c.name, c.expression, c.ownName, c.lowerCaseNames, taken};
        EXPECT_EQ(PartitionOkAllowed(input), c.expected)
            << c.name.toStdString() << " / " << c.expression.toStdString() << " / " << c.lowerCaseNames;
    }
}

TEST(ObjectDialogRulesTest, ATriggerRunsOneStatementThatIsNoCreateTrigger)
{
    const struct {
        QString text;
        bool expected;
    } cases[] = {
        {u"SET NEW.a = 1"_s, true},
        {u"SET NEW.a = 1;"_s, true},
        {u"SET NEW.a = 1; SET NEW.b = 2"_s, false},
        {u"BEGIN\n  SET NEW.a = 1;\n  SET NEW.b = 2;\nEND"_s, true},
        {u"create  trigger x before insert on t for each row set new.a = 1"_s, false},
        {u"CREATE\r\nTRIGGER x BEFORE INSERT ON t FOR EACH ROW SET NEW.a = 1"_s, false},
        {u"Create Trigger"_s, false},
        {u"   "_s, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TriggerStatementAllowed(c.text), c.expected) << c.text.toStdString();
}

TEST(ObjectDialogRulesTest, ATriggerNameIsFreeInAnyCaseOrTheTriggersOwn)
{
    const QStringList taken{u"tr_a"_s, u"tr_b"_s};
    const QString statement = u"SET NEW.a = 1"_s;
    const struct {
        QString name;
        bool isNew;
        QString ownName;
        bool lowerCaseNames;
        bool expected;
    } cases[] = {
        {u"tr_c"_s, true, QString(), false, true},
        {QString(), true, QString(), false, false},
        {u"TR_A"_s, true, QString(), false, false},
        {u"tr_a"_s, false, u"tr_a"_s, false, true},
        // Its own name in other case only under lower-case names.
        {u"TR_A"_s, false, u"tr_a"_s, false, false},
        {u"TR_A"_s, false, u"tr_a"_s, true, true},
        // Another trigger's name in other case.
        {u"TR_B"_s, false, u"tr_a"_s, false, false},
    };
    for (const auto &c : cases) {
        TTriggerInput input{c.name, statement, c.isNew, c.ownName, c.lowerCaseNames, taken, {}};
        EXPECT_EQ(TriggerOkAllowed(input), c.expected) << c.name.toStdString() << " new " << c.isNew;
    }
    EXPECT_FALSE(TriggerOkAllowed({u"tr_c"_s, u"SET NEW.a = 1; SET NEW.b = 1"_s, true, QString(), false, taken, {}}));
}

TEST(ObjectDialogRulesTest, AnExistingDatabaseIsRenamedOnlyWhereTheServerCan)
{
    const struct {
        bool isNew;
        int version;
        bool mariaDB;
        bool expected;
    } cases[] = {
        {true, 101106, true, true},      {false, 101106, true, false}, {false, 50106, false, false},
        {false, 50107, false, true},     {false, 50122, false, true},  {false, 50123, false, false},
        {false, 50110, true, false},     {false, 80030, false, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DatabaseNameEditable(c.isNew, c.version, c.mariaDB), c.expected)
            << c.version << " mariadb " << c.mariaDB << " new " << c.isNew;
}

TEST(ObjectDialogRulesTest, TheDatabaseSizeTakesTheLargestUnitBelowTenThousand)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    ASSERT_EQ(german.groupSeparator(), u"."_s);
    const struct {
        qint64 kib;
        QString expected;
    } cases[] = {
        {0, u"0 KB"_s},
        {10239, u"10.239 KB"_s},
        {10240, u"10 MB"_s},
        {10485759, u"10.239 MB"_s},
        {10485760, u"10 GB"_s},
        {qint64(20000) * 1024 * 1024, u"20.000 GB"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DatabaseSizeText(c.kib, german), c.expected) << c.kib;
}

} // namespace
