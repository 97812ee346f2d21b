#pragma once

// The column types of one connection and which storage engine takes which of them.

#include "model/FieldType.h"

#include <memory>
#include <vector>

namespace vx {

class TCConnection;

class TCFieldTypes {
public:
    explicit TCFieldTypes(TCConnection *connection);
    virtual ~TCFieldTypes() = default;
    TCFieldTypes(const TCFieldTypes &) = delete;
    TCFieldTypes &operator=(const TCFieldTypes &) = delete;

    TCConnection *Connection() const { return connection_; }
    int GetCount() const { return int(types_.size()); }
    // By code; the position equals the code (mfOther has no entry).
    TCFieldType *GetFieldType(int index) const { return types_[size_t(index)].get(); }
    // Case-insensitive caption match; none for a name the model does not know.
    TCFieldType *FieldTypeByName(const QString &name) const;
    TCFieldType *FieldTypeByType(TCMySQLFieldType type) const;

    // Engine names are compared exactly, as the server names them.
    virtual bool IsSupported(const QString &engine, TCMySQLFieldType type) const;
    // The type itself when the engine takes it, else its stand-in (BIT as TINYINT, geometry
    // as BLOB).
    virtual TCMySQLFieldType SupportedType(const QString &engine, TCMySQLFieldType type) const;

    // The captions by code, without a connection.
    static QString Caption(TCMySQLFieldType type);
    static bool TypeByName(QStringView name, TCMySQLFieldType &type);

private:
    void Add(TCMySQLFieldType type, const QString &caption);

    TCConnection *connection_;
    std::vector<std::unique_ptr<TCFieldType>> types_;
};

// The code ranges the model groups types by.
inline bool IsIntegerType(TCMySQLFieldType t) { return t <= mfBigInt; }
inline bool IsDecimalType(TCMySQLFieldType t) { return t >= mfFloat && t <= mfDecimal; }
inline bool IsTextType(TCMySQLFieldType t) { return t >= mfTinyText && t <= mfLongText; }
inline bool IsBlobType(TCMySQLFieldType t) { return t >= mfTinyBlob && t <= mfLongBlob; }
inline bool IsItemType(TCMySQLFieldType t) { return t == mfEnum || t == mfSet; }
inline bool IsGeometryType(TCMySQLFieldType t) { return t >= mfGeometry && t <= mfGeometryCollection; }

} // namespace vx
