// The record operations as the result grid and the table objects use them: the events they
// bind, the answers of the error events, a text typed into a cell, moving to a record number,
// and sorting back to the order the rows came in.

#include "access/Abort.h"
#include "access/MySQLTable.h"
#include "tests/access/DataSetFixture.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::test;

namespace {

class DataSetEvents : public DataSetFixture {};

// One field's values in the visible order.
QString Column(TDataSet &dataSet, const char *name)
{
    QStringList values;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        values << dataSet.FieldByName(QString::fromLatin1(name)).AsString();
    return values.join(QLatin1Char(','));
}

// Every notification event of the dataset, logged by name, as the table objects relay them.
void LogEvents(TDataSet &dataSet, QStringList &log)
{
    const auto on = [&log](const char *name) { return [&log, name](TDataSet &) { log << QString::fromLatin1(name); }; };
    dataSet.BeforeOpen = on("BeforeOpen");
    dataSet.AfterOpen = on("AfterOpen");
    dataSet.BeforeClose = on("BeforeClose");
    dataSet.AfterClose = on("AfterClose");
    dataSet.BeforeScroll = on("BeforeScroll");
    dataSet.AfterScroll = on("AfterScroll");
    dataSet.BeforePost = on("BeforePost");
    dataSet.AfterPost = on("AfterPost");
    dataSet.BeforeCancel = on("BeforeCancel");
    dataSet.AfterCancel = on("AfterCancel");
    dataSet.BeforeDelete = on("BeforeDelete");
    dataSet.AfterDelete = on("AfterDelete");
}

// Shows a failed statement itself and answers False, as the windows' connection does.
class ReportingConnection : public TMySQLConnection {
public:
    explicit ReportingConnection(const QString &database)
    {
        const auto settings = NewTestConnection();
        SetLibraryType(settings->LibraryType());
        LibraryName = settings->LibraryName;
        Host = settings->Host;
        Port = settings->Port;
        SetUserName(settings->UserName());
        Password = settings->Password;
        SetDatabaseName(database);
    }
    int Reported = 0;
    bool ExecuteSQL(const QString &sql, TMySQLResultReceiver *query = nullptr) override
    {
        try {
            return TMySQLConnection::ExecuteSQL(sql, query);
        } catch (const EMySQLError &) {
            ++Reported;
            return false;
        }
    }
};

} // namespace

