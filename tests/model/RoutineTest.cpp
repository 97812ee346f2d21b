/*
 * Checks how a database's procedures and functions are listed, read, changed, cloned and dropped.
 * The list is loaded by its first use, and the source texts follow later, one at a time or in a
 * batch. An edit is made on a working copy assigned from the listed routine, and the update
 * derives its statements from the difference between the two. A successful change unloads the
 * list, so routine pointers have to be looked up again afterwards. The tests compare results seen
 * over the side connection with counts of the statements sent, which show both needless queries
 * and unwanted drops.
 */
#include "access/Errors.h"
#include "access/MySQLMonitor.h"
#include "access/MySQLQuery.h"
#include "model/Function.h"
#include "model/ObjectStatements.h"
#include "model/Procedure.h"
#include "model/Routines.h"
#include "tests/model/TableFixture.h"

#include <QRegularExpression>

#include <functional>
#include <typeindex>

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

class RoutineTest : public TableFixture {
protected:
    QString Q(const QString &name) const { return database->QualifiedName(name); }
    // The comment the server keeps of a routine; null when there is no such routine.
    QString ServerComment(const QString &name, const QString &type = u"PROCEDURE"_s)
    {
        // The type belongs in the condition because a procedure and a function may share a name.
        // Quotes in the name are doubled, as it stands inside a string literal.
        const auto rows = side.Query(u"SELECT ROUTINE_COMMENT FROM information_schema.ROUTINES WHERE "
                                     "ROUTINE_SCHEMA='%1' AND ROUTINE_NAME='%2' AND ROUTINE_TYPE='%3'"_s.arg(
                                         db.Name(), QString(name).replace(u'\'', u"''"_s), type));
        return rows.empty() ? QString() : rows.at(0).at(0);
    }
    // The SQL carries %1 where the quoted database name goes, so "CALL %1.p()" reaches p in the
    // test database whatever database the side connection has selected.
    QString Call(const QString &sql) { return side.Value(sql.arg(u'`' + db.Name() + u'`')); }
    // Only the fields needed are copied out of an event, since the handler gets it by reference
    // and the checks run after the call is over.
    struct Heard {
        std::type_index ItemClass;
        TCDatabase *Data;
        const void *Item;
    };
};

TEST_F(RoutineTest, ListsProceduresAndFunctionsWithOneChangeEvent)
{
    Run(u"CREATE PROCEDURE p(IN a INT) SQL SECURITY INVOKER COMMENT 'says hi' SELECT a"_s);
    Run(u"CREATE FUNCTION f(x INT) RETURNS INT DETERMINISTIC RETURN x * 2"_s);
    // Packages are listed among the routines; they are no routines of their own.
    Run(u"SET sql_mode=ORACLE"_s);
    Run(u"CREATE PACKAGE pkg AS FUNCTION one RETURN INT; END"_s);
    Run(u"CREATE PACKAGE BODY pkg AS FUNCTION one RETURN INT AS BEGIN RETURN 1; END; END"_s);
    // The server counts four rows: p, f, the package and its body. That makes the count of 2 below
    // a proof that the package rows are left out.
    ASSERT_EQ(side.Value(u"SELECT COUNT(*) FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA='%1'"_s.arg(db.Name())),
              u"4"_s);

    std::vector<Heard> heard;
    int client = 0;
    // The client has to be registered before the list is first used, or the event of the loading
    // would be missed.
    connection->RegisterEventClient(&client,
                                    [&](const TCClientEvent &e) { heard.push_back({e.ItemClass, e.Data, e.Item}); }, {});
    TCRoutines &routines = *database->Routines;
    // Count() loads the list. One event with a null item stands for the whole list, not one event
    // for each routine.
    ASSERT_EQ(routines.Count(), 2);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].Data, database);
    EXPECT_EQ(heard[0].Item, nullptr);

    // The lookup ignores case, so P finds p, but it does not cross kinds: asking for a function
    // named p gives null below.
    TCProcedure *p = database->ProcedureByName(u"P"_s);
    TCFunction *f = database->FunctionByName(u"f"_s);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(database->FunctionByName(u"p"_s), nullptr);
    EXPECT_EQ(database->ProcedureByName(u"pkg"_s), nullptr);
    EXPECT_EQ(database->ProcedureByName(QString()), nullptr);
    EXPECT_EQ(p->RoutineType, rtProcedure);
    EXPECT_EQ(p->Comment, u"says hi"_s);
    EXPECT_EQ(p->Security, seInvoker);
    EXPECT_FALSE(p->Definer.isEmpty());
    EXPECT_TRUE(p->Created.isValid());
    EXPECT_TRUE(p->Updated.isValid());
    EXPECT_EQ(f->RoutineType, rtFunction);
    EXPECT_EQ(f->Security, seDefiner);
    EXPECT_TRUE(p->Source.isEmpty()); // read on demand
    // The count and all the lookups above were served by a single query of the list.
    EXPECT_EQ(Sent(u"`ROUTINES`"_s), 1);

    // A copy counts as read: it never lists the server's routines a second time.
    TCDatabase other(connection.get(), db.Name());
    other.Routines->Assign(routines);
    EXPECT_EQ(other.Routines->Count(), 2);
    // The copied routines belong to the database they were assigned into, not to the one they came
    // from.
    EXPECT_EQ(other.Routines->GetRoutine(0)->Database, &other);
    EXPECT_NE(other.ProcedureByName(u"p"_s), nullptr);
    EXPECT_EQ(Sent(u"`ROUTINES`"_s), 1);

    heard.clear();
    routines.Clear();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].ItemClass, std::type_index(typeid(TCRoutines)));
    routines.Clear(); // not loaded any more
    EXPECT_EQ(heard.size(), 1u);
    // The handler holds references to locals of this test, so it must not outlive them. It is also
    // gone before the list is loaded again below.
    connection->UnRegisterEventClient(&client);

    // Times are the server's, whatever the user's date format.
    const TFormatSettings formats = connection->FormatSettings;
    // The list was cleared above, so the Count() below reads the times again while this unusual
    // date format is in force. The formats are put back before the ASSERT, so that a failure
    // cannot leave them changed.
    connection->FormatSettings.ShortDateFormat = u"dd/MM/yyyy"_s;
    connection->FormatSettings.DateSeparator = u'.';
    const int count = routines.Count();
    connection->FormatSettings = formats;
    ASSERT_EQ(count, 2);
    EXPECT_EQ(database->ProcedureByName(u"p"_s)->Created.toString(u"yyyy-MM-dd HH:mm:ss"_s),
              side.Value(u"SELECT CREATED FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA='%1' AND "
                         "ROUTINE_NAME='p'"_s.arg(db.Name())));
}

