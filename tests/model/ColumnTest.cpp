/*
 * Checks how columns read and write their type, fit the engines, quote their values and keep their
 * order in a column list. The plain type tests feed text to ParseColumnType and compare what
 * DBTypeStr makes of the result. The server tests go further and let a real server judge the
 * written types and value literals. The ColumnTest fixture works on a table without a database,
 * where the position in the list and the FieldBefore links have to agree after additions, moves
 * and deletions.
 */
#include "access/Errors.h"
#include "model/BaseTableField.h"
#include "model/FieldTypes.h"
#include "model/TextHelpers.h"
#include "model/ViewField.h"
#include "tests/model/TableFixture.h"

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

// A figure of -1 means that the type has none. The member rest is the text that ParseColumnType
// did not use and hands back to its caller.
struct TypeCase {
    QString text;
    QString written;
    TCMySQLFieldType type;
    int size;
    int decimals;
    QString rest = {};
};

TEST(ColumnTypeTest, TypeTextsReadAndWriteBack)
{
    // Reading normalises some forms. decimal(10) gains its zero decimals, text(1000) loses its
    // length, and char(10) unicode takes in the word unicode without writing it again. The
    // attributes are read in the order unsigned, zerofill: when they are turned round, zerofill is
    // taken and unsigned is left over in rest. Types without an entry of their own become mfOther
    // and keep their text as it stands, figures included.
    const TypeCase cases[] = {
        {u"float"_s, u"float"_s, mfFloat, -1, -1},
        {u"float(7,4)"_s, u"float(7,4)"_s, mfFloat, 7, 4},
        {u"decimal(10)"_s, u"decimal(10,0)"_s, mfDecimal, 10, 0},
        {u"decimal(65,30)"_s, u"decimal(65,30)"_s, mfDecimal, 65, 30},
        {u"varchar(255) binary"_s, u"varchar(255) binary"_s, mfVarChar, 255, -1},
        {u"text(1000)"_s, u"text"_s, mfText, -1, -1},
        {u"INT(10) UNSIGNED ZEROFILL"_s, u"int(10) unsigned zerofill"_s, mfInt, 10, -1},
        {u"int(10) zerofill unsigned"_s, u"int(10) zerofill"_s, mfInt, 10, -1, u"unsigned"_s},
        {u"char(10) unicode NOT NULL"_s, u"char(10)"_s, mfChar, 10, -1, u"NOT NULL"_s},
        {u"national char(10)"_s, u"national char(10)"_s, mfChar, 10, -1},
        {u"datetime(6) DEFAULT NULL"_s, u"datetime(6)"_s, mfDateTime, 6, -1, u"DEFAULT NULL"_s},
        {u"time(3)"_s, u"time(3)"_s, mfTime, 3, -1},
        {u"timestamp"_s, u"timestamp"_s, mfTimeStamp, -1, -1},
        {u"bit(3)"_s, u"bit(3)"_s, mfBit, 3, -1},
        {u"year(4)"_s, u"year(4)"_s, mfYear, 4, -1},
        {u"point"_s, u"point"_s, mfPoint, -1, -1},
        {u"enum('a','it''s')"_s, u"enum('a','it''s')"_s, mfEnum, -1, -1},
        {u"set('x', 'y,z', 'back\\\\slash')"_s, u"set('x','y,z','back\\\\slash')"_s, mfSet, -1, -1},
        {u"uuid"_s, u"uuid"_s, mfOther, -1, -1},
        {u"inet6 DEFAULT NULL"_s, u"inet6"_s, mfOther, -1, -1, u"DEFAULT NULL"_s},
        {u"vector(3, 4) unsigned"_s, u"vector(3, 4) unsigned"_s, mfOther, -1, -1},
    };
    for (const TypeCase &c : cases) {
        // The column belongs to no list, so reading and writing a type text works without a table
        // or connection.
        TCBaseTableField column;
        const QString rest = ParseColumnType(c.text, column);
        EXPECT_EQ(column.FieldType, c.type) << c.text.toStdString();
        EXPECT_EQ(column.Size, c.size) << c.text.toStdString();
        EXPECT_EQ(column.Decimals, c.decimals) << c.text.toStdString();
        EXPECT_EQ(rest, c.rest) << c.text.toStdString();
        EXPECT_EQ(column.DBTypeStr(), c.written) << c.text.toStdString();
    }

    TCBaseTableField items;
    ParseColumnType(u"enum('a','it''s','')"_s, items);
    // Items are kept without their quotes: the doubled quote in it''s becomes a single one, and
    // the empty last member still counts as a member.
    EXPECT_EQ(items.Items, QStringList({u"a"_s, u"it's"_s, QString()}));
    // Read again: only the new members; one without quotes as written.
    ParseColumnType(u"set(x, 'y\\\\z', \"q\")"_s, items);
    // After the C++ escapes the text holds two backslashes, which are read as one. Double quotes
    // are taken off like single ones.
    EXPECT_EQ(items.Items, QStringList({u"x"_s, u"y\\z"_s, u"q"_s}));
    TCBaseTableField flags;
    ParseColumnType(u"char(1) ascii"_s, flags);
    EXPECT_TRUE(flags.Ascii);
    EXPECT_FALSE(flags.Unicode);
    TCBaseTableField bad;
    // A length that is not a number is reported with an exception instead of being taken as
    // missing.
    EXPECT_THROW(ParseColumnType(u"int(x)"_s, bad), EConvertError);
}

