#pragma once

// The bidirectional, editable dataset. Rows stay in the provider's stored result, which is
// the only copy of their bytes; the dataset keeps a record per row (its row pointer and value
// lengths), and values only for records that were edited or inserted. A posted change is
// written back at once with a generated statement, and the cache changes only when the
// server confirmed it.

#include "access/MySQLQuery.h"

#include <memory>
#include <vector>

namespace vx {

enum TUpdateMode { upWhereAll, upWhereChanged, upWhereKeyOnly };

struct TSortRank {
    TField *Field = nullptr;
    bool Ascending = true;
};
using TMySQLDataSetSortRanks = std::vector<TSortRank>;

class TLocalFilter;

class TMySQLDataSet : public TMySQLQuery {
    Q_OBJECT
public:
    explicit TMySQLDataSet(QObject *owner = nullptr);
    ~TMySQLDataSet() override;

    bool ForwardOnly() const override { return false; }
    // The rows are stored: nothing is read from the wire while the dataset is open.
    bool IsOpenQuery() const override { return false; }
    // Stored rows outlive the connection: a disconnect keeps the dataset open, and with it an
    // edit not yet posted, which the next post sends over a new connection.
    void ConnectionChanged(TMySQLConnection &, bool) override {}
    bool AutoUpdateMode() const { return autoUpdateMode_; }
    void SetAutoUpdateMode(bool value);
    TUpdateMode UpdateMode = upWhereAll;

    qint64 RecNo() const override;
    qint64 RecordCount() const override { return qint64(records_.size()); }
    TRecordId CurrentRecord() const override;
    bool GetFieldData(const TField &field, TRecordId record, QByteArrayView &bytes) const override;
    std::optional<TSharedBytes> GetSharedFieldData(const TField &field, TRecordId record) const override;

    // Rows not yet read from the result.
    qint64 Pending() const { return pending_; }
    // The record at a visible position, read from the result when it was not yet; NoRecord
    // outside.
    TRecordId RecordAt(qint64 position);
    // Where the record being inserted shows among the visible records; -1 when not inserting.
    qint64 InsertPosition() const { return edit_ && State() == dsInsert ? edit_->InsertAt : -1; }
    void FetchAll();

    // Bookmarks are record ids: they stay valid across sorts and filters, and end with
    // their record's deletion.
    TRecordId GetBookmark() const { return CurrentRecord(); }
    bool BookmarkValid(TRecordId bookmark);
    bool GotoBookmark(TRecordId bookmark);
    int CompareBookmarks(TRecordId a, TRecordId b);
    qint64 IndexOfBookmark(TRecordId bookmark);

    // Editing. Post, Edit and the deletes hand their database errors to OnPostError,
    // OnEditError and OnDeleteError.
    virtual bool CanModify() const;
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    // Deletes the current record; while inserting, only drops the new one.
    void Delete();
    // Deletes these records; those whose rows were not deleted stay, and raise "changed".
    void DeleteRecords(const std::vector<TRecordId> &records);
    void CheckBrowseMode() override;
    // The message of a post or delete that found its row no longer as it was read.
    static QString RecordChangedMessage();
    bool Modified() const { return modified_; }
    // A new record's values: the columns' literal defaults, NULL elsewhere.
    using TRecordValues = std::vector<std::optional<QByteArray>>;
    TRecordValues DefaultValues() const;
    // Inserts these records at the visible position At (-1: at the end), several INSERTs per
    // round trip; each record learns its generated key. A record the server refuses is left
    // out and counted. Raises when the connection or an open transaction was lost.
    struct TInsertOutcome {
        int Failed = 0;
        QString FirstError;
    };
    TInsertOutcome InsertRecords(std::vector<TRecordValues> rows, qint64 at);
    void SetFieldValue(const TField &field, std::optional<QByteArray> bytes) override;

    // The write-back statements (empty when there is nothing to send).
    virtual QString SQLInsert();
    virtual QString SQLUpdate();
    virtual QString SQLDelete();
    QString SQLTableClause() const;
    QString SQLAssignments();
    // The INSERT of a new record's values, against the defaults.
    QString SQLInsertOf(const TRecordValues &values, const TRecordValues &defaults);

    // Local sort, filter and search. Sorting by no ranks restores the fetch order; records
    // inserted here follow the fetched ones.
    virtual void Sort(const TMySQLDataSetSortRanks &ranks);
    const TMySQLDataSetSortRanks &SortRanks() const { return sortRanks_; }
    QString Filter() const { return filter_; }
    void SetFilter(const QString &filter);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool value);
    bool FilterCaseInsensitive = false;
    bool SearchFromCurrent = false;
    bool LocateW(const QString &keyFields, const QVariantList &keyValues, bool caseInsensitive, bool partialKey);

    // The widest display text of a field, at least 10 (Measure: width of a text).
    int GetMaxTextWidth(const TField &field, const std::function<int(const QString &)> &measure);

    int TableCount() const;
    const QStringList &Databases() const { return databases_; }

protected:
    void InternalOpen() override;
    void InternalClose() override;
    bool InternalFirst() override;
    bool InternalNext() override;
    bool InternalPrior() override;
    bool InternalLast() override;
    void InternalInitFieldDefs() override;

