// Sorting, filtering and locating a dataset's rows on the client.

#include "access/MySQLDataSet.h"

#include "access/Abort.h"
#include "access/CodePage.h"
#include "access/LocalFilter.h"

#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace vx {

namespace {

// Picks the kind under which LocalValue hands a field's value to the comparisons; types without a
// case of their own compare as text.
TLocalValueKind KindOf(const TField &field)
{
    switch (field.DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftWord:
    case TFieldType::ftInteger: return TLocalValueKind::Integer;
    // Unsigned 64-bit columns need their own kind, since values above 9223372036854775807 do not
    // fit a signed integer. The cast relies on each ftLargeint field being a TMySQLLargeintField.
    case TFieldType::ftLargeint:
        return static_cast<const TMySQLLargeintField &>(field).Unsigned ? TLocalValueKind::Unsigned
                                                                        : TLocalValueKind::Integer;
    case TFieldType::ftFloat: return TLocalValueKind::Float;
    case TFieldType::ftDecimal: return TLocalValueKind::Decimal;
    case TFieldType::ftDate: return TLocalValueKind::Date;
    case TFieldType::ftDateTime: return TLocalValueKind::DateTime;
    case TFieldType::ftTime: return TLocalValueKind::Time;
    case TFieldType::ftBlob: return TLocalValueKind::Bytes;
    default: return TLocalValueKind::Text;
    }
}

// A record's value as the local filter, sort and search compare it.
TLocalValue LocalValue(const TField &field, TRecordId record)
{
    TLocalValue value;
    value.Kind = KindOf(field);
    switch (value.Kind) {
    // A record without a time leaves Value an invalid QVariant, which is how NULL is passed on
    // here.
    case TLocalValueKind::Time: {
        const auto time = static_cast<const TMySQLTimeField &>(field).AsTime(record);
        if (time)
            value.Value = QVariant::fromValue(qint64(*time));
        break;
    }
    // The explicit IsNull test keeps NULL apart from an empty string, which the text alone could
    // not do.
    case TLocalValueKind::Decimal:
    case TLocalValueKind::Text: value.Value = field.IsNull(record) ? QVariant() : QVariant(field.AsString(record)); break;
    default: value.Value = field.Value(record); break;
    }
    // The zero date has no calendar value: it compares as its text.
    if ((value.Kind == TLocalValueKind::Date || value.Kind == TLocalValueKind::DateTime)
        && value.Value.typeId() == QMetaType::QString)
        value.Kind = TLocalValueKind::Text;
    return value;
}

} // namespace

// Reorders the record ids, not the stored rows, so an id stays valid across a sort. Empty ranks
// restore the order of arrival.
void TMySQLDataSet::Sort(const TMySQLDataSetSortRanks &ranks)
{
    if (ranks.empty())
        sortRanks_.clear();
    if (records_.empty())
        return;
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(*this);
    sortRanks_ = ranks;
    // All rows must be present before they are ordered, or rows fetched later would land unsorted
    // at the end. Going back to arrival order needs no fetch.
    if (!ranks.empty())
        FetchAll();
    // Read after FetchAll and before the ids move: "last" then means the last row of the whole
    // result, not of the part fetched so far.
    const TRecordId current = CurrentRecord();
    const bool wasFirst = position_ == 0, wasLast = position_ == qint64(records_.size()) - 1;

    // Keys taken once per record, then a stable sort of the record ids.
    const auto sortIds = [this, &ranks](std::vector<TRecordId> &ids) {
        if (ranks.empty()) {
            // Record ids count in the order the rows came.
            std::sort(ids.begin(), ids.end());
            return;
        }
        // Indexed by record id, hence sized by the store. While a filter is on, ids that are not
        // in the list being sorted keep an empty key.
        std::vector<std::vector<TLocalValue>> keys(store_.size());
        for (const TRecordId id : ids) {
            auto &key = keys[std::size_t(id)];
            for (const TSortRank &rank : ranks)
                key.push_back(LocalValue(*rank.Field, id));
        }
        // The first rank that differs decides. Records equal in every rank keep their previous
        // relative order, because the sort is stable.
        std::stable_sort(ids.begin(), ids.end(), [&keys, &ranks](TRecordId a, TRecordId b) {
            for (std::size_t k = 0; k < ranks.size(); ++k) {
                const int order = CompareLocalValues(keys[std::size_t(a)][k], keys[std::size_t(b)][k]);
                if (order != 0)
                    return ranks[k].Ascending ? order < 0 : order > 0;
            }
            return false;
        });
    };
    sortIds(records_);
    // The full list behind the filter is sorted too, otherwise switching the filter off would
    // bring back the old order.
    if (filtered_)
        sortIds(savedRecords_);
    // A cursor on the first or last row stays at that end and so may show another record; from
    // anywhere else it follows its record to the new position.
    if (wasFirst)
        position_ = 0;
    else if (wasLast)
        position_ = qint64(records_.size()) - 1;
    else
        position_ = std::find(records_.begin(), records_.end(), current) - records_.begin();
    Notify([this](TDataSetObserver &o) { o.Reset(*this); });
    if (AfterScroll)
        AfterScroll(*this);
}

