#pragma once

// The writer of SQL dumps: CREATE statements and a table's rows in multi-row INSERT statements
// and one transaction, in a file that our own import and the command line client both run again.

#include "model/ObjectSettings.h"
#include "tools/Export.h"

#include <QSet>
#include <QString>

#include <unordered_map>
#include <vector>

namespace vx {

class TCBaseTable;
class TMySQLQuery;

class TTExportSQL : public TTExport {
public:
    TTExportSQL(TCConnection &connection, unsigned int codePage, const QString &fileName);
    ~TTExportSQL() override;

    // Write the "#" comment blocks.
    bool IncludeComments = true;
    // Write each database's CREATE DATABASE text before its USE.
    bool CreateDatabase = false;
    // Unique and foreign-key checks off for the whole dump, each table's keys off around its rows.
    bool DisableKeys = false;
    // INSERT statements name their columns.
    bool FullInsert = false;
    // DROP statements before CREATE statements.
    bool DropBeforeCreate = false;
    // LOCK TABLES ... WRITE around the rows of each table.
    bool LockTables = false;
    // REPLACE instead of INSERT.
    bool UpdateData = false;
    // A USE statement for each database.
    bool UseDatabase = true;
    // The program's version text of the first line; the preferences' unless set.
    QString VersionStr;

    void Execute() override;

    // The character set the header's SET NAMES declares for a code page: the one encoding of
    // the whole file.
    QString FileCharset() const;

protected:
    void DatabaseFooter(TDataSet *dataSet, TTExportObject *object, QString &text) override;
    void DatabaseHeader(TDataSet *dataSet, TTExportObject *object, QString &text) override;
    void EventSource(TTExportObject &object, QString &text) override;
    void FileFooter(QString &text) override;
    void FileHeader(QString &text) override;
    void RoutineSource(TTExportObject &object, QString &text) override;
    void TableFooter(TDataSet *dataSet, TTExportObject *object, QString &text) override;
    void TableHeader(TDataSet *dataSet, const std::vector<TField *> &fields, TTExportObject *object,
                     QString &text) override;
    void TableRecord(TDataSet &dataSet, const std::vector<TField *> &fields, TTExportObject *object,
                     QString &text) override;
    void TriggerSource(TTExportObject &object, QString &text) override;

    void PrepareObject(TTExportObject &object) override;
    QString SelectColumns(TTExportObject &object) override;
    void BeforeExecute() override;
    void AfterExecute() override;

private:
    // How a column's value is written.
    enum TValueKind : quint8 { vkNumber, vkTime, vkText, vkUtf8Text, vkHex, vkBit, vkNull };

    bool TimeZoneKnown();
    bool HasData(const TTExportObject &object) const;
    // The columns a dump can insert: all but the generated ones; whether some are left out or
    // hidden from SELECT *.
    QStringList InsertableColumns(TCBaseTable &table, bool &named) const;
    void PrepareValues(TDataSet &dataSet, const std::vector<TField *> &fields);
    void StoredObjectSource(TTExportObject &object, const QString &kind, QString &text);
    // The lines that set an object's own settings before it, and those that set the dump's back
    // after it; each ends in terminator.
    void SettingsAround(const TTExportObject &object, const QString &terminator, QString &before,
                        QString &after) const;
    QString WithoutDatabase(const TTExportObject &object, const QString &source) const;
    void OrderViews();
    // The triggers of one table, timing and event in their order among themselves.
    void OrderTriggers();

    QString ForeignKeys;
    QString InsertFields;
    // A multi-row statement ends once it holds this many characters: well within the 1 MiB
    // packet of old servers, whatever the encoding.
    static constexpr qsizetype MaxStatementSize = 256 * 1024;

    // "INSERT INTO `t` (...) VALUES " of the table being written; empty without table.
    QString insertPrefix_;
    std::vector<TValueKind> kinds_;
    std::vector<unsigned int> codePages_;
    qsizetype lastRecordSize_ = 0;
    // Rows of the open statement go on in it (a table's), else each has its own (a grid's).
    bool grouped_ = false;
    // Characters of the open multi-row statement; 0: none open.
    qsizetype statementSize_ = 0;
    // Rows since the last COMMIT.
    bool rowsWritten_ = false;
    std::unordered_map<const TTExportObject *, TCObjectSettings> stored_;
    QSet<QString> createdDatabases_;
    int timeZoneKnown_ = -1;
    bool timeZoneSet_ = false;
    QString oldTimeZone_;
};

} // namespace vx
