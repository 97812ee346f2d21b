#pragma once

// The field editor's rules over plain values: which controls a type shows, the lengths it
// proposes and takes, how defaults and ENUM or SET members read and write, and when OK may be
// pressed.

#include "model/MySQLFieldType.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace vx {

// What the server takes.
struct TFieldServer {
    int version = 0;
    bool mariaDB = false;
    // TIME, DATETIME and TIMESTAMP with fraction digits.
    bool Fractions() const { return mariaDB ? version >= 50300 : version >= 50604; }
    // CURRENT_TIMESTAMP as the default of a DATETIME column.
    bool DateTimeNow() const { return mariaDB ? version >= 100001 : version >= 50605; }
};

enum class TFieldClass { Bit, Integer, Float, Date, Char, Binary, Text, Union, Other };
TFieldClass FieldClass(TCMySQLFieldType type);
bool IsTimeWithFractions(TCMySQLFieldType type);

// The controls a type shows.
struct TFieldControls {
    bool size = false, sizeLabel = false, decimals = false, formatDate = false, formatYear = false,
         formatTimestamp = false, members = false, defaultValue = false, timestampRadios = false,
         enumDefault = false, setDefault = false, charset = false, autoIncrement = false, zerofill = false,
         unsignedFlag = false, binary = false, national = false, ascii = false, unicode = false;
    bool operator==(const TFieldControls &) const = default;
};
TFieldControls FieldControls(TCMySQLFieldType type, const TFieldServer &server);

// The largest length the length field takes for the type; 0 none. Decimals: the largest scale.
int MaxFieldSize(TCMySQLFieldType type, bool isUnsigned, const TFieldServer &server);
int MaxFieldDecimals(TCMySQLFieldType type);
// The length and decimals proposed for the type; empty for none.
QString ProposedSize(TCMySQLFieldType type, bool isUnsigned);
QString ProposedDecimals(TCMySQLFieldType type);
// The length after the user switched from one type to another: a length of the same kind stays
// (cut to the new maximum), any other gives way to the proposal, so that no leftover (an int's
// 11 on a DATETIME) is written.
QString SizeAfterTypeChange(TCMySQLFieldType from, TCMySQLFieldType to, const QString &size, bool isUnsigned,
                            const TFieldServer &server);

// ENUM and SET members: quoted ('a,b','c','it''s') read as SQL strings; unquoted text splits
// at ",". Written always quoted.
QStringList ParseMembers(const QString &text);
QString MembersText(const QStringList &members);

// The default as the radios show it.
enum class TDefaultKind { None, Null, Value, Insert, Update };
struct TDefaultView {
    TDefaultKind kind = TDefaultKind::None;
    // The readable value (Value only): a string literal unquoted, anything else as the server
    // printed it (numbers, b'1', expressions).
    QString text;
};
// Reads the model's default ("" no clause, "NULL", else the server's text).
TDefaultView ReadDefault(const QString &literal);
// CURRENT_TIMESTAMP with the type's fraction digits (none for 0).
QString NowLiteral(int fractions);
// A typed default as an SQL literal of the type: numbers bare ("," of the locale read as "."),
// a bit literal bare for BIT, anything else quoted by quote.
QString DefaultLiteral(TCMySQLFieldType type, const QString &text, QChar decimalSeparator, QChar thousandSeparator,
                       const std::function<QString(const QString &)> &quote);
// A float default with decimals digits after ".", whatever the locale; the text as it was
// when it is no number.
QString FloatDefaultText(const QString &text, int decimals, QChar decimalSeparator);
// Zerofill: the default padded with "0" to the length.
QString ZeroPadded(const QString &text, int size);
// The default proposed for a new column or a type change of a NOT NULL column.
QString ProposedDefault(TCMySQLFieldType type, bool autoIncrement);

struct TFieldOkInput {
    QString name; // trimmed
    bool isNew = false;
    QString ownName;
    // The table has a column of the typed name (any case).
    bool nameTaken = false;
    TCMySQLFieldType type = mfInt;
    QString size, decimals;
    QStringList members;
    // Enum: an entry of the default list is chosen, or the default was left as loaded.
    bool enumDefaultChosen = false;
};
bool FieldOkAllowed(const TFieldOkInput &input);

// What OK refuses with a beep, and where the focus goes.
enum class TFieldRefusal { None, MinusInUnsignedDefault, VarCharWithoutLength };
TFieldRefusal FieldRefusal(TCMySQLFieldType type, bool isUnsigned, const QString &defaultText, bool defaultShown,
                           const QString &size);

} // namespace vx
