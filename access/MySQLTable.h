#pragma once

// The data browser's dataset: one table, read block by block with a WHERE condition, an
// order and a row window of its own.

#include "access/BrowseQuery.h"
#include "access/MySQLDataSet.h"

namespace vx {

class TMySQLTable : public TMySQLDataSet {
    Q_OBJECT
public:
    explicit TMySQLTable(QObject *owner = nullptr);

    // The rows the next opening reads; the filter is refused unless it is one condition.
    const TBrowseQuery &Query() const { return query_; }
    void SetQuery(const TBrowseQuery &query);
    // The WHERE condition: one expression, never a further statement.
    QString FilterSQL() const { return query_.Filter; }
    void SetFilterSQL(const QString &condition);
    // An order by an index of the table, read from the server at the opening.
    QString IndexName() const { return indexName_; }
    void SetIndexName(const QString &name);
    // The order as an ORDER BY list ("`a`, b DESC"); set only with a connection.
    QString IndexFieldNames() const;
    void SetIndexFieldNames(const QString &names);
    void SetLimit(qint32 limit) { query_.Limit = limit; }
    void SetOffset(qint32 offset) { query_.Offset = offset; }
    bool LoadNextRecords = false;
    QString TableName;
    bool LimitedDataReceived() const { return limitedDataReceived_; }

    virtual QString SQLSelect(bool structureOnly);
    // The columns of the index IndexName(), in its order.
    QList<TBrowseOrder> GetIndexColumns();
    bool CanModify() const override { return true; }
    void Sort(const TMySQLDataSetSortRanks &ranks) override;

protected:
    QString GetCommandText() const override { return lastSelect_; }
    void SetCommandTextValue(const QString &text) override { TableName = text; }
    void InternalOpen() override;
    bool EnsureFetched(qint64 position) override;

private:
    bool LoadNextBlock();

    TBrowseQuery query_;
    QString indexName_, lastSelect_;
    bool limitedDataReceived_ = false;
};

} // namespace vx
