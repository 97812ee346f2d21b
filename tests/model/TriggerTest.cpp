/*
 * Checks how triggers are written as SQL, read into a database's list, and added, replaced and
 * deleted on a live server. Every test starts from the table t that the fixture creates. Changes
 * go through the model's database object, while results are mostly read back from
 * information_schema over `side`, so the model's own list does not have to vouch for itself. The
 * list is loaded on first use and dropped after a change, which is why tests look a trigger up
 * again by name before each step. Tests that overwrite connection->ServerVersion to reach another
 * version's text put the real value back before they go on.
 */
#include "model/Trigger.h"
#include "access/Errors.h"
#include "access/MySQLMonitor.h"
#include "model/ObjectStatements.h"
#include "model/Triggers.h"
#include "tests/model/TableFixture.h"

#include <typeindex>

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

class TriggerTest : public TableFixture {
protected:
    // The base class has to set up first, since Run needs the connection and database it prepares.
    // Table t is then there for every test, and y is the column the sibling triggers write to.
    void SetUp() override
    {
        TableFixture::SetUp();
        Run(u"CREATE TABLE t (x INT, y INT)"_s);
    }
    // Expected texts escape the schema name with the model's own function, so they hold whatever
    // name the test database was given.
    QString Q(const QString &name) const { return database->EscapeIdentifier(name); }
    // name → its place among its siblings, as the server keeps it.
    QMap<QString, QString> Orders()
    {
        // The server counts ACTION_ORDER from 1 separately for each table, timing and event. Two
        // names may therefore share a place, which is why the map is keyed by name. Places stay
        // strings, as the query returns them.
        QMap<QString, QString> orders;
        for (const QStringList &row :
             side.Query(u"SELECT TRIGGER_NAME, ACTION_ORDER FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA='%1'"_s
                            .arg(db.Name())))
            orders.insert(row.at(0), row.at(1));
        return orders;
    }
    QString Body(const QString &name)
    {
        // ACTION_STATEMENT holds only what follows FOR EACH ROW, without a FOLLOWS or PRECEDES
        // clause, so it can be compared directly with the Stmt that was written.
        return side.Value(u"SELECT ACTION_STATEMENT FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA='%1' AND "
                          "TRIGGER_NAME='%2'"_s.arg(db.Name(), name));
    }
    // Three BEFORE INSERT triggers on t, in this order.
    void ThreeSiblings()
    {
        // A trigger created without a place goes last among its siblings, so these get places 1, 2
        // and 3. The number each body assigns equals the last character of the trigger's name,
        // which later checks use to tell the bodies apart.
        Run(u"CREATE TRIGGER tr1 BEFORE INSERT ON t FOR EACH ROW SET NEW.y = 1"_s);
        Run(u"CREATE TRIGGER tr2 BEFORE INSERT ON t FOR EACH ROW SET NEW.y = 2"_s);
        Run(u"CREATE TRIGGER tr3 BEFORE INSERT ON t FOR EACH ROW SET NEW.y = 3"_s);
    }
    // A working copy of a listed trigger.
    std::unique_ptr<TCTrigger> Copy(const QString &name)
    {
        // EXPECT does not leave the function, so a name that is not listed still returns an empty
        // copy instead of reading through null. Tests edit the copy because UpdateTrigger needs
        // the listed trigger unchanged as the old state.
        TCTrigger *trigger = database->TriggerByName(name);
        EXPECT_NE(trigger, nullptr) << name.toStdString();
        auto copy = std::make_unique<TCTrigger>(database);
        if (trigger)
            copy->Assign(*trigger);
        return copy;
    }
};

