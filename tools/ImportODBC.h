#pragma once

// Copies tables of an ODBC source into one database: each table's structure read from the
// source's catalog and created, then its rows, by INSERT statements in batches or by LOAD DATA of
// a temporary file. Values travel as Unicode text end to end; numbers and dates get the server's
// own notation whatever the locale.

#include "model/TextHelpers.h"
#include "tools/Import.h"

#include <QStringList>
#include <vector>

namespace vx {

class TCBaseTable;
class TCField;
class TODBCSource;
class TODBCStatement;

struct TTImportODBCItem {
    // The destination; empty: the source table's name.
    QString TableName;
    QString SourceTableName;
    qint64 RecordsDone = 0;
    qint64 RecordsSum = 0;
    bool Done = false;
};

class TTImportODBC : public TTImport {
public:
    TTImportODBC(TODBCSource &source, bool loadDataFile, TCDatabase &database);
    ~TTImportODBC() override;

    TODBCSource &Source;
    const bool LoadDataFile;
    std::vector<TTImportODBCItem> Items;

    // Create each destination table from the source's definition.
    bool Structure = true;
    // Copy the rows.
    bool Data = true;
    // Options of the created tables; empty (rfUnknown) leaves the server's default.
    QString Charset;
    QString Collation;
    QString Engine;
    TCRowType RowType = rfUnknown;
    bool DisableKeys = false;
    bool LockTables = false;
    // REPLACE instead of INSERT.
    bool UpdateData = false;
    // The destination field of each source column by name: source column I goes to field I;
    // an empty name leaves its column out. Empty: every field of the destination table in
    // order. Names, not fields: the table list is read again after each table, which frees the
    // model's fields.
    QStringList Fields;

    void Add(const QString &destinationTable, const QString &sourceTable);
    void Execute() override;

protected:
    void ToolsItem(TToolsItem &item) override;
    bool DoUpdateGUI(bool force) override;

private:
    void ExecuteStructure(TTImportODBCItem &item);
    void ExecuteData(TTImportODBCItem &item);
    // The rows of the open statement, column I into field I.
    void CopyRows(TODBCStatement &statement, TCBaseTable &table, const std::vector<TCField *> &fields,
                  TTImportODBCItem &item);
    void ExecuteInserts(TODBCStatement &statement, TCBaseTable &table, const std::vector<TCField *> &fields,
                        const QString &columns, TTImportODBCItem &item);
    void ExecuteLoadData(TODBCStatement &statement, TCBaseTable &table, const std::vector<TCField *> &fields,
                         const QString &columns, TTImportODBCItem &item);
    // The next row; a source that fails to give one is reported, and its rows end there.
    bool Fetch(TODBCStatement &statement);
    // A statement around the rows (keys, locks), sent also after an abort; a failure is
    // reported while the run goes on, and only an abort answer ends it.
    void RunAround(const QString &sql);

    TTImportODBCItem *current_ = nullptr;
};

} // namespace vx
