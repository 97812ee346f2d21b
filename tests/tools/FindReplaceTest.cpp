// Find and replace against the test server, checked through the second connection: what find
// counts is what replace changes, writes of a table are one transaction, and a session-wide run
// leaves the server's own schemas alone.

#include "tools/Find.h"
#include "tools/RegExpr.h"
#include "tools/Replace.h"

#include "access/MySQLQuery.h"
#include "model/Databases.h"
#include "model/Tables.h"
#include "model/ToolsTables.h"
#include "tests/model/TableFixture.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::TableFixture;
using namespace Qt::StringLiterals;

// Every test drives TTFind or TTReplace through the fixture's `connection` and reads the outcome
// through `side`, a second session, so the checks see what the server holds rather than what the
// tool believes. The usual order is: create tables, look them up with Table(), add them to a tool,
// install Answer(), call Execute(), then compare `errors`, the items' counts and the stored rows.
class FindReplaceTest : public TableFixture {
protected:
    // The model's table, read afresh (a replace clears the table list).
    TCBaseTable &Table(const QString &name, TCDatabase *in = nullptr)
    {
        // Without `in` the fixture's `database` is used, so a test that clears the list of
        // databases has to set `database` again before it calls this.
        TCDatabase *where = in ? in : database;
        TCBaseTable *table = where->BaseTableByName(name);
        EXPECT_NE(table, nullptr) << name.toStdString();
        return *table;
    }
    // Keeps only the first column of each row; a test that needs several columns joins them in SQL
    // with CONCAT_WS.
    QStringList Column(const QString &sql)
    {
        QStringList values;
        for (const QStringList &row : side.Query(sql))
            values << row.at(0);
        return values;
    }
    // The table needs the columns `id` and `s`: the order by `id` makes the list comparable
    // position by position.
    QStringList Values(const QString &table = QStringLiteral("t"))
    {
        return Column(QStringLiteral("SELECT s FROM `%1`.`%2` ORDER BY id").arg(db.Name(), table));
    }
    // Asks the tool's own connection, since session variables such as @@autocommit cannot be seen
    // from `side`. Gives an empty text when there is no row.
    QString Session(const QString &sql)
    {
        TMySQLQuery query;
        EXPECT_TRUE(connection->RunSQL(&query, sql));
        return query.Active() && !query.Eof() ? query.Fields().front()->AsString() : QString();
    }
    // Records every error and answers it.
    void Answer(TTFind &tool, TDataAction answer)
    {
        // The handler refers to this fixture but holds its own copy of `answer`. The place is kept
        // as "database.table", which lets a test check which item a report belongs to.
        tool.OnError = [this, answer](TTools &, const TToolsError &error, const TToolsItem &item, TDataAction &success) {
            errors.push_back({error.ErrorType, item.DatabaseName + QLatin1Char('.') + item.TableName});
            messages << error.ErrorMessage;
            success = answer;
        };
    }

    // Filled in step with `messages`: entry i of both comes from the same report. Neither is
    // emptied by a new tool, so a test running several tools clears them in between.
    std::vector<std::pair<TToolsErrorType, QString>> errors;
    QStringList messages;
};

struct TSearch {
    const char *Name;
    QString Find;
    bool MatchCase, WholeValue, RegExpr;
    // Rows, not occurrences or fields; both the find and the replace must report this number.
    qint32 Found;
    QString Replace;
    QStringList After;
    // n after the replace; empty: unchanged.
    QStringList NumbersAfter = {};
};

