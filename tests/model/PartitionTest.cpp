/*
 * Checks how the model reads, prints and edits a table's partitioning clause. The usual path is a
 * round trip: a table is created over the side connection, the server's own PARTITION BY text is
 * parsed into a model table, and the model's printed definition then creates a copy whose clause
 * must match. Clauses the model cannot split into partitions are held as raw text and must survive
 * the same trip. The last three tests create no such tables and look at keyword case, name
 * comparison and the server version from which a table has partitioning.
 */
#include "access/Errors.h"
#include "tests/model/TableFixture.h"

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

class PartitionTest : public TableFixture {
protected:
    // The PARTITION BY clause the server prints for a table.
    QString Clause(const QString &table)
    {
        // SHOW CREATE TABLE may wrap the clause in a versioned comment, so these are resolved
        // before the search; otherwise the tail would end in a stray comment mark.
        const QString text = connection->ResolveVersionComments(CreateText(table));
        const qsizetype at = text.indexOf(u"PARTITION BY"_s);
        // Everything from the keyword to the end is taken, because the partitioning comes last in
        // the server's text. Whatever stands before it, such as WITH SYSTEM VERSIONING, is cut
        // off.
        return at < 0 ? QString() : text.mid(at).trimmed();
    }
    // A table of the model with the server table's partitioning read in.
    TCPartitions &ReadFrom(const QString &table)
    {
        TCBaseTable *model = NewTable(table);
        // This is EXPECT because gtest's ASSERT returns without a value, which a function
        // returning a reference does not allow.
        EXPECT_NE(model->Partitions, nullptr);
        TSQLCursor cursor(Clause(table));
        model->Partitions->Read(cursor);
        // The reader has to consume the whole clause. Text left over would mean an option was
        // passed by in silence, so the rest is printed on failure.
        EXPECT_TRUE(cursor.AtEnd()) << cursor.Rest().toString().toStdString();
        return *model->Partitions;
    }
    void Create(const QString &table, const QString &columns, const QString &clause)
    {
        side.Query(u"CREATE TABLE `%1`.`%2` (%3) %4"_s.arg(db.Name(), table, columns, clause));
    }
    // Written back by the model, the clause makes the server print the same again.
    void ExpectWrittenBack(const QString &table, const QString &columns, const TCPartitions &partitions)
    {
        const QString copy = table + u"_copy"_s;
        Create(copy, columns, partitions.Definition());
        // Both sides are the server's own print of a clause, so spacing or keyword spelling in the
        // model's text does not matter, only its meaning.
        EXPECT_EQ(Clause(copy), Clause(table)) << partitions.Definition().toStdString();
        TCPartitions &again = ReadFrom(copy);
        // Equal counts are required first because the loop takes its bound from the copy and uses
        // the same index on the original.
        ASSERT_EQ(again.PartitionObjectCount(), partitions.PartitionObjectCount());
        for (int i = 0; i < again.PartitionObjectCount(); ++i)
            EXPECT_TRUE(again.GetPartition(i)->Equal(partitions.GetPartition(i))) << i;
    }
};