TEST(ColumnTypeTest, ColumnsWithoutTypeTextWriteTheirFigures)
{
    // These columns are never parsed, so DBTypeStr has only the type and the figures to go by.
    TCBaseTableField column;
    EXPECT_EQ(column.DBTypeStr(), u"int(11)"_s) << "a cleared column";
    column.FieldType = mfDecimal;
    // A figure of -1 is left out: size 10 alone gives (10), and 2 decimals without a size give
    // (,2). For datetime a size of 0 also leaves out the brackets.
    column.Size = 10;
    column.Decimals = -1;
    EXPECT_EQ(column.DBTypeStr(), u"decimal(10)"_s);
    column.Size = -1;
    column.Decimals = 2;
    EXPECT_EQ(column.DBTypeStr(), u"decimal(,2)"_s);
    column.FieldType = mfEnum;
    EXPECT_EQ(column.DBTypeStr(), u"enum()"_s);
    column.FieldType = mfDateTime;
    column.Size = 0;
    EXPECT_EQ(column.DBTypeStr(), u"datetime"_s);
}

// Brings in the server connection that the tests below need; the ColumnTypeTest cases above do
// without one.
class ColumnTypeServerTest : public TableFixture {};

TEST_F(ColumnTypeServerTest, EveryServerColumnTypeWritesBackUnchanged)
{
    // The list mixes types with fractions, items, attributes, spatial types and types that exist
    // only on some servers. The server may rename what it is given, so the comparison below uses
    // its own spelling and not these texts.
    const QStringList created = {
        u"datetime(6)"_s, u"time(3)"_s, u"timestamp(3) NULL"_s, u"bit(3)"_s, u"enum('a','it''s')"_s,
        u"set('x','y z','b\\\\s')"_s, u"decimal(65,30)"_s, u"int(10) unsigned zerofill"_s, u"national char(10)"_s,
        u"varchar(10) binary"_s, u"uuid"_s, u"inet6"_s, u"text compressed"_s, u"float(7,4)"_s, u"float"_s,
        u"double"_s, u"decimal(10)"_s, u"int(11) unsigned"_s, u"bigint(20)"_s, u"tinyint(1)"_s, u"year"_s,
        u"char(0)"_s, u"varbinary(16)"_s, u"mediumblob"_s, u"longtext"_s, u"point"_s, u"geometry"_s, u"date"_s,
    };
    TCBaseTable *table = NewTable(u"t"_s);
    for (int i = 0; i < created.size(); ++i) {
        const QString source = u"s%1"_s.arg(i);
        side.Query(u"CREATE TABLE `%1`.`%2` (c %3)"_s.arg(db.Name(), source, created[i]));
        const QString serverType = ColumnType(source);

        TCBaseTableField column(table->FieldList());
        // Whatever the parser leaves over goes into Extra and is put behind the type again, so
        // attributes it does not know are not lost on the way.
        column.Extra = ParseColumnType(serverType, column);
        QString written = column.DBTypeStr();
        if (!column.Extra.isEmpty())
            written += u' ' + column.Extra;
        // Types with a quote inside an item skip this comparison of texts. They still have to pass
        // the one below, where the server reads the written form.
        if (!column.Items.join(QString()).contains(u'\'')) {
            // The server can wrap part of a type in a version comment. It is resolved and the
            // spacing evened out first, because the written text has neither.
            EXPECT_EQ(written, connection->ResolveVersionComments(serverType).simplified()) << created[i].toStdString();
        }

        const QString copy = u"w%1"_s.arg(i);
        // The second half of the round trip: a table made from the written text must be reported
        // with the same type as the first one.
        side.Query(u"CREATE TABLE `%1`.`%2` (c %3)"_s.arg(db.Name(), copy, written));
        EXPECT_EQ(ColumnType(copy), serverType) << created[i].toStdString() << " written as " << written.toStdString();
    }
}