TEST_F(TriggerTest, TextsWrittenFromTheParts)
{
    const int version = connection->ServerVersion;
    TCTrigger trigger(database);
    // A new trigger.
    EXPECT_EQ(trigger.Timing, tmAfter);
    EXPECT_EQ(trigger.Event, teInsert);
    // Zero means no place among siblings, so the texts built below carry neither FOLLOWS nor
    // PRECEDES.
    EXPECT_EQ(trigger.ActionOrder, 0);

    trigger.Name = u"tr"_s;
    // The dot belongs to the name: the table must come out quoted as one identifier and not be
    // split into schema and table.
    trigger.TableName = u"a.b"_s;
    trigger.Timing = tmBefore;
    trigger.Event = teUpdate;
    trigger.Stmt = u"SET NEW.x = 1"_s;
    // The schema is written before both the trigger and the table, so the statement does not
    // depend on the current database. Stmt has no semicolon of its own; the text adds it.
    const QString body = u" TRIGGER "_s + Q(db.Name()) + u".`tr` BEFORE UPDATE ON "_s + Q(db.Name()) +
                         u".`a.b`\r\n  FOR EACH ROW SET NEW.x = 1;\r\n"_s;
    // The DEFINER clause starts with version 50017: the same definer gives nothing at 50016. An
    // empty definer gives no clause either, and one without "@" is written as a single quoted name
    // with no host.
    struct Case {
        int version;
        const char16_t *definer;
        const char16_t *clause;
    } cases[] = {
        {50016, u"u@h", u""},
        {50017, u"u@h", u" DEFINER='u'@'h'"},
        {50017, u"", u""},
        {100203, u"role_x", u" DEFINER='role_x'"},
        // Cut at the last "@": the host never holds one.
        {100203, u"me@home@%", u" DEFINER='me@home'@'%'"},
        {100203, u"o'k@h", u" DEFINER='o\\'k'@'h'"},
    };
    for (const Case &c : cases) {
        connection->ServerVersion = c.version;
        trigger.Definer = QString::fromUtf16(c.definer);
        EXPECT_EQ(trigger.GetSource(false), u"CREATE"_s + QString::fromUtf16(c.clause) + body)
            << c.version << ' ' << trigger.Definer.toStdString();
    }
    connection->ServerVersion = version;

    trigger.Definer.clear();
    // With true the same CREATE text is preceded by a DROP of the trigger, as a separate
    // statement. The definer was cleared, so CREATE is followed directly by TRIGGER.
    EXPECT_EQ(trigger.GetSource(true),
              u"DROP TRIGGER "_s + Q(db.Name()) + u".`tr`;\r\nCREATE"_s + body);
    // A definer as an account, for every stored object.
    EXPECT_EQ(DefinerSQL(*database, u"root@localhost"_s), u"'root'@'localhost'"_s);
}

TEST_F(TriggerTest, ListReadsThePartsAndThePlaces)
{
    ThreeSiblings();
    Run(u"CREATE TRIGGER tr4 AFTER DELETE ON t FOR EACH ROW SET @n = @n + 1"_s);
    std::vector<std::type_index> heard;
    int client = 0;
    // The client is registered before Count, because that first access is what loads the list and
    // sends the news. It is unregistered right after the counting, since the callback writes to a
    // local vector by reference.
    connection->RegisterEventClient(&client, [&](const TCClientEvent &e) { heard.push_back(e.ItemClass); }, {});
    ASSERT_EQ(database->Triggers->Count(), 4);
    // One piece of news for the list, not one per trigger.
    EXPECT_EQ(heard.size(), 1u);
    connection->UnRegisterEventClient(&client);

    // The lookup ignores letter case, while Name keeps the spelling the server reported.
    TCTrigger *lone = database->TriggerByName(u"TR4"_s);
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(lone->Name, u"tr4"_s);
    EXPECT_EQ(lone->TableName, u"t"_s);
    EXPECT_EQ(lone->Timing, tmAfter);
    EXPECT_EQ(lone->Event, teDelete);
    EXPECT_EQ(lone->Stmt, u"SET @n = @n + 1"_s);
    EXPECT_TRUE(lone->Definer.contains(u'@'));
    // The server gives even a lone trigger place 1. With no sibling to refer to, its text names
    // none.
    EXPECT_EQ(lone->ActionOrder, 1);
    EXPECT_FALSE(lone->Source.contains(u"FOLLOWS"_s) || lone->Source.contains(u"PRECEDES"_s));

    // Each kept text names its neighbour, written once all were read.
    EXPECT_TRUE(database->TriggerByName(u"tr1"_s)->Source.contains(u"FOR EACH ROW PRECEDES `tr2` SET"_s));
    // The first trigger has nothing before it and so points forward, tr1 PRECEDES tr2. The later
    // ones point back to the trigger just before them: tr2 FOLLOWS tr1, tr3 FOLLOWS tr2.
    EXPECT_TRUE(database->TriggerByName(u"tr2"_s)->Source.contains(u"FOR EACH ROW FOLLOWS `tr1` SET"_s));
    EXPECT_TRUE(database->TriggerByName(u"tr3"_s)->Source.contains(u"FOR EACH ROW FOLLOWS `tr2` SET"_s));

    // Servers that keep one trigger per timing and event know no places.
    const int version = connection->ServerVersion;
    // 100202 is just below 10.2.3, where MariaDB began to allow several triggers for one timing
    // and event. GetSource builds the text at the call, so the changed version affects a trigger
    // that is already listed.
    connection->ServerVersion = 100202;
    EXPECT_FALSE(database->TriggerByName(u"tr2"_s)->GetSource(false).contains(u"FOLLOWS"_s));
    connection->ServerVersion = version;

    EXPECT_EQ(database->TriggerByName(u"none"_s), nullptr);
    EXPECT_EQ(database->TriggerByName(QString()), nullptr);
}

