#pragma once

// The names menus and hints print for keys, from the language: Qt asks a translator for them
// when it turns a key sequence into text.

#include <QHash>
#include <QString>
#include <QTranslator>

namespace vx {

class TPPreferences;

class TShortcutNames : public QTranslator {
public:
    explicit TShortcutNames(QObject *parent = nullptr);

    // Reads texts 535-552 (each cut to 10 characters); Qt adds the "+" after modifiers.
    void Load(TPPreferences &preferences);

    bool isEmpty() const override { return names_.isEmpty(); }
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;

private:
    QHash<QString, QString> names_;
};

} // namespace vx
