#include "access/MySQLDataSet.h"

#include "access/Abort.h"
#include "access/CodePage.h"
#include "access/LocalFilter.h"

#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace vx {

namespace {

// Takes what the server says about one write-back statement.
struct WriteBackOutcome final : TMySQLResultReceiver {
    qint32 RowsAffected = -1;
    QString Info;
    bool WantsStoredResult() const override { return true; }
    bool IsOpen() const override { return true; }
    void AttachConnection(TMySQLConnection &, const QString &) override {}
    void ReleasePendingResult() override {}
    void SetPendingResult(MYSQL_RES *, bool) override {}
    void SetStatementInfo(qint32 rows, qint32, const QString &info) override
    {
        RowsAffected = rows;
        Info = info;
    }
};

TLocalValueKind KindOf(const TField &field)
{
    switch (field.DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftWord:
    case TFieldType::ftInteger: return TLocalValueKind::Integer;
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
    case TLocalValueKind::Time: {
        const auto time = static_cast<const TMySQLTimeField &>(field).AsTime(record);
        if (time)
            value.Value = QVariant::fromValue(qint64(*time));
        break;
    }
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

TMySQLDataSet::TMySQLDataSet(QObject *owner) : TMySQLQuery(owner)
{
    SetUnidirectional(false);
}

TMySQLDataSet::~TMySQLDataSet()
{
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
    MYSQL_RES *result = std::exchange(result_, nullptr);
    AppendResult(result);
    DecideUpdateMode();
}

void TMySQLDataSet::AppendResult(MYSQL_RES *result)
{
    if (result_)
        retiredResults_.push_back(result_);
    result_ = result;
    if (!result_)
        return;
    const qint64 rows = qint64(Connection()->Lib()->mysql_num_rows(result_));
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
    if (Connection() && Connection()->Lib())
        for (MYSQL_RES *retired : retiredResults_)
            Connection()->Lib()->mysql_free_result(retired);
    retiredResults_.clear();
    TMySQLQuery::InternalClose(); // frees the result, which held the rows
}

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
    const unsigned long *lengths = lib.mysql_fetch_lengths(result_);
    TCachedRecord &record = store_[std::size_t(fetchQueue_[fetchAt_++])];
    const std::size_t count = std::size_t(FieldCount());
    record.Row = row;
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

TRecordId TMySQLDataSet::CurrentRecord() const
{
    if (edit_)
        return EditRecord;
    if (position_ < 0 || position_ >= qint64(records_.size()))
        return NoRecord;
    return records_[std::size_t(position_)];
}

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

int TMySQLDataSet::CompareBookmarks(TRecordId a, TRecordId b)
{
    const qint64 ia = IndexOfBookmark(a), ib = IndexOfBookmark(b);
    return ia < ib ? -1 : ia > ib ? 1 : 0;
}

bool TMySQLDataSet::CanModify() const
{
    // One table of one database, and its columns known by origin.
    if (TableCount() != 1 || tables_.empty())
        return false;
    if (originsKnown_)
        return true;
    // Without origins only a plain select of columns by their own names from one table names
    // real columns of a real table: no alias, no expression, no join.
    static const QString name = QStringLiteral(R"((`[^`]+`|\w+))");
    static const QString column = name + QStringLiteral(R"((\s*\.\s*)") + name + QStringLiteral("){0,2}");
    static const QRegularExpression plain(
        QStringLiteral(R"(^\s*SELECT\s+(\*|%1(\s*,\s*%1)*)\s+FROM\s+%2(\s*\.\s*%2)?\s*(;?\s*$|(WHERE|ORDER\s+BY|LIMIT)\b))")
            .arg(column, name),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression union_(QStringLiteral(R"(\bUNION\b)"), QRegularExpression::CaseInsensitiveOption);
    const QString text = CommandText();
    return plain.match(text).hasMatch() && !union_.match(text).hasMatch();
}

QString TMySQLDataSet::RecordChangedMessage()
{
    return QStringLiteral("Record not found or changed by another user");
}

void TMySQLDataSet::CheckBrowseMode()
{
    if (State() == dsEdit || State() == dsInsert) {
        if (modified_)
            Post();
        else
            Cancel();
    }
}

void TMySQLDataSet::Edit()
{
    CheckActive();
    if (State() == dsEdit || State() == dsInsert)
        return;
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("This result cannot be edited: it does not come from one table"));
    CheckOperation(
        [this] {
            const TRecordId record = CurrentRecord();
            if (record == NoRecord)
                throw EDatabaseError(QStringLiteral("There is no record to edit"));
            TEditBuffer buffer;
            buffer.Record = record;
            for (int column = 0; column < FieldCount(); ++column) {
                const auto value = StoredValue(record, column);
                buffer.Values.push_back(value ? std::optional<QByteArray>(value->toByteArray()) : std::nullopt);
            }
            buffer.OldValues = buffer.Values;
            edit_ = std::move(buffer);
        },
        OnEditError);
    modified_ = false;
    SetState(dsEdit);
}

void TMySQLDataSet::Insert()
{
    CheckActive();
    CheckBrowseMode();
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("This result cannot be edited: it does not come from one table"));
    TEditBuffer buffer;
    buffer.Values = DefaultValues();
    buffer.OldValues = buffer.Values; // defaults count as unchanged
    // At the current record, which moves down one.
    buffer.InsertAt = std::clamp<qint64>(position_, 0, qint64(records_.size()));
    edit_ = std::move(buffer);
    modified_ = false;
    SetState(dsInsert);
}

TMySQLDataSet::TRecordValues TMySQLDataSet::DefaultValues() const
{
    TRecordValues values(static_cast<std::size_t>(FieldCount()));
    // Literal defaults only: expressions such as current_timestamp() are the server's to apply.
    static const QRegularExpression literal(QStringLiteral(R"(^('.*'|[+-]?\d+(\.\d+)?)$)"));
    for (const auto &field : Fields())
        if (!field->DefaultExpression.isEmpty() && literal.match(field->DefaultExpression).hasMatch()) {
            const QString text = Connection()->UnescapeString(field->DefaultExpression);
            try {
                values[std::size_t(field->FieldNo - 1)] = CodePage::Encode(text, FieldCodePage(*field) ? FieldCodePage(*field) : 28591);
            } catch (const ECodePageError &) {
                // A default the field cannot hold is left to the server as well.
            }
        }
    return values;
}

void TMySQLDataSet::Append()
{
    CheckActive();
    CheckBrowseMode();
    FetchAll();
    position_ = qint64(records_.size()) - 1;
    Insert();
    edit_->InsertAt = qint64(records_.size());
}

void TMySQLDataSet::SetFieldValue(const TField &field, std::optional<QByteArray> bytes)
{
    if (State() == dsBrowse)
        Edit();
    if (!edit_)
        throw EDatabaseError(QStringLiteral("The dataset is not being edited"));
    if (field.ReadOnly)
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field.FieldName));
    edit_->Values[std::size_t(field.FieldNo - 1)] = std::move(bytes);
    modified_ = true;
    Notify([this](TDataSetObserver &o) { o.RowChanged(*this, position_); });
}