// For a script that creates the siblings in their order: the server's text with no place added
// (the list's texts name a neighbour), or the parts' text without one.
TEST_F(TriggerTest, TextsForCreationInOrderNameNoSibling)
{
    ThreeSiblings();
    // tr0 is created last but placed first, so place and creation order differ. Its clause also
    // stands on a line of its own, while the text expected below has a single space at that spot.
    Run(u"CREATE TRIGGER tr0 BEFORE INSERT ON t FOR EACH ROW\n  PRECEDES tr1 SET NEW.y = 0"_s);
    ASSERT_EQ(Orders().value(u"tr0"_s), u"1"_s);
    for (const QString &name : {u"tr0"_s, u"tr1"_s, u"tr2"_s, u"tr3"_s}) {
        SCOPED_TRACE(name.toStdString());
        const TCTrigger *trigger = database->TriggerByName(name);
        ASSERT_NE(trigger, nullptr);
        const QString text = trigger->CreateInOrderText();
        EXPECT_FALSE(text.contains(u"PRECEDES"_s) || text.contains(u"FOLLOWS"_s)) << text.toStdString();
        EXPECT_TRUE(text.startsWith(u"CREATE DEFINER="_s)) << text.toStdString();
        // The last character of the name is the number the body assigns, so tr2 must end in "SET
        // NEW.y = 2;".
        EXPECT_TRUE(text.endsWith(u" FOR EACH ROW SET NEW.y = "_s + name.back() + u';')) << text.toStdString();
    }
    // A trigger written from its parts, with a place its other text names.
    TCTrigger fresh(database);
    fresh.Name = u"tr9"_s;
    fresh.TableName = u"t"_s;
    fresh.Timing = tmBefore;
    // Place 2 means right behind the sibling at place 1, which is tr0 by now. Event keeps its
    // default, teInsert, and that puts the trigger among the BEFORE INSERT siblings.
    fresh.ActionOrder = 2;
    fresh.Stmt = u"SET NEW.y = 9"_s;
    EXPECT_TRUE(fresh.GetSource(false).contains(u"FOLLOWS `tr0` SET"_s));
    EXPECT_EQ(fresh.CreateInOrderText(), u"CREATE TRIGGER "_s + Q(db.Name()) + u".`tr9` BEFORE INSERT ON "_s +
                                             Q(db.Name()) + u".`t`\r\n  FOR EACH ROW SET NEW.y = 9;\r\n"_s);
}

