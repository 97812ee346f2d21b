/*
 * Checks how scheduled events are listed, compared, written and dropped, against a live MySQL
 * server. Events are made either behind the model's back with Run or through the database object,
 * and results are read both from the model's list and, over the separate connection side, from
 * information_schema. Sent counts statements of the model's own connection, which is how a test
 * shows that something was cached or left unsent. An edit works on a copy: the listed event stays
 * as the old state, and the difference between the two decides which clauses go out.
 */
#include "model/Event.h"
#include "access/MySQLMonitor.h"
#include "model/Events.h"
#include "model/ObjectStatements.h"
#include "model/ValueTexts.h"
#include "tests/model/TableFixture.h"

#include <typeindex>

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

// Far enough ahead that no event of a test runs out (the scheduler is off anyway).
const QDateTime Later(QDate(2031, 3, 4), QTime(5, 6, 7));
// After Later, so that the two can serve as STARTS and ENDS of one event; the server refuses an
// end before the start.
const QDateTime Latest(QDate(2032, 1, 2), QTime(3, 4, 5));

class EventTest : public TableFixture {
protected:
    void SetUp() override
    {
        // Goes first, because the database used below is set up by the base fixture.
        TableFixture::SetUp();
        // Known already, so that statements do not first ask for the database's character set.
        database->SetDefaultCharset(u"utf8mb4"_s);
    }
    // A column of the event's information_schema row.
    QString Column(const QString &column, const QString &event)
    {
        // The names go between the quotes as they are, so callers pass plain ones such as e or
        // long_one. The answer bypasses the model and shows what the server stored.
        return side.Value(u"SELECT %1 FROM information_schema.EVENTS WHERE EVENT_SCHEMA='%2' AND EVENT_NAME='%3'"_s.arg(
            column, db.Name(), event));
    }
    // Count loads the list if it is not loaded, so after a Clear this shows the server's present
    // events, in list order.
    QStringList Names()
    {
        QStringList names;
        for (int i = 0; i < database->Events->Count(); ++i)
            names.append(database->Events->GetEvent(i)->Name);
        return names;
    }
    // A working copy of a listed event, as the editor makes it.
    std::unique_ptr<TCEvent> Copy(const QString &name)
    {
        TCEvent *event = database->EventByName(name);
        // EXPECT, since ASSERT cannot be used in a function that returns a value. For a missing
        // event the test fails but still gets an empty copy, never null.
        EXPECT_NE(event, nullptr) << name.toStdString();
        auto copy = std::make_unique<TCEvent>(database);
        if (event)
            copy->Assign(*event);
        return copy;
    }
};

