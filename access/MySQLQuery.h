#pragma once

// The read-only, forward-only dataset over one result of one statement, and the mapping of
// a column description to a field that every result dataset shares.

#include "access/DataSet.h"
#include "access/MySQLConnection.h"
#include "access/MySQLFields.h"
#include "access/RowBlock.h"

#include <QPointer>

#include <memory>

namespace vx {

enum TMySQLCommandType { ctQuery, ctTable };

// Where a column comes from: database, table and the column's own name before any alias.
struct TWideFieldInfo {
    QString DatabaseName, TableName, OriginalFieldName;
};

// Column flag bits of a column description.
enum : unsigned int {
    NOT_NULL_FLAG = 1,
    PRI_KEY_FLAG = 2,
    UNIQUE_KEY_FLAG = 4,
    UNSIGNED_FLAG = 32,
    ZEROFILL_FLAG = 64,
    BINARY_FLAG = 128,
    ENUM_FLAG = 256,
    AUTO_INCREMENT_FLAG = 512,
    PART_KEY_FLAG = 16384,
};

// Which field a column becomes.
struct TColumnMapping {
    enum class TClass {
        Null, Integer, Largeint, Float, Decimal, TimeStamp, DateTime, Date, Time,
        Blob, String, WideString, Memo,
    };
    TClass Class = TClass::Null;
    TFieldType DataType = TFieldType::ftUnknown;
    int Size = 0;
    quint32 KindBit = 0;
    std::optional<qint64> MinValue, MaxValue;
    bool Unsigned = false;
    QString TimeStampFormat;
};

// Column -> field: Size is the column's width in characters, CodePage that of its character
// set (0: none). Raises EDatabaseError for a column type no field can hold.
TColumnMapping MapColumn(const MYSQL_FIELD &column, quint16 codePage, int size, int serverVersion);

class TMySQLQuery : public TDataSet, public TMySQLResultReceiver, public TMySQLConnectionClient {
    Q_OBJECT
public:
    explicit TMySQLQuery(QObject *owner = nullptr);
    ~TMySQLQuery() override;

    TMySQLConnection *Connection() const { return connection_; }
    virtual void SetConnection(TMySQLConnection *connection);
    QString CommandText() const { return GetCommandText(); }
    void SetCommandText(const QString &text) { SetCommandTextValue(text); }
    TMySQLCommandType CommandType = ctQuery;

    QString Charset; // applied to the connection before executing, when given
    quint32 CodePage() const { return codePage_; }
    QString DatabaseName;
    qint32 RowsAffected = -1;
    // The figures of the run that executed this query's text: later requests of the
    // connection (its key lookups among them) leave them as they were.
    TMySQLExecution Execution;
    qint32 WarningCount = -1;
    QString Info;
    // Closing keeps the field definitions and fields (a reopen with another order).
    bool KeepDefinitions = false;
    TDataSetNotifyEvent AfterExecSQL;

    virtual void Execute();
    virtual bool ForwardOnly() const { return true; }
    virtual bool GetFieldInfo(const TField &field, TWideFieldInfo &info) const;

    const std::vector<TField *> &PrimaryKeyFields();
    const std::vector<TField *> &UniqueKeyFields();
    const std::vector<TField *> &KeyFields();

    qint64 RecNo() const override { return recNo_; }
    qint64 RecordCount() const override;
    bool GetFieldData(const TField &field, TRecordId record, QByteArrayView &bytes) const override;
    TRecordId CurrentRecord() const override { return recNo_; }
    // The normalized description of a result column (0-based).
    MYSQL_FIELD ColumnDescription(int column) const;
    // Stores a field's new value (its bytes in the server's text form; nullopt: NULL).
    virtual void SetFieldValue(const TField &field, std::optional<QByteArray> bytes);

    // Receiving results from the connection.
    bool WantsStoredResult() const override { return !ForwardOnly(); }
    bool IsOpen() const override { return Active(); }
    void AttachConnection(TMySQLConnection &connection, const QString &databaseName) override;
    void ReleasePendingResult() override;
    void SetPendingResult(MYSQL_RES *result, bool buffered) override;
    void SetStatementInfo(qint32 rowsAffected, qint32 warningCount, const QString &info) override;

    void ConnectionChanged(TMySQLConnection &connection, bool connecting) override;
    void ConnectionDestroyed(TMySQLConnection &connection) override;
    bool IsOpenQuery() const override { return Active() && result_ != nullptr; }
    void TakeInStream() override;

protected:
    virtual QString GetCommandText() const { return commandText_; }
    virtual void SetCommandTextValue(const QString &text) { commandText_ = text; }

    void InternalOpen() override;
    void InternalClose() override;
    bool InternalFirst() override;
    bool InternalNext() override;
    virtual void InternalInitFieldDefs();
    // Fetches the next row into the current one; false at the end.
    bool FetchRow();

    MYSQL_RES *result_ = nullptr;
    bool buffered_ = true;
    MYSQL_ROW row_ = nullptr;
    unsigned long *lengths_ = nullptr;
    qint64 recNo_ = -1;

private:
    const std::vector<TField *> &KeyList(std::optional<std::vector<TField *>> &list, unsigned int flags);
    const TMySQLLibrary &Lib() const;

    QPointer<TMySQLConnection> connection_;
    QString commandText_;
    quint32 codePage_ = 0;
    MYSQL_RES *pending_ = nullptr;
    bool pendingBuffered_ = true;
    bool hasPending_ = false;
    std::optional<std::vector<TField *>> primaryKeyFields_, uniqueKeyFields_, keyFields_;
    // The rest of a streamed result, taken in for another request, with the row current then
    // first.
    struct TRest {
        TRowBlock Block;
        std::size_t Columns = 0, Next = 0;
        // The stream's error where it broke off, raised after the rows read before it.
        unsigned ErrorCode = 0;
        QByteArray ErrorText;
    };
    std::unique_ptr<TRest> rest_;
};

} // namespace vx
