#pragma once

// Matches the origin's rows with the target's by walking both in key order, for integer keys
// (whose order the program knows as the server does): each origin row moves the target forward
// to its key, and the other columns are compared as the bytes the servers sent. Nothing is held
// per key. The target is read in pieces of stored rows, so its connection is free for the
// writes between them; the origin streams on its own connection meanwhile.

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace vx {

class TMySQLQuery;

class TSynchroMerge {
public:
    enum TMatch : quint8 { Missing, Same, Differs };

    // An integer as the server orders it.
    struct TKey {
        bool Negative = false;
        quint64 Magnitude = 0;
    };
    // The decimal text of an integer column (sign, digits); false for anything else.
    static bool ParseKey(QByteArrayView text, TKey &key);
    static int Compare(const TKey &a, const TKey &b);
    static QString Text(const TKey &key);

    // Runs a target piece's statement into rows (a stored result); false when it failed, the
    // failure reported by the reader.
    using TReader = std::function<bool(TMySQLQuery &rows, QString &sql)>;

    // select: "SELECT" the key columns (in key order), then the other columns compared, and
    // "FROM" the target table; keyNames: the key columns as the WHERE and ORDER BY name them.
    TSynchroMerge(TReader reader, QString select, QStringList keyNames, int otherCount, qint64 pieceRows = 100000);
    ~TSynchroMerge();

    // The origin row of these keys (in key order; rows come in ascending key order) and other
    // columns (nullptr data: NULL) against the target. False when the target could not be read
    // or sent a key that is no integer (then error holds why, when the reader did not report it).
    bool Match(const std::vector<TKey> &keys, const std::vector<QByteArrayView> &others, TMatch &match,
               QString &error);

    // A key that is not an integer: the walk cannot go on.
    static QString BadKeyMessage();

private:
    bool Advance(QString &error);
    bool Load();
    int CompareKeys(const std::vector<TKey> &keys) const;

    const TReader reader_;
    const QString select_;
    const QStringList keyNames_;
    const int otherCount_;
    const qint64 pieceRows_;
    std::unique_ptr<TMySQLQuery> piece_;
    qint64 pieceRead_ = 0;
    bool started_ = false;
    bool loaded_ = false;
    bool end_ = false;
    bool haveRow_ = false;
    std::vector<TKey> current_;
};

} // namespace vx