TEST_F(EventTest, ListIsSortedWithoutRegardToCaseAndReadsEveryPart)
{
    Run(u"CREATE EVENT b ON SCHEDULE EVERY '36:0:0' HOUR_SECOND DO SELECT 2"_s);
    Run(u"CREATE EVENT A ON SCHEDULE EVERY '1:30' HOUR_MINUTE STARTS '2031-03-04 05:06:07' ON COMPLETION PRESERVE "
        "COMMENT 'first' DO SELECT 1"_s);
    Run(u"CREATE EVENT c ON SCHEDULE AT '2032-01-02 03:04:05' DISABLE DO BEGIN SELECT 3; END"_s);

    EXPECT_EQ(Names(), (QStringList{u"A"_s, u"b"_s, u"c"_s}));

    // Found although it was created as A: the look-up ignores case, as it does for B below.
    const TCEvent &a = *database->EventByName(u"a"_s);
    EXPECT_EQ(a.EventType, etMultiple);
    // Without the quotes that information_schema keeps around compound values.
    EXPECT_EQ(a.IntervalValue, u"1:30"_s);
    EXPECT_EQ(a.IntervalType, itHourMinute);
    EXPECT_EQ(a.StartDateTime, Later);
    // No ENDS was given; an invalid date stands for a missing one.
    EXPECT_FALSE(a.EndDateTime.isValid());
    EXPECT_TRUE(a.Preserve);
    EXPECT_TRUE(a.Enabled);
    EXPECT_EQ(a.Comment, u"first"_s);
    // The model ends the body with a semicolon, which the CREATE above did not have.
    EXPECT_EQ(a.Stmt, u"SELECT 1;"_s);
    EXPECT_FALSE(a.Definer.isEmpty());
    EXPECT_TRUE(a.Created.isValid());
    EXPECT_TRUE(a.Updated.isValid());
    // Reading the list does not fetch the CREATE text; that waits until something asks for it.
    EXPECT_TRUE(a.Source.isEmpty());

    const TCEvent &b = *database->EventByName(u"B"_s);
    EXPECT_EQ(b.IntervalValue, u"36:0:0"_s);
    EXPECT_EQ(b.IntervalType, itHourSecond);
    TCIntervalParts parts;
    connection->DecodeInterval(b.IntervalValue, b.IntervalType, parts);
    // The 36 hours stay hours and are not carried over into 1 day and 12 hours. Every part not
    // named here has to equal its default.
    EXPECT_EQ(parts, (TCIntervalParts{.Hour = 36}));
    EXPECT_FALSE(b.Preserve);
    EXPECT_TRUE(b.Comment.isEmpty());

    const TCEvent &c = *database->EventByName(u"c"_s);
    EXPECT_EQ(c.EventType, etSingle);
    EXPECT_EQ(c.ExecuteAt, Latest);
    EXPECT_FALSE(c.StartDateTime.isValid());
    // A one-time event has no interval, so the unit is unknown and the value empty.
    EXPECT_EQ(c.IntervalType, itUnknown);
    EXPECT_TRUE(c.IntervalValue.isEmpty());
    EXPECT_FALSE(c.Enabled);
    EXPECT_EQ(c.Stmt, u"BEGIN SELECT 3; END;"_s);
}

TEST_F(EventTest, CompoundIntervalSchedulesChange)
{
    Run(u"CREATE EVENT e ON SCHEDULE EVERY '1:30' HOUR_MINUTE DO SELECT 1"_s);
    Run(u"CREATE EVENT long_one ON SCHEDULE EVERY '36:0:0' HOUR_SECOND DO SELECT 1"_s);

    auto e = Copy(u"e"_s);
    e->IntervalValue = u"2:15"_s;
    e->StartDateTime = Later;
    // The listed event is the old state and the copy the wanted one; the copy itself never enters
    // the list.
    ASSERT_TRUE(database->UpdateEvent(database->EventByName(u"e"_s), *e));
    EXPECT_EQ(Column(u"INTERVAL_FIELD"_s, u"e"_s), u"HOUR_MINUTE"_s);
    // The server stores a compound value with its quotes, so they belong to the expected text.
    EXPECT_EQ(Column(u"INTERVAL_VALUE"_s, u"e"_s), u"'2:15'"_s);
    EXPECT_EQ(Column(u"STARTS"_s, u"e"_s), u"2031-03-04 05:06:07"_s);

    // The start and end times alone are a change of the schedule too.
    auto longOne = Copy(u"long_one"_s);
    longOne->StartDateTime = Later;
    longOne->EndDateTime = Latest;
    ASSERT_TRUE(database->UpdateEvent(database->EventByName(u"long_one"_s), *longOne));
    // The edit left the interval alone, but ON SCHEDULE replaces the whole schedule, so the
    // statement has to repeat the interval next to the new times.
    EXPECT_EQ(Column(u"INTERVAL_VALUE"_s, u"long_one"_s), u"'36:0:0'"_s);
    EXPECT_EQ(Column(u"STARTS"_s, u"long_one"_s), u"2031-03-04 05:06:07"_s);
    EXPECT_EQ(Column(u"ENDS"_s, u"long_one"_s), u"2032-01-02 03:04:05"_s);

    // The list was read again and shows the new schedule.
    const TCEvent *read = database->EventByName(u"long_one"_s);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->StartDateTime, Later);
    EXPECT_EQ(read->EndDateTime, Latest);
}