TEST_F(PartitionTest, HashAndKeyByNumber)
{
    Create(u"h"_s, u"id int"_s, u"PARTITION BY LINEAR HASH (id) PARTITIONS 4"_s);
    TCPartitions &hash = ReadFrom(u"h"_s);
    EXPECT_TRUE(hash.Linear);
    EXPECT_EQ(hash.PartitionType, ptHash);
    EXPECT_EQ(hash.Expression, u"`id`"_s);
    EXPECT_EQ(hash.PartitionsNumber, 4);
    // A bare number gives no partition objects. GetCount() therefore answers 4 from
    // PartitionsNumber while the object count stays 0, and code that walks the objects must not
    // take GetCount() as its bound.
    EXPECT_EQ(hash.PartitionObjectCount(), 0);
    EXPECT_EQ(hash.GetCount(), 4);
    // The partition is built on the hash table but not added to it. It prints nothing because its
    // text depends on the partitioning type of the table it belongs to.
    TCPartition loose(hash.Table);
    EXPECT_EQ(loose.DBTypeStr(), QString()) << "HASH partitions have no definition of their own";
    ExpectWrittenBack(u"h"_s, u"id int"_s, hash);

    Create(u"k"_s, u"id int primary key"_s, u"PARTITION BY KEY (id) PARTITIONS 2"_s);
    TCPartitions &key = ReadFrom(u"k"_s);
    EXPECT_FALSE(key.Linear);
    EXPECT_EQ(key.PartitionType, ptKey);
    EXPECT_EQ(key.GetCount(), 2);
    ExpectWrittenBack(u"k"_s, u"id int primary key"_s, key);

    Create(u"hn"_s, u"id int"_s, u"PARTITION BY HASH (id) (PARTITION a ENGINE=InnoDB, PARTITION `b 2` COMMENT 'c' ENGINE=InnoDB)"_s);
    TCPartitions &named = ReadFrom(u"hn"_s);
    EXPECT_EQ(named.PartitionType, ptHash);
    ASSERT_EQ(named.PartitionObjectCount(), 2) << Clause(u"hn"_s).toStdString();
    EXPECT_EQ(named.GetPartition(1)->Name, u"b 2"_s);
    EXPECT_EQ(named.GetPartition(1)->Comment, u"c"_s);
    // The definition prints ENGINE before COMMENT although the CREATE above gave `b 2` the other
    // order, and it quotes a name whether or not the name needs it.
    EXPECT_TRUE(named.Definition().endsWith(u"(PARTITION `a` ENGINE=InnoDB, PARTITION `b 2` ENGINE=InnoDB COMMENT='c')"_s))
        << named.Definition().toStdString();
    ExpectWrittenBack(u"hn"_s, u"id int"_s, named);
}

TEST_F(PartitionTest, RangeAndListPartitionsOneByOne)
{
    const QString columns = u"id int"_s;
    Create(u"r"_s, columns,
           uR"(PARTITION BY RANGE (id) (PARTITION p0 VALUES LESS THAN (10) COMMENT 'it''s \\ x' ENGINE=InnoDB,
               PARTITION `p 1` VALUES LESS THAN (20) MAX_ROWS=100 MIN_ROWS=2 ENGINE=InnoDB,
               PARTITION p2 VALUES LESS THAN MAXVALUE ENGINE=InnoDB))"_s);
    TCPartitions &range = ReadFrom(u"r"_s);
    EXPECT_EQ(range.PartitionType, ptRange);
    // -1 says that the clause gave no PARTITIONS number. GetCount() then goes by the partition
    // objects, here 3.
    EXPECT_EQ(range.PartitionsNumber, -1);
    ASSERT_EQ(range.PartitionObjectCount(), 3) << Clause(u"r"_s).toStdString();
    EXPECT_EQ(range.GetCount(), 3);
    const TCPartition &p0 = *range.GetPartition(0);
    EXPECT_EQ(p0.Name, u"p0"_s);
    EXPECT_EQ(p0.OriginalName, u"p0"_s);
    EXPECT_EQ(p0.ValuesExpr, u"10"_s);
    EXPECT_EQ(p0.Comment, u"it's \\ x"_s) << "unescaped once";
    EXPECT_EQ(p0.Engine, u"InnoDB"_s);
    EXPECT_EQ(range.GetPartition(1)->Name, u"p 1"_s);
    EXPECT_EQ(range.GetPartition(1)->MaxRows, 100);
    EXPECT_EQ(range.GetPartition(1)->MinRows, 2);
    EXPECT_EQ(range.GetPartition(2)->ValuesExpr, u"MAXVALUE"_s);
    // The values are held without their parentheses and the writer adds them, so a plain MAXVALUE
    // comes out as (MAXVALUE), just as 10 stands for (10).
    EXPECT_EQ(range.GetPartition(2)->DBTypeStr(), u"PARTITION `p2` VALUES LESS THAN (MAXVALUE) ENGINE=InnoDB"_s)
        << "no COMMENT or row limits where there are none";
    ExpectWrittenBack(u"r"_s, columns, range);

    Create(u"l"_s, columns, u"PARTITION BY LIST (id) (PARTITION a VALUES IN (1,2), PARTITION b VALUES IN (3))"_s);
    TCPartitions &list = ReadFrom(u"l"_s);
    EXPECT_EQ(list.PartitionType, ptList);
    ASSERT_EQ(list.PartitionObjectCount(), 2);
    EXPECT_EQ(list.GetPartition(0)->ValuesExpr, u"1,2"_s);
    EXPECT_TRUE(list.GetPartition(1)->DBTypeStr().startsWith(u"PARTITION `b` VALUES IN (3)"_s));
    ExpectWrittenBack(u"l"_s, columns, list);

    // The catch-all partition of a LIST partitioning has no VALUES of its own.
    Create(u"ld"_s, columns, u"PARTITION BY LIST (id) (PARTITION a VALUES IN (1), PARTITION rest DEFAULT)"_s);
    TCPartitions &withDefault = ReadFrom(u"ld"_s);
    ASSERT_EQ(withDefault.PartitionObjectCount(), 2) << Clause(u"ld"_s).toStdString();
    EXPECT_EQ(withDefault.GetPartition(1)->Name, u"rest"_s);
    // The keyword itself is kept as the values, yet the printed form must be a plain DEFAULT with
    // neither VALUES IN nor parentheses around it.
    EXPECT_EQ(withDefault.GetPartition(1)->ValuesExpr, u"DEFAULT"_s);
    // The CREATE named no engine. The value comes from the server, which prints one for each
    // partition.
    EXPECT_EQ(withDefault.GetPartition(1)->Engine, u"InnoDB"_s);
    EXPECT_TRUE(withDefault.GetPartition(1)->DBTypeStr().startsWith(u"PARTITION `rest` DEFAULT"_s));
    ExpectWrittenBack(u"ld"_s, columns, withDefault);
}

