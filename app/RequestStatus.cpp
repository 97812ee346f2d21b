/*
 * Builds the status texts for connecting and executing from strings loaded through the
 * preferences.
 */
#include "app/RequestStatus.h"
#include "settings/Preferences.h"
namespace vx {
QString BeforeConnectText(TPPreferences &p) { return p.LoadStr(195) + QStringLiteral("..."); }
QString AfterConnectText(TPPreferences &p) { return p.LoadStr(382); }
QString BeforeExecuteText(TPPreferences &p) { return p.LoadStr(196) + QStringLiteral("..."); }
// A negative row count means there is none to report and picks the plain text; 0 is a real count
// and goes into text 658.
QString AfterExecuteText(TPPreferences &p, qint64 rows, double, const TFormatSettings &) { return rows < 0 ? p.LoadStr(382) : p.LoadStr(658, QString::number(rows)); }
}