TEST_F(ColumnTypeServerTest, EnginesTakeTypesByServerVersion)
{
    // The member stand is what SupportedType gives for the engine, which is the type itself where
    // it is supported.
    struct Case {
        QString engine;
        TCMySQLFieldType type;
        int version;
        bool supported;
        TCMySQLFieldType stand;
    };
    const Case cases[] = {
        {u"MyISAM"_s, mfBit, 50003, true, mfBit},
        {u"MyISAM"_s, mfBit, 50002, false, mfTinyInt},
        {u"myisam"_s, mfBit, 50003, false, mfTinyInt},
        {u"MEMORY"_s, mfBit, 50005, true, mfBit},
        {u"InnoDB"_s, mfBit, 50004, false, mfTinyInt},
        {u"Aria"_s, mfBit, 101100, true, mfBit},
        {u"CSV"_s, mfBit, 101100, false, mfTinyInt},
        {u"InnoDB"_s, mfVarBinary, 40111, false, mfVarBinary},
        {u"InnoDB"_s, mfBinary, 40112, true, mfBinary},
        {u"MyISAM"_s, mfPoint, 40101, true, mfPoint},
        {u"InnoDB"_s, mfPoint, 50015, false, mfBlob},
        {u"InnoDB"_s, mfPolygon, 50016, true, mfPolygon},
        {u"Aria"_s, mfGeometry, 101100, true, mfGeometry},
        {u"MEMORY"_s, mfPoint, 101100, false, mfBlob},
        {u"MEMORY"_s, mfVarChar, 32300, true, mfVarChar},
    };
    // The version is changed only in the connection object to try the rules of other servers, and
    // is put back before the lookups that follow.
    const int version = connection->ServerVersion;
    for (const Case &c : cases) {
        connection->ServerVersion = c.version;
        EXPECT_EQ(connection->FieldTypes->IsSupported(c.engine, c.type), c.supported)
            << c.engine.toStdString() << " " << int(c.type) << " " << c.version;
        EXPECT_EQ(connection->FieldTypes->SupportedType(c.engine, c.type), c.stand)
            << c.engine.toStdString() << " " << int(c.type) << " " << c.version;
    }
    connection->ServerVersion = version;

    EXPECT_EQ(connection->FieldTypes->GetCount(), 36);
    EXPECT_EQ(connection->FieldTypeByName(u"geometrycollection"_s)->MySQLFieldType, mfGeometryCollection);
    EXPECT_EQ(connection->FieldTypeByType(mfTimeStamp)->DBTypeStr(), u"timestamp"_s);
    EXPECT_EQ(connection->FieldTypeByName(u"uuid"_s), nullptr);
    // Every name in any case; near misses of the same length and first letter, and letters that
    // only Unicode folds (dotless i, long s), are none.
    for (int type = 0; type < 36; ++type) {
        // The numbers 0 to 35 are cast straight to the type enumeration, so the types that have a
        // caption must keep these values without a gap.
        const QString caption = TCFieldTypes::Caption(TCMySQLFieldType(type));
        for (const QString &name : {caption, caption.toLower(), caption.toUpper()}) {
            // Starts as mfOther, so a lookup that reports a hit without setting the type is
            // noticed.
            TCMySQLFieldType found = mfOther;
            EXPECT_TRUE(TCFieldTypes::TypeByName(name, found) && found == type) << name.toStdString();
        }
    }
    // ints is one letter longer than int and tex one shorter than text. In in@ and v@rchar a
    // character that is no letter stands where a letter belongs. The empty name must not match
    // either.
    for (const QString &name : {u"ints"_s, u"tex"_s, u"texts"_s, u"tine"_s, u"mediumblog"_s, u"t\u0131nyint"_s,
                                u"\u017Fet"_s, u"in@"_s, u"`int"_s, u"v@rchar"_s, u"sat"_s, u"mediumtexu"_s,
                                u"multipolygom"_s, u"geometrycollectiom"_s, QString()}) {
        TCMySQLFieldType found = mfOther;
        EXPECT_FALSE(TCFieldTypes::TypeByName(name, found)) << name.toStdString();
    }
}

