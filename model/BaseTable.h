#pragma once

// A base table of a database: its columns, keys, foreign keys and partitioning, read lazily from
// its CREATE TABLE text; its options and status figures; the statements that maintain it.

#include "model/BaseTableField.h"
#include "model/BaseTableFields.h"
#include "model/ForeignKeys.h"
#include "model/Indices.h"
#include "model/Partitions.h"
#include "model/Table.h"
#include "model/TextHelpers.h"

#include <QDateTime>
#include <QStringList>

#include <memory>

namespace vx {

struct TCEngine;

enum TCPackKeys : quint8 { pkUnpacked, pkPacked, pkDefault };

class TCBaseTable : public TCTable {
public:
    TCBaseTable(TCDatabase *database, const QString &name);
    ~TCBaseTable() override;

    std::unique_ptr<TCForeignKeys> ForeignKeys;
    std::unique_ptr<TCIndices> Indices;
    // Only for servers that partition (none before 5.1.7).
    std::unique_ptr<TCPartitions> Partitions;
    static bool ServerPartitions(int serverVersion) { return serverVersion > 50106; }
    // The definition has been read from a non-empty CREATE text.
    bool Parsed = false;
    // The definition must not be read from the server: set on working copies and while the
    // parser binds key columns.
    bool SkipRead = false;
    quint64 AutoIncrement = 0; // 0 none; the counter may pass the signed range
    QDateTime Checked;
    QString Collation;
    QString Comment;
    QDateTime Created;
    qint64 DataSize = 0; // KiB
    TCEngine *Engine = nullptr;
    qint64 IndexSize = 0; // KiB
    TCPackKeys PackKeys = pkDefault;
    qint64 Rows = -1; // -1 unknown
    TCRowType RowType = rfUnknown;
    bool Temporary = false;
    qint64 DataFree = 0; // KiB
    QDateTime Updated;
    // Whether the CREATE text carried ROW_FORMAT and AUTO_INCREMENT: a table written back from
    // a parsed text gets them only then (the status has them for every table).
    bool RowTypeInText = false;
    bool AutoIncrementInText = false;
    // Definitions of the column list the model holds nothing for (CHECK constraints, PERIOD
    // FOR), as read, in order.
    QStringList RawDefinitions;
    // Table options the model holds nothing for (PAGE_CHECKSUM=1, SEQUENCE=1, WITH SYSTEM
    // VERSIONING, ...), as read, in order.
    QStringList RawOptions;

    // The old server's character set names and what they became in 4.1.
    struct TOldCharset {
        const char16_t *OldName;
        const char16_t *Charset;
        const char16_t *Collation;
    };
    static const TOldCharset OldCharsets[30];
    // The character set and collation a table copied between servers gets (version numbers);
    // the pure rule Assign applies.
    static void TranslateCharset(int sourceVersion, const QString &charset, const QString &collation,
                                 int targetVersion, QString &newCharset, QString &newCollation);
    // "FIXED", "DYNAMIC", ... for the server version; empty where the server has no such text.
    static QString RowTypeText(TCRowType rowType, int serverVersion);

    void Clear(TCDatabase *database) override;
    // Reads the definition from the CREATE text; false for a table without name or text.
    virtual bool Read();
    // Parses a CREATE TABLE text into the columns, keys, foreign keys, partitioning and options;
    // false for an empty text. A malformed text raises EDatabaseError naming the table and the
    // position, and leaves the table unparsed.
    virtual bool ParseCreateTable(const QString &sql);
    // Clear(database), then ParseCreateTable(sql).
    virtual bool ParseSource(TCDatabase *database, const QString &sql);
    void Assign(TCTable &source, bool takeDatabase) override;

    TCFields *GetFields() override;
    QString GetSourceText() override;
    // The CREATE text; with dropBeforeCreate a DROP TABLE IF EXISTS in front; with
    // foreignKeySQL the FOREIGN KEY constraints are taken out into an ALTER TABLE.
    virtual QString GetSource(bool dropBeforeCreate, QString *foreignKeySQL = nullptr);
    TCIndices *GetIndices();
    // Reads the foreign keys from the CREATE text once, until the table is cleared.
    TCForeignKeys *GetForeignKeys();
    TCPartitions *GetPartitions();
    QString GetDefaultCharset();
    void SetDefaultCharset(const QString &name);
    unsigned int GetCodePage() const override;
    QString GetEngine() const override;

    TCBaseTableFields *GetBaseFields() const { return static_cast<TCBaseTableFields *>(fields_.get()); }
    TCBaseTableField *BaseFieldByName(const QString &name) const
    {
        // A view column copied into the list is found by FieldByName only.
        return dynamic_cast<TCBaseTableField *>(FieldByName(name));
    }
    // Ignoring case; the last match.
    virtual TCForeignKey *ForeignKeyByName(const QString &name);
    // "PRIMARY" finds an unnamed first key; otherwise the last key of that name ignoring case.
    // Looks at the keys as they are, without reading the table.
    virtual TCIndex *IndexByName(const QString &name) const;
    // A caption as the user interface shows it: "name (Key)" or the primary key's caption.
    virtual TCIndex *IndexByCaption(const QString &caption) const;
    // The last partition of that name: exact, or ignoring case where the server lowers table
    // names; none for an empty name.
    TCPartition *PartitionByName(const QString &name) const;
    QString DBRowTypeStr() const;

    // Statements. Check, Optimize and Repair read the server's result rows: an "error" row or a
    // final status other than OK fails, and its text becomes the connection's LastErrorMessage.
    // Such rows carry no error number: LastError is then MaintenanceFailed. A statement the
    // server refused keeps the server's number.
    static constexpr int MaintenanceFailed = -1;
    virtual bool Check();
    virtual bool Optimize();
    virtual bool Repair();
    virtual bool Flush();
    virtual bool Lock(bool write);
    // Sets a column that allows NULL to NULL in every row; false without a statement otherwise.
    virtual bool EmptyField(TCField *field);
    virtual bool EmptyTable();
    // Adds a copy of another table's column under a new name (replacing a column of that name).
    virtual bool CopyField(TCField *field, const QString &newName);
    // MyISAM and the like give the status' row count without a statement; InnoDB counts.
    qint64 CountRecords() override;
    // Reads the definition first.
    bool OpenData(const TBrowseQuery &query) override;
    // The primary key's columns, ascending; empty without a primary key.
    QList<TBrowseOrder> DefaultSort() override;

protected:
    // A maintenance statement whose result rows tell the outcome.
    bool RunMaintenance(const QString &verb);

    QString DefaultCharset;
    unsigned int DefaultCodePage = 0;
};

// A table of information_schema.
class TCSystemView : public TCBaseTable {
public:
    using TCBaseTable::TCBaseTable;
};

} // namespace vx