// The server knows three states, the model only Enabled true or false. Since the flag is false
// both before and after the edit, no state clause may be sent; a DISABLE would turn
// SLAVESIDE_DISABLED into plain DISABLED.
TEST_F(EventTest, CommentEditKeepsAReplicaDisabledEventAsItIs)
{
    Run(u"CREATE EVENT r ON SCHEDULE EVERY 1 DAY DISABLE ON SLAVE DO SELECT 1"_s);
    ASSERT_EQ(Column(u"STATUS"_s, u"r"_s), u"SLAVESIDE_DISABLED"_s);

    auto r = Copy(u"r"_s);
    EXPECT_FALSE(r->Enabled);
    r->Comment = u"it's new"_s;
    ASSERT_TRUE(database->UpdateEvent(database->EventByName(u"r"_s), *r));
    EXPECT_EQ(Column(u"EVENT_COMMENT"_s, u"r"_s), u"it's new"_s);
    EXPECT_EQ(Column(u"STATUS"_s, u"r"_s), u"SLAVESIDE_DISABLED"_s);
    EXPECT_EQ(Sent(u"ENABLE"_s), 0);
    // The CREATE above contains DISABLE as well, yet 0 is expected: statements given to Run are
    // not counted.
    EXPECT_EQ(Sent(u"DISABLE"_s), 0);
}

TEST_F(EventTest, UnchangedEditSendsNothingAndSucceeds)
{
    // Sets every clause an event can differ in, so a value that reads back differently from how it
    // is compared would produce an ALTER here.
    Run(u"CREATE EVENT e ON SCHEDULE EVERY '1:30' HOUR_MINUTE STARTS '2031-03-04 05:06:07' ENDS "
        "'2032-01-02 03:04:05' ON COMPLETION PRESERVE DISABLE COMMENT 'x' DO SELECT 1"_s);
    auto e = Copy(u"e"_s);
    // Taken after the copy, because copying an event with no cached text sends a SHOW CREATE of
    // its own.
    const QString log = connection->Monitor->CacheText();
    EXPECT_TRUE(database->UpdateEvent(database->EventByName(u"e"_s), *e));
    EXPECT_EQ(connection->Monitor->CacheText(), log);
    // The list was not thrown away either.
    EXPECT_EQ(Sent(u"`EVENTS`"_s), 1);
    // Names would load a discarded list again, so the unchanged count after it proves that the
    // list was kept.
    EXPECT_EQ(Names(), QStringList{u"e"_s});
    EXPECT_EQ(Sent(u"`EVENTS`"_s), 1);
}

