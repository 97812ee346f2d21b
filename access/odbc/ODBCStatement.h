#pragma once

// One statement on an ODBC data source: a SELECT or a catalog call, read forward row by row.
// Each fetched row is read whole, column by column with length indicators (some drivers refuse
// columns read without one), so values can be asked for in any order and more than once.

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace vx {

class TODBCSource;

class TODBCStatement {
public:
    explicit TODBCStatement(TODBCSource &source);
    ~TODBCStatement();
    TODBCStatement(const TODBCStatement &) = delete;
    TODBCStatement &operator=(const TODBCStatement &) = delete;

    // Runs the text; EODBCError on failure, after which the statement can run another text.
    void Execute(const QString &sql);
    // The SQLHSTMT, for catalog calls; call Opened() after one succeeded.
    void *Handle() const { return stmt_; }
    // Reads the description of the result the last call left (none: no columns, no rows).
    void Opened();
    // Ends the current result.
    void Close();

    int ColumnCount() const { return int(columns_.size()); }
    QString ColumnName(int column) const { return columns_.at(size_t(column)).Name; }
    // The concise SQL type (SQL_INTEGER, SQL_TYPE_DATE, ...).
    qint16 ColumnType(int column) const { return columns_.at(size_t(column)).Type; }
    bool ColumnUnsigned(int column) const { return columns_.at(size_t(column)).Unsigned; }
    // Scale of an exact numeric, fraction digits of a time or date-time.
    int ColumnDecimals(int column) const { return columns_.at(size_t(column)).Decimals; }
    // Whether the column numbers itself (an auto-increment column); nothing when the driver does
    // not say.
    std::optional<bool> ColumnAutoUnique(int column) const { return columns_.at(size_t(column)).AutoUnique; }

    // Steps to the next row and reads it; false at the end of the data.
    bool Fetch();
    bool IsNull(int column) const { return values_.at(size_t(column)).isNull(); }
    // Null for NULL; else by type: qlonglong (qulonglong for unsigned BIGINT), double, QString
    // (texts, and exact numerics as their digits), QByteArray, QDate, QTime, QDateTime (in UTC,
    // holding the source's wall-clock fields). A date or time that these cannot hold exactly (a zero
    // date, microseconds, a negative or long TIME) comes as its text.
    const QVariant &Value(int column) const { return values_.at(size_t(column)); }
    QString Text(int column) const { return Value(column).toString(); }
    // The value as an integer; nothing for NULL or a value that is no integer.
    std::optional<qint64> Integer(int column) const;

private:
    struct Column {
        QString Name;
        qint16 Type = 0;
        bool Unsigned = false;
        int Decimals = 0;
        std::optional<bool> AutoUnique;
    };
    QVariant ReadValue(int column);
    QVariant ReadText(int column);
    QVariant ReadBytes(int column);

    void *stmt_ = nullptr;
    std::vector<Column> columns_;
    std::vector<QVariant> values_;
};

} // namespace vx