TEST_F(RoutineTest, DatabaseWithoutRoutinesIsAskedOnce)
{
    TCRoutines &routines = *database->Routines;
    EXPECT_EQ(routines.Count(), 0);
    // The second call must not query again: an empty list counts as loaded, so a count of 0 cannot
    // serve as the sign that nothing was read yet.
    EXPECT_EQ(routines.Count(), 0);
    EXPECT_EQ(database->ProcedureByName(u"p"_s), nullptr);
    EXPECT_EQ(Sent(u"`ROUTINES`"_s), 1);
    // With nothing to read the batch still succeeds; false is for a read that failed.
    EXPECT_TRUE(routines.ReadSources());
    EXPECT_EQ(Sent(u"SHOW CREATE"_s), 0);
}

// The server keeps a body byte for byte: its line ends stay as it gave them.
TEST_F(RoutineTest, TextsComeBackAsTheServerGaveThemWithSemicolon)
{
    // The body uses bare line feeds and has no semicolon after END. The text read back keeps the
    // line ends, and the semicolon is added by the reading.
    Run(u"CREATE PROCEDURE p()\nBEGIN\n  SELECT 1;\n  SELECT 2;\nEND"_s);
    Run(u"CREATE FUNCTION f() RETURNS INT\nRETURN 3"_s);
    const QString procedureText = u"BEGIN\n  SELECT 1;\n  SELECT 2;\nEND;"_s;

    TCProcedure *p = database->ProcedureByName(u"p"_s);
    ASSERT_NE(p, nullptr);
    const QString text = p->GetSourceText();
    EXPECT_TRUE(text.startsWith(u"CREATE DEFINER="_s)) << text.toStdString();
    EXPECT_TRUE(text.endsWith(procedureText)) << text.toStdString();
    EXPECT_FALSE(text.contains(u'\r'));
    // The text as read is also kept as the original. Later it tells whether a text was edited, and
    // it is what a failed change is restored from.
    EXPECT_EQ(p->OriginalSource, text);
    EXPECT_EQ(p->GetSourceText(), text);
    EXPECT_EQ(Sent(u"SHOW CREATE PROCEDURE"_s), 1);
    // With the DROP the text is read afresh.
    EXPECT_EQ(p->GetSource(true), u"DROP PROCEDURE IF EXISTS `p`;\r\n"_s + text);
    EXPECT_EQ(Sent(u"SHOW CREATE PROCEDURE"_s), 2);

    // A working copy gives the edited text without asking.
    TCProcedure copy(database);
    copy.Assign(*p);
    copy.SetSource(QString()); // an empty text changes nothing
    EXPECT_EQ(copy.GetSourceText(), text);
    copy.SetSource(u"CREATE PROCEDURE p() SELECT 9;"_s);
    EXPECT_EQ(copy.GetSourceText(), u"CREATE PROCEDURE p() SELECT 9;"_s);
    EXPECT_EQ(Sent(u"SHOW CREATE"_s), 2);

    // The batch reads only the missing texts, and nothing when none is missing.
    TCRoutines &routines = *database->Routines;
    ASSERT_EQ(routines.Count(), 2);
    // Only f still lacks its text, so the procedure count stays at 2 and one SHOW CREATE FUNCTION
    // is added, 3 in all.
    EXPECT_TRUE(routines.ReadSources());
    EXPECT_EQ(Sent(u"SHOW CREATE PROCEDURE"_s), 2);
    EXPECT_EQ(Sent(u"SHOW CREATE FUNCTION"_s), 1);
    TCFunction *f = database->FunctionByName(u"f"_s);
    // The routine was created with RETURNS INT. The text shows the server's own spelling, int(11),
    // so it need not equal the statement that was run.
    EXPECT_TRUE(f->Source.endsWith(u" RETURNS int(11)\nRETURN 3;"_s)) << f->Source.toStdString();
    EXPECT_EQ(f->OriginalSource, f->Source);
    EXPECT_TRUE(routines.ReadSources());
    EXPECT_EQ(Sent(u"SHOW CREATE"_s), 3);

    // After a Clear the batch asks for both in one go.
    routines.Clear();
    ASSERT_EQ(routines.Count(), 2);
    EXPECT_TRUE(routines.ReadSources());
    // Three statements had been sent before, and the cleared list makes both routines need their
    // text again: 3 + 2 = 5.
    EXPECT_EQ(Sent(u"SHOW CREATE"_s), 5);
    EXPECT_TRUE(database->ProcedureByName(u"p"_s)->Source.endsWith(procedureText));
}