TEST_F(EventTest, ListWithoutEventsIsAskedOnceAndClearTellsTheWindows)
{
    // Keeps the values of each notification, to be checked after the callback has returned.
    struct Heard {
        std::type_index ItemClass;
        TCDatabase *Data;
        const void *Item;
    };
    std::vector<Heard> heard;
    // Only its address matters: it is the key for registering and unregistering.
    int client = 0;
    connection->RegisterEventClient(&client,
                                    [&](const TCClientEvent &e) {
                                        heard.push_back({e.ItemClass, e.Data, e.Item});
                                    },
                                    {});

    TCEvents &events = *database->Events;
    EXPECT_EQ(events.Count(), 0);
    // An empty list counts as loaded. If a count of 0 meant "not read yet", this second call would
    // ask the server again.
    EXPECT_EQ(events.Count(), 0);
    EXPECT_TRUE(events.Loaded());
    EXPECT_EQ(Sent(u"`EVENTS`"_s), 1);
    // A name that is not found does not cause another read either.
    EXPECT_EQ(database->EventByName(u"none"_s), nullptr);
    EXPECT_EQ(Sent(u"`EVENTS`"_s), 1);

    Run(u"CREATE EVENT e ON SCHEDULE EVERY 1 DAY DO SELECT 1"_s);
    // The event was created behind the model's back, so the list learns of it only by being
    // cleared and read again.
    events.Clear();
    EXPECT_FALSE(events.Loaded());
    // Exactly one notice, from Clear; loading the list above sent none.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].ItemClass, std::type_index(typeid(TCEvents)));
    // The notice names only the class of the list, with neither a database nor a single item.
    EXPECT_EQ(heard[0].Data, nullptr);
    EXPECT_EQ(heard[0].Item, nullptr);
    EXPECT_EQ(events.Count(), 1);
    EXPECT_EQ(Sent(u"`EVENTS`"_s), 2);

    // A list that goes away says nothing.
    {
        TCEvents own(database);
    }
    EXPECT_EQ(heard.size(), 1u);
    // The callback writes to heard, a local of this test, while the connection belongs to the
    // fixture and outlives it.
    connection->UnRegisterEventClient(&client);
}

