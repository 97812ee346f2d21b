/*
 * Points the XDG variables below the given folder, then builds the preferences and a session list
 * that refers to them.
 */
#include "settings/Preferences.h"
#include "settings/Sessions.h"

#include <QFile>

#include <memory>

namespace vx::test {

// A session list over its own preferences, both kept below folder; freed list first.
std::shared_ptr<TSSessions> OpenSessions(const QString &folder)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder + QStringLiteral("/data")));
    TPPreferencesSetup setup;
    setup.programFile = folder + QStringLiteral("/prog/vellomarix");
    setup.registryFile = folder + QStringLiteral("/config/Orvanta/Vellomarix/registry.json");
    setup.version = QStringLiteral("1.0.0.0");
    auto prefs = std::make_shared<TPPreferences>(setup);
    auto *list = new TSSessions(*prefs, prefs->UserPath);
    // The deleter holds a shared pointer to the preferences, so they are still alive while the
    // list is being deleted.
    return std::shared_ptr<TSSessions>(list, [prefs](TSSessions *l) { delete l; });
}

} // namespace vx::test