TEST_F(RoutineTest, ARoutineGoneSinceTheListWasReadFailsTheBatch)
{
    Run(u"CREATE PROCEDURE p() SELECT 1"_s);
    Run(u"CREATE PROCEDURE q() SELECT 2"_s);
    ASSERT_EQ(database->Routines->Count(), 2);
    // The loaded list does not notice this, so q is still found in it although the server no
    // longer has the routine.
    Run(u"DROP PROCEDURE q"_s);
    ShownErrors shown;
    EXPECT_FALSE(database->Routines->ReadSources());
    // 1305 is the server's error for a routine that does not exist. It is shown once for the batch
    // and once more for the direct read below.
    EXPECT_EQ(shown.codes, std::vector<int>{1305});
    TCProcedure *q = database->ProcedureByName(u"q"_s);
    EXPECT_TRUE(q->GetSourceText().isEmpty());
    EXPECT_TRUE(q->OriginalSource.isEmpty());
    EXPECT_EQ(shown.codes, (std::vector<int>{1305, 1305}));
    // Asked again on the next use.
    EXPECT_FALSE(database->ProcedureByName(u"p"_s)->GetSourceText().isEmpty());
    EXPECT_TRUE(q->GetSourceText().isEmpty());
    // One request came from the batch and two from the direct calls. A failed read leaves the text
    // empty, which counts as not read, so q is asked for again each time.
    EXPECT_EQ(Sent(u"SHOW CREATE PROCEDURE "_s + Q(u"q"_s)), 3);
}

TEST_F(RoutineTest, UnknownTypesRaise)
{
    TCRoutine routine(database);
    // RoutineType is left alone, and a routine built this way starts with an unknown type.
    routine.Name = u"r"_s;
    try {
        RoutineTypeToStr(rtUnknown, u"r"_s);
        FAIL();
    } catch (const EVxError &error) {
        EXPECT_EQ(error.Message(), u"Unknown Routine Type (r)"_s);
    }
    EXPECT_EQ(routine.GetSourceText(), QString()); // nothing to ask for
    // The DROP line needs the word for the type, so this form raises where the plain text above
    // just came back empty.
    EXPECT_THROW(routine.GetSource(true), EVxError);
    EXPECT_THROW(database->CloneRoutine(routine, u"s"_s), EVxError);
    EXPECT_EQ(Sent(u"SHOW CREATE"_s), 0);
}