void TMySQLDataSet::Cancel()
{
    if (!edit_)
        return;
    if (BeforeCancel)
        BeforeCancel(*this);
    DiscardEdit();
    if (AfterCancel)
        AfterCancel(*this);
}

void TMySQLDataSet::DiscardEdit()
{
    edit_.reset();
    modified_ = false;
    SetState(dsBrowse);
    Notify([this](TDataSetObserver &o) { o.RowChanged(*this, position_); });
}

qint32 TMySQLDataSet::RunWriteBack(const QString &sql, bool isUpdate)
{
    WriteBackOutcome outcome;
    if (!Charset.isEmpty())
        Connection()->SetCharset(Charset);
    if (!Connection()->ExecuteSQL(sql, &outcome)) {
        // The connection has reported the error already; the edit stays as it is.
        MYSQL *handle = Connection()->GetHandle();
        throw EAbort(handle ? CodePage::DecodeProviderText(Connection()->Lib()->mysql_error(handle)) : QString());
    }
    if (isUpdate) {
        // An UPDATE that found its row but changed nothing still found it. The server words
        // "Rows matched: 1  Changed: 0  Warnings: 0" in its own language, always in that order.
        static const QRegularExpression matched(QStringLiteral(R"((\d+))"));
        const auto match = matched.match(outcome.Info);
        if (match.hasMatch())
            return match.captured(1).toInt();
    }
    return outcome.RowsAffected;
}

void TMySQLDataSet::Post()
{
    if (!edit_)
        return;
    // The handler may still write values (an open editor's text).
    if (BeforePost)
        BeforePost(*this);
    if (!edit_)
        return;
    CheckOperation([this] { InternalPost(); }, OnPostError);
    if (AfterPost)
        AfterPost(*this);
}

