/*
 * Holds a query's rows in memory as records with fixed ids and moves a cursor over them.
 * AppendResult reserves an empty slot in store_ for each row of a result set and lists its id
 * twice: in records_, the order the cursor follows, and in fetchQueue_, the order in which rows
 * arrive. FetchRecord fills slots in arrival order, driven mostly by EnsureFetched when a position
 * is asked for. Readers then take an id to StoredValue, or to the edit buffer while a record is
 * edited. Row memory belongs to the result sets in results_, which values handed out can keep
 * alive after a close.
 */
#include "access/MySQLDataSet.h"

#include "access/Abort.h"
#include "access/CodePage.h"
#include "access/LocalFilter.h"

#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace vx {

TMySQLDataSet::TMySQLDataSet(QObject *owner) : TMySQLQuery(owner)
{
    SetUnidirectional(false);
}

TMySQLDataSet::~TMySQLDataSet()
{
    // Closing is done here because a virtual call made from the base destructor no longer reaches
    // this class, whose members are gone by then. An exception leaving a destructor would end the
    // program.
    try {
        CloseSilently();
    } catch (...) {
        // Closing frees only.
    }
}

void TMySQLDataSet::SetAutoUpdateMode(bool value)
{
    if (Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    autoUpdateMode_ = value;
}

void TMySQLDataSet::InternalOpen()
{
    TMySQLQuery::InternalOpen();
    sortRanks_.clear();
    if (!result_)
        return;
    store_.clear();
    records_.clear();
    lengths_.clear();
    fetchQueue_.clear();
    fetchAt_ = 0;
    position_ = -1;
    requiredFields_.clear();
    for (const auto &field : Fields())
        if (field->Required)
            requiredFields_.push_back(field.get());
    // Descriptions in the older layouts (the tunnel's among them) name no origin: an alias
    // reads as a column name.
    originsKnown_ = true;
    for (int column = 0; originsKnown_ && column < FieldCount(); ++column)
        originsKnown_ = ColumnDescription(column).org_name != nullptr;
    // AppendResult takes the set over and puts it back into result_, so the first set is
    // registered in results_ like a later one.
    MYSQL_RES *result = std::exchange(result_, nullptr);
    AppendResult(result);
    DecideUpdateMode();
}

// Takes ownership of the result set. FetchRecord reads only from the newest set, so the rows of an
// earlier one must have been fetched before another is appended.
void TMySQLDataSet::AppendResult(MYSQL_RES *result)
{
    result_ = result;
    if (!result_)
        return;
    // The deleter holds the library by shared pointer, so mysql_free_result can still be called
    // when a value outlives the dataset and its connection.
    if (!results_) {
        // Freed by whoever lets go last: the dataset on closing or a value handed out.
        const std::shared_ptr<TMySQLLibrary> lib = Connection()->Lib();
        results_ = std::shared_ptr<std::vector<MYSQL_RES *>>(new std::vector<MYSQL_RES *>,
                                                             [lib](std::vector<MYSQL_RES *> *results) {
                                                                 for (MYSQL_RES *stored : *results)
                                                                     lib->mysql_free_result(stored);
                                                                 delete results;
                                                             });
    }
    results_->push_back(result_);
    // A single unbuffered set turns this off until the next close; GetSharedFieldData then copies
    // bytes instead of lending them.
    resultsBuffered_ = resultsBuffered_ && buffered_;
    const qint64 rows = qint64(Connection()->Lib()->mysql_num_rows(result_));
    // An id is an index into store_ and numbering runs on across sets: after a first set of 3
    // rows, a second with 2 gets ids 3 and 4.
    const TRecordId first = TRecordId(store_.size());
    store_.resize(store_.size() + std::size_t(rows));
    fetchQueue_.erase(fetchQueue_.begin(), fetchQueue_.begin() + qsizetype(fetchAt_));
    fetchAt_ = 0;
    for (qint64 i = 0; i < rows; ++i) {
        records_.push_back(first + i);
        fetchQueue_.push_back(first + i);
    }
    pending_ = qint64(fetchQueue_.size());
    lengths_.reserve(lengths_.size() + std::size_t(rows) * std::size_t(std::max(FieldCount(), 1)));
}

void TMySQLDataSet::InternalClose()
{
    if (filtered_ && !savedRecords_.empty())
        records_ = std::move(savedRecords_);
    savedRecords_.clear();
    filterEngine_.reset();
    if (!KeepDefinitions)
        sortRanks_.clear();
    edit_.reset();
    modified_ = false;
    store_.clear();
    records_.clear();
    lengths_.clear();
    fetchQueue_.clear();
    fetchAt_ = 0;
    pending_ = 0;
    position_ = -1;
    if (!KeepDefinitions) {
        databases_.clear();
        tables_.clear();
    }
    // The sets belong to results_ by now, so the pointer is cleared before the base class closes
    // and finds it. Dropping results_ gives up only the dataset's share.
    if (results_)
        result_ = nullptr; // freed with the others
    results_.reset();
    resultsBuffered_ = true;
    TMySQLQuery::InternalClose();
}

// Keeps two parallel lists: tables_[i] names the tables of databases_[i], each once. Columns from
// a.t, a.u and b.t give databases a and b with tables {t, u} and {t}, so TableCount returns 3.
void TMySQLDataSet::InternalInitFieldDefs()
{
    TMySQLQuery::InternalInitFieldDefs();
    databases_.clear();
    tables_.clear();
    for (const auto &field : Fields()) {
        TWideFieldInfo info;
        if (!GetFieldInfo(*field, info))
            continue;
        qsizetype at = databases_.indexOf(info.DatabaseName);
        if (at < 0) {
            databases_.append(info.DatabaseName);
            tables_.emplace_back();
            at = databases_.size() - 1;
        }
        if (!tables_[std::size_t(at)].contains(info.TableName))
            tables_[std::size_t(at)].append(info.TableName);
    }
    // When no column names its origin, the connection's database stands in with an empty table
    // list, and TableCount is 0.
    if (databases_.isEmpty() && Connection()) {
        databases_.append(Connection()->DatabaseName());
        tables_.emplace_back();
    }
}

int TMySQLDataSet::TableCount() const
{
    int count = 0;
    for (const QStringList &tables : tables_)
        count += int(tables.size());
    return count;
}

bool TMySQLDataSet::FetchRecord()
{
    if (!result_ || fetchAt_ >= fetchQueue_.size())
        return false;
    const auto &lib = *Connection()->Lib();
    MYSQL_ROW row = lib.mysql_fetch_row(result_);
    if (!row)
        return false;
    // The client library's length array holds only for the row just fetched, so it is copied; the
    // row itself is kept as a pointer into the result set.
    const unsigned long *lengths = lib.mysql_fetch_lengths(result_);
    TCachedRecord &record = store_[std::size_t(fetchQueue_[fetchAt_++])];
    const std::size_t count = std::size_t(FieldCount());
    record.Row = row;
    // An offset rather than a pointer, because lengths_ may move as it grows. With 3 columns, the
    // second row fetched has offset 3 and uses entries 3 to 5.
    record.LengthsAt = qsizetype(lengths_.size());
    lengths_.resize(lengths_.size() + count);
    quint32 *at = lengths_.data() + record.LengthsAt;
    for (std::size_t i = 0; i < count; ++i)
        at[i] = quint32(lengths[i]);
    --pending_;
    // A NULL where the column says there can be none (a computed column) is reported.
    for (const TField *field : requiredFields_)
        if (!row[field->FieldNo - 1] && Connection())
            Connection()->DoConvertError(
                const_cast<TField *>(field), QString(),
                std::make_exception_ptr(EConvertError(QStringLiteral("Field '%1' must have a value").arg(field->Name))));
    return true;
}

// Rows arrive only in queue order, so this fetches until the wanted record is filled. With ids in
// arrival order and 2 rows fetched, asking for position 4 fetches ids 2, 3 and 4. False means out
// of range or that the rows ended early.
bool TMySQLDataSet::EnsureFetched(qint64 position)
{
    if (position < 0 || position >= qint64(records_.size()))
        return false;
    const TRecordId id = records_[std::size_t(position)];
    while (store_[std::size_t(id)].Unfetched()) {
        if (!FetchRecord())
            return false;
    }
    return true;
}

TRecordId TMySQLDataSet::RecordAt(qint64 position)
{
    return EnsureFetched(position) ? records_[std::size_t(position)] : NoRecord;
}

void TMySQLDataSet::FetchAll()
{
    while (pending_ > 0 && FetchRecord()) {
    }
}

bool TMySQLDataSet::InternalFirst()
{
    if (records_.empty() || !EnsureFetched(0)) {
        position_ = -1;
        return false;
    }
    position_ = 0;
    return true;
}

// From -1, before the first record, this moves to 0. On failure the position stays.
bool TMySQLDataSet::InternalNext()
{
    if (!EnsureFetched(position_ + 1))
        return false;
    ++position_;
    return true;
}

bool TMySQLDataSet::InternalPrior()
{
    if (position_ <= 0)
        return false;
    --position_;
    return true;
}

bool TMySQLDataSet::InternalLast()
{
    FetchAll();
    if (records_.empty())
        return false;
    position_ = qint64(records_.size()) - 1;
    return true;
}

qint64 TMySQLDataSet::RecNo() const
{
    return FieldCount() == 0 ? -1 : position_;
}

// While a record is edited its id is EditRecord, which sends GetFieldData to the edit buffer
// instead of store_.
TRecordId TMySQLDataSet::CurrentRecord() const
{
    if (edit_)
        return EditRecord;
    if (position_ < 0 || position_ >= qint64(records_.size()))
        return NoRecord;
    return records_[std::size_t(position_)];
}

// No value means NULL, an unknown id or a row not fetched yet; an empty string is a view of length
// 0. A record's own Values take precedence over its fetched row. The view lasts only as long as
// the memory behind it.
std::optional<QByteArrayView> TMySQLDataSet::StoredValue(TRecordId record, int column) const
{
    if (record < 0 || record >= TRecordId(store_.size()))
        return std::nullopt;
    const TCachedRecord &cached = store_[std::size_t(record)];
    if (cached.Values) {
        const auto &value = (*cached.Values)[std::size_t(column)];
        return value ? std::optional<QByteArrayView>(QByteArrayView(*value)) : std::nullopt;
    }
    if (!cached.Row || !cached.Row[column])
        return std::nullopt;
    return QByteArrayView(cached.Row[column], qsizetype(lengths_[std::size_t(cached.LengthsAt + column)]));
}

bool TMySQLDataSet::GetFieldData(const TField &field, TRecordId record, QByteArrayView &bytes) const
{
    // FieldNo counts from 1, so a field numbered 0 gives column -1 and is turned away.
    const int column = field.FieldNo - 1;
    if (column < 0 || column >= FieldCount())
        return false;
    if (record == EditRecord) {
        if (!edit_ || !edit_->Values[std::size_t(column)])
            return false;
        bytes = QByteArrayView(*edit_->Values[std::size_t(column)]);
        return true;
    }
    const auto value = StoredValue(record, column);
    if (!value)
        return false;
    bytes = *value;
    return true;
}

std::optional<TSharedBytes> TMySQLDataSet::GetSharedFieldData(const TField &field, TRecordId record) const
{
    const int column = field.FieldNo - 1;
    if (column < 0 || column >= FieldCount())
        return std::nullopt;
    const std::optional<QByteArray> *value = nullptr;
    if (record == EditRecord) {
        if (edit_)
            value = &edit_->Values[std::size_t(column)];
    } else if (record >= 0 && record < TRecordId(store_.size()) && store_[std::size_t(record)].Values) {
        value = &(*store_[std::size_t(record)].Values)[std::size_t(column)];
    }
    // Bytes held in a QByteArray are reference-counted, so they need no owner beside them.
    if (value)
        return *value ? std::optional<TSharedBytes>(TSharedBytes{**value, nullptr}) : std::nullopt;
    const std::optional<QByteArrayView> stored = StoredValue(record, column);
    if (!stored)
        return std::nullopt;
    if (!resultsBuffered_ || !results_)
        return TSharedBytes{stored->toByteArray(), nullptr};
    // fromRawData copies nothing; passing results_ along keeps the row memory from being freed
    // while the value is in use.
    return TSharedBytes{QByteArray::fromRawData(stored->data(), stored->size()), results_};
}

// Turns an id into its present position by a linear search. With records_ {4, 1, 7}, bookmark 7
// gives 2. A deleted record, or one not listed in records_, gives -1.
qint64 TMySQLDataSet::IndexOfBookmark(TRecordId bookmark)
{
    if (bookmark < 0 || bookmark >= TRecordId(store_.size()) || store_[std::size_t(bookmark)].Deleted)
        return -1;
    const auto it = std::find(records_.begin(), records_.end(), bookmark);
    if (it == records_.end())
        return -1;
    const qint64 index = it - records_.begin();
    EnsureFetched(index);
    return index;
}

bool TMySQLDataSet::BookmarkValid(TRecordId bookmark)
{
    return IndexOfBookmark(bookmark) >= 0;
}

// An invalid bookmark leaves the position alone and raises no scroll event. Otherwise position and
// flags are set before observers and AfterScroll run, so both see the new record.
bool TMySQLDataSet::GotoBookmark(TRecordId bookmark)
{
    CheckBrowseMode();
    const qint64 index = IndexOfBookmark(bookmark);
    if (index < 0)
        return false;
    if (BeforeScroll)
        BeforeScroll(*this);
    position_ = index;
    bof_ = eof_ = false;
    Notify([this](TDataSetObserver &o) { o.CurrentChanged(*this); });
    if (AfterScroll)
        AfterScroll(*this);
    return true;
}

// Compares places in the current order, not ids. A bookmark that is not found counts as -1 and so
// comes before valid ones; two such are equal.
int TMySQLDataSet::CompareBookmarks(TRecordId a, TRecordId b)
{
    const qint64 ia = IndexOfBookmark(a), ib = IndexOfBookmark(b);
    return ia < ib ? -1 : ia > ib ? 1 : 0;
}

// Fetches and measures every row it can reach, which may be slow on a large result. The width is
// at least 10; without records, a run of DisplayWidth letters is measured instead.
int TMySQLDataSet::GetMaxTextWidth(const TField &field, const std::function<int(const QString &)> &measure)
{
    if (records_.empty())
        return measure(QString(field.DisplayWidth, QLatin1Char('e')));
    int width = 10;
    for (qint64 position = 0; EnsureFetched(position); ++position)
        width = std::max(width, measure(field.DisplayText(records_[std::size_t(position)])));
    return width;
}

} // namespace vx
