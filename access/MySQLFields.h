#pragma once

// The field classes of result datasets: each turns a column's bytes into its value and text
// the way MySQL's types need (zero dates, TIME beyond 24 hours, exact decimals, unsigned
// 64-bit integers, empty versus NULL).

#include "access/DataSet.h"
#include "access/MySQLValues.h"

namespace vx {

class TMySQLConnection;
class TMySQLQuery;

// Common ground: the dataset's connection and the conversion-error hook.
class TMySQLField : public TField {
public:
    using TField::TField;
    TMySQLQuery &Query() const;
    TMySQLConnection *Connection() const;

    void SetAsString(const QString &text) override;
    void SetNull() override;
    void SetBytes(std::optional<QByteArray> bytes);
    // The bytes a text becomes, stored nowhere; raises as SetAsString would.
    std::optional<QByteArray> BytesOf(const QString &text) const { return TextToBytes(text); }

    // Runs a conversion of the value's text; a conversion error goes to the connection's hook
    // and the value then reads as NULL.
    template <typename T, typename Convert>
    std::optional<T> ConvertedValue(TRecordId record, Convert convert) const
    {
        QByteArrayView bytes;
        if (!RawValue(record, bytes))
            return std::nullopt;
        const QString text = QString::fromLatin1(bytes);
        try {
            return convert(text);
        } catch (const EConvertError &) {
            ReportConvertError(text, std::current_exception());
            return std::nullopt;
        }
    }

protected:
    // The bytes a text becomes in the server's text form; raises when the field cannot hold it.
    virtual std::optional<QByteArray> TextToBytes(const QString &text) const;
    // A text that does not convert goes to the connection's hook instead of the caller.
    void SetAsStringThroughHook(const QString &text);
    // Empty text: NULL where the column allows it, else no valid value.
    std::optional<QByteArray> EmptyTemporal() const;
    void ReportConvertError(const QString &text, std::exception_ptr error) const;
};

// 8-bit text whose bytes are kept as they are (no code page, or binary).
class TMySQLStringField : public TMySQLField {
public:
    explicit TMySQLStringField(TDataSet &dataSet) : TMySQLField(dataSet, TFieldType::ftString) {}
    QString AsString(TRecordId record = NoRecord) const override;
    QVariant Value(TRecordId record = NoRecord) const override;

protected:
    std::optional<QByteArray> TextToBytes(const QString &text) const override;
};

// Text in the column's code page.
class TMySQLWideStringField : public TMySQLField {
public:
    explicit TMySQLWideStringField(TDataSet &dataSet) : TMySQLField(dataSet, TFieldType::ftWideString) {}
    QString TextOf(QByteArrayView bytes) const override;
    QString AsString(TRecordId record = NoRecord) const override;
    QVariant Value(TRecordId record = NoRecord) const override;

protected:
    std::optional<QByteArray> TextToBytes(const QString &text) const override;
};

class TMySQLDateTimeField : public TMySQLField {
public:
    explicit TMySQLDateTimeField(TDataSet &dataSet) : TMySQLField(dataSet, TFieldType::ftDateTime) {}
    std::optional<TMySQLDateTime> AsDateTime(TRecordId record = NoRecord) const;
    QString AsString(TRecordId record = NoRecord) const override;
    QString DisplayText(TRecordId record = NoRecord) const override;
    // A QDateTime where it holds the value exactly, else the value's text.
    QVariant Value(TRecordId record = NoRecord) const override;

protected:
    std::optional<QByteArray> TextToBytes(const QString &text) const override;

private:
    QString Text(const TMySQLDateTime &value) const;
};

class TMySQLDateField : public TMySQLField {
public:
    explicit TMySQLDateField(TDataSet &dataSet) : TMySQLField(dataSet, TFieldType::ftDate) {}
    std::optional<TMySQLDate> AsDate(TRecordId record = NoRecord) const;
    QString AsString(TRecordId record = NoRecord) const override;
    QVariant Value(TRecordId record = NoRecord) const override;
    // A text that is no date goes to the connection's hook; the value then stays.
    void SetAsString(const QString &text) override;

protected:
    std::optional<QByteArray> TextToBytes(const QString &text) const override;
};

class TMySQLTimeField : public TMySQLField {
public:
    explicit TMySQLTimeField(TDataSet &dataSet) : TMySQLField(dataSet, TFieldType::ftTime) {}
    QString TimeFormat = QStringLiteral("%H:%m:%s");
    std::optional<TMySQLTime> AsTime(TRecordId record = NoRecord) const;
    QString AsString(TRecordId record = NoRecord) const override;
    QVariant Value(TRecordId record = NoRecord) const override;
    void SetAsString(const QString &text) override;

protected:
    std::optional<QByteArray> TextToBytes(const QString &text) const override;
};

// The digit-run TIMESTAMP(n) values of servers before 4.1.
class TMySQLTimeStampField : public TMySQLField {
public:
    explicit TMySQLTimeStampField(TDataSet &dataSet) : TMySQLField(dataSet, TFieldType::ftTimeStamp) {}
    QString TimeStampFormat;
    std::optional<TSQLTimeStamp> AsTimeStamp(TRecordId record = NoRecord) const;
    QString AsString(TRecordId record = NoRecord) const override;
    QString DisplayText(TRecordId record = NoRecord) const override;
    QVariant Value(TRecordId record = NoRecord) const override;

protected:
    std::optional<QByteArray> TextToBytes(const QString &text) const override;
};

// Binary data: BLOBs, long binary strings, BIT and GEOMETRY.
class TMySQLBlobField : public TMySQLField {
public:
    explicit TMySQLBlobField(TDataSet &dataSet) : TMySQLField(dataSet, TFieldType::ftBlob) {}
    QVariant Value(TRecordId record = NoRecord) const override;
};

// Long text without a code page: bytes kept as they are.
class TMySQLMemoField : public TMySQLField {
public:
    explicit TMySQLMemoField(TDataSet &dataSet) : TMySQLField(dataSet, TFieldType::ftMemo) {}
};

// BIGINT and the unsigned INT and MEDIUMINT: signed, or unsigned up to 2^64-1.
class TMySQLLargeintField : public TMySQLField {
public:
    explicit TMySQLLargeintField(TDataSet &dataSet) : TMySQLField(dataSet, TFieldType::ftLargeint) {}
    bool Unsigned = false;
    QVariant Value(TRecordId record = NoRecord) const override;
    QString DisplayText(TRecordId record = NoRecord) const override;

protected:
    std::optional<QByteArray> TextToBytes(const QString &text) const override;
};

// TINYINT, SMALLINT, signed INT and MEDIUMINT, YEAR.
class TMySQLIntegerField : public TMySQLField {
public:
    TMySQLIntegerField(TDataSet &dataSet, TFieldType dataType) : TMySQLField(dataSet, dataType) {}
    bool ZeroFill = false;
    std::optional<qint32> AsInteger(TRecordId record = NoRecord) const;
    QVariant Value(TRecordId record = NoRecord) const override;
    QString DisplayText(TRecordId record = NoRecord) const override;

protected:
    std::optional<QByteArray> TextToBytes(const QString &text) const override;
};

// FLOAT and DOUBLE.
class TMySQLFloatField : public TMySQLField {
public:
    explicit TMySQLFloatField(TDataSet &dataSet) : TMySQLField(dataSet, TFieldType::ftFloat) {}
    std::optional<double> AsFloat(TRecordId record = NoRecord) const;
    QVariant Value(TRecordId record = NoRecord) const override;

protected:
    std::optional<QByteArray> TextToBytes(const QString &text) const override;
};

// DECIMAL: exact decimal text, never a binary floating-point number.
class TMySQLDecimalField : public TMySQLField {
public:
    explicit TMySQLDecimalField(TDataSet &dataSet) : TMySQLField(dataSet, TFieldType::ftDecimal) {}
    QVariant Value(TRecordId record = NoRecord) const override;

protected:
    std::optional<QByteArray> TextToBytes(const QString &text) const override;
};

} // namespace vx
