// libFuzzer target: the local filter's expression language, compiled and then evaluated
// against a record, and the local sort's comparison and the locate's match rule.
//
// Input: byte 0 picks the options (bit 0 case-insensitive, bit 1 no partial compare); the
// expression runs to the first zero byte; what follows is the record's text, from which each
// field's value is made (its kind chosen by the field's name).

#include "access/Errors.h"
#include "access/LocalFilter.h"

#include <QDate>
#include <QDateTime>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace vx;

namespace {

TLocalValue ValueOf(const QString &name, const QByteArray &text)
{
    const auto pick = qHash(name) % 10;
    bool ok = false;
    switch (pick) {
    case 0:
        return {QVariant(), TLocalValueKind::Text};
    case 1:
        return {text.toLongLong(&ok), TLocalValueKind::Integer};
    case 2:
        return {text.toULongLong(&ok), TLocalValueKind::Unsigned};
    case 3:
        return {text.toDouble(&ok), TLocalValueKind::Float};
    case 4:
        return {QString::fromLatin1(text), TLocalValueKind::Decimal};
    case 5:
        return {QDate::fromString(QString::fromLatin1(text), Qt::ISODate), TLocalValueKind::Date};
    case 6:
        return {QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate), TLocalValueKind::DateTime};
    case 7:
        return {text.toLongLong(&ok), TLocalValueKind::Time};
    case 8:
        return {text, TLocalValueKind::Bytes};
    default:
        return {QString::fromUtf8(text), TLocalValueKind::Text};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const TFilterOptions options{(data[0] & 1) != 0, (data[0] & 2) != 0};
    const char *begin = reinterpret_cast<const char *>(data + 1);
    const size_t rest = size - 1;
    const auto *zero = static_cast<const char *>(std::memchr(begin, 0, rest));
    const size_t expressionLength = zero ? size_t(zero - begin) : rest;
    const QString expression = QString::fromUtf8(begin, qsizetype(expressionLength));
    const QByteArray record = zero ? QByteArray(zero + 1, qsizetype(rest - expressionLength - 1)) : QByteArray();

    try {
        const TLocalFilter filter(expression, options);
        const QStringList names = filter.FieldNames();
        filter.Matches([&](const QString &name) -> std::optional<TLocalValue> { return ValueOf(name, record); });

        // The sort's order must be antisymmetric over the values of the record.
        std::vector<TLocalValue> values;
        for (const QString &name : names)
            values.push_back(ValueOf(name, record));
        values.push_back(ValueOf(expression, record));
        for (const TLocalValue &a : values)
            for (const TLocalValue &b : values) {
                const int ab = CompareLocalValues(a, b);
                const int ba = CompareLocalValues(b, a);
                if ((ab < 0) != (ba > 0) || (ab == 0) != (ba == 0))
                    std::abort();
                LocateMatches(a, b.Value, {options.CaseInsensitive, (data[0] & 4) != 0});
            }
    } catch (const EDatabaseError &) {
        // A text that does not parse: the one failure the filter may raise.
    }
    return 0;
}