// Writes the record back; a failure leaves the edit as it was, so it can be sent again.
void TMySQLDataSet::InternalPost()
{
    const bool inserting = State() == dsInsert;
    Connection()->Open(); // values are quoted by the server's own rules
    const QString sql = inserting ? SQLInsert() : SQLUpdate();
    if (sql.isEmpty()) {
        DiscardEdit(); // nothing changed: nothing to send
        return;
    }
    const qint32 rows = RunWriteBack(sql, !inserting);
    if (!inserting && rows <= 0)
        throw EDatabaseError(RecordChangedMessage());

    TRecordId id = edit_->Record;
    qint64 at = 0;
    if (inserting) {
        const auto &lib = *Connection()->Lib();
        for (const auto &field : Fields())
            if (field->AutoIncrement && !edit_->Values[std::size_t(field->FieldNo - 1)] && Connection()->GetHandle())
                edit_->Values[std::size_t(field->FieldNo - 1)] =
                    QByteArray::number(qulonglong(lib.mysql_insert_id(Connection()->GetHandle())));
        at = std::clamp<qint64>(edit_->InsertAt, 0, qint64(records_.size()));
        std::vector<TRecordValues> values;
        values.push_back(std::move(edit_->Values));
        id = StoreInserted(std::move(values), at);
        position_ = at;
        edit_.reset();
        modified_ = false;
        SetState(dsBrowse);
        bof_ = eof_ = false;
        Notify([this, at](TDataSetObserver &o) { o.RowsInserted(*this, at, at); });
    } else {
        store_[std::size_t(id)].Values = std::make_unique<std::vector<std::optional<QByteArray>>>(std::move(edit_->Values));
        at = std::find(records_.begin(), records_.end(), id) - records_.begin();
        edit_.reset();
        modified_ = false;
        SetState(dsBrowse);
        Notify([this, at](TDataSetObserver &o) { o.RowChanged(*this, at); });
    }
    HideUnmatched(id, at);
}

TRecordId TMySQLDataSet::StoreInserted(std::vector<TRecordValues> values, qint64 at)
{
    const auto first = TRecordId(store_.size());
    std::vector<TRecordId> ids;
    ids.reserve(values.size());
    for (TRecordValues &record : values) {
        ids.push_back(TRecordId(store_.size()));
        store_.push_back(TCachedRecord());
        store_.back().Values = std::make_unique<TRecordValues>(std::move(record));
    }
    if (filtered_) {
        // In the full array directly after the record that precedes them here.
        auto savedAt = savedRecords_.begin();
        if (at > 0)
            savedAt = std::find(savedRecords_.begin(), savedRecords_.end(), records_[std::size_t(at - 1)]) + 1;
        savedRecords_.insert(savedAt, ids.begin(), ids.end());
    }
    records_.insert(records_.begin() + at, ids.begin(), ids.end());
    return first;
}

// A record the filter no longer lets through leaves the visible records; the full array keeps it.
bool TMySQLDataSet::HideUnmatched(TRecordId id, qint64 at)
{
    if (!filtered_ || !filterEngine_ || at >= qint64(records_.size()) || MatchesFilter(id))
        return false;
    records_.erase(records_.begin() + at);
    position_ = std::min(position_, qint64(records_.size()) - 1);
    bof_ = position_ <= 0;
    eof_ = records_.empty();
    Notify([this, at](TDataSetObserver &o) { o.RowsRemoved(*this, at, at); });
    return true;
}

namespace {

// What the server said of one INSERT of a batch.
struct InsertOutcome final : TMySQLResultReceiver {
    bool Done = false;
    quint64 InsertId = 0;
    bool WantsStoredResult() const override { return true; }
    bool IsOpen() const override { return true; }
    void AttachConnection(TMySQLConnection &, const QString &) override {}
    void ReleasePendingResult() override {}
    void SetPendingResult(MYSQL_RES *, bool) override {}
    void SetStatementInfo(qint32, qint32, const QString &) override {}
    void SetInsertId(quint64 id) override
    {
        Done = true;
        InsertId = id;
    }
};

// A round trip carries statements up to this many characters (one at least).
constexpr qsizetype BatchChars = 256 * 1024;

} // namespace

// Whether a refused statement leaves the table as it was, so rows can go in together.
bool TMySQLDataSet::TableTransactional()
{
    if (databases_.size() != 1 || tables_.front().size() != 1 || databases_.front().isEmpty()
        || Connection()->ServerVersion < 50100)
        return false;
    TMySQLQuery query;
    query.SetConnection(Connection());
    query.SetCommandText(QStringLiteral("SELECT e.TRANSACTIONS FROM information_schema.TABLES t"
                                        " JOIN information_schema.ENGINES e ON e.ENGINE = t.ENGINE"
                                        " WHERE t.TABLE_SCHEMA = %1 AND t.TABLE_NAME = %2;")
                             .arg(Connection()->EscapeString(databases_.front()),
                                  Connection()->EscapeString(tables_.front().front())));
    try {
        query.Open();
    } catch (const EMySQLError &) {
        if (!Connection()->Connected())
            throw;
        return false; // not told: one statement a row
    }
    return !query.Eof() && query.Fields().front()->AsString().compare(u"YES", Qt::CaseInsensitive) == 0;
}

