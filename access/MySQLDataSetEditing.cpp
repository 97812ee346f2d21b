// Editing a dataset's rows: edit, insert, post, cancel and delete, written back to the server.

#include "access/MySQLDataSet.h"

#include "access/Abort.h"
#include "access/CodePage.h"
#include "access/LocalFilter.h"

#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace vx {

namespace {

// Takes what the server says about one write-back statement, and the result of the SELECT
// that may follow it in the same request.
struct WriteBackOutcome final : TMySQLResultReceiver {
    explicit WriteBackOutcome(std::shared_ptr<TMySQLLibrary> lib) : Lib(std::move(lib)) {}
    ~WriteBackOutcome() override { ReleasePendingResult(); }
    std::shared_ptr<TMySQLLibrary> Lib;
    qint32 RowsAffected = -1;
    QString Info;
    int Statements = 0;
    quint64 InsertId = 0;
    MYSQL_RES *Result = nullptr;
    // The write-back statement ran: a refused one counts -1.
    bool Ran() const { return Statements > 0 && RowsAffected >= 0; }
    bool WantsStoredResult() const override { return true; }
    bool IsOpen() const override { return true; }
    void AttachConnection(TMySQLConnection &, const QString &) override {}
    void ReleasePendingResult() override
    {
        if (Result && Lib)
            Lib->mysql_free_result(std::exchange(Result, nullptr));
    }
    void SetPendingResult(MYSQL_RES *result, bool) override
    {
        ReleasePendingResult();
        Result = result;
    }
    void SetStatementInfo(qint32 rows, qint32, const QString &info) override
    {
        // The write-back's own figures; the read-back's follow them.
        if (Statements++ > 0)
            return;
        RowsAffected = rows;
        Info = info;
    }
    void SetInsertId(quint64 id) override
    {
        if (Statements == 1)
            InsertId = id;
    }
    // The one row the read-back found; nullopt without exactly one.
    std::optional<std::vector<std::optional<QByteArray>>> Row() const
    {
        if (!Result || !Lib || Lib->mysql_num_rows(Result) != 1)
            return std::nullopt;
        const MYSQL_ROW row = Lib->mysql_fetch_row(Result);
        const unsigned long *lengths = row ? Lib->mysql_fetch_lengths(Result) : nullptr;
        if (!lengths)
            return std::nullopt;
        std::vector<std::optional<QByteArray>> values;
        for (unsigned int i = 0; i < Lib->mysql_num_fields(Result); ++i)
            values.push_back(row[i] ? std::optional<QByteArray>(QByteArray(row[i], qsizetype(lengths[i]))) : std::nullopt);
        return values;
    }
};

} // namespace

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

qint32 TMySQLDataSet::RunWriteBack(const QString &sql, bool isUpdate, std::vector<std::optional<QByteArray>> *readBack,
                                   quint64 *insertId)
{
    WriteBackOutcome outcome(Connection()->Lib());
    if (!Charset.isEmpty())
        Connection()->SetCharset(Charset);
    // A read-back that failed after the change went in leaves the change done: sending it
    // again would write it twice.
    if (!Connection()->ExecuteSQL(sql, &outcome) && !(readBack && outcome.Ran())) {
        // The connection has reported the error already; the edit stays as it is.
        MYSQL *handle = Connection()->GetHandle();
        throw EAbort(handle ? CodePage::DecodeProviderText(Connection()->Lib()->mysql_error(handle)) : QString());
    }
    if (insertId)
        *insertId = outcome.InsertId;
    if (readBack)
        if (auto row = outcome.Row())
            *readBack = std::move(*row);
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
    // What the server stored comes back in the same request: defaults, triggers, ON UPDATE
    // and generated columns, the generated key.
    const QString readBackSQL = SQLReadBack(inserting);
    std::vector<std::optional<QByteArray>> stored;
    quint64 insertId = 0;
    const qint32 rows = RunWriteBack(sql + readBackSQL, !inserting, readBackSQL.isEmpty() ? nullptr : &stored, &insertId);
    if (!inserting && rows <= 0)
        throw EDatabaseError(RecordChangedMessage());
    std::size_t i = 0;
    for (const auto &field : Fields()) {
        TWideFieldInfo info;
        if (i < stored.size() && GetFieldInfo(*field, info))
            edit_->Values[std::size_t(field->FieldNo - 1)] = stored[i++];
    }

    TRecordId id = edit_->Record;
    qint64 at = 0;
    if (inserting) {
        for (const auto &field : Fields())
            if (field->AutoIncrement && !edit_->Values[std::size_t(field->FieldNo - 1)] && insertId)
                edit_->Values[std::size_t(field->FieldNo - 1)] = QByteArray::number(qulonglong(insertId));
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
    const TInsertTexts texts = InsertTexts(rows, DefaultValues());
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
        while (end < rows.size() && (end == next || chars + texts.Rows[end].Chars <= BatchChars)) {
            keys = keys || learnsKey[end];
            chars += texts.Rows[end++].Chars;
        }

        if (together && !keys && end - next > 1) {
            // The transactional table takes all of them or, refusing one, none.
            const bool inTransaction = Connection()->InTransaction();
            bool done = false;
            try {
                done = Connection()->ExecuteSQL(SQLInsertOf(texts, next, end));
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
            sql += SQLInsertOf(texts, i);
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

} // namespace vx