TEST_F(ColumnTypeServerTest, CopiesMapTypesOnlyWhenTheEngineChanges)
{
    TCBaseTable *aria = NewTable(u"a"_s, u"Aria"_s);
    TCBaseTable *memory = NewTable(u"m"_s, u"MEMORY"_s);
    // The column is tied to the Aria table's list, which is how a later copy can tell which engine
    // it comes from.
    TCBaseTableField bit(aria->FieldList());
    bit.Name = u"b"_s;
    bit.FieldType = mfBit;
    bit.Size = 3;
    TCField *inAria = aria->FieldList()->AddField(bit);
    EXPECT_EQ(inAria->FieldType, mfBit);

    TCBaseTableField workingCopy;
    // The working copy has no list of its own when it is assigned, so there is no second engine to
    // map the type to.
    workingCopy.Assign(*inAria);
    EXPECT_EQ(workingCopy.FieldType, mfBit) << "a copy within the engine keeps its type";

    TCBaseTableField point(aria->FieldList());
    point.Name = u"p"_s;
    point.FieldType = mfPoint;
    // Adding the column to the list of a table with another engine sends the type through the
    // engine's rules, and POINT becomes BLOB.
    TCField *moved = memory->FieldList()->AddField(point);
    EXPECT_EQ(moved->FieldType, mfBlob) << "MEMORY takes no geometry";
    TCField *bitMoved = memory->FieldList()->AddField(bit);
    // A change of engine alone does not alter the type: MEMORY on this server takes BIT, so it
    // stays.
    EXPECT_EQ(bitMoved->FieldType, mfBit);
}

struct EscapeCase {
    TCMySQLFieldType type;
    QString value;
    QString literal; // empty: quoted, whatever the form
    QString server;  // what the server reads it as
};