// Each case runs a find and then a replace over the same six rows and expects the same count from
// both, then compares the stored values. Two replaces that cannot start follow, and these must
// leave the rows as they were.
TEST_F(FindReplaceTest, FindCountsWhatReplaceChanges)
{
    // utf8mb4_general_ci: "=" and LIKE ignore case unless told otherwise.
    Run(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(20), n INT) DEFAULT CHARSET=utf8mb4 "
                       "COLLATE=utf8mb4_general_ci"));
    // The row at index i gets id and n of i + 1. The last two hold characters with a meaning of
    // their own in LIKE patterns and SQL literals.
    const QStringList rows = {u"abc"_s, u"ABC"_s, u"xabcx"_s, u"ABCD"_s, u"a%c"_s, u"a\\c"_s};
    // Only the matched part of a value changes: "abc" in any case is found in four rows, and ABCD
    // becomes ZD. In the case with groups, a%c leaves the first group unset, so <$1> gives <>. In
    // the last case row 1 matches by s and by n, row 2 by s alone: the count is 2, not 3, and only
    // the first n turns into 7.
    const std::vector<TSearch> cases = {
        {"contains, any case", u"abc"_s, false, false, false, 4, u"Z"_s,
         {u"Z"_s, u"Z"_s, u"xZx"_s, u"ZD"_s, u"a%c"_s, u"a\\c"_s}},
        {"contains, match case", u"abc"_s, true, false, false, 2, u"Z"_s,
         {u"Z"_s, u"ABC"_s, u"xZx"_s, u"ABCD"_s, u"a%c"_s, u"a\\c"_s}},
        {"whole value, any case", u"abc"_s, false, true, false, 2, u"Z"_s,
         {u"Z"_s, u"Z"_s, u"xabcx"_s, u"ABCD"_s, u"a%c"_s, u"a\\c"_s}},
        {"whole value, match case on a _ci column", u"abc"_s, true, true, false, 1, u"Z"_s,
         {u"Z"_s, u"ABC"_s, u"xabcx"_s, u"ABCD"_s, u"a%c"_s, u"a\\c"_s}},
        {"% is no wildcard", u"a%c"_s, false, false, false, 1, u"Z"_s,
         {u"abc"_s, u"ABC"_s, u"xabcx"_s, u"ABCD"_s, u"Z"_s, u"a\\c"_s}},
        {"% is no wildcard, match case", u"a%c"_s, true, false, false, 1, u"Z"_s,
         {u"abc"_s, u"ABC"_s, u"xabcx"_s, u"ABCD"_s, u"Z"_s, u"a\\c"_s}},
        {"_ is no wildcard", u"a_c"_s, false, false, false, 0, u"Z"_s, rows},
        {"a backslash is itself", u"a\\c"_s, false, false, false, 1, u"Z"_s,
         {u"abc"_s, u"ABC"_s, u"xabcx"_s, u"ABCD"_s, u"a%c"_s, u"Z"_s}},
        {"regular expression", u"a.c"_s, false, false, true, 6, u"Z"_s,
         {u"Z"_s, u"Z"_s, u"xZx"_s, u"ZD"_s, u"Z"_s, u"Z"_s}},
        {"regular expression, match case, groups", u"a(b)?(%)?c"_s, true, false, true, 3, u"<$1>"_s,
         {u"<b>"_s, u"ABC"_s, u"x<b>x"_s, u"ABCD"_s, u"<>"_s, u"a\\c"_s}},
        {"anchors do not match inside a value", u"^a.c$"_s, false, false, true, 0, u"Z"_s, rows},
        {"anchors match a whole value", u"^a.c$"_s, false, true, true, 4, u"Z"_s,
         {u"Z"_s, u"Z"_s, u"xabcx"_s, u"ABCD"_s, u"Z"_s, u"Z"_s}},
        {"a row is counted once when two fields match", u"^(abc|1)$"_s, false, true, true, 2, u"7"_s,
         {u"7"_s, u"7"_s, u"xabcx"_s, u"ABCD"_s, u"a%c"_s, u"a\\c"_s},
         {u"7"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s}},
    };
    const auto reset = [&] {
        Run(QStringLiteral("TRUNCATE t"));
        // Backslashes are doubled because the server's literal takes one away again: a\c is sent
        // as a\\c. The texts pass through chained arg() calls, so a row holding a marker such as
        // %1 would be filled in by the call after it; a%c is no marker.
        for (int i = 0; i < rows.size(); ++i)
            side.Query(QStringLiteral("INSERT INTO `%1`.t VALUES (%2, '%3', %4)")
                           .arg(db.Name())
                           .arg(i + 1)
                           .arg(QString(rows[i]).replace(u"\\"_s, u"\\\\"_s))
                           .arg(i + 1));
    };
    // Takes the base type, so find and replace get identical settings and differ only in
    // ReplaceText.
    const auto prepare = [&](TTFind &tool, const TSearch &c) {
        TCBaseTable &table = Table(u"t"_s);
        // The key is not chosen: it is read all the same, to write the rows back.
        tool.AddField(table, table.FieldByName(u"s"_s));
        // Choosing the number column as well lets the last case match a value that is not text.
        tool.AddField(table, table.FieldByName(u"n"_s));
        tool.FindText = c.Find;
        tool.MatchCase = c.MatchCase;
        tool.WholeValue = c.WholeValue;
        tool.RegExpr = c.RegExpr;
        Answer(tool, daAbort);
    };
    for (const TSearch &c : cases) {
        SCOPED_TRACE(c.Name);
        reset();
        TTFind find;
        prepare(find, c);
        find.Execute();
        // Two fields of one table make one item, not two. The assertion stops the test before
        // Items[0] is read from an empty list.
        ASSERT_EQ(find.Items.size(), 1u);
        EXPECT_EQ(find.Items[0].RecordsFound, c.Found);
        EXPECT_TRUE(find.Items[0].Done);

        TTReplace replace;
        prepare(replace, c);
        replace.ReplaceText = c.Replace;
        replace.Execute();
        // The messages are cleared only below, so this covers the find run as well as the replace.
        EXPECT_EQ(messages, QStringList());
        errors.clear();
        messages.clear();
        // daRetry is what Success holds after a run that went through to its end; a stopped run
        // leaves daAbort.
        EXPECT_EQ(replace.Success, daRetry);
        EXPECT_EQ(replace.Items[0].RecordsFound, c.Found);
        EXPECT_EQ(Values(), c.After);
        const QStringList numbers = c.NumbersAfter.isEmpty()
                                        ? QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s}
                                        : c.NumbersAfter;
        EXPECT_EQ(Column(QStringLiteral("SELECT n FROM `%1`.t ORDER BY id").arg(db.Name())), numbers);
    }

    // A pattern that does not compile is reported, and nothing runs.
    reset();
    TTReplace broken;
    broken.AddTable(Table(u"t"_s));
    broken.FindText = u"a("_s;
    broken.RegExpr = true;
    // Even when the answer is to retry, the run must end after one report with daAbort: the same
    // pattern would fail again each time.
    Answer(broken, daRetry);
    broken.Execute();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, teMessage);
    EXPECT_EQ(broken.Success, daAbort);
    EXPECT_EQ(Values(), rows);

    // So is a replacement naming a group the pattern does not have.
    errors.clear();
    TTReplace missing;
    missing.AddTable(Table(u"t"_s));
    missing.FindText = u"a(b)c"_s;
    // The pattern has one group, so $5 refers to nothing.
    missing.ReplaceText = u"$5"_s;
    missing.RegExpr = true;
    Answer(missing, daAbort);
    missing.Execute();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, teMessage);
    EXPECT_EQ(Values(), rows);
}