// One INSERT of several records; columns a record leaves at its default get DEFAULT.
QString TMySQLDataSet::SQLInsertOf(const std::vector<TRecordValues> &rows, std::size_t first, std::size_t end,
                                   const TRecordValues &defaults)
{
    std::vector<const TField *> columns;
    for (const auto &field : Fields()) {
        const std::size_t column = std::size_t(field->FieldNo - 1);
        if (!field->ReadOnly)
            for (std::size_t i = first; i < end; ++i)
                if (rows[i][column] != defaults[column]) {
                    columns.push_back(field.get());
                    break;
                }
    }
    QString sql = QStringLiteral("INSERT INTO ") + SQLTableClause() + QStringLiteral(" (");
    for (std::size_t c = 0; c < columns.size(); ++c)
        sql += (c ? QStringLiteral(",") : QString()) + QualifiedColumn(*columns[c]);
    sql += QStringLiteral(") VALUES ");
    for (std::size_t i = first; i < end; ++i) {
        sql += i > first ? QStringLiteral(",(") : QStringLiteral("(");
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const std::size_t column = std::size_t(columns[c]->FieldNo - 1);
            if (c)
                sql += QLatin1Char(',');
            sql += rows[i][column] == defaults[column] ? QStringLiteral("DEFAULT") : Literal(*columns[c], rows[i][column]);
        }
        sql += QLatin1Char(')');
    }
    return sql + QLatin1Char(';');
}

TMySQLDataSet::TInsertOutcome TMySQLDataSet::InsertRecords(std::vector<TRecordValues> rows, qint64 at)
{
    CheckActive();
    CheckBrowseMode();
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("This result cannot be edited: it does not come from one table"));
    if (at < 0 || at >= qint64(records_.size())) {
        FetchAll();
        at = qint64(records_.size());
    }
    Connection()->Open(); // values are quoted by the server's own rules
    if (!Charset.isEmpty())
        Connection()->SetCharset(Charset);
    const TRecordValues defaults = DefaultValues();
    std::vector<QString> statements;
    statements.reserve(rows.size());
    for (const TRecordValues &row : rows)
        statements.push_back(SQLInsertOf(row, defaults));
    // A record whose key the server generates learns it only from an INSERT of its own.
    std::vector<bool> learnsKey(rows.size());
    for (const auto &field : Fields())
        if (field->AutoIncrement)
            for (std::size_t i = 0; i < rows.size(); ++i)
                learnsKey[i] = learnsKey[i] || !rows[i][std::size_t(field->FieldNo - 1)];
    const bool together = rows.size() > 1 && TableTransactional();

    // Only the refused row is lost, unless the session or its transaction went with it.
    // Called while the error is being handled.
    const auto refused = [this](const EMySQLError &error, bool inTransaction) {
        if (!Connection()->Connected() || (inTransaction && !Connection()->InTransaction()))
            throw;
        return error.Message();
    };
    // The records the server took go into the cache, one event for them all.
    const auto store = [this, &at](std::vector<TRecordValues> taken) {
        if (taken.empty())
            return;
        const qint64 first = at, last = at + qint64(taken.size()) - 1;
        StoreInserted(std::move(taken), first);
        at = last + 1;
        position_ = last;
        bof_ = eof_ = false;
        Notify([this, first, last](TDataSetObserver &o) { o.RowsInserted(*this, first, last); });
        if (filtered_)
            for (qint64 p = last; p >= first; --p)
                if (HideUnmatched(records_[std::size_t(p)], p))
                    --at;
    };

    TInsertOutcome outcome;
    std::size_t next = 0;
    while (next < rows.size()) {
        // One round trip: the records from next on, as many as fit.
        std::size_t end = next;
        qsizetype chars = 0;
        bool keys = false;
        while (end < rows.size() && (end == next || chars + statements[end].size() <= BatchChars)) {
            keys = keys || learnsKey[end];
            chars += statements[end++].size();
        }

        if (together && !keys && end - next > 1) {
            // The transactional table takes all of them or, refusing one, none.
            const bool inTransaction = Connection()->InTransaction();
            bool done = false;
            try {
                done = Connection()->ExecuteSQL(SQLInsertOf(rows, next, end, defaults));
            } catch (const EMySQLError &error) {
                refused(error, inTransaction);
            }
            if (done) {
                store(std::vector<TRecordValues>(std::make_move_iterator(rows.begin() + qsizetype(next)),
                                                 std::make_move_iterator(rows.begin() + qsizetype(end))));
                next = end;
                continue;
            }
            // Else one statement a record finds the refused ones.
        }

        QString sql;
        sql.reserve(chars);
        for (std::size_t i = next; i < end; ++i)
            sql += statements[i];
        std::vector<InsertOutcome> outcomes(end - next);
        TMySQLQueries queries;
        for (InsertOutcome &o : outcomes)
            queries.push_back(&o);
        const bool inTransaction = Connection()->InTransaction();
        QString error;
        try {
            if (!Connection()->ExecuteSQLs(sql, queries)) {
                MYSQL *handle = Connection()->GetHandle();
                error = handle ? CodePage::DecodeProviderText(Connection()->Lib()->mysql_error(handle)) : QString();
            }
        } catch (const EMySQLError &e) {
            error = refused(e, inTransaction);
        }

        // The statements up to the first that failed went in; the server ran none after it.
        std::vector<TRecordValues> taken;
        std::size_t i = next;
        for (; i < end && outcomes[i - next].Done; ++i) {
            TRecordValues &values = rows[i];
            for (const auto &field : Fields())
                if (field->AutoIncrement && !values[std::size_t(field->FieldNo - 1)] && outcomes[i - next].InsertId)
                    values[std::size_t(field->FieldNo - 1)] = QByteArray::number(qulonglong(outcomes[i - next].InsertId));
            taken.push_back(std::move(values));
        }
        store(std::move(taken));
        if (i < end) {
            ++outcome.Failed;
            if (outcome.FirstError.isEmpty())
                outcome.FirstError = error;
            ++i; // the refused one
        }
        next = i;
    }
    return outcome;
}