TEST_F(DataSetEvents, RecordOperationsRaiseTheirEventsInOrder)
{
    Exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(10), note TEXT);"
                        "INSERT INTO t VALUES (1, 'a', NULL), (2, 'b', NULL), (3, 'c', NULL), (4, 'd', NULL)"));
    QStringList log;
    TMySQLDataSet dataSet;
    dataSet.SetConnection(connection.get());
    dataSet.SetCommandText(QStringLiteral("SELECT * FROM t ORDER BY id"));
    LogEvents(dataSet, log);
    // The grid's handler before a post writes back what an open editor holds; it is sent too.
    QString editorText;
    dataSet.BeforePost = [&](TDataSet &) {
        log << QStringLiteral("BeforePost");
        if (!editorText.isEmpty())
            dataSet.FieldByName(QStringLiteral("note")).SetAsString(editorText);
    };
    dataSet.AfterPost = [&](TDataSet &) {
        log << QStringLiteral("AfterPost");
        EXPECT_EQ(dataSet.State(), dsBrowse);
    };
    const auto set = [&](const char *name, const char *text) {
        dataSet.FieldByName(QString::fromLatin1(name)).SetAsString(QString::fromLatin1(text));
    };
    const struct {
        const char *what;
        std::function<void()> run;
        QStringList events;
    } steps[] = {
        {"open", [&] { dataSet.Open(); }, {"BeforeOpen", "AfterOpen", "AfterScroll"}},
        {"edit and post",
         [&] {
             editorText = QStringLiteral("typed");
             dataSet.Edit();
             set("name", "x");
             dataSet.Post();
             editorText.clear();
         },
         {"BeforePost", "AfterPost"}},
        {"post in browse state", [&] { dataSet.Post(); }, {}},
        {"post of an unchanged record", [&] { dataSet.Edit(); dataSet.Post(); }, {"BeforePost", "AfterPost"}},
        {"edit and cancel", [&] { set("name", "y"); dataSet.Cancel(); }, {"BeforeCancel", "AfterCancel"}},
        {"cancel in browse state", [&] { dataSet.Cancel(); }, {}},
        {"delete while inserting", [&] { dataSet.Insert(); set("id", "9"); dataSet.Delete(); }, {"BeforeCancel", "AfterCancel"}},
        {"delete",
         [&] {
             dataSet.Delete();
             // The next record, not read before, is current with its values.
             EXPECT_EQ(dataSet.FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("b"));
         },
         {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}},
        {"moving on posts the edit", [&] { set("name", "z"); dataSet.Next(); },
         {"BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}},
        {"close", [&] { dataSet.Close(); }, {"BeforeClose", "AfterClose"}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        log.clear();
        step.run();
        EXPECT_EQ(log, step.events) << step.what;
    }
    EXPECT_EQ(Rows(QStringLiteral("t")), QStringList({"2|z|NULL", "3|c|NULL", "4|d|NULL"}));

    // A dataset going away calls no handler: their owner may be going away already.
    auto owned = Open(QStringLiteral("SELECT * FROM t"));
    auto gone = std::make_unique<QStringList>();
    LogEvents(*owned, *gone);
    gone.reset();
    owned.reset();
}

// A post the server cannot apply, and what each answer of the error event makes of it.
TEST_F(DataSetEvents, ErrorEventsAnswerFailAbortOrRetry)
{
    Exec(QStringLiteral("CREATE TABLE o (id INT PRIMARY KEY, name VARCHAR(10))"));
    enum Outcome { Raised, Silent, Done };
    const struct {
        const char *what;
        bool handler;
        TDataAction answer;
        Outcome outcome;
    } cases[] = {
        {"no handler", false, daFail, Raised},
        {"fail", true, daFail, Raised},
        {"abort", true, daAbort, Silent},
        {"retry", true, daRetry, Done},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Exec(QStringLiteral("DELETE FROM o; INSERT INTO o VALUES (1, 'a'), (2, 'b')"));
        auto dataSet = Open(QStringLiteral("SELECT * FROM o ORDER BY id"));
        int calls = 0, posted = 0;
        QString message;
        dataSet->AfterPost = [&](TDataSet &) { ++posted; };
        if (c.handler)
            dataSet->OnPostError = [&](TDataSet &, const EDatabaseError &error, TDataAction &action) {
                ++calls;
                message = error.Message();
                EXPECT_EQ(action, daFail);
                action = c.answer;
                if (c.answer == daRetry) // the user puts the row back before retrying
                    Exec(QStringLiteral("INSERT INTO o VALUES (1, 'a')"));
            };
        dataSet->Edit();
        dataSet->FieldByName(QStringLiteral("name")).SetAsString(QStringLiteral("z"));
        Exec(QStringLiteral("DELETE FROM o WHERE id = 1")); // another user
        switch (c.outcome) {
        case Raised:
            try {
                dataSet->Post();
                ADD_FAILURE() << "no error";
            } catch (const EDatabaseError &error) {
                EXPECT_EQ(error.Message(), TMySQLDataSet::RecordChangedMessage());
            }
            break;
        case Silent: EXPECT_THROW(dataSet->Post(), EAbort); break;
        case Done: EXPECT_NO_THROW(dataSet->Post()); break;
        }
        EXPECT_EQ(calls, c.handler ? 1 : 0);
        if (c.handler) {
            EXPECT_EQ(message, TMySQLDataSet::RecordChangedMessage());
        }
        EXPECT_EQ(dataSet->State(), c.outcome == Done ? dsBrowse : dsEdit);
        EXPECT_EQ(posted, c.outcome == Done ? 1 : 0);
        EXPECT_EQ(Rows(QStringLiteral("o")), c.outcome == Done ? QStringList({"1|z", "2|b"}) : QStringList({"2|b"}));
    }

    // A delete that finds no row: abort keeps the record, retry deletes it once it is back.
    for (const TDataAction answer : {daAbort, daRetry}) {
        Exec(QStringLiteral("DELETE FROM o; INSERT INTO o VALUES (1, 'a'), (2, 'b')"));
        auto dataSet = Open(QStringLiteral("SELECT * FROM o ORDER BY id"));
        int calls = 0, deleted = 0;
        dataSet->AfterDelete = [&](TDataSet &) { ++deleted; };
        dataSet->OnDeleteError = [&](TDataSet &, const EDatabaseError &, TDataAction &action) {
            ++calls;
            action = answer;
            if (answer == daRetry)
                Exec(QStringLiteral("INSERT INTO o VALUES (1, 'a')"));
        };
        Exec(QStringLiteral("DELETE FROM o WHERE id = 1"));
        if (answer == daAbort)
            EXPECT_THROW(dataSet->Delete(), EAbort);
        else
            dataSet->Delete();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(deleted, answer == daRetry ? 1 : 0);
        EXPECT_EQ(Column(*dataSet, "id"), answer == daRetry ? QStringLiteral("2") : QStringLiteral("1,2"));
        EXPECT_EQ(Rows(QStringLiteral("o")), QStringList({"2|b"}));
    }

    // A server error keeps its kind and number through the handler.
    auto dataSet = Open(QStringLiteral("SELECT * FROM o ORDER BY id"));
    int serverError = 0;
    dataSet->OnPostError = [&](TDataSet &, const EDatabaseError &error, TDataAction &) {
        if (const auto *mysql = dynamic_cast<const EMySQLError *>(&error))
            serverError = mysql->ErrorCode;
    };
    dataSet->Append();
    dataSet->FieldByName(QStringLiteral("id")).SetAsString(QStringLiteral("2"));
    try {
        dataSet->Post();
        ADD_FAILURE() << "a duplicate key was posted";
    } catch (const EMySQLError &error) {
        EXPECT_EQ(error.ErrorCode, 1062);
    }
    EXPECT_EQ(serverError, 1062);

    // An edit with no record to edit.
    auto none = Open(QStringLiteral("SELECT * FROM o WHERE id = 0"));
    EXPECT_THROW(none->Edit(), EDatabaseError);
    none->OnEditError = [](TDataSet &, const EDatabaseError &, TDataAction &action) { action = daAbort; };
    EXPECT_THROW(none->Edit(), EAbort);
    EXPECT_EQ(none->State(), dsBrowse);

    // An error the connection has already shown is not shown a second time.
    ReportingConnection reporting(db.Name());
    reporting.Open();
    auto shown = Open(QStringLiteral("SELECT * FROM o ORDER BY id"), &reporting);
    int calls = 0;
    shown->OnPostError = [&](TDataSet &, const EDatabaseError &, TDataAction &) { ++calls; };
    shown->Append();
    shown->FieldByName(QStringLiteral("id")).SetAsString(QStringLiteral("2"));
    EXPECT_THROW(shown->Post(), EAbort);
    EXPECT_EQ(reporting.Reported, 1);
    EXPECT_EQ(calls, 0);
}

// The windows' cell input: the field's handler gets the text instead of the conversion and
// converts it itself; a text it refuses leaves the value as it was.
TEST_F(DataSetEvents, TypedTextGoesToTheFieldsHandler)
{
    Exec(QStringLiteral("CREATE TABLE c (id INT PRIMARY KEY, n INT, d DATE); INSERT INTO c VALUES (1, 5, '2005-03-07')"));
    auto dataSet = Open(QStringLiteral("SELECT * FROM c"));
    // As the windows' handler: while a record is edited, a bad value goes back to the input.
    connection->OnConvertError = [](TField *field, const QString &, std::exception_ptr error) {
        if (field && field->DataSet().State() != dsBrowse)
            std::rethrow_exception(error);
    };
    QStringList handled, boxes;
    const TFieldSetTextEvent handler = [&](TField &field, const QString &text) {
        handled << field.FieldName + QLatin1Char('=') + text;
        try {
            field.SetAsString(text);
        } catch (const EConvertError &error) {
            boxes << error.Message();
            throw EAbort(error.Message());
        } catch (const EDatabaseError &error) {
            boxes << error.Message();
            throw EAbort(error.Message());
        }
    };
    for (const auto &field : dataSet->Fields())
        field->OnSetText = handler;
    const struct {
        const char *field, *text;
        bool taken;
        const char *value;
    } cases[] = {
        {"n", "7", true, "7"},
        {"n", "seven", false, "7"},
        {"d", "2007-02-30", false, "2005-03-07"},
        {"d", "2007-02-28", true, "2007-02-28"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        const qsizetype shownBefore = boxes.size();
        TField &field = dataSet->FieldByName(QString::fromLatin1(c.field));
        if (c.taken)
            EXPECT_NO_THROW(field.SetText(QString::fromLatin1(c.text)));
        else
            EXPECT_THROW(field.SetText(QString::fromLatin1(c.text)), EAbort);
        EXPECT_EQ(boxes.size() - shownBefore, c.taken ? 0 : 1);
        EXPECT_EQ(field.AsString(), QString::fromLatin1(c.value));
    }
    EXPECT_EQ(handled.size(), 4);
    // Without a handler the text is converted as it is.
    dataSet->FieldByName(QStringLiteral("n")).OnSetText = nullptr;
    dataSet->FieldByName(QStringLiteral("n")).SetText(QStringLiteral("8"));
    EXPECT_THROW(dataSet->FieldByName(QStringLiteral("n")).SetText(QStringLiteral("eight")), EDatabaseError);
    EXPECT_EQ(handled.size(), 4);
    dataSet->Post();
    EXPECT_EQ(Rows(QStringLiteral("c")), QStringList({"1|8|2007-02-28"}));
}

// Going to a record number (the go-to dialog): one move by the difference, reading rows only
// up to it; an edit is posted before the move.
TEST_F(DataSetEvents, SettingTheRecordNumberMovesByTheDifference)
{
    Exec(QStringLiteral("CREATE TABLE r (id INT PRIMARY KEY, name VARCHAR(10));"
                        "INSERT INTO r SELECT seq, CONCAT('n', seq) FROM seq_1_to_10"));
    auto dataSet = Open(QStringLiteral("SELECT * FROM r ORDER BY id"));
    int before = 0, after = 0;
    dataSet->BeforeScroll = [&](TDataSet &) { ++before; };
    dataSet->AfterScroll = [&](TDataSet &) { ++after; };
    const struct {
        qint64 target, recNo;
        const char *id;
        bool eof;
        int scrolls;
    } cases[] = {
        {6, 6, "7", false, 1},  // forward, into rows not read yet
        {2, 2, "3", false, 1},  // back
        {2, 2, "3", false, 0},  // where it is: no scroll
        {9, 9, "10", false, 1}, // the last
        {25, 9, "10", true, 1}, // past the end: stays on the last, at the end
        {0, 0, "1", false, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        before = after = 0;
        dataSet->SetRecNo(c.target);
        EXPECT_EQ(dataSet->RecNo(), c.recNo);
        EXPECT_EQ(dataSet->FieldByName(QStringLiteral("id")).AsString(), QString::fromLatin1(c.id));
        EXPECT_EQ(dataSet->Eof(), c.eof);
        EXPECT_EQ(before, c.scrolls);
        EXPECT_EQ(after, c.scrolls);
        if (c.target == 6) {
            EXPECT_EQ(dataSet->Pending(), 3);
        }
    }
    dataSet->SetRecNo(4);
    dataSet->FieldByName(QStringLiteral("name")).SetAsString(QStringLiteral("e"));
    dataSet->SetRecNo(7);
    EXPECT_EQ(dataSet->State(), dsBrowse);
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("n8"));
    EXPECT_EQ(side.Value(QStringLiteral("SELECT name FROM `%1`.r WHERE id = 5").arg(db.Name())), QStringLiteral("e"));
}

// Sorting by no ranks: the cached dataset goes back to the order the rows came in, the table
// browser reopens without any ORDER BY.
TEST_F(DataSetEvents, SortingByNoRanksRestoresTheFetchOrder)
{
    Exec(QStringLiteral("CREATE TABLE s (id INT PRIMARY KEY, name VARCHAR(10));"
                        "INSERT INTO s VALUES (1, 'c'), (2, 'a'), (3, 'b'), (4, 'd')"));
    auto dataSet = Open(QStringLiteral("SELECT * FROM s ORDER BY name"));
    TField &id = dataSet->FieldByName(QStringLiteral("id"));
    dataSet->Sort({{&id, false}});
    EXPECT_EQ(Column(*dataSet, "id"), QStringLiteral("4,3,2,1"));
    dataSet->SetRecNo(1);
    dataSet->Sort({});
    EXPECT_TRUE(dataSet->SortRanks().empty());
    EXPECT_EQ(id.AsString(), QStringLiteral("3")); // the current record stays current
    EXPECT_EQ(Column(*dataSet, "id"), QStringLiteral("2,3,1,4"));

    // With a filter on: the visible records, and all of them once it is off.
    dataSet->Sort({{&id, true}});
    dataSet->SetFilter(QStringLiteral("id > 1"));
    dataSet->SetFiltered(true);
    dataSet->Sort({});
    EXPECT_EQ(Column(*dataSet, "id"), QStringLiteral("2,3,4"));
    dataSet->SetFiltered(false);
    EXPECT_EQ(Column(*dataSet, "id"), QStringLiteral("2,3,1,4"));

    // A record inserted here follows the fetched ones.
    dataSet->First();
    dataSet->Insert();
    id.SetAsString(QStringLiteral("5"));
    dataSet->Post();
    EXPECT_EQ(Column(*dataSet, "id"), QStringLiteral("5,2,3,1,4"));
    dataSet->Sort({});
    EXPECT_EQ(Column(*dataSet, "id"), QStringLiteral("2,3,1,4,5"));

    // The table browser: from a key's order, a server sort and a local one back to none.
    TMySQLTable table;
    table.SetConnection(connection.get());
    table.SetCommandText(QStringLiteral("s"));
    table.SetIndexName(QStringLiteral("PRIMARY"));
    table.Open();
    EXPECT_TRUE(table.CommandText().contains(QLatin1String("ORDER BY `id`")));
    for (const TMySQLDataSetSortRanks &ranks : {TMySQLDataSetSortRanks{{&table.FieldByName(QStringLiteral("name")), false}},
                                                TMySQLDataSetSortRanks{{&table.FieldByName(QStringLiteral("id")), false}}}) {
        table.Sort(ranks);
        EXPECT_EQ(Column(table, "id"), ranks.front().Field->FieldName == QLatin1String("id") ? QStringLiteral("5,4,3,2,1")
                                                                                              : QStringLiteral("4,1,3,2,5"));
        table.Sort({});
        EXPECT_TRUE(table.SortRanks().empty());
        EXPECT_FALSE(table.CommandText().contains(QLatin1String("ORDER BY"))) << table.CommandText().toStdString();
        EXPECT_EQ(table.FieldCount(), 2);
    }
}