// An item is identified by connection, database and table together; by table name alone the second
// `users` would be taken for the first and left out.
TEST_F(FindReplaceTest, SameNamedTablesOfTwoDatabasesAreBothProcessed)
{
    test::TestDatabase other;
    for (const QString &name : {db.Name(), other.Name()}) {
        side.Query(QStringLiteral("CREATE TABLE `%1`.users (id INT PRIMARY KEY, s VARCHAR(20))").arg(name));
        side.Query(QStringLiteral("INSERT INTO `%1`.users VALUES (1, 'bob'), (2, 'alice')").arg(name));
    }
    // The tables and the second database were made through `side`, behind the model's back.
    // Clearing the list makes the model read them, and `database` has to be fetched again
    // afterwards.
    connection->Databases->Clear();
    database = connection->DatabaseByName(db.Name());
    TCDatabase *second = connection->DatabaseByName(other.Name());
    // Must stop here: Table() takes a null database as the default one, so the test would go on
    // with the first database twice.
    ASSERT_NE(second, nullptr);

    TTReplace replace;
    replace.AddTable(Table(u"users"_s));
    replace.AddTable(Table(u"users"_s, second));
    replace.AddTable(Table(u"users"_s)); // once is enough
    ASSERT_EQ(replace.Items.size(), 2u);
    EXPECT_EQ(replace.IndexOf(connection.get(), other.Name(), u"users"_s), 1);
    replace.FindText = u"bob"_s;
    replace.ReplaceText = u"carol"_s;
    Answer(replace, daAbort);
    replace.Execute();
    EXPECT_TRUE(errors.empty());
    for (const QString &name : {db.Name(), other.Name()}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(Column(QStringLiteral("SELECT s FROM `%1`.users ORDER BY id").arg(name)),
                  (QStringList{u"carol"_s, u"alice"_s}));
    }
    EXPECT_EQ(replace.Items[0].RecordsFound, 1);
    EXPECT_EQ(replace.Items[1].RecordsFound, 1);
}

