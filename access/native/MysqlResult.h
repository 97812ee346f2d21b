#pragma once

// The rows of one result set of the built-in client.

#include "access/MySQLLibrary.h"

#include <QByteArray>

#include <memory>
#include <vector>

namespace vx::native {

class TMysqlClient;

// The rows of one result set: read completely (buffered) or one by one from the connection.
// Values are kept with their wire lengths, each followed by a zero byte.
class TMysqlResult {
public:
    ~TMysqlResult();
    TMysqlResult(const TMysqlResult &) = delete;
    TMysqlResult &operator=(const TMysqlResult &) = delete;

    struct TRow {
        QByteArray Data;
        std::vector<char *> Values;          // into Data; nullptr for NULL
        std::vector<unsigned long> Lengths;  // wire lengths; 0 for NULL
    };

    unsigned int FieldCount() const { return unsigned(Fields.size()); }
    const MYSQL_FIELD *FieldByIndex(qint64 index) const;
    bool Buffered() const { return buffered_; }
    quint64 RowCount() const { return buffered_ ? rows_.size() : rowsRead_; }

    // The next row, or nullptr after the last (or on a read error of an unbuffered result).
    const TRow *Next();
    // Buffered only: the next Next returns row index; out of range does nothing.
    void Seek(quint64 index);
    // Index of the row that Next returns next.
    quint64 Position() const { return cursor_; }
    const TRow *Current() const { return current_; }

    std::vector<MYSQL_FIELD> Fields;

private:
    friend class TMysqlClient;
    explicit TMysqlResult(bool buffered) : buffered_(buffered) {}
    void Detach();

    bool buffered_;
    std::vector<QByteArray> fieldTexts_;
    std::vector<std::unique_ptr<TRow>> rows_;
    quint64 cursor_ = 0;
    quint64 rowsRead_ = 0;
    const TRow *current_ = nullptr;
    TRow unbufferedRow_;
    TMysqlClient *client_ = nullptr; // unbuffered while attached
    bool end_ = false;
};

} // namespace vx::native