// Compares whole statements, line breaks included. UpdateEventSQL gives a CREATE when the old
// event is null, otherwise an ALTER with the differences, or an empty string when there are none.
TEST_F(EventTest, StatementTexts)
{
    const QString q = database->EscapeIdentifier(db.Name()) + u'.';
    // Fields not set by a test keep the defaults of a new event: enabled, not preserved, no
    // comment.
    const auto event = [this](const QString &name) {
        auto e = std::make_unique<TCEvent>(database);
        e->Name = name;
        return e;
    };

    // A new recurring event without start or end.
    auto recurring = event(u"r"_s);
    recurring->EventType = etMultiple;
    recurring->IntervalValue = u"5"_s;
    recurring->IntervalType = itMinute;
    recurring->Stmt = u"SELECT 1;"_s;
    // The default completion is spelled out, whereas the enabled state and the empty comment add
    // no clause. The interval value is quoted even for a simple unit.
    EXPECT_EQ(UpdateEventSQL(*database, nullptr, *recurring),
              u"CREATE EVENT "_s + q +
                  u"`r`\r\n  ON SCHEDULE EVERY '5' MINUTE\r\n  ON COMPLETION NOT PRESERVE\r\n"
                  u"  DO SELECT 1;\r\n"_s);

    // A new one-time event, disabled, with a comment that holds a quote.
    auto once = event(u"o"_s);
    once->EventType = etSingle;
    once->ExecuteAt = Later;
    once->Preserve = true;
    once->Enabled = false;
    once->Comment = u"it's"_s;
    // Outer spaces, the semicolon and the space before it are cut and one semicolon is put back,
    // giving BEGIN SELECT 1; END; in the statement.
    once->Stmt = u"  BEGIN SELECT 1; END ;  "_s;
    EXPECT_EQ(UpdateEventSQL(*database, nullptr, *once),
              u"CREATE EVENT "_s + q +
                  u"`o`\r\n  ON SCHEDULE AT '2031-03-04 05:06:07'\r\n  ON COMPLETION PRESERVE\r\n"
                  u"  DISABLE\r\n  COMMENT "_s +
                  database->EscapeValue(u"it's"_s) + u"\r\n  DO BEGIN SELECT 1; END;\r\n"_s);

    // Changes of a listed event: only the clauses that differ, renaming after ON COMPLETION.
    struct Case {
        // Shown on failure, and also read by the loop below: the text "enable" makes the old event
        // start out disabled.
        const char *what;
        std::function<void(TCEvent &)> edit;
        // The part between the ALTER EVENT line and the closing semicolon. Empty means that no
        // statement at all is expected.
        QString clauses;
    };
    // In the body case SELECT 2; loses its semicolon in the DO clause and the statement's own
    // takes its place. The case without change differs from SELECT 1; only in spaces and the
    // semicolon, which do not count.
    const std::vector<Case> cases = {
        {"rename and completion",
         [](TCEvent &e) {
             e.Name = u"n"_s;
             e.Preserve = true;
         },
         u"  ON COMPLETION PRESERVE\r\n  RENAME TO "_s + q + u"`n`\r\n"_s},
        {"enable", [](TCEvent &e) { e.Enabled = true; }, u"  ENABLE\r\n"_s},
        {"disable", [](TCEvent &e) { e.Enabled = false; }, u"  DISABLE\r\n"_s},
        {"comment", [](TCEvent &e) { e.Comment = u"a 'b'"_s; },
         u"  COMMENT "_s + database->EscapeValue(u"a 'b'"_s) + u"\r\n"_s},
        {"comment removed", [](TCEvent &e) { e.Comment.clear(); }, u"  COMMENT ''\r\n"_s},
        {"body", [](TCEvent &e) { e.Stmt = u"SELECT 2;"_s; }, u"  DO SELECT 2"_s},
        {"body without change", [](TCEvent &e) { e.Stmt = u"  SELECT 1 "_s; }, QString()},
        {"interval", [](TCEvent &e) { e.IntervalValue = u"2:15"_s; },
         u"  ON SCHEDULE EVERY '2:15' HOUR_MINUTE STARTS '2031-03-04 05:06:07'\r\n"_s},
        {"end only", [](TCEvent &e) { e.EndDateTime = Latest; },
         u"  ON SCHEDULE EVERY '1:30' HOUR_MINUTE STARTS '2031-03-04 05:06:07' ENDS '2032-01-02 03:04:05'\r\n"_s},
        {"start removed", [](TCEvent &e) { e.StartDateTime = {}; }, u"  ON SCHEDULE EVERY '1:30' HOUR_MINUTE\r\n"_s},
        {"to one time",
         [](TCEvent &e) {
             // The interval and start stay set in the event, but the type decides which schedule
             // is written, so only AT appears.
             e.EventType = etSingle;
             e.ExecuteAt = Latest;
         },
         u"  ON SCHEDULE AT '2032-01-02 03:04:05'\r\n"_s},
    };
    for (const Case &c : cases) {
        auto old = event(u"e"_s);
        old->EventType = etMultiple;
        old->IntervalValue = u"1:30"_s;
        old->IntervalType = itHourMinute;
        old->StartDateTime = Later;
        // Enabling is a change only if the old event is disabled; all other cases start from an
        // enabled one.
        old->Enabled = std::string(c.what) != "enable";
        old->Comment = u"x"_s;
        old->Stmt = u"SELECT 1;"_s;
        // This event does not exist on the server, so its text could not be fetched. Any text that
        // is not empty will do.
        old->Source = u"cached"_s;
        auto edited = std::make_unique<TCEvent>(database);
        edited->Assign(*old); // a cached text: nothing is read
        c.edit(*edited);
        // The header carries the old name even in the rename case; the new one appears only after
        // RENAME TO.
        EXPECT_EQ(UpdateEventSQL(*database, old.get(), *edited),
                  c.clauses.isEmpty() ? QString() : u"ALTER EVENT "_s + q + u"`e`\r\n"_s + c.clauses + u";\r\n"_s)
            << c.what;
    }
    EXPECT_EQ(Sent(u"SHOW CREATE"_s), 0);
}