// Of the six objects only `part` and `t` are expected. `m` is a merge table showing the rows of
// `part`, the view and the sequence hold no table rows to edit, and `t_bak` has the name a backup
// of `t` gets.
TEST_F(FindReplaceTest, ListsLeaveOutSystemSchemasAndTablesWithoutRowsOfTheirOwn)
{
    Run(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY); CREATE TABLE t_bak (id INT PRIMARY KEY);"
                       "CREATE TABLE part (id INT) ENGINE=MyISAM;"
                       "CREATE TABLE m (id INT) ENGINE=MRG_MyISAM UNION=(part);"
                       "CREATE VIEW v AS SELECT id FROM t; CREATE SEQUENCE sq"));
    // The model may hold a list from before the CREATE statements, so it is read again.
    database->Tables->Clear();
    EXPECT_EQ(ToolsTableNames(*database), (QStringList{u"part"_s, u"t"_s}));

    QStringList names;
    for (const TCDatabase *each : ToolsDatabases(*connection))
        names << each->Name.toLower();
    EXPECT_TRUE(names.contains(db.Name().toLower()));
    for (const char *system : {"mysql", "information_schema", "performance_schema", "sys"})
        EXPECT_FALSE(names.contains(QLatin1String(system))) << system;
}

TEST_F(FindReplaceTest, SessionWideReplaceLeavesTheSystemSchemasAlone)
{
    // An account of the test's own whose name is the text replaced: were mysql.* searched, its
    // row in mysql.global_priv would change.
    const QString token = QStringLiteral("vxfind%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    side.Query(QStringLiteral("CREATE USER '%1'@'localhost'").arg(token));
    // Drops the account when the test's scope ends, also when a failed ASSERT returns early. It is
    // declared right after CREATE USER so that no return lies between them.
    struct TDropUser {
        test::SideConnection &side;
        QString name;
        ~TDropUser() { side.Query(QStringLiteral("DROP USER IF EXISTS '%1'@'localhost'").arg(name)); }
    } dropUser{side, token};
    // CHECKSUM TABLE answers with one row of table name and checksum; the second column is the one
    // compared.
    const auto checksum = [&] { return side.Query(u"CHECKSUM TABLE mysql.global_priv"_s).at(0).at(1); };
    // Without the token in mysql.global_priv an unchanged checksum would prove nothing.
    ASSERT_EQ(side.Value(QStringLiteral("SELECT COUNT(*) FROM mysql.global_priv WHERE User='%1'").arg(token)), u"1"_s);
    // Taken after CREATE USER, which itself changes the table, and compared before the account is
    // dropped.
    const QString before = checksum();

    Run(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(40));"
                       "INSERT INTO t VALUES (1, '%1'), (2, 'other')").arg(token));
    connection->Databases->Clear();
    database = connection->DatabaseByName(db.Name());

    TTReplace replace;
    for (TCDatabase *each : ToolsDatabases(*connection))
        for (const QString &name : ToolsTableNames(*each))
            if (TCBaseTable *table = each->BaseTableByName(name))
                replace.AddTable(*table);
    ASSERT_GE(replace.IndexOf(connection.get(), db.Name(), u"t"_s), 0);
    replace.FindText = token;
    replace.ReplaceText = u"renamed"_s;
    // Other tests' tables come and go meanwhile, and some have no key: skipped.
    Answer(replace, daFail);
    replace.Execute();

    // The recorded errors are not checked, since tables of other tests may add some; the test's
    // own rows and the account decide.
    EXPECT_EQ(Values(), (QStringList{u"renamed"_s, u"other"_s}));
    EXPECT_EQ(checksum(), before);
    EXPECT_EQ(side.Value(QStringLiteral("SELECT COUNT(*) FROM mysql.global_priv WHERE User='%1'").arg(token)), u"1"_s);
}

