/*
 * Checks what a table keeps in the session's XML desktop file (column widths and visibility,
 * recent filters, a row limit) and the two data calls next to it, opening a window of rows and
 * deleting records by key. An element must be in the XML before its table object is made, because
 * the object looks its element up by name at that point. The tests then compare getters with the
 * serialised XML, or the rows and events with what a call should leave. Server data is prepared
 * and checked through side, while the calls under test go through connection.
 */
#include "model/TableDesktop.h"
#include "access/Errors.h"
#include "access/MySQLTable.h"
#include "access/MySQLWaitLoop.h"
#include "model/Tables.h"
#include "tests/model/TableFixture.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QTextStream>

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

// Helpers for seeding the desktop XML, writing it back as text and reading one column from the
// server. QDomElement is a handle to a shared node, so an element a test holds also shows later
// changes made through the table.
class TableDesktopTest : public TableFixture {
protected:
    // A "table" element below the database's "tables" element in the session's desktop file,
    // holding the given children.
    QDomElement TableElement(const QString &name, const QString &children = {})
    {
        QDomElement tables = database->Tables->GetXMLNode();
        QDomDocument fragment;
        // Name and children go in unescaped, so they must already be well-formed XML. A parse
        // failure is recorded here but does not stop the test.
        EXPECT_TRUE(fragment.setContent(u"<table name=\"%1\">%2</table>"_s.arg(name, children)));
        // A DOM node belongs to the document that created it, so the parsed fragment is copied
        // into the desktop file's document first; true takes its children along.
        QDomElement element = tables.ownerDocument().importNode(fragment.documentElement(), true).toElement();
        tables.appendChild(element);
        return element;
    }
    // A table object made after its element, which it finds.
    TCBaseTable *WithDesktop(const QString &name, const QString &children = {})
    {
        const QDomElement element = TableElement(name, children);
        TCBaseTable *table = NewTable(name);
        // QDomNode compares identity, not content: the table must hold this very node, not an
        // equal one.
        EXPECT_EQ(table->XMLNode, element);
        return table;
    }
    static QString Xml(const QDomElement &element)
    {
        QString text;
        QTextStream stream(&text);
        // An indent of -1 adds no whitespace at all, which lets the tests compare against one-line
        // literals.
        element.save(stream, -1);
        return text;
    }
    QStringList Column(const QString &sql)
    {
        QStringList values;
        for (const QStringList &row : side.Query(sql))
            values << row.at(0);
        return values;
    }
};

TEST_F(TableDesktopTest, OldGridWidthsBecomeFieldsAtCreation)
{
    // Two widths in the old form surround a field in the new form, so the conversion has to handle
    // a mixed grid and keep each entry's place.
    TCBaseTable *table = WithDesktop(
        u"t"_s,
        uR"(<grid><width name="id">80</width><field name="c"><width>5</width></field><width name="Name">120</width></grid>)"_s);
    TCTableDesktop &desktop = *table->Desktop;
    EXPECT_EQ(desktop.GetFieldWidth(u"id"_s), 80);
    EXPECT_EQ(desktop.GetFieldWidth(u"NAME"_s), 120);
    EXPECT_EQ(desktop.GetFieldWidth(u"c"_s), 5);
    // -1 stands for "no width stored".
    EXPECT_EQ(desktop.GetFieldWidth(u"missing"_s), -1);
    // Converted in place, the order kept.
    EXPECT_EQ(
        Xml(table->XMLNode.firstChildElement(u"grid"_s)),
        uR"(<grid><field name="id"><width>80</width></field><field name="c"><width>5</width></field><field name="Name"><width>120</width></field></grid>)"_s);
}

TEST_F(TableDesktopTest, TheElementIsFoundIgnoringCaseOrMadeOnTheFirstWrite)
{
    // Two elements differ only in case. The later one wins, so the limit read below is 20 and not
    // 10.
    const QDomElement first = TableElement(u"Mixed"_s, u"<limit>10</limit>"_s);
    const QDomElement last = TableElement(u"MIXED"_s, u"<limit>20</limit>"_s);
    TCBaseTable *found = NewTable(u"mixed"_s);
    EXPECT_EQ(found->XMLNode, last);
    EXPECT_EQ(found->Desktop->GetLimit(), 20);

    // Reading leaves the file alone; writing adds the element.
    TCBaseTable *fresh = NewTable(u"fresh"_s);
    EXPECT_TRUE(fresh->XMLNode.isNull());
    // 50 is the limit given when nothing is stored. The getters must not create the element, which
    // the second isNull check confirms.
    EXPECT_EQ(fresh->Desktop->GetLimit(), 50);
    EXPECT_EQ(fresh->Desktop->GetFieldWidth(u"c"_s), -1);
    EXPECT_TRUE(fresh->XMLNode.isNull());
    fresh->Desktop->SetFieldWidth(u"c"_s, 40);
    EXPECT_EQ(fresh->XMLNode.parentNode(), first.parentNode());
    EXPECT_EQ(Xml(fresh->XMLNode),
              uR"(<table name="fresh"><grid><field name="c"><width>40</width></field></grid></table>)"_s);
    // A second object under another spelling finds the element the first one has just written.
    EXPECT_EQ(NewTable(u"FRESH"_s)->Desktop->GetFieldWidth(u"C"_s), 40);
}