TEST_F(RoutineTest, UpdateStatements)
{
    // The old state is made up in memory with its text already filled in, so the statements can be
    // compared without reading a routine from the server.
    TCProcedure oldP(database);
    oldP.Name = u"p"_s;
    oldP.RoutineType = rtProcedure;
    oldP.Source = u"CREATE PROCEDURE p() SELECT 1;"_s;
    oldP.Comment = u"old"_s;
    const QString name = Q(u"p"_s);
    struct Case {
        const char *what;
        std::function<void(TCRoutine &)> change;
        // The whole text is compared, line ends included: an ALTER closes with a line break, while
        // a CREATE that comes last ends at its semicolon.
        QString sql;
    } cases[] = {
        {"nothing", [](TCRoutine &) {}, u"ALTER PROCEDURE "_s + name + u";\r\n"_s},
        {"comment", [](TCRoutine &r) { r.Comment = u"it's new"_s; },
         u"ALTER PROCEDURE "_s + name + u" COMMENT 'it\\'s new';\r\n"_s},
        {"security", [](TCRoutine &r) { r.Security = seInvoker; },
         u"ALTER PROCEDURE "_s + name + u" SQL SECURITY INVOKER;\r\n"_s},
        {"both",
         [](TCRoutine &r) {
             r.Security = seInvoker;
             // Clearing the comment is a change too and must be sent as COMMENT '', or the old
             // comment would stay on the server.
             r.Comment.clear();
         },
         u"ALTER PROCEDURE "_s + name + u" SQL SECURITY INVOKER COMMENT '';\r\n"_s},
        // A new text of the same routine replaces it in place: grants stay.
        {"text", [](TCRoutine &r) { r.Source = u"CREATE PROCEDURE p() SELECT 2;"_s; },
         u"CREATE OR REPLACE PROCEDURE p() SELECT 2;"_s},
        {"definer, case, quotes",
         [](TCRoutine &r) { r.Source = u"create definer=`a`@`%` procedure `P`() SELECT 2;"_s; },
         u"create OR REPLACE definer=`a`@`%` procedure `P`() SELECT 2;"_s},
        {"own database", [&](TCRoutine &r) { r.Source = u"CREATE OR REPLACE PROCEDURE "_s + name + u"() SELECT 2;"_s; },
         u"CREATE OR REPLACE PROCEDURE "_s + name + u"() SELECT 2;"_s},
        // Security and comment beside a new text are not lost.
        {"text and comment",
         [](TCRoutine &r) {
             // This text has no semicolon of its own. One is added, since another statement
             // follows it.
             r.Source = u"CREATE PROCEDURE p() SELECT 2"_s;
             r.Comment = u"c"_s;
         },
         u"CREATE OR REPLACE PROCEDURE p() SELECT 2;\r\nALTER PROCEDURE "_s + name + u" COMMENT 'c';\r\n"_s},
        // Another routine: the DROP names the routine that exists, not the one the new text makes.
        {"rename",
         [](TCRoutine &r) {
             r.Name = u"q"_s;
             r.Source = u"CREATE PROCEDURE q() SELECT 1;"_s;
         },
         u"DROP PROCEDURE "_s + name + u";\r\nCREATE PROCEDURE q() SELECT 1;"_s},
        {"rename with security",
         [](TCRoutine &r) {
             // Name is left at p here. The new routine's database and name are taken from the
             // text, which is why the ALTER afterwards goes to `other`.`q`.
             r.Source = u"CREATE PROCEDURE other.q() SELECT 1;"_s;
             r.Security = seInvoker;
         },
         u"DROP PROCEDURE "_s + name +
             u";\r\nCREATE PROCEDURE other.q() SELECT 1;\r\nALTER PROCEDURE `other`.`q` SQL SECURITY INVOKER;\r\n"_s},
        {"kind", [](TCRoutine &r) { r.Source = u"CREATE FUNCTION p() RETURNS INT RETURN 1;"_s; },
         u"DROP PROCEDURE "_s + name + u";\r\nCREATE FUNCTION p() RETURNS INT RETURN 1;"_s},
        // The server takes no OR REPLACE beside IF NOT EXISTS.
        {"if not exists", [](TCRoutine &r) { r.Source = u"CREATE PROCEDURE IF NOT EXISTS p() SELECT 2;"_s; },
         u"DROP PROCEDURE "_s + name + u";\r\nCREATE PROCEDURE IF NOT EXISTS p() SELECT 2;"_s},
        // An emptied text is no new text.
        {"no text", [](TCRoutine &r) { r.Source.clear(); }, u"ALTER PROCEDURE "_s + name + u";\r\n"_s},
    };
    for (const Case &c : cases) {
        TCProcedure newP(database);
        // Each case starts from a full copy of the old routine, so the change applied next is the
        // only difference the update can find.
        newP.Assign(oldP);
        c.change(newP);
        EXPECT_EQ(UpdateRoutineSQL(*database, oldP, newP), c.sql) << c.what;
    }
    // A server without CREATE OR REPLACE for routines: dropped and created.
    {
        const QString versionText = connection->ServerVersionStr;
        const int version = connection->ServerVersion;
        // The version is held both as text and as a number, so both are changed together and both
        // put back after the check.
        connection->ServerVersionStr = u"8.0.36"_s;
        connection->ServerVersion = 80036;
        TCProcedure newP(database);
        newP.Assign(oldP);
        newP.Source = u"CREATE PROCEDURE p() SELECT 2;"_s;
        EXPECT_EQ(UpdateRoutineSQL(*database, oldP, newP), u"DROP PROCEDURE "_s + name + u";\r\nCREATE PROCEDURE p() SELECT 2;"_s);
        connection->ServerVersionStr = versionText;
        connection->ServerVersion = version;
    }
    // The listed routine never read its text; the working copy did (the editor shows it): an
    // untouched text only alters.
    {
        TCProcedure listed(database), copy(database);
        listed.Name = u"p"_s;
        listed.RoutineType = rtProcedure;
        copy.Assign(listed);
        // The text counts as untouched because it equals the copy's own original. Compared with
        // the listed routine, whose text is empty, it would look new and be sent as a CREATE.
        copy.Source = copy.OriginalSource = oldP.Source;
        copy.Comment = u"typed"_s;
        EXPECT_EQ(UpdateRoutineSQL(*database, listed, copy), u"ALTER PROCEDURE "_s + name + u" COMMENT 'typed';\r\n"_s);
        copy.Source = u"CREATE PROCEDURE p() SELECT 2;"_s;
        // With the comment empty again, as in the listed routine, no ALTER may follow the new
        // text.
        copy.Comment.clear();
        EXPECT_EQ(UpdateRoutineSQL(*database, listed, copy), u"CREATE OR REPLACE PROCEDURE p() SELECT 2;"_s);
    }
    TCFunction oldF(database), newF(database);
    oldF.Name = u"f"_s;
    oldF.RoutineType = rtFunction;
    newF.Assign(oldF);
    newF.Comment = u"c"_s;
    EXPECT_EQ(UpdateRoutineSQL(*database, oldF, newF), u"ALTER FUNCTION "_s + Q(u"f"_s) + u" COMMENT 'c';\r\n"_s);
    EXPECT_EQ(Sent(u"SHOW CREATE"_s), 0);
}