TEST_F(FindReplaceTest, WithoutPrimaryKeyRowsStayAndTheBackupIsFresh)
{
    // `t` has no key to write a row back by, and a `t_bak` of another structure is already in the
    // way.
    Run(QStringLiteral("CREATE TABLE t (id INT, s VARCHAR(20)); INSERT INTO t VALUES (1, 'abc'), (2, 'xyz');"
                       "CREATE TABLE t_bak (old INT); INSERT INTO t_bak VALUES (7)"));
    TTReplace replace;
    replace.AddTable(Table(u"t"_s));
    replace.FindText = u"abc"_s;
    replace.ReplaceText = u"Z"_s;
    replace.Backup = true;
    Answer(replace, daFail);
    replace.Execute();

    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, teNoPrimaryIndex);
    EXPECT_EQ(errors[0].second, db.Name() + u".t"_s);
    // Skipping the only table still counts as a run that went through.
    EXPECT_EQ(replace.Success, daRetry);
    EXPECT_EQ(Values(), (QStringList{u"abc"_s, u"xyz"_s}));
    // Reads `id` and `s`, which the old `t_bak` with its single column `old` lacked, so this holds
    // only if the table was made anew. The backup is made even though the replace itself is
    // refused.
    EXPECT_EQ(Values(u"t_bak"_s), (QStringList{u"abc"_s, u"xyz"_s}));
}

TEST_F(FindReplaceTest, KeysBytesAndDatesAreWrittenInTheServersForm)
{
    // The user's formats differ from the server's: neither may reach a statement.
    connection->LocaleFormat.DecimalSeparator = u',';
    connection->LocaleFormat.ThousandSeparator = u'.';
    connection->LocaleFormat.DateSeparator = u'.';
    connection->LocaleFormat.ShortDateFormat = u"dd.MM.yyyy"_s;
    Run(QStringLiteral("CREATE TABLE t (id DECIMAL(10,2) PRIMARY KEY, b VARBINARY(20), d DATE);"
                       "INSERT INTO t VALUES (1234.50, 0x61626380FF, '2024-01-02')"));
    // The runs build on each other: the second expects the bytes the first left. 61 62 63 is "abc"
    // and becomes 5A, "Z", while 80 FF, which is no valid UTF-8, has to survive. "01-02" is found
    // only in the server's 2024-01-02; the user's format would show 02.01.2024.
    const struct {
        QString Find, Replace, Row;
    } runs[] = {
        {u"abc"_s, u"Z"_s, u"1234.50|5A80FF|2024-01-02"_s},
        {u"01-02"_s, u"03-04"_s, u"1234.50|5A80FF|2024-03-04"_s},
    };
    for (const auto &run : runs) {
        SCOPED_TRACE(run.Find.toStdString());
        TTReplace replace;
        replace.AddTable(Table(u"t"_s));
        replace.FindText = run.Find;
        replace.ReplaceText = run.Replace;
        Answer(replace, daAbort);
        replace.Execute();
        EXPECT_EQ(messages, QStringList());
        EXPECT_EQ(replace.Items[0].RecordsFound, 1);
        EXPECT_EQ(Column(u"SELECT CONCAT_WS('|', id, HEX(b), d) FROM `%1`.t"_s.arg(db.Name())), QStringList{run.Row});
    }
}