TEST_F(TableDesktopTest, ColumnSettingsMatchIgnoringCaseAndTheLastCounts)
{
    // Covers a duplicate in another case, booleans as words and as numbers, a name outside ASCII,
    // and values that cannot be converted.
    TCBaseTable *table = WithDesktop(
        u"t"_s,
        uR"(<grid><field name="Col"><width>10</width></field><field name="COL"><width>20</width><visible>0</visible></field>)"
        uR"(<field name="a"><visible>True</visible></field><field name="b"><visible>false</visible></field>)"
        uR"(<field name="ä"><visible>-1</visible></field><field name="bad"><visible>yes</visible><width>wide</width></field></grid>)"_s);
    TCTableDesktop &desktop = *table->Desktop;
    const struct {
        QString name;
        int width;
        // For "col" the later entry COL counts, giving 20 and hidden instead of 10. A column
        // without settings has width -1 and is visible.
        bool visible;
    } cases[] = {
        {u"col"_s, 20, false}, {u"A"_s, -1, true}, {u"b"_s, -1, false}, {u"Ä"_s, -1, true}, {u"none"_s, -1, true}};
    for (const auto &c : cases) {
        EXPECT_EQ(desktop.GetFieldWidth(c.name), c.width) << c.name.toStdString();
        EXPECT_EQ(desktop.GetFieldVisible(c.name), c.visible) << c.name.toStdString();
    }
    // An unreadable value raises an error and is not replaced by the default.
    EXPECT_THROW(desktop.GetFieldVisible(u"bad"_s), EConvertError);
    EXPECT_THROW(desktop.GetFieldWidth(u"bad"_s), EConvertError);

    // Writing goes to the last match; a width of 0 writes nothing; a new column is appended.
    desktop.SetFieldWidth(u"col"_s, 33);
    // True is stored as -1 and false as 0, as the XML below shows.
    desktop.SetFieldVisible(u"col"_s, true);
    desktop.SetFieldWidth(u"new"_s, 0);
    desktop.SetFieldVisible(u"new"_s, false);
    const QDomElement grid = table->XMLNode.firstChildElement(u"grid"_s);
    EXPECT_EQ(Xml(grid.firstChildElement()), uR"(<field name="Col"><width>10</width></field>)"_s);
    EXPECT_EQ(Xml(grid.firstChildElement().nextSiblingElement()),
              uR"(<field name="COL"><width>33</width><visible>-1</visible></field>)"_s);
    EXPECT_EQ(Xml(grid.lastChildElement()), uR"(<field name="new"><visible>0</visible></field>)"_s);
    EXPECT_EQ(desktop.GetFieldWidth(u"new"_s), -1);
    EXPECT_FALSE(desktop.GetFieldVisible(u"NEW"_s));

    // A deleted column takes all its settings along, whatever their case.
    TCBaseTableField column(table->GetBaseFields());
    column.Name = u"col"_s;
    // DeleteField is given the object AddField returned, not the local column used as its pattern.
    TCField *added = table->GetBaseFields()->AddField(column);
    table->GetBaseFields()->DeleteField(added);
    EXPECT_EQ(desktop.GetFieldWidth(u"col"_s), -1);
    EXPECT_EQ(desktop.GetFieldWidth(u"new"_s), -1);
    // "new" is still hidden, so deleting "col" removed Col and COL but left other columns'
    // settings alone. The first entry in the grid is now "a".
    EXPECT_FALSE(desktop.GetFieldVisible(u"new"_s));
    EXPECT_EQ(grid.firstChildElement().attribute(u"name"_s), u"a"_s);
}