void TMySQLDataSet::Delete()
{
    CheckActive();
    // A record being inserted is not stored yet: the one it stands before is not meant.
    if (State() == dsInsert) {
        Cancel();
        return;
    }
    if (edit_)
        Cancel();
    const TRecordId record = CurrentRecord();
    if (record == NoRecord)
        throw EDatabaseError(QStringLiteral("There is no record to delete"));
    DeleteRecords({record});
}

void TMySQLDataSet::DeleteRecords(const std::vector<TRecordId> &records)
{
    CheckActive();
    CheckBrowseMode();
    // Each record once, and only records still here: without a key, a condition sent twice
    // or built from a deleted record would take another row of equal values.
    std::vector<char> visible(store_.size());
    for (const TRecordId id : records_)
        visible[std::size_t(id)] = 1;
    std::vector<TRecordId> bookmarks;
    for (const TRecordId record : records) {
        if (record < 0 || record >= TRecordId(store_.size()) || !visible[std::size_t(record)])
            throw EDatabaseError(QStringLiteral("A record to delete is no longer in the dataset"));
        if (visible[std::size_t(record)] == 1)
            bookmarks.push_back(record);
        visible[std::size_t(record)] = 2;
    }
    // A condition needs the record's values.
    for (const TRecordId record : bookmarks)
        if (store_[std::size_t(record)].Unfetched())
            IndexOfBookmark(record);
    if (bookmarks.empty())
        return;
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("This result cannot be edited: it does not come from one table"));
    if (BeforeDelete)
        BeforeDelete(*this);
    if (BeforeScroll)
        BeforeScroll(*this);
    CheckOperation([this, &bookmarks] { InternalDelete(bookmarks); }, OnDeleteError);
    if (AfterDelete)
        AfterDelete(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

// Deletes the rows of these records; records removed by an earlier attempt are left out.
void TMySQLDataSet::InternalDelete(std::vector<TRecordId> &bookmarks)
{
    std::erase_if(bookmarks, [this](TRecordId record) { return store_[std::size_t(record)].Deleted; });
    if (bookmarks.empty())
        return;
    Connection()->Open();
    const QString from = QStringLiteral("DELETE FROM ") + SQLTableClause() + QLatin1Char(' ');
    std::vector<TRecordId> deleted;
    bool shortfall = false;
    if (keyOnlySafe_) {
        // Each key condition finds one row at most: one statement for all of them. After a
        // shortfall the records whose rows the server still holds stay.
        const qint32 rows = RunWriteBack(from + SQLWhere(bookmarks) + QLatin1Char(';'), false);
        shortfall = rows < qint32(bookmarks.size());
        if (!shortfall)
            deleted = bookmarks;
        else if (rows > 0)
            deleted = RecordsGone(bookmarks);
    } else {
        // Without a key one condition may find several equal rows: one statement per record,
        // each taking one row, each count checked. The transaction only makes them atomic;
        // the tunnel has none, and the counts keep the cache right without it.
        TMySQLConnection &connection = *Connection();
        const bool own = bookmarks.size() > 1 && !connection.InTransaction();
        if (own)
            connection.StartTransaction();
        try {
            for (const TRecordId record : bookmarks)
                if (RunWriteBack(from + SQLWhere({record}) + QStringLiteral(" LIMIT 1;"), false) > 0)
                    deleted.push_back(record);
            if (own)
                connection.CommitTransaction();
        } catch (...) {
            if (own && connection.InTransaction()) {
                try {
                    connection.RollbackTransaction();
                    // A warning: tables without transactions kept their deletions.
                    if (connection.LastExecution().WarningCount <= 0)
                        deleted.clear();
                } catch (...) {
                    // The first error is the one to report; a server whose connection failed
                    // drops the open transaction itself.
                    deleted.clear();
                }
            }
            RemoveRecords(deleted);
            throw;
        }
    }
    RemoveRecords(deleted);
    if (shortfall || deleted.size() < bookmarks.size())
        throw EDatabaseError(RecordChangedMessage());
}

// The records whose rows the server no longer holds, asked with one statement that numbers
// the row each record's condition finds.
std::vector<TRecordId> TMySQLDataSet::RecordsGone(const std::vector<TRecordId> &records)
{
    QString cases;
    for (std::size_t i = 0; i < records.size(); ++i)
        cases += QStringLiteral(" WHEN ") + RecordCondition(records[i]) + QStringLiteral(" THEN ") + QString::number(i);
    TMySQLQuery query;
    query.SetConnection(Connection());
    query.SetCommandText(QStringLiteral("SELECT CASE") + cases + QStringLiteral(" END FROM ") + SQLTableClause()
                         + QLatin1Char(' ') + SQLWhere(records) + QLatin1Char(';'));
    query.Open();
    std::vector<bool> present(records.size());
    for (; !query.Eof(); query.Next()) {
        const qsizetype i = query.Fields().front()->AsString().toLongLong();
        if (i >= 0 && i < qsizetype(records.size()))
            present[std::size_t(i)] = true;
    }
    std::vector<TRecordId> gone;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (!present[i])
            gone.push_back(records[i]);
    return gone;
}

void TMySQLDataSet::RemoveRecords(const std::vector<TRecordId> &ids)
{
    for (const TRecordId id : ids) {
        const auto it = std::find(records_.begin(), records_.end(), id);
        if (it == records_.end())
            continue;
        const qint64 index = it - records_.begin();
        records_.erase(it);
        std::erase(savedRecords_, id);
        store_[std::size_t(id)].Deleted = true;
        store_[std::size_t(id)].Values.reset();
        if (index < position_ || position_ >= qint64(records_.size()))
            --position_;
        Notify([this, index](TDataSetObserver &o) { o.RowsRemoved(*this, index, index); });
    }
    if (records_.empty())
        position_ = -1;
    // The record that became current may not have been read yet.
    if (position_ >= 0)
        EnsureFetched(position_);
    bof_ = position_ <= 0;
    eof_ = records_.empty();
}

QString TMySQLDataSet::QualifiedColumn(const TField &field) const
{
    TWideFieldInfo info;
    const bool known = GetFieldInfo(field, info);
    // The column's own name: an alias names no column of the table.
    QString column = Connection()->EscapeIdentifier(known ? info.OriginalFieldName : field.FieldName);
    if (known && TableCount() > 1)
        column = Connection()->EscapeIdentifier(info.TableName) + QLatin1Char('.') + column;
    if (known && databases_.size() > 1)
        column = Connection()->EscapeIdentifier(info.DatabaseName) + QLatin1Char('.') + column;
    return column;
}

QString TMySQLDataSet::SQLTableClause() const
{
    QStringList tables;
    for (qsizetype d = 0; d < databases_.size(); ++d)
        for (const QString &table : tables_[std::size_t(d)])
            // Always with the database: the current one may be another one by now.
            tables << (databases_[d].isEmpty() ? QString() : Connection()->EscapeIdentifier(databases_[d]) + QLatin1Char('.'))
                    + Connection()->EscapeIdentifier(table);
    return tables.join(QLatin1Char(','));
}

QString TMySQLDataSet::Literal(const TField &field, const std::optional<QByteArray> &value) const
{
    if (!value)
        return QStringLiteral("NULL");
    const auto hex = [&value] {
        return value->isEmpty() ? QStringLiteral("''") : QStringLiteral("0x") + QString::fromLatin1(value->toHex().toUpper());
    };
    switch (field.DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftBlob:
    case TFieldType::ftMemo:
        return FieldCodePage(field) ? Connection()->EscapeStringCP(CodePage::Decode(*value, FieldCodePage(field)), FieldCodePage(field))
                                    : hex();
    case TFieldType::ftWideString:
        return Connection()->EscapeStringCP(CodePage::Decode(*value, FieldCodePage(field)), FieldCodePage(field));
    case TFieldType::ftSmallint:
    case TFieldType::ftWord:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftDecimal:
    case TFieldType::ftTimeStamp:
        return QString::fromLatin1(*value); // validated when it was set or as the server sent it
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
        return Connection()->EscapeString(QString::fromLatin1(*value));
    case TFieldType::ftUnknown:
        break;
    }
    throw EDatabaseError(QStringLiteral("Type of field '%1' is unknown (%2)").arg(field.FieldName).arg(int(field.DataType())));
}

std::optional<QByteArray> TMySQLDataSet::OldValue(TRecordId record, int column) const
{
    if (record == EditRecord && edit_)
        return edit_->OldValues[std::size_t(column)];
    const auto value = StoredValue(record, column);
    return value ? std::optional<QByteArray>(value->toByteArray()) : std::nullopt;
}

std::optional<QByteArray> TMySQLDataSet::NewValue(TRecordId record, int column) const
{
    if (record == EditRecord && edit_)
        return edit_->Values[std::size_t(column)];
    return OldValue(record, column);
}

QString TMySQLDataSet::RecordCondition(TRecordId record)
{
    if (UpdateMode == upWhereKeyOnly && !keyOnlySafe_)
        throw EDatabaseError(QStringLiteral("No complete key identifies the records of this result"));
    QStringList terms;
    for (const auto &field : Fields()) {
        TWideFieldInfo info;
        if (!GetFieldInfo(*field, info))
            continue; // an expression names no column
        if (keyOnlySafe_) {
            if (!(field->ProviderFlags & pfInKey))
                continue;
        } else if (field->DataType() == TFieldType::ftFloat) {
            continue; // an approximate value never compares equal
        }
        const auto old = OldValue(record, field->FieldNo - 1);
        terms << QualifiedColumn(*field) + (old ? QLatin1Char('=') + Literal(*field, old) : QStringLiteral(" IS NULL"));
    }
    if (terms.isEmpty())
        throw EDatabaseError(QStringLiteral("No column identifies the records of this result"));
    return terms.join(QStringLiteral(" AND "));
}

QString TMySQLDataSet::SQLWhere(const std::vector<TRecordId> &records)
{
    if (records.size() == 1)
        return QStringLiteral("WHERE ") + RecordCondition(records.front());
    QStringList conditions;
    for (const TRecordId record : records)
        conditions << QLatin1Char('(') + RecordCondition(record) + QLatin1Char(')');
    return QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" OR "));
}

