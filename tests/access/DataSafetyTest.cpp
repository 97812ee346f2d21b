// Write-back must change exactly the rows the user meant, through every provider, and say so
// when it could not. Each case reads rows, lets another user act, then edits or deletes, and
// checks both what the server holds (through a second connection) and what the dataset shows.

#include "access/MySQLDataSet.h"
#include "tests/access/ProviderConnection.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::test;

namespace {

enum class Action { Update, Remove };

struct SafetyCase {
    const char *name;
    const char *setup; // creates and fills the table named first in select
    const char *select;
    const char *meanwhile; // what another user does once the rows were read; may be empty
    Action action;
    std::vector<int> rows; // positions of the records acted on
    const char *field = nullptr, *value = nullptr; // the change of an update
    bool changedByOther = false; // the write-back must fail with that error
    QStringList server;          // the table's rows afterwards, sorted
    QStringList shown;           // what the dataset shows afterwards, sorted
    // Aliased columns: a provider that names no origins (the tunnel) must refuse the edit.
    bool needsOrigins = false;
};

const SafetyCase Cases[] = {
    {"NoKeyDuplicateUpdate", "CREATE TABLE nk1 (a INT, b VARCHAR(10)); INSERT INTO nk1 VALUES (1,'a'),(1,'a'),(2,'b')",
     "SELECT a, b FROM nk1 ORDER BY a, b", "", Action::Update, {0}, "b", "z", false,
     {"1|a", "1|z", "2|b"}, {"1|a", "1|z", "2|b"}},
    // Selecting the first and the last row must not take the second copy of the first.
    {"NoKeyDuplicateDeleteFirstAndLast", "CREATE TABLE nk2 (a INT, b VARCHAR(10)); INSERT INTO nk2 VALUES (1,'a'),(1,'a'),(2,'b')",
     "SELECT a, b FROM nk2 ORDER BY a, b", "", Action::Remove, {0, 2}, nullptr, nullptr, false, {"1|a"}, {"1|a"}},
    {"NoKeyDuplicateDeleteBoth", "CREATE TABLE nk3 (a INT, b VARCHAR(10)); INSERT INTO nk3 VALUES (1,'a'),(1,'a'),(2,'b')",
     "SELECT a, b FROM nk3 ORDER BY a, b", "", Action::Remove, {0, 1}, nullptr, nullptr, false, {"2|b"}, {"2|b"}},
    {"PartialCompositeKeyUpdate",
     "CREATE TABLE cpk1 (a INT, b INT, name VARCHAR(10), PRIMARY KEY (a, b)); INSERT INTO cpk1 VALUES (1,1,'x'),(1,2,'y')",
     "SELECT a, name FROM cpk1 ORDER BY name", "", Action::Update, {0}, "name", "z", false,
     {"1|1|z", "1|2|y"}, {"1|y", "1|z"}},
    {"PartialCompositeKeyDelete",
     "CREATE TABLE cpk2 (a INT, b INT, name VARCHAR(10), PRIMARY KEY (a, b)); INSERT INTO cpk2 VALUES (1,1,'x'),(1,2,'y')",
     "SELECT a, name FROM cpk2 ORDER BY name", "", Action::Remove, {1}, nullptr, nullptr, false, {"1|1|x"}, {"1|x"}},
    {"NullableUniqueUpdate", "CREATE TABLE nu1 (u INT UNIQUE, name VARCHAR(10)); INSERT INTO nu1 VALUES (NULL,'p'),(NULL,'q'),(1,'r')",
     "SELECT u, name FROM nu1 ORDER BY name", "", Action::Update, {1}, "name", "z", false,
     {"1|r", "NULL|p", "NULL|z"}, {"1|r", "NULL|p", "NULL|z"}},
    {"NullableUniqueDelete", "CREATE TABLE nu2 (u INT UNIQUE, name VARCHAR(10)); INSERT INTO nu2 VALUES (NULL,'p'),(NULL,'q'),(1,'r')",
     "SELECT u, name FROM nu2 ORDER BY name", "", Action::Remove, {0, 2}, nullptr, nullptr, false, {"NULL|q"}, {"NULL|q"}},
    // "a" is the column b, "b" the column a.
    {"SwappedAliasesUpdate", "CREATE TABLE sw1 (id INT PRIMARY KEY, a VARCHAR(10), b VARCHAR(10)); INSERT INTO sw1 VALUES (1,'A','B')",
     "SELECT id, b AS a, a AS b FROM sw1", "", Action::Update, {0}, "a", "Z", false, {"1|A|Z"}, {"1|Z|A"}, true},
    {"SwappedAliasesNoKeyDelete", "CREATE TABLE sw2 (a VARCHAR(10), b VARCHAR(10)); INSERT INTO sw2 VALUES ('A','B'),('B','A')",
     "SELECT b AS a, a AS b FROM sw2 ORDER BY 1", "", Action::Remove, {0}, nullptr, nullptr, false, {"A|B"}, {"B|A"}, true},
    // The row is found, only its value is already the new one: no change by another user.
    {"MatchedButUnchanged", "CREATE TABLE mu1 (id INT PRIMARY KEY, name VARCHAR(10)); INSERT INTO mu1 VALUES (1,'a')",
     "SELECT * FROM mu1", "UPDATE mu1 SET name = 'z' WHERE id = 1", Action::Update, {0}, "name", "z", false, {"1|z"}, {"1|z"}},
    // CHAR drops trailing blanks: the new text stores as the old one.
    {"MatchedButUnchangedNoKey", "CREATE TABLE mu2 (c CHAR(5), n INT); INSERT INTO mu2 VALUES ('x', 1)",
     "SELECT c, n FROM mu2", "", Action::Update, {0}, "c", "x ", false, {"x|1"}, {"x |1"}},
    {"UpdateOfRowDeletedByOther", "CREATE TABLE od1 (id INT PRIMARY KEY, name VARCHAR(10)); INSERT INTO od1 VALUES (1,'a'),(2,'b')",
     "SELECT * FROM od1 ORDER BY id", "DELETE FROM od1 WHERE id = 2", Action::Update, {1}, "name", "y", true,
     {"1|a"}, {"1|a", "2|b"}},
    {"DeleteOfRowDeletedByOther", "CREATE TABLE od2 (id INT PRIMARY KEY, name VARCHAR(10)); INSERT INTO od2 VALUES (1,'a'),(2,'b')",
     "SELECT * FROM od2 ORDER BY id", "DELETE FROM od2 WHERE id = 2", Action::Remove, {1}, nullptr, nullptr, true,
     {"1|a"}, {"1|a", "2|b"}},
    {"UpdateOfRowChangedByOther", "CREATE TABLE oc1 (a INT, b VARCHAR(10)); INSERT INTO oc1 VALUES (1,'a'),(2,'b')",
     "SELECT a, b FROM oc1 ORDER BY a", "UPDATE oc1 SET b = 'x' WHERE a = 1", Action::Update, {0}, "b", "y", true,
     {"1|x", "2|b"}, {"1|a", "2|b"}},
    {"DeleteOfRowChangedByOther", "CREATE TABLE oc2 (a INT, b VARCHAR(10)); INSERT INTO oc2 VALUES (1,'a'),(2,'b')",
     "SELECT a, b FROM oc2 ORDER BY a", "UPDATE oc2 SET b = 'x' WHERE a = 1", Action::Remove, {0}, nullptr, nullptr, true,
     {"1|x", "2|b"}, {"1|a", "2|b"}},
    // Several rows at once, one of them changed meanwhile: the others go, that one stays.
    {"MultiDeleteOneChangedNoKey", "CREATE TABLE md1 (a INT, b VARCHAR(10)); INSERT INTO md1 VALUES (1,'a'),(2,'b'),(3,'c')",
     "SELECT a, b FROM md1 ORDER BY a", "UPDATE md1 SET b = 'x' WHERE a = 2", Action::Remove, {0, 1}, nullptr, nullptr, true,
     {"2|x", "3|c"}, {"2|b", "3|c"}},
    {"MultiDeleteOneDeletedWithKey", "CREATE TABLE md2 (id INT PRIMARY KEY, name VARCHAR(10)); INSERT INTO md2 VALUES (1,'a'),(2,'b'),(3,'c')",
     "SELECT * FROM md2 ORDER BY id", "DELETE FROM md2 WHERE id = 2", Action::Remove, {0, 1}, nullptr, nullptr, true,
     {"3|c"}, {"3|c"}},
    {"MultiDeleteWithKey", "CREATE TABLE md3 (id INT PRIMARY KEY, name VARCHAR(10)); INSERT INTO md3 VALUES (1,'a'),(2,'b'),(3,'c')",
     "SELECT * FROM md3 ORDER BY id", "", Action::Remove, {0, 2}, nullptr, nullptr, false, {"2|b"}, {"2|b"}},
};

class DataSafetyTest : public ProviderTest {
protected:
    SideConnection side;