TEST_F(TableDesktopTest, TenFiltersAreKeptNewestLast)
{
    TCTableDesktop &desktop = *WithDesktop(u"t"_s)->Desktop;
    // Eleven filters for ten places: "a = 1" falls out, index 0 holds the oldest one left and
    // index 9 the newest.
    for (int i = 1; i <= 11; ++i)
        desktop.AddFilter(u"a = %1"_s.arg(i));
    EXPECT_EQ(desktop.GetFilter(0), u"a = 2"_s);
    EXPECT_EQ(desktop.GetFilter(9), u"a = 11"_s);
    EXPECT_EQ(desktop.GetFilter(10), QString());

    // One already stored moves to the end; an empty one changes nothing.
    desktop.AddFilter(u"a = 5"_s);
    desktop.AddFilter(QString());
    QStringList filters;
    // Reading past the last filter gives an empty string, which ends the loop.
    for (int i = 0; !desktop.GetFilter(i).isEmpty(); ++i)
        filters << desktop.GetFilter(i);
    EXPECT_EQ(filters, QStringList({u"a = 2"_s, u"a = 3"_s, u"a = 4"_s, u"a = 6"_s, u"a = 7"_s, u"a = 8"_s, u"a = 9"_s,
                                    u"a = 10"_s, u"a = 11"_s, u"a = 5"_s}));
}

TEST_F(TableDesktopTest, LimitByTheSessionsMode)
{
    // Mode 0 ignores used="1" and mode 2 limits without it. Mode 1 follows the attribute, but a
    // table with no limit element at all counts as limited to 50. A stored -5 or an empty element
    // also reads as 50.
    const struct {
        quint8 mode;
        QString children; // of the table's element; "none" for a table without element
        bool limited;
        int limit;
    } cases[] = {
        {0, u"<limit used=\"1\">20</limit>"_s, false, 20},
        {2, u"<limit>20</limit>"_s, true, 20},
        {1, u"none"_s, true, 50},
        {1, QString(), true, 50},
        {1, u"<limit>30</limit>"_s, false, 30},
        {1, u"<limit used=\"1\">30</limit>"_s, true, 30},
        {1, u"<limit used=\"1\"/>"_s, true, 50},
        {1, u"<limit used=\"0\">-5</limit>"_s, false, 50},
    };
    int n = 0;
    for (const auto &c : cases) {
        session_->DefaultLimit = c.mode;
        const QString name = u"t%1"_s.arg(++n);
        // "none" leaves the table without an element, while an empty string gives it an element
        // without children.
        TCBaseTable *table = c.children == u"none" ? NewTable(name) : WithDesktop(name, c.children);
        EXPECT_EQ(table->Desktop->GetLimited(), c.limited) << n;
        EXPECT_EQ(table->Desktop->GetLimit(), c.limit) << n;
    }

    // Only a limit above 0 is written, and "used" only in the remember mode.
    TCBaseTable *table = WithDesktop(u"w"_s, u"<limit>30</limit>"_s);
    TCTableDesktop &desktop = *table->Desktop;
    session_->DefaultLimit = 2;
    desktop.SetLimit(0);
    desktop.SetLimited(true);
    EXPECT_EQ(Xml(table->XMLNode), uR"(<table name="w"><limit>30</limit></table>)"_s);
    session_->DefaultLimit = 1;
    // In mode 1 a limit without the "used" attribute reads as switched off, so the 30 is kept but
    // not applied.
    EXPECT_FALSE(desktop.GetLimited());
    desktop.SetLimited(true);
    desktop.SetLimit(70);
    EXPECT_TRUE(desktop.GetLimited());
    EXPECT_EQ(Xml(table->XMLNode), uR"(<table name="w"><limit used="1">70</limit></table>)"_s);
    // Switching off removes the attribute instead of writing 0, and the number 70 stays for the
    // next time.
    desktop.SetLimited(false);
    EXPECT_EQ(Xml(table->XMLNode), uR"(<table name="w"><limit>70</limit></table>)"_s);
}