// An active filter is switched off first, which restores the full row list, and on again after the
// text changes, so that the engine is built from the new text. An empty text leaves filtering off.
void TMySQLDataSet::SetFilter(const QString &filter)
{
    const bool wasFiltered = filtered_ && !filter.isEmpty();
    if (filtered_)
        SetFiltered(false);
    filter_ = filter;
    if (wasFiltered)
        SetFiltered(true);
}

// While filtered, records_ holds the visible ids and savedRecords_ the full list; switching off
// moves the full list back.
void TMySQLDataSet::SetFiltered(bool value)
{
    if (value == filtered_)
        return;
    // Without an open result there are no rows to narrow, so only the flag is kept; ReapplyFilter
    // acts on it once the dataset is active.
    if (!Active()) {
        filtered_ = value;
        return;
    }
    CheckBrowseMode();
    const TRecordId current = CurrentRecord();
    if (value) {
        FetchAll();
        // Built before the row lists and the flag change, so an exception from the constructor
        // leaves the dataset unfiltered.
        auto engine = std::make_unique<TLocalFilter>(filter_, TFilterOptions{FilterCaseInsensitive, false});
        savedRecords_ = records_;
        filterEngine_ = std::move(engine);
        filtered_ = true;
        ApplyFilter();
    } else {
        records_ = std::move(savedRecords_);
        savedRecords_.clear();
        filterEngine_.reset();
        filtered_ = false;
    }
    const auto it = std::find(records_.begin(), records_.end(), current);
    // The cursor stays on its record if that is still visible, otherwise goes to the first row, or
    // to -1 when no row is left.
    position_ = it != records_.end() ? it - records_.begin() : (records_.empty() ? -1 : 0);
    bof_ = position_ <= 0;
    eof_ = records_.empty();
    Notify([this](TDataSetObserver &o) { o.Reset(*this); });
}

// Builds engine and visible list anew for a dataset whose filter flag is already set. records_
// must hold the full list on entry, since it is copied to savedRecords_; a list already narrowed
// would lose its hidden rows.
void TMySQLDataSet::ReapplyFilter()
{
    if (!filtered_ || filter_.isEmpty() || !Active())
        return;
    FetchAll();
    filterEngine_ = std::make_unique<TLocalFilter>(filter_, TFilterOptions{FilterCaseInsensitive, false});
    savedRecords_ = records_;
    ApplyFilter();
    position_ = records_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = records_.empty();
}

// Needs filterEngine_ to be set. The engine asks for fields by name, and a name the dataset does
// not have is answered with nullopt.
bool TMySQLDataSet::MatchesFilter(TRecordId id) const
{
    return filterEngine_->Matches([this, id](const QString &name) -> std::optional<TLocalValue> {
        const TField *field = FindField(name);
        if (!field)
            return std::nullopt;
        return LocalValue(*field, id);
    });
}

// Filters from savedRecords_, not records_, and keeps its order, so a sorted list stays sorted.
void TMySQLDataSet::ApplyFilter()
{
    std::vector<TRecordId> visible;
    for (const TRecordId id : savedRecords_)
        if (MatchesFilter(id))
            visible.push_back(id);
    records_ = std::move(visible);
}

// Moves to the first row whose fields all match and returns true; without a match the cursor stays
// where it was.
bool TMySQLDataSet::LocateW(const QString &keyFields, const QVariantList &keyValues, bool caseInsensitive, bool partialKey)
{
    CheckBrowseMode();
    std::vector<const TField *> fields;
    // Blanks around names and empty parts are dropped: "id; name;" gives the two fields id and
    // name.
    for (const QString &name : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        fields.push_back(&FieldByName(name.trimmed()));
    if (fields.empty() || qsizetype(fields.size()) != keyValues.size())
        throw EDatabaseError(QStringLiteral("The search needs one value per field"));
    const TLocateOptions options{caseInsensitive, partialKey};
    // With SearchFromCurrent the search starts after the current row and does not wrap round to
    // the top. Rows are requested one position at a time, and the loop ends when EnsureFetched
    // finds no row there.
    for (qint64 position = SearchFromCurrent ? position_ + 1 : 0; EnsureFetched(position); ++position) {
        const TRecordId id = records_[std::size_t(position)];
        bool all = true;
        for (std::size_t k = 0; k < fields.size() && all; ++k)
            all = LocateMatches(LocalValue(*fields[k], id), keyValues[qsizetype(k)], options);
        if (all) {
            position_ = position;
            bof_ = eof_ = false;
            Notify([this](TDataSetObserver &o) { o.CurrentChanged(*this); });
            return true;
        }
    }
    return false;
}

} // namespace vx
