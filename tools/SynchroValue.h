#pragma once

// How a value of an origin result column is written into the target: from its bytes as the
// server sent them, never through the user's number or date format.

#include "access/DataSet.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace vx {

class TCConnection;

class TSynchroValue {
public:
    enum TKind : quint8 { vkNumber, vkTime, vkHex, vkBit, vkText };

    static TSynchroValue Of(TField &field);

    TField *Field = nullptr;
    TKind Kind = vkText;
    unsigned CodePage = 0;

    // The SQL literal of a value that is not NULL.
    QString Literal(QByteArrayView bytes, TRecordId record, const TCConnection &connection) const;
    // The value's text in a data file line; byte and bit columns pass through a variable.
    std::optional<QString> FileText(QByteArrayView bytes, TRecordId record) const;

    // A number as the server prints it: sign, digits, one ".", an exponent. Anything else is
    // sent quoted, whatever column it came from.
    static bool IsNumberText(QByteArrayView bytes);

private:
    QString Text(QByteArrayView bytes, TRecordId record) const;
    static QString Hex(QByteArrayView bytes);
    static quint64 BitValue(QByteArrayView bytes);
};

} // namespace vx