TEST_F(TableDesktopTest, DeleteRecordsWritesEveryValueAsALiteralOfTheKey)
{
    // Table x is there to be dropped if a value were ever run as SQL; the count at the end must
    // still be 1.
    side.Query(u"CREATE TABLE `%1`.x (i INT)"_s.arg(db.Name()));
    // Each case gives the key's type, the rows stored, the values passed and the keys that must
    // remain. "a,c" is one value with a comma in it, so rows a and c both stay.
    const struct {
        QString type;
        QStringList rows, values, left;
    } cases[] = {
        {u"INT"_s, {u"1"_s, u"2"_s, u"3"_s, u"4"_s}, {u"1"_s, u"2"_s, u"3"_s}, {u"4"_s}},
        {u"BIGINT"_s, {u"-9223372036854775808"_s, u"0"_s}, {u"-9223372036854775808"_s}, {u"0"_s}},
        {u"VARCHAR(40)"_s, {u"a"_s, u"o'k"_s, uR"(b\)"_s, u"c"_s}, {u"o'k"_s, uR"(b\)"_s, u"a,c"_s}, {u"a"_s, u"c"_s}},
        // A value that would end the list and add a statement stays one value.
        {u"VARCHAR(40)"_s, {u"1"_s, u"1); DROP TABLE x; --"_s}, {u"1); DROP TABLE x; --"_s}, {u"1"_s}},
        {u"INT"_s, {u"1"_s, u"2"_s}, {u"9); DROP TABLE x; --"_s, u"1"_s}, {u"2"_s}},
    };
    int n = 0;
    ShownErrors shown;
    for (const auto &c : cases) {
        const QString name = u"d%1"_s.arg(++n);
        side.Query(u"CREATE TABLE `%1`.%2 (k %3 PRIMARY KEY)"_s.arg(db.Name(), name, c.type));
        // Backslash and quote are special inside a MySQL string, so both are doubled: o'k is sent
        // as o''k and arrives as listed.
        for (const QString &row : c.rows)
            side.Query(u"INSERT INTO `%1`.%2 VALUES ('%3')"_s.arg(
                db.Name(), name, QString(row).replace(u"\\"_s, u"\\\\"_s).replace(u"'"_s, u"''"_s)));
        TCBaseTable *table = NewTable(name);
        ASSERT_NE(table->GetFields(), nullptr) << n;
        const TCField *key = table->FieldByName(u"k"_s);
        ASSERT_NE(key, nullptr) << n;
        // The result is not looked at here; the rows left in the table decide.
        table->DeleteRecords(*key, c.values);
        QStringList left = Column(u"SELECT k FROM `%1`.%2 ORDER BY k"_s.arg(db.Name(), name));
        EXPECT_EQ(left, c.left) << n;
    }
    EXPECT_EQ(
        side.Value(
            u"SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = 'x'"_s.arg(
                db.Name())),
        u"1"_s);
}

TEST_F(TableDesktopTest, DeleteRecordsFreesTheDataSetWhateverTheResult)
{
    side.Query(u"CREATE TABLE `%1`.t (k INT PRIMARY KEY)"_s.arg(db.Name()));
    side.Query(u"INSERT INTO `%1`.t VALUES (1), (2)"_s.arg(db.Name()));
    TCBaseTable *table = NewTable(u"t"_s);
    ASSERT_TRUE(table->OpenData({}));
    const TCField *key = table->FieldByName(u"k"_s);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(table->DeleteRecords(*key, {u"1"_s}));
    // OpenData had created the data set, so null here means DeleteRecords freed it.
    EXPECT_EQ(table->DataSet, nullptr);
    // No values: nothing is sent.
    EXPECT_FALSE(table->DeleteRecords(*key, {}));
    // An empty list would give "IN ()", which MySQL rejects as a syntax error, so the statement
    // must not appear in the monitor's text.
    EXPECT_FALSE(connection->Monitor->CacheText().contains(u"IN ()"_s));

    ASSERT_TRUE(table->OpenData({}));
    EXPECT_EQ(table->DataSet->RecordCount(), 1);
    // Dropping the table behind the model's back makes the next delete fail with 1146, the
    // server's code for a missing table. The data set must be gone after that failure too.
    side.Query(u"DROP TABLE `%1`.t"_s.arg(db.Name()));
    ShownErrors shown;
    EXPECT_FALSE(table->DeleteRecords(*key, {u"2"_s}));
    EXPECT_EQ(table->DataSet, nullptr);
    EXPECT_EQ(shown.codes, std::vector<int>{1146});
}

