/*
 * Supplies the conversions that the filter's nodes call while evaluating: the outcome of a
 * comparison, the moment or time of day in a value, parsing by a picture, and trimming. Input that
 * cannot be converted comes back as an Error value; the parsers' EConvertError is caught here, so
 * that a bad text in one record does not throw through the tree.
 */
#include "access/localfilter/Nodes.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace vx::localfilter {

bool Holds(CmpOp op, int c)
{
    switch (op) {
    case CmpOp::Eq: return c == 0;
    case CmpOp::Ne: return c != 0;
    case CmpOp::Lt: return c < 0;
    case CmpOp::Gt: return c > 0;
    case CmpOp::Le: return c <= 0;
    case CmpOp::Ge: return c >= 0;
    }
    return false;
}

Val MomentOf(const Val &v)
{
    if (IsMoment(v.K))
        return v;
    if (IsTextual(v.K))
        return TextAs(v, VK::DateTime);
    if (IsNumeric(v.K))
        return MomentFromDays(AsDouble(v), false);
    return Val::Error();
}

// Text is read as a time first and only then as a date-time, whose time of day is taken by the
// recursive call. A plain date counts as midnight.
Val ClockOf(const Val &v)
{
    switch (v.K) {
    case VK::Time: return v;
    case VK::Date: return Val::OfTime(0);
    case VK::DateTime: return Val::OfTime(v.Us);
    default: break;
    }
    if (IsTextual(v.K)) {
        const Val t = TextAs(v, VK::Time);
        return t.K == VK::Error ? ClockOf(TextAs(v, VK::DateTime)) : t;
    }
    if (IsNumeric(v.K)) {
        const Val m = MomentFromDays(AsDouble(v), false);
        return m.K == VK::Error ? m : ClockOf(m);
    }
    return Val::Error();
}

// A run of one letter gives one specifier, so h and hh are the same: hh:nn:ss becomes %H:%i:%s.
// Other letters and % yield nullopt, because a % copied as it stands would start a specifier in
// the result.
std::optional<QString> TimePictureToServerFormat(const QString &picture)
{
    QString format;
    for (qsizetype i = 0; i < picture.size();) {
        const QChar c = picture[i].toLower();
        qsizetype run = 1;
        while (i + run < picture.size() && picture[i + run].toLower() == c)
            ++run;
        if (c == u'h')
            format += QLatin1String("%H");
        else if (c == u'n' || c == u'm')
            format += QLatin1String("%i");
        else if (c == u's')
            format += QLatin1String("%s");
        else if (c.isLetter() || c == u'%')
            return std::nullopt;
        else
            format += QString(run, c);
        i += run;
    }
    return format;
}

Val DateByFormat(const QString &text, const QString &picture)
{
    TFormatSettings settings;
    settings.ShortDateFormat = picture;
    for (const QChar c : picture)
        if (!c.isLetter()) {
            // The first character that is no letter becomes the separator, as the dot in
            // dd.mm.yyyy; a picture of letters alone keeps the default.
            settings.DateSeparator = c;
            break;
        }
    try {
        const TMySQLDate d = StrToMySQLDate(QStringView(text).trimmed(), settings);
        if (d.ZeroParts)
            return Val::Error();
        // The all-zero date has no Julian day, so it is carried as the marker ZeroJd, which date
        // arithmetic must test for.
        return Val::OfDate(d.Zero ? ZeroJd : JdOf(d.Date));
    } catch (const EConvertError &) {
        return Val::Error();
    }
}

Val TimeByFormat(const QString &text, const QString &picture)
{
    const auto format = TimePictureToServerFormat(picture);
    if (!format)
        return Val::Error();
    try {
        return Val::OfTime(StrToMySQLTime(QStringView(text).trimmed(), *format));
    } catch (const EConvertError &) {
        return Val::Error();
    }
}

// Cuts everything up to and including the blank in code order, thus also tabs and line breaks.
QString Trimmed(const QString &s, bool left, bool right)
{
    QStringView v(s);
    while (left && !v.isEmpty() && v.front().unicode() <= u' ')
        v = v.sliced(1);
    while (right && !v.isEmpty() && v.back().unicode() <= u' ')
        v.chop(1);
    return v.size() == s.size() ? s : v.toString();
}

} // namespace vx::localfilter
