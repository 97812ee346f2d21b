/*
 * Gives Qt the language's own names for keys: Load fills a table from Qt's key name to the
 * replacement text, and translate looks it up whenever Qt asks.
 */
#include "app/mainwindow/ShortcutNames.h"

#include "settings/Preferences.h"

#include <iterator>

namespace vx {

TShortcutNames::TShortcutNames(QObject *parent) : QTranslator(parent) {}

void TShortcutNames::Load(TPPreferences &preferences)
{
    // Qt's own names for the keys, with the text that replaces each.
    static const struct {
        const char *key;
        int text;
    } names[] = {
        {"Backspace", 535}, {"Tab", 536},   {"Esc", 537},   {"Return", 538}, {"Enter", 538},  {"Space", 539},
        {"PgUp", 540},      {"PgDown", 541}, {"End", 542},  {"Home", 543},   {"Left", 544},   {"Up", 545},
        {"Right", 546},     {"Down", 547},  {"Ins", 548},   {"Del", 549},    {"Shift", 550},  {"Ctrl", 551},
        {"Alt", 552},
    };
    // A later Load may find fewer texts, so nothing of the former language may stay.
    names_.clear();
    for (const auto &name : names) {
        const QString text = preferences.LoadStr(name.text).left(10);
        if (!text.isEmpty())
            names_.insert(QString::fromLatin1(name.key), text);
    }
}

QString TShortcutNames::translate(const char *context, const char *sourceText, const char *, int) const
{
    if (qstrcmp(context, "QShortcut") != 0 || !sourceText)
        return {};
    // A key without a replacement gives a null string, which tells Qt that there is no
    // translation, so its own name is used.
    return names_.value(QString::fromLatin1(sourceText));
}

} // namespace vx