// A row goes back by its exact key (a FLOAT key prints "0.1", which its value never equals),
// INVISIBLE columns are searched too, and the backup holds them.
TEST_F(FindReplaceTest, ApproximateKeysAndInvisibleColumnsAreReplaced)
{
    Run(QStringLiteral("CREATE TABLE t (id FLOAT PRIMARY KEY, s VARCHAR(20), h VARCHAR(20) INVISIBLE);"
                       "INSERT INTO t (id, s, h) VALUES (0.1, 'abc', 'abc'), (0.25, 'x', 'xabc'), (1/3, 'abcd', '')"));
    TTReplace replace;
    replace.AddTable(Table(u"t"_s));
    replace.FindText = u"abc"_s;
    replace.ReplaceText = u"Z"_s;
    replace.Backup = true;
    Answer(replace, daAbort);
    replace.Execute();
    EXPECT_EQ(messages, QStringList());
    // Three rows although four values change: the first row matches in both `s` and `h`.
    EXPECT_EQ(replace.Items[0].RecordsFound, 3);
    // `h` is named because SELECT * leaves out invisible columns. The ids sort as 0.1, 0.25 and
    // 1/3, the order of the lists below.
    const auto rows = [&](const char *table) {
        return Column(u"SELECT CONCAT_WS('|', s, h) FROM `%1`.`%2` ORDER BY id"_s.arg(db.Name(), QLatin1String(table)));
    };
    EXPECT_EQ(rows("t"), (QStringList{u"Z|Z"_s, u"x|xZ"_s, u"Zd|"_s}));
    EXPECT_EQ(rows("t_bak"), (QStringList{u"abc|abc"_s, u"x|xabc"_s, u"abcd|"_s}));
}

// Values past the match limit are decided by neither engine: one report per table, whether rows
// match otherwise or none does, and nothing of them counted or changed.
TEST_F(FindReplaceTest, ARegularExpressionPastTheMatchLimitIsReported)
{
    // Twenty values of thirty "a" and a "!" exhaust the matcher, and "ab" in row 21 matches at
    // once. `u` gets only the twenty, so one table has a match and the other none.
    Run(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(100));"
                       "INSERT INTO t SELECT seq, CONCAT(REPEAT('a', 30), '!') FROM seq_1_to_20;"
                       "INSERT INTO t VALUES (21, 'ab'); CREATE TABLE u LIKE t; INSERT INTO u SELECT * FROM t WHERE id <= 20"));
    // The nested repeat can split thirty "a" in 2^29 ways, and the "!" after them satisfies
    // neither the end nor "b", so the matcher tries split after split until its limit stops it.
    const QString pattern = u"(a+)+($|b)"_s;
    TRegExpr client;
    ASSERT_EQ(client.Compile(pattern, false), QString());
    QString fault;
    // False alone would mean "no match"; the filled `fault` is what tells an undecided value from
    // one that does not match.
    EXPECT_FALSE(client.Match(QString(30, u'a') + u'!', true, &fault));
    EXPECT_TRUE(fault.contains(u"match limit"_s)) << fault.toStdString();

    // Find has to come first: the replace turns row 21 from "ab" into "Z", after which there would
    // be nothing left to count.
    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(replacing ? "replace" : "find");
        errors.clear();
        messages.clear();
        std::unique_ptr<TTFind> tool = replacing ? std::make_unique<TTReplace>() : std::make_unique<TTFind>();
        if (replacing)
            static_cast<TTReplace &>(*tool).ReplaceText = u"Z"_s;
        tool->AddTable(Table(u"t"_s));
        tool->AddTable(Table(u"u"_s));
        tool->FindText = pattern;
        tool->RegExpr = true;
        Answer(*tool, daFail);
        tool->Execute();
        // One report for each table, not one for each of the twenty values; the number of values
        // stands in the message.
        ASSERT_EQ(errors.size(), 2u) << messages.join(u'\n').toStdString();
        for (size_t i = 0; i < errors.size(); ++i) {
            EXPECT_EQ(errors[i].first, teMessage);
            EXPECT_TRUE(messages[qsizetype(i)].contains(u"20 values"_s)) << messages[qsizetype(i)].toStdString();
            EXPECT_TRUE(messages[qsizetype(i)].contains(u"match limit"_s)) << messages[qsizetype(i)].toStdString();
        }
        EXPECT_EQ(tool->Items[0].RecordsFound, 1);
        EXPECT_EQ(tool->Items[1].RecordsFound, 0);
    }
    EXPECT_EQ(Column(u"SELECT COUNT(*) FROM `%1`.t WHERE s LIKE 'aaa%!'"_s.arg(db.Name())), QStringList{u"20"_s});
    EXPECT_EQ(Column(u"SELECT s FROM `%1`.t WHERE id = 21"_s.arg(db.Name())), QStringList{u"Z"_s});
}

