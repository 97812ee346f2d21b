/*
 * Declares the four functions that make the status texts before and after connecting and
 * executing.
 */
#pragma once
// Placeholder until the log pane lands.
#include "access/FormatSettings.h"
#include <QString>
namespace vx {
class TPPreferences;
QString BeforeConnectText(TPPreferences &);
QString AfterConnectText(TPPreferences &);
QString BeforeExecuteText(TPPreferences &);
QString AfterExecuteText(TPPreferences &, qint64 rows, double seconds, const TFormatSettings &);
}