TEST_F(RoutineTest, CloneStatements)
{
    // A body of more than 20,000 characters checks that finding the name in the head leaves a long
    // text whole.
    const QString body = u"SELECT '"_s + QString(20000, u'x') + u"';"_s;
    const struct {
        TCRoutineType type;
        QString text;
        // This is what must remain once the head is cut off: everything after the routine's name,
        // without outer blanks. The definer forms and the qualified names above all have to be
        // skipped to reach it.
        QString rest;
    } cases[] = {
        {rtProcedure, u"CREATE DEFINER=`u`@`h` PROCEDURE `p`(IN a INT)\r\nSELECT a;"_s, u"(IN a INT)\r\nSELECT a;"_s},
        {rtProcedure, u"CREATE DEFINER='u'@'%' PROCEDURE p() SELECT 1;"_s, u"() SELECT 1;"_s},
        {rtProcedure, u"CREATE DEFINER=`u@x`@`h` PROCEDURE `p` () SELECT 1;"_s, u"() SELECT 1;"_s},
        {rtProcedure, u"CREATE DEFINER=`some_role` PROCEDURE `p`() SELECT 1;"_s, u"() SELECT 1;"_s},
        {rtProcedure, u"create definer = CURRENT_USER procedure p() SELECT 1;"_s, u"() SELECT 1;"_s},
        {rtProcedure, u"CREATE DEFINER=CURRENT_USER() PROCEDURE p() SELECT 1;"_s, u"() SELECT 1;"_s},
        {rtProcedure, u"  CREATE PROCEDURE `d`.`p`() SELECT 1;  "_s, u"() SELECT 1;"_s},
        {rtProcedure, u"CREATE PROCEDURE d.p() SELECT 1;"_s, u"() SELECT 1;"_s},
        {rtProcedure, u"CREATE PROCEDURE `d`.p() SELECT 1;"_s, u"() SELECT 1;"_s},
        {rtProcedure, u"CREATE PROCEDURE d.`p`() SELECT 1;"_s, u"() SELECT 1;"_s},
        {rtProcedure, u"CREATE PROCEDURE `a``b`() SELECT 1;"_s, u"() SELECT 1;"_s},
        {rtProcedure, u"CREATE DEFINER=`u`@`h` PROCEDURE `p`()\r\n"_s + body, u"()\r\n"_s + body},
        {rtFunction, u"CREATE DEFINER=`u`@`h` FUNCTION `f`(x INT) RETURNS int(11)\r\nRETURN x;"_s,
         u"(x INT) RETURNS int(11)\r\nRETURN x;"_s},
        {rtFunction, u"CREATE DEFINER=`u`@`h` AGGREGATE FUNCTION `f`(x INT) RETURNS INT BEGIN RETURN 1; END;"_s,
         u"(x INT) RETURNS INT BEGIN RETURN 1; END;"_s},
    };
    for (const auto &c : cases) {
        TCRoutine routine(database);
        // The name stays p even where the text calls the routine something else, such as `a``b`,
        // so the cut has to follow the text and not this field.
        routine.Name = u"p"_s;
        routine.RoutineType = c.type;
        routine.Source = c.text;
        const QString kind = c.type == rtProcedure ? u"PROCEDURE "_s : u"FUNCTION "_s;
        // The head is built anew from the kind and the target name, so the clone carries no
        // DEFINER. The backquote in the name makes sure that it is quoted properly.
        const QString create = u"CREATE "_s + kind + Q(u"n`m"_s) + u' ' + c.rest + u"\r\n"_s;
        EXPECT_EQ(CloneRoutineSQL(*database, routine, u"n`m"_s, false), create) << c.text.left(80).toStdString();
        EXPECT_EQ(CloneRoutineSQL(*database, routine, u"n`m"_s, true),
                  u"DROP "_s + kind + Q(u"n`m"_s) + u";\r\n"_s + create);
    }
    TCRoutine broken(database);
    broken.Name = u"p"_s;
    broken.RoutineType = rtProcedure;
    // One text has no CREATE, one an empty DEFINER, and one creates a trigger. None has a head
    // that can be replaced, so each must raise rather than give a damaged statement.
    for (const QString &text : {u"SELECT 1;"_s, u"CREATE DEFINER= PROCEDURE p() SELECT 1;"_s,
                                u"CREATE TRIGGER t BEFORE INSERT ON x FOR EACH ROW SET @a=1;"_s}) {
        broken.Source = text;
        EXPECT_THROW(CloneRoutineSQL(*database, broken, u"n"_s, false), EDatabaseError) << text.toStdString();
    }
    EXPECT_EQ(Sent(u"SHOW CREATE"_s), 0);
}

