// The account editors' rules without a window: privilege boxes by scope and version, colliding
// rights, the OK rules of the user, host entry and host row dialogs, and limits as typed.

#include "editors/AccountDialogRules.h"
#include "model/UserRight.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;

TEST(AccountRules, PrivilegeBoxesFollowTheServersScopesAndVersions)
{
    struct Case {
        TCPrivilege privilege;
        TCPrivilegeScope scope;
        int version;
        bool enabled, stored;
    };
    const Case cases[] = {
        // Version gates: routine privileges from 5.0.3, CREATE USER only globally.
        {prAlterRoutine, psGlobal, 50002, false, true},
        {prAlterRoutine, psGlobal, 50003, true, true},
        {prAlterRoutine, psDatabase, 50003, true, true},
        {prCreateRoutine, psDatabase, 50002, false, true},
        {prCreateUser, psGlobal, 50003, true, true},
        {prCreateUser, psDatabase, 101100, false, false},
        {prTrigger, psTable, 50105, false, true},
        {prTrigger, psTable, 50106, true, true},
        // What the server holds on a database or table is offered and kept there.
        {prExecute, psDatabase, 101100, true, true},
        {prExecute, psTable, 101100, false, false},
        {prAlter, psTable, 101100, true, true},
        {prCreate, psTable, 101100, true, true},
        {prDrop, psTable, 101100, true, true},
        {prIndex, psTable, 101100, true, true},
        {prGrantOption, psTable, 101100, true, true},
        {prCreateView, psTable, 101100, true, true},
        {prShowView, psTable, 101100, true, true},
        {prAlter, psColumn, 101100, false, false},
        {prSuper, psDatabase, 101100, false, false},
        {prFile, psGlobal, 0, true, true},
        {prSelect, psColumn, 0, true, true},
        {prUpdate, psColumn, 40000, true, true},
        {prDelete, psColumn, 101100, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << PrivilegeInfo(c.privilege).Keyword.toString().toStdString() << " scope " << int(c.scope)
                                        << " version " << c.version);
        EXPECT_EQ(PrivilegeBoxEnabled(c.privilege, c.scope, c.version), c.enabled);
        EXPECT_EQ(PrivilegeStoredAt(c.privilege, c.scope), c.stored);
    }
    // A column holds exactly the four column privileges.
    int column = 0;
    for (const TPrivilegeBox &box : PrivilegeBoxes())
        column += PrivilegeBoxEnabled(box.Privilege, psColumn, 101100);
    EXPECT_EQ(column, 4);
    EXPECT_EQ(PrivilegeBoxes().size(), size_t(PrivilegeCount));
    // A box ticked at a wider scope goes only where the new scope cannot hold it.
    EXPECT_TRUE(PrivilegeKept(true, prSelect, psDatabase));
    EXPECT_FALSE(PrivilegeKept(true, prSuper, psDatabase));
    EXPECT_FALSE(PrivilegeKept(false, prSelect, psGlobal));
}

TCUserRight Right(const QString &database, const QString &table, const QString &field, const QString &host)
{
    TCUserRight right;
    right.Database = database;
    right.Table = table;
    right.Field = field;
    right.Host = host;
    return right;
}