// " col=value" for every field whose literal the edit changed.
QString TMySQLDataSet::SQLAssignments()
{
    QStringList assignments;
    for (const auto &field : Fields()) {
        const int column = field->FieldNo - 1;
        const QString value = Literal(*field, NewValue(EditRecord, column));
        if (field->ReadOnly || value == Literal(*field, OldValue(EditRecord, column)))
            continue;
        assignments << QLatin1Char(' ') + QualifiedColumn(*field) + QLatin1Char('=') + value;
    }
    return assignments.join(QLatin1Char(','));
}

QString TMySQLDataSet::SQLInsert()
{
    const QString table = SQLTableClause(), assignments = SQLAssignments();
    if (table.isEmpty() || assignments.isEmpty())
        return QString();
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" SET") + assignments + QLatin1Char(';');
}

QString TMySQLDataSet::SQLInsertOf(const TRecordValues &values, const TRecordValues &defaults)
{
    QStringList assignments;
    for (const auto &field : Fields()) {
        const std::size_t column = std::size_t(field->FieldNo - 1);
        if (field->ReadOnly || values[column] == defaults[column])
            continue;
        assignments << QLatin1Char(' ') + QualifiedColumn(*field) + QLatin1Char('=') + Literal(*field, values[column]);
    }
    // A record of defaults only is a row all the same.
    return QStringLiteral("INSERT INTO ") + SQLTableClause()
        + (assignments.isEmpty() ? QStringLiteral(" () VALUES ()") : QStringLiteral(" SET") + assignments.join(QLatin1Char(',')))
        + QLatin1Char(';');
}