TEST_F(EventTest, AddedEventReadsBackAsWritten)
{
    TCEvent added(database);
    added.Name = u"Added"_s;
    added.EventType = etMultiple;
    // One day and two hours; the space is the separator and has to come back as it was written.
    added.IntervalValue = u"1 2"_s;
    added.IntervalType = itDayHour;
    added.StartDateTime = Later;
    added.EndDateTime = Latest;
    added.Preserve = true;
    added.Enabled = false;
    added.Comment = u"it's \"new\""_s;
    added.Stmt = u"BEGIN\r\n  SELECT 1;\r\n  SELECT 2;\r\nEND;"_s;
    ASSERT_TRUE(database->AddEvent(added));

    const TCEvent *read = database->EventByName(u"added"_s);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Name, u"Added"_s);
    EXPECT_EQ(read->EventType, etMultiple);
    EXPECT_EQ(read->IntervalValue, u"1 2"_s);
    EXPECT_EQ(read->IntervalType, itDayHour);
    EXPECT_EQ(read->StartDateTime, Later);
    EXPECT_EQ(read->EndDateTime, Latest);
    EXPECT_TRUE(read->Preserve);
    EXPECT_FALSE(read->Enabled);
    EXPECT_EQ(read->Comment, added.Comment);
    // Folds line breaks and indentation into single spaces, so that only the words and semicolons
    // of the body are compared.
    EXPECT_EQ(read->Stmt.simplified(), u"BEGIN SELECT 1; SELECT 2; END;"_s);

    // Renamed together with a new completion: one ALTER the server takes.
    auto renamed = Copy(u"Added"_s);
    renamed->Name = u"renamed"_s;
    renamed->Preserve = false;
    renamed->Enabled = true;
    ASSERT_TRUE(database->UpdateEvent(database->EventByName(u"Added"_s), *renamed));
    // One name in the list: the event was renamed, not created a second time beside the old one.
    EXPECT_EQ(Names(), QStringList{u"renamed"_s});
    EXPECT_EQ(Column(u"ON_COMPLETION"_s, u"renamed"_s), u"NOT PRESERVE"_s);
    EXPECT_EQ(Column(u"STATUS"_s, u"renamed"_s), u"ENABLED"_s);
}

TEST_F(EventTest, AssignReadsTheTextOfAnUnreadEvent)
{
    Run(u"CREATE EVENT e ON SCHEDULE EVERY 1 DAY COMMENT 'x' DO SELECT 1"_s);
    TCEvent *listed = database->EventByName(u"e"_s);
    ASSERT_NE(listed, nullptr);
    ASSERT_TRUE(listed->Source.isEmpty());

    // Made without a database, to show that Assign takes that over from the source as well.
    TCEvent copy(nullptr);
    copy.Assign(*listed);
    EXPECT_EQ(Sent(u"SHOW CREATE EVENT"_s), 1);
    EXPECT_EQ(copy.Database, database);
    EXPECT_EQ(copy.Name, u"e"_s);
    EXPECT_EQ(copy.Comment, u"x"_s);
    // The server adds the definer, which the CREATE above did not name.
    EXPECT_TRUE(copy.Source.startsWith(u"CREATE DEFINER="_s));
    EXPECT_TRUE(copy.Source.contains(u"EVENT `e`"_s));
    EXPECT_TRUE(copy.Source.endsWith(u"SELECT 1;"_s));
    // Assign leaves the fetched text in the listed event too, so the next copy needs no read.
    EXPECT_EQ(listed->Source, copy.Source);

    // The cached text serves again; a DROP before it reads afresh.
    EXPECT_EQ(listed->GetSourceText(), copy.Source);
    EXPECT_EQ(Sent(u"SHOW CREATE EVENT"_s), 1);
    EXPECT_EQ(listed->GetSource(true),
              u"DROP EVENT IF EXISTS "_s + database->QualifiedName(u"e"_s) + u";\r\n"_s + copy.Source);
    EXPECT_EQ(Sent(u"SHOW CREATE EVENT"_s), 2);

    copy.Clear(nullptr);
    // Clear resets the fields to those of a new event but keeps the database, even when given
    // null.
    EXPECT_EQ(copy.Database, database);
    EXPECT_TRUE(copy.Name.isEmpty());
    EXPECT_TRUE(copy.Source.isEmpty());
    EXPECT_TRUE(copy.Enabled);
}