TEST_F(RoutineTest, CommentChangeAltersTextChangeReplacesAndAFailureRestores)
{
    Run(u"CREATE PROCEDURE p() COMMENT 'old' SELECT 1"_s);
    TCProcedure *p = database->ProcedureByName(u"p"_s);
    ASSERT_NE(p, nullptr);
    // The text is read before the copy is made, so that Assign hands on both the source and the
    // original.
    ASSERT_FALSE(p->GetSourceText().isEmpty());

    TCProcedure copy(database);
    copy.Assign(*p);
    copy.Comment = u"it's new"_s;
    ASSERT_TRUE(database->UpdateRoutine(p, copy));
    EXPECT_EQ(ServerComment(u"p"_s), u"it's new"_s);
    EXPECT_EQ(Sent(u"ALTER PROCEDURE "_s + Q(u"p"_s) + u" COMMENT 'it\\'s new';"_s), 1);
    EXPECT_EQ(Sent(u"DROP PROCEDURE"_s), 0);
    // A successful change unloads the list, and p must be looked up again before its next use.
    EXPECT_FALSE(database->Routines->Loaded());

    // A new text, and the list read again: replaced in place.
    p = database->ProcedureByName(u"p"_s);
    ASSERT_NE(p, nullptr);
    ASSERT_FALSE(p->GetSourceText().isEmpty());
    copy.Assign(*p);
    copy.Source = u"CREATE PROCEDURE p() COMMENT 'two'\r\nBEGIN\r\n  SELECT 2;\r\nEND;"_s;
    ASSERT_TRUE(database->UpdateRoutine(p, copy));
    EXPECT_EQ(Sent(u"CREATE OR REPLACE PROCEDURE p()"_s), 1);
    EXPECT_EQ(Call(u"CALL %1.p()"_s), u"2"_s);

    // A text the server refuses leaves the routine as it is.
    p = database->ProcedureByName(u"p"_s);
    ASSERT_NE(p, nullptr);
    ASSERT_FALSE(p->GetSourceText().isEmpty());
    copy.Assign(*p);
    // SELEC is misspelt on purpose to get a syntax error, 1064. As the routine keeps its name, the
    // change goes out as one CREATE OR REPLACE, and the refusal leaves the old routine standing.
    copy.Source = u"CREATE PROCEDURE p() SELEC 3;"_s;
    {
        ShownErrors shown;
        EXPECT_FALSE(database->UpdateRoutine(p, copy));
        EXPECT_EQ(shown.codes, std::vector<int>{1064});
        EXPECT_EQ(connection->LastError, 1064);
    }
    EXPECT_EQ(Sent(u"DROP PROCEDURE"_s), 0);
    EXPECT_EQ(Call(u"CALL %1.p()"_s), u"2"_s);
    EXPECT_EQ(ServerComment(u"p"_s), u"two"_s);

    // A text of another routine drops this one first; refused, the routine as last read comes
    // back, and only that error shows.
    copy.Assign(*p);
    // The text makes q, so p is dropped, the CREATE fails, and p is created again from the
    // original text. LastError must still hold the 1064 after that restoring statement has
    // succeeded.
    copy.Source = u"CREATE PROCEDURE q() SELEC 3;"_s;
    {
        ShownErrors shown;
        EXPECT_FALSE(database->UpdateRoutine(p, copy));
        EXPECT_EQ(shown.codes, std::vector<int>{1064});
        EXPECT_EQ(connection->LastError, 1064);
    }
    EXPECT_EQ(Sent(u"DROP PROCEDURE"_s), 1);
    EXPECT_EQ(Call(u"CALL %1.p()"_s), u"2"_s);
    // The comment returns with the routine because it was part of the text last read.
    EXPECT_EQ(ServerComment(u"p"_s), u"two"_s);

    // When the routine cannot be put back, the user hears of that too; the caller sees the
    // first error.
    copy.Assign(*p);
    copy.Source = u"CREATE PROCEDURE q() SELEC 4;"_s;
    // The original is spoiled as well, so the restoring statement fails in its turn. The different
    // numbers tell the errors apart: LastErrorMessage must point at 4, the refused change, and not
    // at 5, the failed restore.
    copy.OriginalSource = u"CREATE PROCEDURE p() SELEC 5;"_s;
    {
        ShownErrors shown;
        EXPECT_FALSE(database->UpdateRoutine(p, copy));
        EXPECT_EQ(shown.codes, (std::vector<int>{1064, 1064}));
        EXPECT_EQ(connection->LastError, 1064);
        EXPECT_TRUE(connection->LastErrorMessage.contains(u"near '4'"_s)) << connection->LastErrorMessage.toStdString();
    }
    // A null comment means that there is no row: p was dropped and could not be put back.
    EXPECT_TRUE(ServerComment(u"p"_s).isNull());
}