TEST_F(ColumnTypeServerTest, ValuesReachTheServerAsOneLiteral)
{
    // Comma and point change places, as in many European settings. Numbers then reach EscapeValue
    // as a user would type them and must leave it in SQL notation.
    connection->LocaleFormat.DecimalSeparator = u',';
    connection->LocaleFormat.ThousandSeparator = u'.';
    TCBaseTable *table = NewTable(u"t"_s);
    // 1.234,5 loses its thousands point and gets a decimal point, giving 1234.5. In 1,5) OR (1 the
    // comma is changed as well, but the result is no number and is therefore quoted. b'101' is the
    // single byte 5 and 0x41 the letter A, whereas 0x4G is not hexadecimal and becomes a quoted
    // text.
    const EscapeCase cases[] = {
        {mfInt, u"42"_s, u"42"_s, u"42"_s},
        {mfBigInt, u"-9223372036854775808"_s, u"-9223372036854775808"_s, u"-9223372036854775808"_s},
        {mfInt, u"1 OR 1=1"_s, {}, u"1 OR 1=1"_s},
        {mfTinyInt, u"1; DROP TABLE t"_s, {}, u"1; DROP TABLE t"_s},
        {mfBit, u"b'101'"_s, u"b'101'"_s, QString(QChar(5))},
        {mfBit, u"0x41"_s, u"0x41"_s, u"A"_s},
        {mfBit, u"0x4G"_s, {}, u"0x4G"_s},
        {mfDecimal, u"1.234,5"_s, u"1234.5"_s, u"1234.5"_s},
        {mfDouble, u"-1,5e3"_s, u"-1.5e3"_s, u"-1500"_s},
        {mfDecimal, u"1,5) OR (1"_s, {}, u"1.5) OR (1"_s},
        {mfEnum, u"it's"_s, {}, u"it's"_s},
        {mfSet, u"a\\b"_s, {}, u"a\\b"_s},
        {mfVarChar, u"x' OR 'y"_s, {}, u"x' OR 'y"_s},
    };
    for (const EscapeCase &c : cases) {
        TCBaseTableField column(table->FieldList());
        column.FieldType = c.type;
        const QString literal = column.EscapeValue(c.value);
        if (!c.literal.isEmpty())
            EXPECT_EQ(literal, c.literal) << c.value.toStdString();
        else
            EXPECT_TRUE(literal.startsWith(u'\'')) << c.value.toStdString() << " gave " << literal.toStdString();
        // The literal goes into the statement as it is. If 1 OR 1=1 were left without quotes, the
        // server would work it out and answer 1 instead of giving back the text.
        EXPECT_EQ(side.Value(u"SELECT "_s + literal), c.server) << c.value.toStdString();
        if (c.type == mfEnum || c.type == mfSet || c.type == mfVarChar) {
            EXPECT_EQ(column.UnescapeValue(literal), c.value);
        }
    }
    TCBaseTableField number(table->FieldList());
    // A null string stands for SQL NULL, written without quotes, and the bare word NULL turns back
    // into a null string.
    EXPECT_EQ(number.EscapeValue(QString()), u"NULL"_s);
    EXPECT_EQ(number.UnescapeValue(u"NULL"_s), QString());
}

// Names by position, checking the FieldBefore chain on the way.
QStringList Order(const TCFields &fields)
{
    QStringList names;
    for (int i = 0; i < fields.GetCount(); ++i) {
        // The first column must have no predecessor, and a later one must point to the very object
        // in front of it. The links are checked here because a list can show the right names while
        // they are out of date.
        EXPECT_EQ(fields.GetField(i)->FieldBefore, i ? fields.GetField(i - 1) : nullptr) << i;
        names.append(fields.GetField(i)->Name);
    }
    return names;
}

// Holds a table t with the columns c1 to c4. It has no database, so these tests need no server.
class ColumnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name : {"c1", "c2", "c3", "c4"}) {
            TCBaseTableField column(table.FieldList());
            column.Name = QString::fromLatin1(name);
            // AddField places a column behind its FieldBefore. Pointing to the last column so far
            // appends it, which gives c1 to c4 in this order.
            column.FieldBefore = table.FieldList()->GetCount() ? table.FieldList()->GetField(table.FieldList()->GetCount() - 1) : nullptr;
            table.FieldList()->AddField(column);
        }
    }
    // Looks up by the present position, so the same index can give another column after a move, an
    // addition or a deletion.
    TCField *At(int i) { return table.FieldList()->GetField(i); }
    TCBaseTable table{nullptr, u"t"_s};
};

