#include "model/Event.h"
#include "model/Function.h"
#include "model/Procedure.h"
#include "model/Trigger.h"
#include "model/View.h"
#include "tests/model/TableFixture.h"

#include <functional>

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

// Views, routines, triggers and events made under their own SQL mode and character set, with
// backslashes and LF line ends in their bodies.
class StoredObjectTest : public TableFixture {
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        Run(u"CREATE TABLE t (v VARCHAR(20))"_s);
        Run(u"SET SESSION sql_mode='PIPES_AS_CONCAT'"_s);
        Run(u"CREATE PROCEDURE p()\nBEGIN\n  SELECT 'a' || 'b' AS ab, '\\\\' AS s;\nEND"_s);
        Run(u"CREATE FUNCTION f() RETURNS VARCHAR(10) DETERMINISTIC\nRETURN 'x' || '\\\\'"_s);
        Run(u"CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW\nSET NEW.v = REPLACE(NEW.v, '\\\\', '/')"_s);
        Run(u"CREATE EVENT ev ON SCHEDULE EVERY 1 DAY STARTS '2030-01-01 00:00:00' DISABLE DO\nSET @x = 'a' || '\\\\'"_s);
        Run(u"SET SESSION sql_mode=DEFAULT"_s);
        Run(u"SET NAMES latin1"_s);
        Run(u"CREATE VIEW v AS SELECT 'x' AS l"_s);
        Run(u"SET NAMES utf8mb4"_s);
    }

    // A copy of the routine made from the text the model read, the routine dropped and the
    // copy added.
    template <class Kind> bool RoutineAgain(Kind *routine)
    {
        Kind copy(database);
        copy.Assign(*routine);
        copy.SetSource(copy.GetSource(false));
        Run(u"DROP "_s + RoutineTypeToStr(copy.RoutineType, copy.Name) + u' ' + copy.Name);
        return database->AddRoutine(copy);
    }

    // The server's definition with its settings (the creation time aside).
    QString Definition(const QString &kind, const QString &database, const QString &name)
    {
        const auto rows = side.Query(u"SHOW CREATE %1 `%2`.`%3`"_s.arg(kind, database, name));
        if (rows.empty())
            return {};
        QStringList row = rows.at(0);
        if (kind == u"TRIGGER"_s)
            row.removeAt(6); // Created
        return row.join(u" | "_s);
    }
};

TEST_F(StoredObjectTest, CreatedAgainFromTheirOwnTextTheyStayByteForByte)
{
    const struct {
        QString kind, name;
        // Drops the object and creates it again through the model from what the model read.
        std::function<bool()> again;
    } cases[] = {
        {u"PROCEDURE"_s, u"p"_s, [this] { return RoutineAgain<TCProcedure>(database->ProcedureByName(u"p"_s)); }},
        {u"FUNCTION"_s, u"f"_s, [this] { return RoutineAgain<TCFunction>(database->FunctionByName(u"f"_s)); }},
        {u"TRIGGER"_s, u"tr"_s,
         [this] {
             TCTrigger *trigger = database->TriggerByName(u"tr"_s);
             const QString text = trigger->GetSource(false);
             const TCObjectSettings settings = trigger->Settings;
             Run(u"DROP TRIGGER tr"_s);
             return database->UseDatabase() && database->RunSQLUnder(settings, text);
         }},
        {u"EVENT"_s, u"ev"_s,
         [this] {
             TCEvent copy(database);
             copy.Assign(*database->EventByName(u"ev"_s));
             Run(u"DROP EVENT ev"_s);
             return database->AddEvent(copy);
         }},
        {u"VIEW"_s, u"v"_s,
         [this] {
             TCView copy(database, u"v"_s);
             copy.Assign(*database->ViewByName(u"v"_s), true);
             copy.GetDetails();
             Run(u"DROP VIEW v"_s);
             return database->AddView(copy);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        const QString before = Definition(c.kind, db.Name(), c.name);
        ASSERT_FALSE(before.isEmpty());
        EXPECT_TRUE(c.again()) << connection->LastErrorMessage.toStdString();
        EXPECT_EQ(Definition(c.kind, db.Name(), c.name).toStdString(), before.toStdString());
        connection->Invalidate();
        database = connection->DatabaseByName(db.Name());
    }
    // The trigger's body kept its backslash, and the session its own settings.
    Run(u"INSERT INTO t VALUES ('a\\\\b')"_s);
    EXPECT_EQ(side.Value(u"SELECT v FROM t"_s), u"a/b"_s);
    EXPECT_EQ(side.Value(u"SELECT @@SESSION.sql_mode"_s), side.Value(u"SELECT @@GLOBAL.sql_mode"_s));
}

// A clone in the same database and a copy into a database of another connection run as the
// original did.
TEST_F(StoredObjectTest, ClonesAndCopiesKeepTheirSqlMode)
{
    TestDatabase target;
    TCConnection other(session_, [](TSSession &, bool) { return true; });
    bool cancelled = false;
    ASSERT_TRUE(other.Connect(target.Name(), cancelled));
    TCDatabase *into = other.DatabaseByName(target.Name());
    ASSERT_NE(into, nullptr);
    TCProcedure *p = database->ProcedureByName(u"p"_s);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(database->CloneRoutine(*p, u"p2"_s));
    ASSERT_TRUE(into->CloneRoutine(*database->ProcedureByName(u"p"_s), u"p"_s));

    const QString original = Definition(u"PROCEDURE"_s, db.Name(), u"p"_s);
    QString clone = Definition(u"PROCEDURE"_s, db.Name(), u"p2"_s);
    EXPECT_EQ(clone.replace(u"p2"_s, u"p"_s).toStdString(), original.toStdString());
    EXPECT_EQ(Definition(u"PROCEDURE"_s, target.Name(), u"p"_s).toStdString(), original.toStdString());
    for (const QString &call : {u"CALL `%1`.p2()"_s.arg(db.Name()), u"CALL `%1`.p()"_s.arg(target.Name())})
        EXPECT_EQ(side.Query(call).at(0).at(0), u"ab"_s) << call.toStdString();
}

} // namespace