TEST_F(EventTest, DeleteEvents)
{
    Run(u"CREATE EVENT a ON SCHEDULE EVERY 1 DAY DO SELECT 1"_s);
    Run(u"CREATE EVENT b ON SCHEDULE EVERY 1 DAY DO SELECT 1"_s);
    Run(u"CREATE EVENT c ON SCHEDULE EVERY 1 DAY DO SELECT 1"_s);
    Run(u"CREATE EVENT d ON SCHEDULE EVERY 1 DAY DO SELECT 1"_s);

    // With nothing to drop the result is false, whether the list is empty, the event null or the
    // name unknown, and no statement is sent.
    EXPECT_FALSE(database->DeleteEvents({}));
    EXPECT_FALSE(database->DeleteEvent(nullptr));
    EXPECT_FALSE(database->DeleteEvents({u"unknown"_s}));
    EXPECT_EQ(Sent(u"DROP EVENT"_s), 0);

    // An unknown name among known ones is skipped and does not spoil the result: three names, two
    // drops.
    ASSERT_TRUE(database->DeleteEvents({u"A"_s, u"b"_s, u"unknown"_s}));
    EXPECT_EQ(Sent(u"DROP EVENT"_s), 2);
    EXPECT_EQ(Names(), (QStringList{u"c"_s, u"d"_s}));
    EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM information_schema.EVENTS WHERE EVENT_SCHEMA='%1'"_s.arg(db.Name())),
              u"2"_s);

    ASSERT_TRUE(database->DeleteEvent(database->EventByName(u"d"_s)));
    EXPECT_EQ(Names(), QStringList{u"c"_s});

    // A batch that fails half way: the drop before the failure took place, and the list shows it.
    Run(u"CREATE EVENT e ON SCHEDULE EVERY 1 DAY DO SELECT 1"_s);
    // Makes the list read e, which it must know before the drop below; a name missing from the
    // list would be skipped rather than fail.
    database->Events->Clear();
    ASSERT_EQ(Names(), (QStringList{u"c"_s, u"e"_s}));
    // Dropped behind the list's back, so the model still sends a DROP for e and the server refuses
    // it.
    Run(u"DROP EVENT e"_s);
    ShownErrors errors;
    EXPECT_FALSE(database->DeleteEvents({u"c"_s, u"e"_s}));
    EXPECT_EQ(errors.codes.size(), 1u);
    // c was dropped by the batch and e by Run. Had the list not been read again after the failure,
    // both would still show.
    EXPECT_EQ(Names(), QStringList());
}

TEST_F(EventTest, NamesWithQuotesStayNames)
{
    // The backtick would end a quoted identifier and the single quote a string, so each has to be
    // escaped wherever the name is used.
    const QString name = u"a`b'c\"d"_s;
    TCEvent added(database);
    added.Name = name;
    added.EventType = etMultiple;
    added.IntervalValue = u"1"_s;
    added.IntervalType = itDay;
    added.Stmt = u"SELECT 1"_s;
    ASSERT_TRUE(database->AddEvent(added));
    EXPECT_EQ(Names(), QStringList{name});

    auto renamed = Copy(name);
    // A backtick at the very end stands right before the closing one, where a missed doubling
    // would swallow the end of the name.
    renamed->Name = name + u"`"_s;
    ASSERT_TRUE(database->UpdateEvent(database->EventByName(name), *renamed));
    EXPECT_EQ(Names(), QStringList{name + u"`"_s});
    // Reads the text from the server, so the name must also survive the SHOW CREATE statement.
    EXPECT_TRUE(database->EventByName(name + u"`"_s)->GetSourceText().contains(u"SELECT 1"_s));

    ASSERT_TRUE(database->DeleteEvent(database->EventByName(name + u"`"_s)));
    EXPECT_EQ(Names(), QStringList());
}

} // namespace