TEST_F(PartitionTest, UnmodelledPartitioningsStayWholeAndRefuseEdits)
{
    // The type is recognised even where the clause stays raw: RANGE COLUMNS still gives ptRange
    // and LIST COLUMNS ptList. Only SYSTEM_TIME ends as ptUnknown.
    struct Case {
        QString table;
        QString columns;
        QString clause;
        TCPartitionType type;
    };
    const Case cases[] = {
        {u"rc"_s, u"a int, b int"_s,
         u"PARTITION BY RANGE COLUMNS(a,b) SUBPARTITION BY HASH (a) SUBPARTITIONS 2 "
         "(PARTITION p0 VALUES LESS THAN (10,10), PARTITION p1 VALUES LESS THAN (MAXVALUE,MAXVALUE))"_s,
         ptRange},
        {u"lc"_s, u"a varchar(5)"_s, u"PARTITION BY LIST COLUMNS(a) (PARTITION p0 VALUES IN ('x','y'))"_s, ptList},
        {u"rs"_s, u"a int, b int"_s,
         u"PARTITION BY RANGE (a) SUBPARTITION BY KEY (b) SUBPARTITIONS 2 (PARTITION p0 VALUES LESS THAN (5), "
         "PARTITION p1 VALUES LESS THAN MAXVALUE)"_s,
         ptRange},
        {u"st"_s, u"a int"_s,
         u"WITH SYSTEM VERSIONING PARTITION BY SYSTEM_TIME INTERVAL 1 MONTH STARTS '2025-01-01 00:00:00' "
         "(PARTITION p0 HISTORY, PARTITION pn CURRENT)"_s,
         ptUnknown},
    };
    for (const Case &c : cases) {
        Create(c.table, c.columns, c.clause);
        TCPartitions &partitions = ReadFrom(c.table);
        EXPECT_EQ(partitions.Raw, Clause(c.table)) << c.table.toStdString();
        EXPECT_EQ(partitions.PartitionType, c.type) << c.table.toStdString();
        EXPECT_TRUE(partitions.IsPartitioned());
        // No objects are made although the clause for `rc` names p0 and p1, so IsPartitioned()
        // cannot be judged by the object count.
        EXPECT_EQ(partitions.PartitionObjectCount(), 0);
        TCPartition added(partitions.Table);
        // A partition added beside the raw text could not appear in the printed definition, so the
        // edit is refused with an exception.
        EXPECT_THROW(partitions.AddPartition(added), EDatabaseError);
        TCBaseTable *copy = NewTable(c.table + u"_model"_s);
        copy->Partitions->Assign(partitions);
        EXPECT_EQ(copy->Partitions->Definition(), partitions.Raw);

        const QString written = c.table + u"_copy"_s;
        // Clause() starts at PARTITION BY and so loses the versioning option, without which the
        // server takes no SYSTEM_TIME partitioning. It is put back by hand for that one case.
        const QString options = c.table == u"st"_s ? u"WITH SYSTEM VERSIONING "_s : QString();
        Create(written, c.columns, options + partitions.Definition());
        EXPECT_EQ(Clause(written), Clause(c.table)) << c.table.toStdString();
    }
}

