#pragma once

// The readers of the tunnel relay's two reply forms (XML and text), and what they read: the
// relay's session values and each statement's outcome with its fields and rows.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace vx::tunnel {

// The script's version a.b.c as a number; nullopt when a part is not a number.
std::optional<int> ParseTunnelVersion(QByteArrayView text);

// Header values and the texts of column lines of the text form: without the enclosing
// quotes, each escape (backslash with backslash, n, r, 0 or double quote) read in one pass.
QByteArray DecodeHeaderValue(QByteArrayView value);

// One value of a text row line: quoted tells a string from the bare word NULL.
struct TCSVCell {
    QByteArray Value;
    bool Quoted = false;
};
// The comma split of the text form (double quote, backslash escape), on bytes; unlike the
// general split it reports quoting and keeps an empty last value.
std::vector<TCSVCell> SplitRowLine(QByteArrayView line);

struct TTunnelField {
    QByteArray Name, Table, Def;
    bool HasDef = false;
    int Type = 0;
    unsigned long Length = 0, MaxLength = 0;
    unsigned Flags = 0, Decimals = 0;
    unsigned CharsetNr = 0; // 0: the relay did not say
};

// Column type code of a type text (case-insensitive); nullopt for an unknown type.
std::optional<int> TypeCode(QByteArrayView type, unsigned long length, unsigned long maxLength);
// Flag bit of a flag name (case-insensitive, "Flag=" already taken off); 0 when unknown.
unsigned FlagBit(QByteArrayView name);

// The rows of one result, packed: each value followed by a zero byte; offset -1 is NULL.
struct TRows {
    QByteArray Data;
    std::vector<qint64> Offsets;
    std::vector<unsigned long> Lengths;
    std::size_t Columns = 0;
    std::size_t Count() const { return Columns ? Offsets.size() / Columns : 0; }
    void Append(const QByteArray *value); // nullptr: NULL
};

// One statement's outcome.
struct TResult {
    unsigned ErrNo = 0;
    QByteArray Error;
    bool HasErrNo = false;
    std::optional<qint64> AffectedRows;
    std::optional<quint64> InsertId;
    std::optional<QByteArray> Info;
    std::vector<TTunnelField> Fields;
    TRows Rows;
    bool Stored = false; // the rows were handed to a result handle
};

struct TReply {
    bool Xml = false;
    unsigned ErrNo = 0;
    QByteArray Error;
    bool HasErrNo = false;
    std::optional<QByteArray> ServerInfo, HostInfo, CharacterSetName, TunnelInfo, Database;
    // Whether the relay's session starts with NO_BACKSLASH_ESCAPES; relays that do not say
    // leave it empty.
    std::optional<bool> NoBackslashEscapes;
    // Reply-level values of the text form, for results that carry none of their own.
    std::optional<qint64> AffectedRows;
    std::optional<quint64> InsertId;
    std::vector<TResult> Results;
};

// Parse a reply body; false with a message for a malformed one.
bool ParseXmlReply(QByteArrayView body, TReply &reply, QString &error);
bool ParseTextReply(QByteArrayView body, TReply &reply, QString &error);
// Either form, chosen the way the relay's body starts.
bool ParseReply(QByteArrayView body, TReply &reply, QString &error);

} // namespace vx::tunnel
