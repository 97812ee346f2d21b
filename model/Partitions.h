#pragma once

#include "model/Partition.h"
#include "model/TextHelpers.h"

#include <memory>
#include <vector>

namespace vx {

class TCBaseTable;

// The partitioning of a base table. HASH, KEY, RANGE and LIST are modelled; RANGE/LIST
// COLUMNS, SUBPARTITION and SYSTEM_TIME partitionings are kept as the clause text and cannot
// be edited.
class TCPartitions {
public:
    explicit TCPartitions(TCBaseTable *table) : Table(table) { Clear(); }
    virtual ~TCPartitions();
    TCPartitions(const TCPartitions &) = delete;
    TCPartitions &operator=(const TCPartitions &) = delete;

    int PartitionsNumber = -1;
    TCBaseTable *Table;
    QString Expression;
    bool Linear = false;
    TCPartitionType PartitionType = ptUnknown;
    // The whole PARTITION BY clause of a partitioning the model does not take apart.
    QString Raw;

    bool IsPartitioned() const { return PartitionType != ptUnknown || !Raw.isEmpty(); }
    // The larger of the PARTITIONS number and the partitions defined one by one.
    int GetCount() const { return qMax(PartitionsNumber, int(partitions_.size())); }
    // Only below the number of partitions defined one by one.
    TCPartition *GetPartition(int index) const { return partitions_[size_t(index)].get(); }
    int PartitionObjectCount() const { return int(partitions_.size()); }

    // Appends a copy; raises EDatabaseError on a partitioning kept as text.
    virtual TCPartition *AddPartition(const TCPartition &partition);
    virtual void Assign(const TCPartitions &source);
    virtual void Clear();
    virtual void DeletePartition(TCPartition *partition);
    // By exact name; the last match; -1 when absent.
    virtual int IndexOf(const TCPartition *partition) const;

    // Reads a PARTITION BY clause from the cursor to the end of the text.
    void Read(TSQLCursor &text);
    // The PARTITION BY clause; empty when not partitioned.
    QString Definition() const;

private:
    void RefuseRaw() const;
    std::vector<std::unique_ptr<TCPartition>> partitions_;
};

} // namespace vx