TEST(AccountRules, RightsCollideOnlyWithinOneScope)
{
    struct Case {
        TCUserRight a, b;
        bool overlap;
    };
    const Case cases[] = {
        {Right({}, {}, {}, {}), Right({}, {}, {}, {}), true},
        {Right({}, {}, {}, u"h1"_s), Right({}, {}, {}, u"H1"_s), true},
        {Right({}, {}, {}, u"h1"_s), Right({}, {}, {}, {}), false},
        {Right(u"db"_s, {}, {}, {}), Right(u"DB"_s, {}, {}, {}), true},
        // A database right beside a table right of the same database: the server has both.
        {Right(u"db"_s, {}, {}, {}), Right(u"db"_s, u"t"_s, {}, {}), false},
        {Right(u"db"_s, u"t"_s, {}, {}), Right(u"db"_s, u"t"_s, u"a"_s, {}), false},
        {Right(u"db"_s, u"t"_s, u"a"_s, {}), Right(u"db"_s, u"t"_s, u"A"_s, {}), true},
        {Right(u"db"_s, u"t"_s, u"a"_s, {}), Right(u"db"_s, u"t"_s, u"b"_s, {}), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RightsOverlap(c.a, c.b), c.overlap) << c.a.GetCaption().toStdString() << " / " << c.b.GetCaption().toStdString();
        EXPECT_EQ(RightsOverlap(c.b, c.a), c.overlap);
    }
}

TEST(AccountRules, OkRulesOfTheAccountDialogs)
{
    struct UserCase {
        TUserInput input;
        bool ok;
    };
    const UserCase users[] = {
        {{u"ann"_s, {}, true, {}, 1, true}, true},
        {{u"ann"_s, {}, true, {}, 0, true}, false},     // no right yet
        {{u"  "_s, {}, true, {}, 1, true}, false},      // no name
        {{u"ann"_s, {}, true, u"ann"_s, 1, true}, false}, // taken
        {{u"ANN"_s, u"ann"_s, false, u"ann"_s, 1, true}, true}, // its own name in other letters
        {{u"bob"_s, u"ann"_s, false, u"bob"_s, 1, true}, false}, // another account's name
        {{u"ann"_s, {}, true, {}, 1, false}, false},
    };
    for (const UserCase &c : users)
        EXPECT_EQ(UserOkAllowed(c.input), c.ok) << c.input.name.toStdString() << " " << c.input.foundName.toStdString();

    EXPECT_TRUE(UserHostOkAllowed(u"h2"_s, {u"h1"_s}, true));
    EXPECT_FALSE(UserHostOkAllowed(u" H1 "_s, {u"h1"_s}, true));
    EXPECT_FALSE(UserHostOkAllowed(QString(), {QString()}, true));
    EXPECT_FALSE(UserHostOkAllowed(u"h2"_s, {u"h1"_s}, false));

    struct HostCase {
        THostRowInput input;
        bool ok;
    };
    const std::vector<std::pair<QString, QString>> rows{{u"h1"_s, QString()}, {u"h2"_s, u"db"_s}};
    const HostCase hosts[] = {
        {{true, {}, true, {}, rows}, true},
        {{false, {}, true, {}, rows}, false},          // database scope without a name
        {{true, {}, false, {}, rows}, false},          // one host without a name
        {{true, {}, false, u"H1"_s, rows}, false},     // h1 has its all-databases row
        {{false, u"db"_s, false, u"h1"_s, rows}, true},
        {{false, u"DB"_s, false, u"h2"_s, rows}, false},
    };
    for (const HostCase &c : hosts)
        EXPECT_EQ(HostOkAllowed(c.input), c.ok) << c.input.host.toStdString() << " " << c.input.database.toStdString();
}

TEST(AccountRules, LimitsAndNameLengths)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        QString text;
        std::optional<quint64> value;
    };
    const Case cases[] = {
        {u""_s, 0}, {u"  "_s, 0}, {u"1.000"_s, 1000}, {u"12"_s, 12}, {u"1,5"_s, std::nullopt},
        {u"-1"_s, std::nullopt}, {u"12a"_s, std::nullopt}, {u"."_s, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LimitValue(c.text, german), c.value) << c.text.toStdString();
    EXPECT_EQ(LimitValue(u"1,000"_s, QLocale::c()), 1000u);

    EXPECT_EQ(UserNameLimit(101100, 0), 128);
    EXPECT_EQ(UserNameLimit(50000, 0), 16);
    // A loaded name is never cut.
    EXPECT_EQ(UserNameLimit(50000, 20), 20);
}

} // namespace
} // namespace vx
