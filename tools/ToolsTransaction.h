#pragma once

// A stretch of writes as one transaction of a connection: the session's autocommit switched off,
// not START TRANSACTION, which LOCK TABLES and DDL end silently; so LOCK TABLES may follow Begin,
// and Commit goes before UNLOCK TABLES. Autocommit is restored at the end. A transaction still
// open when the object goes is rolled back.

namespace vx {

class TCConnection;

class TToolsTransaction {
public:
    explicit TToolsTransaction(TCConnection &connection);
    ~TToolsTransaction();
    TToolsTransaction(const TToolsTransaction &) = delete;
    TToolsTransaction &operator=(const TToolsTransaction &) = delete;

    // Switches autocommit off when it is on. False when that failed: the connection holds the
    // error, and nothing is open.
    bool Begin();
    // COMMIT, then autocommit back. False when the COMMIT failed: the transaction stays open for
    // another attempt or a Rollback.
    bool Commit();
    // ROLLBACK, then autocommit back. False when a statement failed.
    bool Rollback();
    bool Open() const { return open_; }

private:
    bool End(bool commit);

    TCConnection &connection_;
    bool open_ = false;
    bool restore_ = false;
};

} // namespace vx
