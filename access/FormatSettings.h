#pragma once

#include <QChar>
#include <QString>

namespace vx {

// Number and date formats of server texts: fixed, whatever the user's locale.
struct TFormatSettings {
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator; // none
    QChar DateSeparator = QLatin1Char('-');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortDateFormat = QStringLiteral("yyyy/MM/dd");
    QString LongDateFormat = QStringLiteral("yyyy/MM/dd");
    QString LongTimeFormat = QStringLiteral("hh:mm:ss");
};

} // namespace vx
