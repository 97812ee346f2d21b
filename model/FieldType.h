#pragma once

#include "model/MySQLFieldType.h"

#include <QString>

namespace vx {

class TCFieldTypes;

// One column type the model knows: its caption and code.
class TCFieldType {
public:
    TCFieldType(TCFieldTypes *fieldTypes, const QString &caption, TCMySQLFieldType type)
        : Caption(caption), MySQLFieldType(type), FieldTypes(fieldTypes)
    {
    }
    virtual ~TCFieldType() = default;

    QString Caption;
    TCMySQLFieldType MySQLFieldType;
    TCFieldTypes *FieldTypes;

    // The SQL type name.
    virtual QString DBTypeStr() const { return Caption.toLower(); }
};

} // namespace vx