TEST_F(TableDesktopTest, OpenDataReadsTheWindowAndRemembersFilterAndLimit)
{
    side.Query(u"CREATE TABLE `%1`.t (k INT PRIMARY KEY, v VARCHAR(10))"_s.arg(db.Name()));
    side.Query(u"INSERT INTO `%1`.t VALUES (1,'a'), (2,'b'), (3,'c'), (4,'d'), (5,'e')"_s.arg(db.Name()));
    // Mode 1 is the one in which the "used" flag is stored, so GetLimited can show what OpenData
    // remembered.
    session_->DefaultLimit = 1;
    TCBaseTable *table = WithDesktop(u"t"_s);
    std::vector<std::pair<TCClientEventType, const void *>> heard;
    // The handler holds a reference to the local list, so it is unregistered before the test ends.
    connection->RegisterEventClient(this, [&heard](const TCClientEvent &e) { heard.emplace_back(e.EventType, e.Item); },
                                    {});

    // Filter, descending sort on k, limit 2, offset 1: k > 1 gives 5, 4, 3, 2, the offset skips 5,
    // and rows 4 and 3 remain. The first v is therefore "d".
    ASSERT_TRUE(table->OpenData({u"k > 1"_s, {{u"k"_s, false}}, 2, 1}));
    TMySQLTable &rows = *table->DataSet;
    EXPECT_EQ(rows.RecordCount(), 2);
    EXPECT_EQ(rows.FieldByName(u"v"_s).AsString(), u"d"_s);
    EXPECT_EQ(table->Desktop->GetFilter(0), u"k > 1"_s);
    EXPECT_EQ(table->Desktop->GetLimit(), 2);
    EXPECT_TRUE(table->Desktop->GetLimited());
    const std::vector<std::pair<TCClientEventType, const void *>> opened{
        {ceBeforeOpen, table}, {ceAfterOpen, table}, {ceAfterScroll, table}};
    EXPECT_EQ(heard, opened);

    // Reopened without a limit: the limit is switched off and the number kept.
    heard.clear();
    ASSERT_TRUE(table->OpenData({}));
    EXPECT_EQ(table->DataSet->RecordCount(), 5);
    EXPECT_FALSE(table->Desktop->GetLimited());
    EXPECT_EQ(table->Desktop->GetLimit(), 2);
    // The empty filter of the second open was not stored, so "k > 1" is still the single entry.
    EXPECT_EQ(table->Desktop->GetFilter(1), QString());
    // The two close events must come first; what follows them is left open. The size is asserted
    // because the next lines index the list.
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[0], std::make_pair(ceBeforeClose, static_cast<const void *>(table)));
    EXPECT_EQ(heard[1], std::make_pair(ceAfterClose, static_cast<const void *>(table)));

    // Freed with the table's contents, without telling the windows of a close.
    heard.clear();
    table->Clear(nullptr);
    EXPECT_EQ(table->DataSet, nullptr);
    // Passes with no events as well; what it rules out is any type other than ceItemsChanged, the
    // close events included.
    for (const auto &event : heard)
        EXPECT_EQ(event.first, ceItemsChanged);
    connection->UnRegisterEventClient(this);

    // A second statement in the filter is refused before anything is sent.
    EXPECT_THROW(table->OpenData({u"1; DROP TABLE t"_s, {}, 0, 0}), EDatabaseError);
    EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM `%1`.t"_s.arg(db.Name())), u"5"_s);
}

TEST_F(TableDesktopTest, OpenDataKeepsTheConnectionsCharacterSet)
{
    // The table's character set is given explicitly as latin1, and opening it must not leave the
    // connection switched to another one.
    side.Query(u"CREATE TABLE `%1`.t (v VARCHAR(10)) DEFAULT CHARSET=latin1"_s.arg(db.Name()));
    const QString before = connection->Charset();
    TCBaseTable *table = NewTable(u"t"_s);
    ASSERT_TRUE(table->OpenData({}));
    EXPECT_EQ(connection->Charset(), before);
}

TEST_F(TableDesktopTest, CancelledOpenDataGivesFalseAndLastError1)
{
    side.Query(u"CREATE TABLE `%1`.t (k INT)"_s.arg(db.Name()));
    side.Query(u"INSERT INTO `%1`.t VALUES (1)"_s.arg(db.Name()));
    TMySQLWaitLoop loop;
    connection->OnExecute = loop.Handler();
    TCBaseTable *table = NewTable(u"t"_s);
    // The fields are loaded before the timer starts, so that the cancel after 300 ms meets the row
    // query and not this step.
    ASSERT_NE(table->GetFields(), nullptr);
    QTimer::singleShot(300, [&loop] { loop.CancelCurrent(); });
    QElapsedTimer timer;
    timer.start();
    // SLEEP(5) runs for the table's one row and would hold the query for about five seconds.
    // Returning in under four shows that the cancel ended it, and the timer can fire only because
    // events are handled during the wait.
    EXPECT_FALSE(table->OpenData({u"SLEEP(5) = 0"_s, {}, 0, 0}));
    EXPECT_LT(timer.elapsed(), 4000);
    EXPECT_EQ(connection->LastError, 1);
}

} // namespace
