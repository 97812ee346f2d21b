/*
 * Turns result columns into plain values, with an empty text or an invalid date for a null field
 * pointer, so a FindField result can be passed in unchecked.
 */
#include "model/RowValues.h"

#include "access/MySQLQuery.h"

namespace vx {

QString FieldText(const TField *field) { return field && !field->IsNull() ? field->AsString() : QString(); }

QString FieldText(const TMySQLQuery &row, const QString &column) { return FieldText(row.FindField(column)); }

QDateTime FieldDateTime(const TField *field)
{
    if (!field || field->IsNull())
        return {};
    const std::optional<QByteArray> bytes = field->Bytes();
    // The pattern takes 19 characters; anything behind them, such as fractional seconds, is
    // ignored.
    if (!bytes || bytes->size() < 19)
        return {};
    const char *p = bytes->constData();
    const auto number = [p](int from, int length) {
        int value = 0;
        for (int i = from; i < from + length; ++i) {
            // A non-digit gives -1, which is out of range as a month, day, hour, minute or second.
            if (p[i] < '0' || p[i] > '9')
                return -1;
            value = value * 10 + (p[i] - '0');
        }
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

} // namespace vx