TEST_F(FindReplaceTest, AValueTheColumnCannotHoldSkipsItsTableOnly)
{
    Run(QStringLiteral("CREATE TABLE l (id INT PRIMARY KEY, s VARCHAR(20)) DEFAULT CHARSET=latin1;"
                       "CREATE TABLE u (id INT PRIMARY KEY, s VARCHAR(20)) DEFAULT CHARSET=utf8mb4;"
                       "INSERT INTO l VALUES (1, 'abc'), (2, 'xabc'); INSERT INTO u VALUES (1, 'abc')"));
    TTReplace replace;
    replace.AddTable(Table(u"l"_s));
    replace.AddTable(Table(u"u"_s));
    replace.FindText = u"abc"_s;
    // A Chinese character that latin1 cannot hold and utf8mb4 can.
    replace.ReplaceText = u"\u4e2d"_s;
    Answer(replace, daFail);
    replace.Execute();

    // Both rows of `l` match, yet there is a single report: the table is given up as a whole, and
    // the run goes on to `u`.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, teMessage);
    EXPECT_EQ(errors[0].second, db.Name() + u".l"_s);
    EXPECT_EQ(Values(u"l"_s), (QStringList{u"abc"_s, u"xabc"_s}));
    EXPECT_EQ(Values(u"u"_s), QStringList{u"\u4e2d"_s});
}

TEST_F(FindReplaceTest, LockedRowsAreCommittedBeforeTheUnlockAndAnAbortKeepsNone)
{
    // Rows long enough to need several batches.
    Run(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(250)) DEFAULT CHARSET=utf8mb4"));
    // With "abc" in front a value has 203 characters, within the column's 250; 400 rows make about
    // 80 KB.
    const QString filler(200, u'x');
    const int count = 400;
    for (const bool abort : {true, false}) {
        SCOPED_TRACE(abort ? "aborted" : "complete");
        Run(QStringLiteral("TRUNCATE t"));
        QStringList values;
        for (int i = 1; i <= count; ++i)
            values << QStringLiteral("(%1, 'abc%2')").arg(i).arg(filler);
        Run(QStringLiteral("INSERT INTO t VALUES ") + values.join(u','));

        TTReplace replace;
        replace.AddTable(Table(u"t"_s));
        replace.FindText = u"abc"_s;
        replace.ReplaceText = u"Z"_s;
        replace.LockTables = true;
        Answer(replace, daAbort);
        int batches = 0;
        // Counts the forced reports that come with records done. In the aborted pass the first of
        // them is answered with false, so the stop comes after work has begun and not before it.
        replace.OnUpdate = [&](TTools &, const TToolsProgress &progress, bool force) {
            if (force && progress.RecordsDone > 0)
                ++batches;
            return !(abort && batches > 0);
        };
        replace.Execute();

        // A stop asked for through OnUpdate is no error and must not reach OnError.
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(replace.Success, abort ? daAbort : daRetry);
        // All 400 rows or none: a count in between would mean that batches were committed one by
        // one.
        EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM `%1`.t WHERE s LIKE 'Z%'"_s.arg(db.Name())),
                  QString::number(abort ? 0 : count));
        if (!abort) {
            // Makes sure the rows did span several batches; with a single one the all-or-nothing
            // check would say little.
            EXPECT_GT(batches, 2);
        }
        // The session must be back in autocommit after the transaction, however the run ended.
        EXPECT_EQ(Session(u"SELECT @@autocommit"_s), u"1"_s);
        // Still locked, this would wait.
        side.Query(u"SET SESSION lock_wait_timeout=5"_s);
        // The timeout of five seconds turns a lock left behind into a failed statement instead of
        // a long wait. Id 0 is free, as the rows use 1 to 400, and the next pass truncates it
        // away.
        side.Query(u"INSERT INTO `%1`.t VALUES (0, 'side')"_s.arg(db.Name()));
    }
}

} // namespace
} // namespace vx