TEST_F(TriggerTest, EditedTriggersKeepTheirPlace)
{
    ThreeSiblings();
    const QMap<QString, QString> orders{{u"tr1"_s, u"1"_s}, {u"tr2"_s, u"2"_s}, {u"tr3"_s, u"3"_s}};
    ASSERT_EQ(Orders(), orders);
    for (const QString &name : {u"tr1"_s, u"tr2"_s, u"tr3"_s}) {
        std::unique_ptr<TCTrigger> copy = Copy(name);
        copy->Stmt = u"SET NEW.y = 10"_s;
        // A replaced trigger created without a place would go last: editing tr1 would give tr2,
        // tr3, tr1. First, middle and last are each tried, because the first has no predecessor to
        // follow.
        ASSERT_TRUE(database->UpdateTrigger(database->TriggerByName(name), *copy)) << name.toStdString();
        EXPECT_EQ(Orders(), orders) << name.toStdString();
        EXPECT_EQ(Body(name), u"SET NEW.y = 10"_s);
        // The list is read again on next use.
        EXPECT_FALSE(database->Triggers->Loaded());
    }
}

TEST_F(TriggerTest, CompoundBodiesGoInOnePiece)
{
    Run(u"CREATE TRIGGER tc BEFORE INSERT ON t FOR EACH ROW BEGIN\n  SET NEW.x = 1;\n  SET NEW.y = 2;\nEND"_s);
    std::unique_ptr<TCTrigger> copy = Copy(u"tc"_s);
    // Only the second inner statement changes. The semicolons inside BEGIN and END must not split
    // the statement, as a cut at the first one would send a block without its END.
    copy->Stmt.replace(u"NEW.y = 2"_s, u"NEW.y = 3"_s);
    ASSERT_TRUE(database->UpdateTrigger(database->TriggerByName(u"tc"_s), *copy));
    EXPECT_EQ(Body(u"tc"_s), u"BEGIN\n  SET NEW.x = 1;\n  SET NEW.y = 3;\nEND"_s);
}

TEST_F(TriggerTest, FailedReplacementPutsTheOldTriggerBackInItsPlace)
{
    ThreeSiblings();
    for (const QString &name : {u"tr1"_s, u"tr2"_s}) {
        std::unique_ptr<TCTrigger> copy = Copy(name);
        // Table t has no column nope, so the server refuses the new trigger at a point where the
        // old one must already have made room for it.
        copy->Stmt = u"SET NEW.nope = 1"_s;
        // While this object lives, errors are collected in codes instead of being thrown. It ends
        // with each round of the loop, which is why the last update of this test throws.
        ShownErrors shown;
        EXPECT_FALSE(database->UpdateTrigger(database->TriggerByName(name), *copy));
        ASSERT_FALSE(shown.codes.empty());
        // The caller reads why the change failed, not how the old trigger came back.
        EXPECT_EQ(connection->LastError, shown.codes.front());
        EXPECT_NE(connection->LastError, 0);
        EXPECT_EQ(Orders(), (QMap<QString, QString>{{u"tr1"_s, u"1"_s}, {u"tr2"_s, u"2"_s}, {u"tr3"_s, u"3"_s}}));
        EXPECT_EQ(Body(name), name == u"tr1"_s ? u"SET NEW.y = 1"_s : u"SET NEW.y = 2"_s);
    }
    // Where no handler shows the error it is raised, and the trigger is back all the same.
    std::unique_ptr<TCTrigger> copy = Copy(u"tr1"_s);
    copy->Stmt = u"SET NEW.nope = 1"_s;
    EXPECT_THROW(database->UpdateTrigger(database->TriggerByName(u"tr1"_s), *copy), EMySQLError);
    EXPECT_EQ(Orders(), (QMap<QString, QString>{{u"tr1"_s, u"1"_s}, {u"tr2"_s, u"2"_s}, {u"tr3"_s, u"3"_s}}));
    EXPECT_EQ(Body(u"tr1"_s), u"SET NEW.y = 1"_s);
}