QString TMySQLDataSet::SQLUpdate()
{
    const QString table = SQLTableClause(), assignments = SQLAssignments();
    if (table.isEmpty() || assignments.isEmpty())
        return QString();
    return QStringLiteral("UPDATE ") + table + QStringLiteral(" SET") + assignments + QLatin1Char(' ')
        + SQLWhere({EditRecord}) + (keyOnlySafe_ ? QString() : QStringLiteral(" LIMIT 1")) + QLatin1Char(';');
}

QString TMySQLDataSet::SQLDelete()
{
    const QString table = SQLTableClause();
    const TRecordId record = CurrentRecord();
    if (table.isEmpty() || record == NoRecord)
        return QString();
    return QStringLiteral("DELETE FROM ") + table + QLatin1Char(' ') + SQLWhere({record})
        + (keyOnlySafe_ ? QString() : QStringLiteral(" LIMIT 1")) + QLatin1Char(';');
}

// Key-only conditions find exactly one row only when the result holds every column of the
// primary key, or of a unique key whose columns cannot be NULL. The column flags alone do not
// tell: every part of a composite key carries the key flag, and a nullable unique column too.
void TMySQLDataSet::DecideUpdateMode()
{
    keyOnlySafe_ = false;
    UpdateMode = upWhereAll;
    if (!autoUpdateMode_ || databases_.size() != 1 || TableCount() != 1 || !Connection())
        return;
    const QString database = databases_.front(), table = tables_.front().front();
    // The result's columns by their own names.
    QHash<QString, TField *> columns;
    for (const auto &field : Fields()) {
        TWideFieldInfo info;
        if (GetFieldInfo(*field, info))
            columns.insert(info.OriginalFieldName.toLower(), field.get());
    }
    struct Key {
        QStringList Columns;
        bool Unique = false, Nullable = false;
    };
    QMap<QString, Key> keys;
    try {
        TMySQLQuery index;
        index.SetConnection(Connection());
        index.SetCommandText(QStringLiteral("SHOW INDEX FROM ") + Connection()->EscapeIdentifier(database) + QLatin1Char('.')
                             + Connection()->EscapeIdentifier(table));
        index.Open();
        for (; !index.Eof(); index.Next()) {
            Key &key = keys[index.FieldByName(QStringLiteral("Key_name")).AsString()];
            key.Unique = index.FieldByName(QStringLiteral("Non_unique")).AsString() == QLatin1String("0");
            key.Nullable = key.Nullable || index.FieldByName(QStringLiteral("Null")).AsString() == QLatin1String("YES");
            key.Columns << index.FieldByName(QStringLiteral("Column_name")).AsString().toLower();
        }
    } catch (const EDatabaseError &) {
        return; // no access to the key definitions: compare every column
    }
    const auto complete = [&columns](const Key &key) {
        return std::all_of(key.Columns.begin(), key.Columns.end(), [&columns](const QString &c) { return columns.contains(c); });
    };
    const Key *chosen = nullptr;
    if (keys.contains(QStringLiteral("PRIMARY")) && complete(keys[QStringLiteral("PRIMARY")]))
        chosen = &keys[QStringLiteral("PRIMARY")];
    for (auto it = keys.cbegin(); !chosen && it != keys.cend(); ++it)
        if (it->Unique && !it->Nullable && complete(*it))
            chosen = &*it;
    for (const auto &field : Fields())
        field->ProviderFlags &= ~unsigned(pfInKey);
    if (!chosen)
        return;
    for (const QString &column : chosen->Columns)
        columns.value(column)->ProviderFlags |= pfInKey;
    keyOnlySafe_ = true;
    UpdateMode = upWhereKeyOnly;
}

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
    if (!ranks.empty())
        FetchAll();
    const TRecordId current = CurrentRecord();
    const bool wasFirst = position_ == 0, wasLast = position_ == qint64(records_.size()) - 1;

    // Keys taken once per record, then a stable sort of the record ids.
    const auto sortIds = [this, &ranks](std::vector<TRecordId> &ids) {
        if (ranks.empty()) {
            // Record ids count in the order the rows came.
            std::sort(ids.begin(), ids.end());
            return;
        }
        std::vector<std::vector<TLocalValue>> keys(store_.size());
        for (const TRecordId id : ids) {
            auto &key = keys[std::size_t(id)];
            for (const TSortRank &rank : ranks)
                key.push_back(LocalValue(*rank.Field, id));
        }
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
    if (filtered_)
        sortIds(savedRecords_);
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

void TMySQLDataSet::SetFilter(const QString &filter)
{
    const bool wasFiltered = filtered_ && !filter.isEmpty();
    if (filtered_)
        SetFiltered(false);
    filter_ = filter;
    if (wasFiltered)
        SetFiltered(true);
}

void TMySQLDataSet::SetFiltered(bool value)
{
    if (value == filtered_)
        return;
    if (!Active()) {
        filtered_ = value;
        return;
    }
    CheckBrowseMode();
    const TRecordId current = CurrentRecord();
    if (value) {
        FetchAll();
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
    position_ = it != records_.end() ? it - records_.begin() : (records_.empty() ? -1 : 0);
    bof_ = position_ <= 0;
    eof_ = records_.empty();
    Notify([this](TDataSetObserver &o) { o.Reset(*this); });
}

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

bool TMySQLDataSet::MatchesFilter(TRecordId id) const
{
    return filterEngine_->Matches([this, id](const QString &name) -> std::optional<TLocalValue> {
        const TField *field = FindField(name);
        if (!field)
            return std::nullopt;
        return LocalValue(*field, id);
    });
}

void TMySQLDataSet::ApplyFilter()
{
    std::vector<TRecordId> visible;
    for (const TRecordId id : savedRecords_)
        if (MatchesFilter(id))
            visible.push_back(id);
    records_ = std::move(visible);
}

bool TMySQLDataSet::LocateW(const QString &keyFields, const QVariantList &keyValues, bool caseInsensitive, bool partialKey)
{
    CheckBrowseMode();
    std::vector<const TField *> fields;
    for (const QString &name : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        fields.push_back(&FieldByName(name.trimmed()));
    if (fields.empty() || qsizetype(fields.size()) != keyValues.size())
        throw EDatabaseError(QStringLiteral("The search needs one value per field"));
    const TLocateOptions options{caseInsensitive, partialKey};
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