TEST_F(RoutineTest, AUserWhoMayNotReadOrChangeARoutine)
{
    Run(u"CREATE PROCEDURE p() COMMENT 'kept' SELECT 1"_s);
    // The last two parts of the database name go into the account name, which ties the account to
    // this test's database.
    const QString user = u"vxr_"_s + db.Name().section(u'_', -2);
    side.Query(u"CREATE USER '%1'@'%' IDENTIFIED BY 'pw'"_s.arg(user));
    // The destructor removes the account even when an ASSERT leaves the test early. It is declared
    // before the limited connection and so runs after that connection has been destroyed.
    struct DropUser {
        SideConnection &side;
        QString user;
        ~DropUser() { side.Query(u"DROP USER '%1'@'%'"_s.arg(user)); }
    } dropUser{side, user};
    // EXECUTE lets the account see the routine, and CREATE ROUTINE lets it make new ones. ALTER
    // ROUTINE is left out, so altering or replacing p is refused.
    side.Query(u"GRANT EXECUTE, SELECT, CREATE ROUTINE ON `%1`.* TO '%2'@'%'"_s.arg(db.Name(), user));
    TSSession *session = AddSession(u"limited"_s, ltDLL, db.Name());
    ASSERT_NE(session, nullptr);
    session->Connection->User = user;
    session->Connection->Password = u"pw"_s;
    TCConnection limited(session, [](TSSession &, bool) { return true; });
    bool cancelled = false;
    ASSERT_TRUE(limited.Connect(db.Name(), cancelled));
    TCDatabase *own = limited.DatabaseByName(db.Name());
    ASSERT_NE(own, nullptr);
    TCProcedure *p = own->ProcedureByName(u"p"_s);
    ASSERT_NE(p, nullptr);

    // The server hides the text (NULL): not read, rather than a text of ";" alone.
    EXPECT_TRUE(p->GetSourceText().isEmpty());
    // A hidden text is no failed read: the batch reports success although Source stays empty.
    EXPECT_TRUE(own->Routines->ReadSources());
    EXPECT_TRUE(p->Source.isEmpty());

    // Refused: the routine stays as it is, nothing is created over it, and the user hears of
    // the refusal once.
    TCProcedure copy(own);
    copy.Assign(*p);
    // The limited account cannot read the text itself, so it comes from the other connection and
    // gives the copy a complete original.
    copy.OriginalSource = database->ProcedureByName(u"p"_s)->GetSourceText();
    copy.Comment = u"changed"_s;
    ShownErrors shown;
    EXPECT_FALSE(own->UpdateRoutine(p, copy));
    copy.Source = u"CREATE PROCEDURE p() SELECT 2;"_s;
    EXPECT_FALSE(own->UpdateRoutine(p, copy));
    // 1370 is the server's refusal of access to a routine. The first came from the changed comment
    // alone, the second from the new text, and each is shown once.
    EXPECT_EQ(shown.codes, (std::vector<int>{1370, 1370}));
    EXPECT_EQ(limited.LastError, 1370);
    EXPECT_EQ(ServerComment(u"p"_s), u"kept"_s);
    EXPECT_EQ(Call(u"CALL %1.p()"_s), u"1"_s);
}

TEST_F(RoutineTest, AddRunsTheTextInItsOwnDatabase)
{
    TCProcedure routine(database);
    routine.RoutineType = rtProcedure;
    EXPECT_FALSE(database->AddRoutine(routine)); // no text, nothing sent
    EXPECT_EQ(Sent(u"CREATE"_s), 0);

    // Another database selected in between: the unqualified CREATE still lands here.
    ASSERT_TRUE(connection->SelectDatabase(u"information_schema"_s));
    routine.Source = u"CREATE PROCEDURE q() SELECT 7;"_s;
    // This loads the list, so that finding it unloaded after AddRoutine() shows that the adding
    // dropped it.
    ASSERT_EQ(database->Routines->Count(), 0);
    // The connection still knows where it is after a statement.
    EXPECT_EQ(connection->DatabaseName(), u"information_schema"_s);
    ASSERT_TRUE(database->AddRoutine(routine));
    EXPECT_EQ(Call(u"CALL %1.q()"_s), u"7"_s);
    EXPECT_FALSE(database->Routines->Loaded());
    EXPECT_NE(database->ProcedureByName(u"q"_s), nullptr);
}