TEST_F(TriggerTest, RenamedAndMovedTriggers)
{
    ThreeSiblings();
    std::unique_ptr<TCTrigger> renamed = Copy(u"tr2"_s);
    renamed->Name = u"tr2b"_s;
    ASSERT_TRUE(database->UpdateTrigger(database->TriggerByName(u"tr2"_s), *renamed));
    EXPECT_EQ(Orders(), (QMap<QString, QString>{{u"tr1"_s, u"1"_s}, {u"tr2b"_s, u"2"_s}, {u"tr3"_s, u"3"_s}}));

    // Among the triggers of another event its old place means nothing: it goes last.
    Run(u"CREATE TRIGGER tu1 BEFORE UPDATE ON t FOR EACH ROW SET NEW.y = 4"_s);
    Run(u"CREATE TRIGGER tu2 BEFORE UPDATE ON t FOR EACH ROW SET NEW.y = 5"_s);
    std::unique_ptr<TCTrigger> moved = Copy(u"tr1"_s);
    moved->Event = teUpdate;
    ASSERT_TRUE(database->UpdateTrigger(database->TriggerByName(u"tr1"_s), *moved));
    EXPECT_EQ(side.Value(u"SELECT EVENT_MANIPULATION FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA='%1' AND "
                         "TRIGGER_NAME='tr1'"_s.arg(db.Name())),
              u"UPDATE"_s);
    // tr1 had place 1 among the INSERT triggers. It now stands third behind tu1 and tu2, and the
    // siblings it left close up: tr2b moves from 2 to 1 and tr3 from 3 to 2.
    EXPECT_EQ(Orders(), (QMap<QString, QString>{{u"tr1"_s, u"3"_s},
                                                {u"tr2b"_s, u"1"_s},
                                                {u"tr3"_s, u"2"_s},
                                                {u"tu1"_s, u"1"_s},
                                                {u"tu2"_s, u"2"_s}}));
}

TEST_F(TriggerTest, AddedTriggerOnATableWithADotInItsName)
{
    Run(u"CREATE TABLE `a.b` (x INT)"_s);
    // Another current database: the trigger still goes to its own.
    ASSERT_TRUE(connection->SelectDatabase(u"mysql"_s));
    // The trigger is made without a database. AddTrigger has to set it to the one it is called on,
    // since the name and the table are qualified with that schema.
    TCTrigger trigger(nullptr);
    trigger.Name = u"dotted"_s;
    trigger.TableName = u"a.b"_s;
    trigger.Timing = tmBefore;
    trigger.Stmt = u"SET NEW.x = NEW.x * 2"_s;
    ASSERT_TRUE(database->AddTrigger(trigger));
    EXPECT_EQ(trigger.Database, database);
    EXPECT_EQ(side.Value(u"SELECT EVENT_OBJECT_TABLE FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA='%1' AND "
                         "TRIGGER_NAME='dotted'"_s.arg(db.Name())),
              u"a.b"_s);
}

TEST_F(TriggerTest, DeletingTriggers)
{
    ThreeSiblings();
    EXPECT_FALSE(database->DeleteTrigger(nullptr));
    ASSERT_TRUE(database->DeleteTrigger(database->TriggerByName(u"tr3"_s)));
    EXPECT_FALSE(database->Triggers->Loaded());

    // Names match without regard to case and the unknown one is passed over without failing the
    // call. The statements use the listed spelling, and both drops go out together as one text.
    ASSERT_TRUE(database->DeleteTriggers({u"TR1"_s, u"unknown"_s, u"tr2"_s}));
    EXPECT_TRUE(Orders().isEmpty());
    EXPECT_EQ(Sent(u"DROP TRIGGER "_s + Q(db.Name()) + u".`tr1`;\r\nDROP TRIGGER "_s + Q(db.Name()) + u".`tr2`;"_s),
              1);
    EXPECT_FALSE(database->Triggers->Loaded());

    // A trigger gone behind the list's back fails the batch; the list is read again anyway.
    Run(u"CREATE TRIGGER tr5 AFTER INSERT ON t FOR EACH ROW SET @n = 1"_s);
    // Count loads the list while tr5 still exists. The DROP that follows runs past the model, so
    // the list keeps a trigger the server no longer has.
    ASSERT_EQ(database->Triggers->Count(), 1);
    Run(u"DROP TRIGGER tr5"_s);
    ShownErrors shown;
    EXPECT_FALSE(database->DeleteTriggers({u"tr5"_s}));
    EXPECT_EQ(shown.codes.size(), 1u);
    EXPECT_FALSE(database->Triggers->Loaded());
    EXPECT_EQ(database->Triggers->Count(), 0);
}

} // namespace
