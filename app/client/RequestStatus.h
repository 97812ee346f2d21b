#pragma once

// The texts a client window shows in its status bar around the connect and each request of
// its connection.

#include "access/FormatSettings.h"

#include <QString>

#include <functional>

namespace vx {

// A language text by number with its "%1" filled (TPPreferences::LoadStr).
using TLanguageText = std::function<QString(int number, const QString &p1)>;

// "Waiting for connection..."
QString BeforeConnectText(const TLanguageText &text);
// "Ready"
QString AfterConnectText(const TLanguageText &text);
// "Execute Query..."
QString BeforeExecuteText(const TLanguageText &text);
// "Ready" below 0 rows, else the affected rows; then the execution time: in the long time
// format from one minute on, else the seconds with two decimals and the format's decimal
// separator; a negative time adds nothing.
QString AfterExecuteText(qint64 rowsAffected, double executionSeconds, const TFormatSettings &format,
                         const TLanguageText &text);

} // namespace vx