    // Whether the record at this position is there, fetching rows up to it.
    virtual bool EnsureFetched(qint64 position);
    bool FetchRecord();
    // Takes a further result whose rows follow the loaded ones; the earlier result stays.
    void AppendResult(MYSQL_RES *result);
    qint64 LoadedRecordCount() const { return qint64(records_.size()); }
    qint64 Position() const { return position_; }
    // After a reopen: the filter that was on applies again.
    void ReapplyFilter();
    void SetSortRanks(TMySQLDataSetSortRanks ranks) { sortRanks_ = std::move(ranks); }
    // The WHERE condition that finds exactly these records.
    QString SQLWhere(const std::vector<TRecordId> &records);
    // Key-only conditions are safe only with a complete key the result holds.
    void DecideUpdateMode();

private:
    struct TCachedRecord {
        MYSQL_ROW Row = nullptr;
        qsizetype LengthsAt = -1;
        // Values after an edit or insert was posted; the row's values otherwise.
        std::unique_ptr<std::vector<std::optional<QByteArray>>> Values;
        bool Deleted = false;
        bool Unfetched() const { return !Row && !Values && !Deleted; }
    };
    struct TEditBuffer {
        TRecordId Record = NoRecord; // NoRecord while inserting
        qint64 InsertAt = 0;         // where an inserted record goes in the visible records
        std::vector<std::optional<QByteArray>> Values;
        std::vector<std::optional<QByteArray>> OldValues;
    };
    static constexpr TRecordId EditRecord = -2;

    std::optional<QByteArrayView> StoredValue(TRecordId record, int column) const;
    std::optional<QByteArray> OldValue(TRecordId record, int column) const;
    std::optional<QByteArray> NewValue(TRecordId record, int column) const;
    QString Literal(const TField &field, const std::optional<QByteArray> &value) const;
    QString QualifiedColumn(const TField &field) const;
    // A new record's texts for the INSERTs: each written value's literal by column, made once
    // for the statements of one record and of many.
    struct TInsertRow {
        std::vector<QString> Values;
        std::vector<char> Written; // false where the column keeps its default or cannot be written
        qsizetype Chars = 0;       // the record's own statement
    };
    struct TInsertTexts {
        QString Table;
        std::vector<QString> Names; // by column; empty for a column that cannot be written
        std::vector<TInsertRow> Rows;
    };
    TInsertTexts InsertTexts(const std::vector<TRecordValues> &rows, const TRecordValues &defaults) const;
    static QString SQLInsertOf(const TInsertTexts &texts, std::size_t row);
    static QString SQLInsertOf(const TInsertTexts &texts, std::size_t first, std::size_t end);
    QString RecordCondition(TRecordId record);
    // readBack: the row a further SELECT of the request found, column by column (left as it
    // is without exactly one row); the write-back counts as done once its own statement ran,
    // whatever the SELECT did. insertId: the key it generated.
    qint32 RunWriteBack(const QString &sql, bool isUpdate, std::vector<std::optional<QByteArray>> *readBack = nullptr,
                        quint64 *insertId = nullptr);
    // The SELECT of the row being posted by its complete key: what the server stored there.
    // Empty when no complete key finds it.
    QString SQLReadBack(bool inserting) const;
    void InternalPost();
    // Puts records the server took into the cache at this visible position; no event.
    // Returns the first one's id; the others follow it.
    TRecordId StoreInserted(std::vector<TRecordValues> values, qint64 at);
    // A stored record the filter does not let through leaves the visible records.
    bool HideUnmatched(TRecordId id, qint64 at);
    bool TableTransactional();
    void InternalDelete(std::vector<TRecordId> &records);
    // Back to browse state without the edit, and without the cancel events.
    void DiscardEdit();
    void RemoveRecords(const std::vector<TRecordId> &ids);
    std::vector<TRecordId> RecordsGone(const std::vector<TRecordId> &records);
    void ApplyFilter();
    bool MatchesFilter(TRecordId id) const;

    bool autoUpdateMode_ = true;
    std::vector<TCachedRecord> store_;   // by record id
    std::vector<TRecordId> records_;     // visible order
    std::vector<TRecordId> savedRecords_; // all records while a filter is active
    std::vector<quint32> lengths_;
    std::vector<const TField *> requiredFields_;
    // The slots still to be filled from the result, in result order.
    std::vector<TRecordId> fetchQueue_;
    std::size_t fetchAt_ = 0;
    qint64 pending_ = 0;
    // The results the rows point into, the current one among them: their rows stay in use
    // until the dataset closes, and longer while a value handed out keeps them.
    std::shared_ptr<std::vector<MYSQL_RES *>> results_;
    // Every result is stored whole (an unbuffered one's rows do not outlive the next fetch).
    bool resultsBuffered_ = true;
    qint64 position_ = -1;
    std::optional<TEditBuffer> edit_;
    bool modified_ = false;
    TMySQLDataSetSortRanks sortRanks_;
    QString filter_;
    bool filtered_ = false;
    std::unique_ptr<TLocalFilter> filterEngine_;
    QStringList databases_;
    std::vector<QStringList> tables_;
    bool keyOnlySafe_ = false;
    bool originsKnown_ = true; // the provider names each column's table and column
};

} // namespace vx
