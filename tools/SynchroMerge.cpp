/*
 * Walks the target table in ascending key order beside an origin that comes in the same order, and
 * tells whether the target lacks an origin row, holds it equal or holds it with other values.
 * Match drives the walk: it asks Advance for the next target row, Advance steps through the
 * current piece, and Load fetches the next piece with a query that starts after current_. The walk
 * does not go back, so Match has to be called with ascending keys.
 */
#include "tools/SynchroMerge.h"

#include "access/MySQLQuery.h"

#include <cstring>
#include <limits>

namespace vx {

namespace {

// A piece's rows stay with the program: the connection takes other statements meanwhile.
class TStoredRows final : public TMySQLQuery {
public:
    bool ForwardOnly() const override { return false; }
};

} // namespace

bool TSynchroMerge::ParseKey(QByteArrayView text, TKey &key)
{
    qsizetype i = 0;
    key = TKey();
    if (i < text.size() && text[i] == '-') {
        key.Negative = true;
        ++i;
    }
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        const quint64 digit = quint64(c - '0');
        // Refuses a digit that would overflow: for a last 6 the limit is 1844674407370955160, so
        // 18446744073709551616 fails, while a last 5 still gives the largest quint64.
        if (key.Magnitude > (std::numeric_limits<quint64>::max() - digit) / 10)
            return false;
        key.Magnitude = key.Magnitude * 10 + digit;
    }
    if (key.Magnitude == 0)
        key.Negative = false; // "-0" is 0
    return true;
}

int TSynchroMerge::Compare(const TKey &a, const TKey &b)
{
    if (a.Negative != b.Negative)
        return a.Negative ? -1 : 1;
    if (a.Magnitude == b.Magnitude)
        return 0;
    const bool less = a.Magnitude < b.Magnitude;
    // Among negatives the larger magnitude is the smaller number: for -5 and -3, less is false and
    // Negative true, so the result is -1.
    return (less != a.Negative) ? -1 : 1;
}

QString TSynchroMerge::Text(const TKey &key)
{
    return (key.Negative ? QStringLiteral("-") : QString()) + QString::number(key.Magnitude);
}

QString TSynchroMerge::BadKeyMessage()
{
    return QStringLiteral("A row came with a key that is not an integer: the rows cannot be matched.");
}

TSynchroMerge::TSynchroMerge(TReader reader, QString select, QStringList keyNames, int otherCount, qint64 pieceRows)
    : reader_(std::move(reader)), select_(std::move(select)), keyNames_(std::move(keyNames)), otherCount_(otherCount),
      pieceRows_(pieceRows)
{
}

TSynchroMerge::~TSynchroMerge() = default;

int TSynchroMerge::CompareKeys(const std::vector<TKey> &keys) const
{
    for (size_t k = 0; k < keys.size(); ++k)
        if (const int c = Compare(current_[k], keys[k]))
            return c;
    return 0;
}

bool TSynchroMerge::Load()
{
    QString sql = select_;
    if (loaded_) {
        // The rows after the last one read: (a > x) OR (a = x AND b > y) ...
        QString after;
        // With keys a, b last read as 3, 7 this gives (a>3) OR (a=3 AND b>7). Resuming by key and
        // not by offset keeps the starting point right when rows are written between pieces.
        for (qsizetype k = 0; k < keyNames_.size(); ++k) {
            QString term;
            for (qsizetype e = 0; e < k; ++e)
                term += keyNames_[e] + u'=' + Text(current_[size_t(e)]) + QStringLiteral(" AND ");
            term += keyNames_[k] + u'>' + Text(current_[size_t(k)]);
            after += (k ? QStringLiteral(" OR (") : QStringLiteral("(")) + term + u')';
        }
        sql += QStringLiteral(" WHERE ") + after;
    }
    sql += QStringLiteral(" ORDER BY ") + keyNames_.join(u',') + QStringLiteral(" LIMIT ") +
           QString::number(pieceRows_) + u';';
    piece_.reset();
    auto rows = std::make_unique<TStoredRows>();
    if (!reader_(*rows, sql))
        return false;
    piece_ = std::move(rows);
    loaded_ = true;
    started_ = false;
    pieceRead_ = 0;
    return true;
}

bool TSynchroMerge::Advance(QString &error)
{
    for (;;) {
        if (end_)
            return true;
        if (piece_ && piece_->Active()) {
            // A new piece already stands on its first row, so Next is skipped once; calling it
            // there would lose that row.
            if (started_)
                piece_->Next();
            started_ = true;
            if (!piece_->Eof()) {
                const TRecordId record = piece_->CurrentRecord();
                current_.resize(size_t(keyNames_.size()));
                for (qsizetype k = 0; k < keyNames_.size(); ++k) {
                    QByteArrayView bytes;
                    if (!piece_->GetFieldData(*piece_->Fields()[size_t(k)], record, bytes) ||
                        !ParseKey(bytes, current_[size_t(k)])) {
                        error = BadKeyMessage();
                        return false;
                    }
                }
                ++pieceRead_;
                haveRow_ = true;
                return true;
            }
            // A piece shorter than asked for was the last one.
            if (pieceRead_ < pieceRows_) {
                // A full last piece costs one more query: with 200 rows in pieces of 100, the
                // third comes back empty and ends the walk here.
                end_ = true;
                piece_.reset();
                return true;
            }
        } else if (loaded_) {
            end_ = true; // a piece without a result: nothing more to read
            return true;
        }
        if (!Load())
            return false;
    }
}

bool TSynchroMerge::Match(const std::vector<TKey> &keys, const std::vector<QByteArrayView> &others, TMatch &match,
                          QString &error)
{
    for (;;) {
        if (!haveRow_) {
            if (!Advance(error))
                return false;
            if (end_) {
                match = Missing;
                return true;
            }
        }
        const int c = CompareKeys(keys);
        if (c < 0) {
            haveRow_ = false; // only in the target: nothing to write this way
            continue;
        }
        // The target row lies beyond this origin key. haveRow_ stays set, so the row is compared
        // again: with target 1, 5 and origin 3, 5, row 5 is kept for the second call.
        if (c > 0) {
            match = Missing;
            return true;
        }
        // The row is used up, but piece_ still stands on it until the next call to Advance, so its
        // fields can be read below.
        haveRow_ = false;
        match = Same;
        const TRecordId record = piece_->CurrentRecord();
        for (int o = 0; o < otherCount_ && match == Same; ++o) {
            QByteArrayView bytes;
            const bool notNull =
                piece_->GetFieldData(*piece_->Fields()[size_t(keyNames_.size() + o)], record, bytes);
            const QByteArrayView &theirs = others[size_t(o)];
            // A null data pointer means NULL: NULL equals NULL but differs from an empty string,
            // whose view must therefore carry a pointer.
            if (notNull != (theirs.data() != nullptr) ||
                (notNull && (bytes.size() != theirs.size() ||
                             std::memcmp(bytes.data(), theirs.data(), size_t(bytes.size())) != 0)))
                match = Differs;
        }
        return true;
    }
}

} // namespace vx
