#pragma once

// The data browser's dataset: one table, read block by block with a WHERE condition, an
// order and a row window of its own.

#include "access/MySQLDataSet.h"

namespace vx {

class TMySQLTable : public TMySQLDataSet {
    Q_OBJECT
public:
    explicit TMySQLTable(QObject *owner = nullptr);

    // The WHERE condition: one expression, never a further statement.
    QString FilterSQL() const { return filterSQL_; }
    void SetFilterSQL(const QString &condition);
    QString IndexName() const { return indexName_; }
    void SetIndexName(const QString &name);
    QString IndexFieldNames() const { return indexFieldNames_; }
    void SetIndexFieldNames(const QString &names);
    qint32 Limit = 0;
    qint32 Offset = 0;
    bool LoadNextRecords = false;
    QString TableName;
    bool LimitedDataReceived() const { return limitedDataReceived_; }

    virtual QString SQLSelect(bool structureOnly);
    QString GetIndexColumns();
    bool CanModify() const override { return true; }
    void Sort(const TMySQLDataSetSortRanks &ranks) override;

    // Whether a text can stand as a WHERE condition: no statement separator, no comment
    // that would swallow the rest of the statement.
    static bool IsSingleCondition(const QString &condition);

protected:
    QString GetCommandText() const override { return lastSelect_; }
    void SetCommandTextValue(const QString &text) override { TableName = text; }
    void InternalOpen() override;
    bool EnsureFetched(qint64 position) override;

private:
    bool LoadNextBlock();

    QString filterSQL_, indexName_, indexFieldNames_, lastSelect_;
    bool limitedDataReceived_ = false;
};

} // namespace vx