TEST_F(RoutineTest, CloneCopiesProceduresAndFunctions)
{
    const QString definer = side.Value(u"SELECT CURRENT_USER()"_s);
    // The account is split at its last @, as a user name may contain one itself: u@x@h becomes
    // `u@x`@`h`.
    const QString account = u"`"_s + definer.section(u'@', 0, -2) + u"`@`"_s + definer.section(u'@', -1) + u'`';
    Run(u"CREATE DEFINER=%1 PROCEDURE `pro``c`(IN a INT) COMMENT 'adds one'\nBEGIN\n  SELECT a + 1;\nEND"_s.arg(account));
    Run(u"CREATE DEFINER=%1 FUNCTION `fu``n`(x INT) RETURNS INT DETERMINISTIC COMMENT 'doubles' RETURN x * 2"_s.arg(
        account));
    Run(u"CREATE PROCEDURE target() SELECT 'old'"_s);
    Run(u"CREATE FUNCTION both_kinds() RETURNS INT RETURN 5"_s);

    TCProcedure *procedure = database->ProcedureByName(u"pro`c"_s);
    ASSERT_NE(procedure, nullptr);
    ASSERT_TRUE(procedure->GetSourceText().contains(u"DEFINER="_s));
    ASSERT_TRUE(database->CloneRoutine(*procedure, u"copy`p"_s));
    EXPECT_EQ(Call(u"CALL %1.`copy``p`(1)"_s), u"2"_s);
    EXPECT_EQ(ServerComment(u"copy`p"_s), u"adds one"_s);
    EXPECT_FALSE(database->Routines->Loaded());

    TCFunction *function = database->FunctionByName(u"fu`n"_s);
    ASSERT_NE(function, nullptr);
    ASSERT_TRUE(database->CloneRoutine(*function, u"copy`f"_s));
    EXPECT_EQ(Call(u"SELECT %1.`copy``f`(4)"_s), u"8"_s);
    EXPECT_EQ(ServerComment(u"copy`f"_s, u"FUNCTION"_s), u"doubles"_s);
    // Neither new name was taken, so no DROP may have been sent.
    EXPECT_EQ(Sent(u"DROP"_s), 0);

    // An existing procedure of the new name gives way; a function of that name stays.
    procedure = database->ProcedureByName(u"pro`c"_s);
    ASSERT_NE(procedure, nullptr);
    // TARGET finds the existing procedure target although the case differs. The DROP and the
    // CREATE go out together and both use the name as it was given here.
    ASSERT_TRUE(database->CloneRoutine(*procedure, u"TARGET"_s));
    EXPECT_EQ(Sent(u"DROP PROCEDURE "_s + Q(u"TARGET"_s) + u";\r\nCREATE PROCEDURE "_s + Q(u"TARGET"_s)), 1);
    EXPECT_EQ(Call(u"CALL %1.target(5)"_s), u"6"_s);
    procedure = database->ProcedureByName(u"pro`c"_s);
    ASSERT_TRUE(database->CloneRoutine(*procedure, u"both_kinds"_s));
    // The count stays at 1 from the clone before: a function named both_kinds is no reason to drop
    // anything when a procedure is cloned.
    EXPECT_EQ(Sent(u"DROP"_s), 1);
    EXPECT_EQ(Call(u"CALL %1.both_kinds(1)"_s), u"2"_s);
    EXPECT_EQ(Call(u"SELECT %1.both_kinds()"_s), u"5"_s);
}

TEST_F(RoutineTest, DeleteRoutines)
{
    Run(u"CREATE PROCEDURE a() SELECT 1"_s);
    Run(u"CREATE PROCEDURE b() SELECT 1"_s);
    Run(u"CREATE PROCEDURE c() SELECT 1"_s);
    Run(u"CREATE FUNCTION d() RETURNS INT RETURN 1"_s);
    // The names are asked from the server at each call and joined in order, so one string such as
    // "c,d" shows exactly what is left.
    const auto names = [&] {
        return side.Value(u"SELECT GROUP_CONCAT(ROUTINE_NAME ORDER BY ROUTINE_NAME) FROM information_schema.ROUTINES "
                          "WHERE ROUTINE_SCHEMA='%1'"_s.arg(db.Name()));
    };

    EXPECT_FALSE(database->DeleteRoutines(rtProcedure, {}));
    // Names that match no routine of the given kind are passed over. When none is left the result
    // is false and nothing is sent.
    EXPECT_FALSE(database->DeleteRoutines(rtFunction, {u"a"_s, u"missing"_s})); // a is no function
    EXPECT_EQ(Sent(u"DROP"_s), 0);

    // The missing name does not stop the others, and B is dropped under its listed name b.
    ASSERT_TRUE(database->DeleteRoutines(rtProcedure, {u"a"_s, u"B"_s, u"missing"_s}));
    EXPECT_EQ(Sent(u"DROP PROCEDURE "_s + Q(u"a"_s) + u';'), 1);
    EXPECT_EQ(Sent(u"DROP PROCEDURE "_s + Q(u"b"_s) + u';'), 1);
    EXPECT_EQ(Sent(u"DROP"_s), 2);
    EXPECT_EQ(names(), u"c,d"_s);
    EXPECT_FALSE(database->Routines->Loaded());

    EXPECT_FALSE(database->DeleteRoutine(nullptr));
    // The name and type fit an existing procedure, but this is a plain TCRoutine outside the list,
    // and it is refused.
    TCRoutine plain(database);
    plain.Name = u"c"_s;
    plain.RoutineType = rtProcedure;
    EXPECT_FALSE(database->DeleteRoutine(&plain));
    ASSERT_TRUE(database->DeleteRoutine(database->FunctionByName(u"d"_s)));
    // That c is still there shows that the refused call above dropped nothing.
    EXPECT_EQ(names(), u"c"_s);
}

} // namespace
