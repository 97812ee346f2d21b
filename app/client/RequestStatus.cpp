/*
 * Builds the status texts around a connect and a request from numbered language texts. The last
 * one appends the execution time, rounded once to whole milliseconds, so that both of its time
 * formats start from the same value.
 */
#include "app/client/RequestStatus.h"

#include <QTime>

#include <cmath>

namespace vx {

QString BeforeConnectText(const TLanguageText &text)
{
    return text(195, {}) + QStringLiteral("...");
}

QString AfterConnectText(const TLanguageText &text)
{
    return text(382, {});
}

QString BeforeExecuteText(const TLanguageText &text)
{
    return text(196, {}) + QStringLiteral("...");
}

QString AfterExecuteText(qint64 rowsAffected, double executionSeconds, const TFormatSettings &format,
                         const TLanguageText &text)
{
    QString result = rowsAffected < 0 ? text(382, {}) : text(658, QString::number(rowsAffected));
    if (!(executionSeconds >= 0)) // NaN too
        return result;
    const qint64 msecs = std::llround(executionSeconds * 1000);
    // 59.9996 seconds round to 60000 ms, which makes one minute and picks the long time format;
    // 59.999 seconds stay at 59999 ms, minutes is 0 and the text reads "60.00".
    const qint64 minutes = msecs / 60000;
    QString time;
    if (minutes > 0) {
        // The day wraps as a time of day does; a request of a day or more is not expected.
        time = QTime(0, 0).addMSecs(int(msecs % 86400000)).toString(format.LongTimeFormat);
    } else {
        time = QString::asprintf("%2.2f", double(msecs) / 1000);
        time.replace(QLatin1Char('.'), format.DecimalSeparator);
    }
    return result + QStringLiteral("  (") + text(520, {}) + QStringLiteral(": ") + time + QLatin1Char(')');
}

} // namespace vx
