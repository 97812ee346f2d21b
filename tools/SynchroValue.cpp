/*
 * Classifies an origin column once, then turns the raw bytes of its values into an SQL literal or
 * into text for a data file. Of picks the kind and code page from the field; Literal and FileText
 * switch on that kind and differ in quoting, escaping and the 0x prefix. Text decodes by code page
 * and falls back to the field's own conversion, so the field has to outlive the object that points
 * to it.
 */
#include "tools/SynchroValue.h"

#include "access/CodePage.h"
#include "model/Connection.h"
#include "tools/ToolsHelpers.h"

namespace vx {

bool TSynchroValue::IsNumberText(QByteArrayView bytes)
{
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    if (i < n && (bytes[i] == '-' || bytes[i] == '+'))
        ++i;
    qsizetype digits = 0;
    while (i < n && bytes[i] >= '0' && bytes[i] <= '9')
        ++i, ++digits;
    if (i < n && bytes[i] == '.') {
        ++i;
        while (i < n && bytes[i] >= '0' && bytes[i] <= '9')
            ++i, ++digits;
    }
    // Digits on either side of the point suffice: "5." and ".5" pass, "." and "-" do not.
    if (!digits)
        return false;
    if (i < n && (bytes[i] == 'e' || bytes[i] == 'E')) {
        ++i;
        if (i < n && (bytes[i] == '-' || bytes[i] == '+'))
            ++i;
        qsizetype exponent = 0;
        while (i < n && bytes[i] >= '0' && bytes[i] <= '9')
            ++i, ++exponent;
        if (!exponent)
            return false;
    }
    return i == n;
}

TSynchroValue TSynchroValue::Of(TField &field)
{
    TSynchroValue value;
    value.Field = &field;
    value.CodePage = FieldCodePage(field);
    if (IsBitField(field))
        value.Kind = vkBit;
    else if (IsByteField(field))
        value.Kind = vkHex;
    else if (IsNumberField(field))
        value.Kind = vkNumber;
    else if (IsTimeField(field))
        value.Kind = vkTime;
    else
        value.Kind = vkText;
    return value;
}

QString TSynchroValue::Text(QByteArrayView bytes, TRecordId record) const
{
    if (CodePage == CP_UTF8)
        return QString::fromUtf8(bytes);
    if (CodePage)
        return CodePage::Decode(bytes, CodePage);
    return Field->AsString(record);
}

QString TSynchroValue::Hex(QByteArrayView bytes)
{
    return QString::fromLatin1(QByteArray(bytes.data(), bytes.size()).toHex());
}

quint64 TSynchroValue::BitValue(QByteArrayView bytes)
{
    quint64 value = 0;
    // The first byte is the most significant: 01 02 gives 258. Eight bytes fill the result.
    for (const char c : bytes)
        value = (value << 8) | quint8(c);
    return value;
}

QString TSynchroValue::Literal(QByteArrayView bytes, TRecordId record, const TCConnection &connection) const
{
    switch (Kind) {
    case vkNumber:
        if (IsNumberText(bytes))
            return QString::fromLatin1(bytes.data(), bytes.size());
        // Text such as "1e" or an empty value fails the check and goes out escaped, not bare into
        // the statement.
        return connection.EscapeValue(Text(bytes, record));
    case vkTime: return u'\'' + QString::fromLatin1(bytes.data(), bytes.size()) + u'\'';
    // A 0x without digits is no hexadecimal literal in MySQL, so an empty value becomes an empty
    // string.
    case vkHex: return bytes.isEmpty() ? QStringLiteral("''") : QStringLiteral("0x") + Hex(bytes);
    case vkBit: return QString::number(BitValue(bytes));
    case vkText: break;
    }
    return connection.EscapeValue(Text(bytes, record));
}

std::optional<QString> TSynchroValue::FileText(QByteArrayView bytes, TRecordId record) const
{
    switch (Kind) {
    case vkNumber:
    case vkTime: return QString::fromLatin1(bytes.data(), bytes.size());
    case vkHex: return Hex(bytes);
    case vkBit: return QString::number(BitValue(bytes));
    case vkText: break;
    }
    return Text(bytes, record);
}

} // namespace vx