TEST_F(ColumnTest, MovesCountTheTargetBeforeTheColumnLeaves)
{
    // Both positions refer to the order c1, c2, c3, c4 before the move.
    struct Case {
        int column;
        int before; // -1 none, else position
        QStringList order;
    };
    // The new place is the target's old position plus one, counted before the column is taken out.
    // For {0, 1} that is place 2: without c1 the rest is c2, c3, c4, and inserting there gives c2,
    // c3, c1, c4. In {0, 3} the place would be 4, behind the three that remain, so c1 goes to the
    // end.
    const Case cases[] = {
        {2, 0, {u"c1"_s, u"c3"_s, u"c2"_s, u"c4"_s}},
        {0, 1, {u"c2"_s, u"c3"_s, u"c1"_s, u"c4"_s}},
        {1, 1, {u"c1"_s, u"c3"_s, u"c2"_s, u"c4"_s}},
        {3, -1, {u"c4"_s, u"c1"_s, u"c2"_s, u"c3"_s}},
        {0, 3, {u"c2"_s, u"c3"_s, u"c4"_s, u"c1"_s}},
        {2, 1, {u"c1"_s, u"c2"_s, u"c3"_s, u"c4"_s}},
    };
    for (const Case &c : cases) {
        // The moves change the list, so it is emptied and SetUp called again to start from the
        // same order.
        table.FieldList()->Clear();
        SetUp();
        TCField *column = At(c.column);
        table.GetBaseFields()->MoveField(column, c.before < 0 ? nullptr : At(c.before));
        EXPECT_EQ(Order(*table.FieldList()), c.order) << c.column << " behind " << c.before;
        // Moved is set only if the order really changed; putting c3 behind c2, where it already
        // is, leaves it unset. The pointer from before the move must still be valid here.
        EXPECT_EQ(static_cast<TCBaseTableField *>(column)->Moved, c.order != QStringList({u"c1"_s, u"c2"_s, u"c3"_s, u"c4"_s}));
    }
}

TEST_F(ColumnTest, ListsFindAddAndDeleteByName)
{
    TCFields &fields = *table.FieldList();
    TCBaseTableField upper(&fields);
    upper.Name = u"C2"_s;
    upper.FieldBefore = At(3);
    TCField *added = fields.AddField(upper);
    EXPECT_EQ(Order(fields), QStringList({u"c1"_s, u"c2"_s, u"c3"_s, u"c4"_s, u"C2"_s}));
    // IndexOf looks for the object and not its name, so c2 and C2 have separate positions, 1 and
    // 4, although FieldByName treats their names as equal.
    EXPECT_EQ(fields.IndexOf(At(1)), 1);
    EXPECT_EQ(fields.IndexOf(added), 4);
    EXPECT_EQ(fields.FieldByName(u"c2"_s), added) << "the later of two case forms";
    EXPECT_EQ(fields.FieldByName(u"nope"_s), nullptr);

    // A column of another list goes behind the same-named column here.
    TCBaseTable other(nullptr, u"o"_s);
    TCBaseTableField outside;
    outside.Name = u"x"_s;
    TCBaseTableField anchor;
    anchor.Name = u"c1"_s;
    // The anchor is in no list at all. Only its name can lead AddField to the c1 of this table.
    outside.FieldBefore = &anchor;
    fields.AddField(outside);
    EXPECT_EQ(Order(fields), QStringList({u"c1"_s, u"x"_s, u"c2"_s, u"c3"_s, u"c4"_s, u"C2"_s}));

    // x at position 1 goes before c1 at position 0. In the opposite order c1 would go first, and
    // position 1 would then be c2.
    fields.DeleteField(At(1));
    fields.DeleteField(At(0));
    EXPECT_EQ(Order(fields), QStringList({u"c2"_s, u"c3"_s, u"c4"_s, u"C2"_s}));

    TCField plain;
    // The list accepts base table and view columns here but refuses a plain TCField, and the
    // refused column must not leave a trace in the count.
    EXPECT_THROW(fields.AddField(plain), EDatabaseError);
    EXPECT_EQ(fields.GetCount(), 4);

    TCBaseTable copy(nullptr, u"copy"_s);
    copy.FieldList()->Assign(fields);
    // Calling Order on the copy also checks that its FieldBefore links point to its own columns
    // and not into the source list.
    EXPECT_EQ(Order(*copy.FieldList()), Order(fields));
}