TEST_F(PartitionTest, KeywordsInAnyCaseAndBlanksAroundEquals)
{
    TCBaseTable *table = NewTable(u"t"_s);
    TSQLCursor text(u"partition by range (id)\n(partition p0 values less than (10) engine = InnoDB comment = 'x''y',\n"
                    " partition p1 values less than maxvalue max_rows = 5 data directory = '/tmp/x' nodegroup=0)"_s);
    table->Partitions->Read(text);
    EXPECT_TRUE(text.AtEnd());
    ASSERT_EQ(table->Partitions->PartitionObjectCount(), 2);
    const TCPartition &p0 = *table->Partitions->GetPartition(0);
    EXPECT_EQ(p0.Engine, u"InnoDB"_s);
    EXPECT_EQ(p0.Comment, u"x'y"_s);
    const TCPartition &p1 = *table->Partitions->GetPartition(1);
    // The word is kept as it was typed, so a comparison with MAXVALUE has to ignore case.
    EXPECT_EQ(p1.ValuesExpr, u"maxvalue"_s);
    EXPECT_EQ(p1.MaxRows, 5);
    // Options without a field of their own are gathered here verbatim, blanks around the equals
    // sign included. max_rows has a field and is therefore left out.
    EXPECT_EQ(p1.Extra, u"data directory = '/tmp/x' nodegroup=0"_s);

    // A count that is no number raises an error instead of quietly becoming 0.
    TSQLCursor bad(u"PARTITION BY HASH (id) PARTITIONS four"_s);
    EXPECT_THROW(table->Partitions->Read(bad), EConvertError);
}

TEST_F(PartitionTest, NamesCompareExactlyUnlessTheServerLowersThem)
{
    TCBaseTable *table = NewTable(u"t"_s);
    TCPartitions &partitions = *table->Partitions;
    partitions.PartitionType = ptRange;
    TCPartition upper(table), lower(table);
    upper.Name = u"Pa"_s;
    lower.Name = u"pa"_s;
    partitions.AddPartition(upper);
    partitions.AddPartition(lower);
    EXPECT_FALSE(upper.Equal(&lower));
    // A search that ignored case would find index 0 for both names.
    EXPECT_EQ(partitions.IndexOf(&upper), 0);
    EXPECT_EQ(partitions.IndexOf(&lower), 1);

    connection->LowerCaseTableNames = false;
    EXPECT_EQ(table->PartitionByName(u"Pa"_s), partitions.GetPartition(0));
    EXPECT_EQ(table->PartitionByName(u"PA"_s), nullptr);
    connection->LowerCaseTableNames = true;
    // The wanted name is lowered first and then compared exactly: PA becomes pa and finds the
    // second partition. A plain caseless search would have stopped at Pa, the first.
    EXPECT_EQ(table->PartitionByName(u"PA"_s), partitions.GetPartition(1));
    EXPECT_EQ(table->PartitionByName(QString()), nullptr);

    partitions.DeletePartition(&upper);
    EXPECT_EQ(partitions.PartitionObjectCount(), 1);
    EXPECT_EQ(partitions.GetPartition(0)->Name, u"pa"_s);
}

TEST_F(PartitionTest, OnlyServersFrom517Partition)
{
    const int version = connection->ServerVersion;
    // Versions are written as major * 10000 + minor * 100 + patch, so 50106 is 5.1.6 and 50107 is
    // 5.1.7, the two sides of the limit.
    for (const auto &[serverVersion, partitions] :
         std::initializer_list<std::pair<int, bool>>{{40100, false}, {50106, false}, {50107, true}, {101100, true}}) {
        connection->ServerVersion = serverVersion;
        // The table is built inside the loop, after the version is set, because whether it gets a
        // Partitions object depends on the version the connection reports.
        TCBaseTable table(database, u"t"_s);
        EXPECT_EQ(table.Partitions != nullptr, partitions) << serverVersion;
    }
    // The connection gets its real version back here. The loop uses EXPECT only, so a failed check
    // cannot leave early and skip this line.
    connection->ServerVersion = version;
}

} // namespace