    void Exec(const QString &sql) { side.Query(QStringLiteral("USE `%1`; ").arg(db.Name()) + sql); }

    // "a|b" per row, NULL for a null value, sorted.
    static QStringList Sorted(const std::vector<QStringList> &rows)
    {
        QStringList list;
        for (const QStringList &row : rows) {
            QStringList values;
            for (const QString &value : row)
                values << (value.isNull() ? QStringLiteral("NULL") : value);
            list << values.join(QLatin1Char('|'));
        }
        list.sort();
        return list;
    }
    QStringList ServerRows(const QString &table) { return Sorted(side.Query(QStringLiteral("SELECT * FROM `%1`.`%2`").arg(db.Name(), table))); }
    static QStringList Shown(TMySQLDataSet &dataSet)
    {
        std::vector<QStringList> rows;
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
            QStringList row;
            for (const auto &field : dataSet.Fields())
                row << (field->IsNull() ? QString() : field->AsString());
            rows.push_back(row);
        }
        return Sorted(rows);
    }
};

} // namespace

TEST_P(DataSafetyTest, WriteBackTouchesExactlyTheRowsMeant)
{
    for (const SafetyCase &c : Cases) {
        SCOPED_TRACE(c.name);
        Exec(QString::fromUtf8(c.setup));
        const QString select = QString::fromUtf8(c.select);
        const QString table = select.section(QStringLiteral(" FROM "), 1).section(QLatin1Char(' '), 0, 0);
        TMySQLDataSet dataSet;
        dataSet.SetConnection(connection.get());
        dataSet.SetCommandText(select);
        dataSet.Open();
        std::vector<TRecordId> records;
        for (const int row : c.rows) {
            dataSet.First();
            dataSet.MoveBy(row);
            records.push_back(dataSet.GetBookmark());
        }
        if (*c.meanwhile)
            Exec(QString::fromUtf8(c.meanwhile));
        const bool refused = c.needsOrigins && GetParam() == ltPHP;
        const QStringList serverBefore = ServerRows(table), shownBefore = Shown(dataSet);

        QString error;
        try {
            if (c.action == Action::Update) {
                dataSet.GotoBookmark(records.front());
                dataSet.Edit();
                dataSet.FieldByName(QString::fromUtf8(c.field)).SetAsString(QString::fromUtf8(c.value));
                dataSet.Post();
            } else {
                dataSet.DeleteRecords(records);
            }
        } catch (const EDatabaseError &e) {
            error = e.Message();
        }
        if (refused) {
            EXPECT_TRUE(error.startsWith(QLatin1String("This result cannot be edited"))) << error.toStdString();
            EXPECT_EQ(ServerRows(table), serverBefore);
            EXPECT_EQ(Shown(dataSet), shownBefore);
            continue;
        }
        EXPECT_EQ(error, c.changedByOther ? QStringLiteral("Record not found or changed by another user") : QString());
        if (c.action == Action::Update && !error.isEmpty()) {
            // The edit stays for the user to correct or cancel.
            EXPECT_EQ(dataSet.State(), dsEdit);
            EXPECT_EQ(dataSet.FieldByName(QString::fromUtf8(c.field)).AsString(), QString::fromUtf8(c.value));
            dataSet.Cancel();
        }
        EXPECT_EQ(ServerRows(table), c.server);
        EXPECT_EQ(Shown(dataSet), c.shown);
    }
}