TEST_F(ColumnTest, NamesAreFoundInAnyCaseBeyondAsciiToo)
{
    // The names are changed after the columns were added, so a lookup must go by the present names
    // and not by ones remembered from the adding.
    At(0)->Name = u"größe"_s;
    At(1)->Name = u"k1"_s;
    const TCFields &fields = *table.FieldList();
    EXPECT_EQ(fields.FieldByName(u"GRÖßE"_s), At(0));
    EXPECT_EQ(fields.FieldByName(u"\u212A1"_s), At(1)) << "the Kelvin sign folds to k";
    // Has the same length as größe and differs in the last letter only.
    EXPECT_EQ(fields.FieldByName(u"größf"_s), nullptr);
    EXPECT_EQ(fields.FieldByName(u"c5"_s), nullptr);
}

TEST_F(ColumnTest, BaseColumnLookupsGiveOnlyBaseTableColumns)
{
    // A view column copied into a base table's list stays a view column.
    TCViewField view;
    view.Name = u"v"_s;
    table.FieldList()->AddField(view);
    EXPECT_NE(table.FieldByName(u"v"_s), nullptr);
    // FieldByName finds the column whatever its kind; BaseFieldByName gives null for it, which
    // callers have to expect even for a name that exists.
    EXPECT_EQ(table.BaseFieldByName(u"v"_s), nullptr);
    EXPECT_EQ(table.BaseFieldByName(u"C3"_s), table.FieldByName(u"c3"_s));
    // Without this check the comparison above would also hold if both lookups found nothing.
    EXPECT_NE(table.BaseFieldByName(u"C3"_s), nullptr);
}

TEST_F(ColumnTest, CopiesKeepEveryClauseAndNullability)
{
    TCBaseTableField source(table.FieldList());
    source.Name = u"v"_s;
    source.FieldType = mfVarChar;
    source.Size = 20;
    source.NullAllowed = false;
    source.Default.clear(); // NOT NULL, no DEFAULT clause
    source.Extra = u"INVISIBLE"_s;
    source.Comment = u"a \\ b"_s;
    source.OriginalName = u"v0"_s;

    TCBaseTableField copy;
    copy.Assign(source);
    EXPECT_FALSE(copy.NullAllowed);
    EXPECT_TRUE(copy.Default.isEmpty());
    EXPECT_EQ(copy.Extra, u"INVISIBLE"_s);
    EXPECT_EQ(copy.OriginalName, u"v0"_s);
    // The copy started without a list and took over the source's, although it was not added to
    // that list itself.
    EXPECT_EQ(copy.Fields, table.FieldList()) << "a working copy resolves names in its source's list";
    EXPECT_TRUE(copy.Equal(&source));

    TCViewField view;
    view.Assign(source);
    EXPECT_FALSE(view.Equal(&source)) << "columns of another kind";
    // A single change must make the columns unequal. This includes v against V, as names are
    // compared here with their case, unlike in the lookups.
    for (auto change : std::initializer_list<std::function<void(TCField &)>>{
             [](TCField &f) { f.Extra = u"VIRTUAL"_s; }, [](TCField &f) { f.Default = u"NULL"_s; },
             [](TCField &f) { f.Name = u"V"_s; }, [](TCField &f) { f.NullAllowed = true; },
             [](TCField &f) { f.Items = {u"a"_s}; }, [](TCField &f) { f.OtherType = u"uuid"_s; }}) {
        TCBaseTableField changed;
        changed.Assign(source);
        change(changed);
        EXPECT_FALSE(changed.Equal(&source));
    }
    TCBaseTableField keyed;
    keyed.Assign(source);
    // The key flag and the original name are left out of the comparison, as they are not part of
    // the column's own definition.
    keyed.InPrimaryKey = true;
    keyed.OriginalName = u"other"_s;
    EXPECT_TRUE(keyed.Equal(&source));
}

} // namespace