VX_INSTANTIATE_FOR_EVERY_PROVIDER(DataSafetyTest);

// A statement that fails halfway through a delete without a key: the transaction takes back
// what went before, where there is one; either way the dataset shows what the server holds.
TEST_P(DataSafetyTest, AFailedDeleteLeavesWhatTheServerHolds)
{
    for (const QString &engine : {QStringLiteral("InnoDB"), QStringLiteral("MyISAM")}) {
        SCOPED_TRACE(engine.toStdString());
        const QString table = QStringLiteral("fd_") + engine;
        Exec(QStringLiteral("CREATE TABLE %1 (a INT, b VARCHAR(10)) ENGINE=%2; INSERT INTO %1 VALUES (1,'a'),(2,'b'),(3,'c');"
                            "CREATE TRIGGER %1_keep BEFORE DELETE ON %1 FOR EACH ROW "
                            "IF OLD.a = 2 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kept'; END IF")
                 .arg(table, engine));
        TMySQLDataSet dataSet;
        dataSet.SetConnection(connection.get());
        dataSet.SetCommandText(QStringLiteral("SELECT a, b FROM %1 ORDER BY a").arg(table));
        dataSet.Open();
        std::vector<TRecordId> all;
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
            all.push_back(dataSet.GetBookmark());
        EXPECT_THROW(dataSet.DeleteRecords(all), EMySQLError);
        const bool undone = engine == QLatin1String("InnoDB") && GetParam() != ltPHP;
        EXPECT_EQ(ServerRows(table), undone ? QStringList({"1|a", "2|b", "3|c"}) : QStringList({"2|b", "3|c"}));
        EXPECT_EQ(Shown(dataSet), ServerRows(table));
        EXPECT_FALSE(connection->InTransaction());
    }
}
