/*
 * Turns the field's text into an optional 64-bit number and back. The setters write plain digits;
 * the getters parse the text anew at each call, so the text is the only state. No value can mean
 * empty or unreadable text, and only the valid flag tells them apart.
 */
#include "editors/OptionalIntEdit.h"

#include <QLocale>

namespace vx {

TOptionalIntEdit::TOptionalIntEdit(QWidget *parent) : QLineEdit(parent) {}

std::optional<quint64> TOptionalIntEdit::ParseUnsigned(const QString &text)
{
    const QString trimmed = text.trimmed();
    // A sign is refused before the locale sees it, so even "+5" is no unsigned value.
    if (trimmed.isEmpty() || trimmed.startsWith(u'-') || trimmed.startsWith(u'+'))
        return std::nullopt;
    bool ok = false;
    // The user's locale goes first because a separator can differ in meaning: a German "1.234" is
    // 1234. The C locale is tried only when that fails.
    quint64 value = QLocale::system().toULongLong(trimmed, &ok);
    if (!ok)
        value = QLocale::c().toULongLong(trimmed, &ok);
    return ok ? std::optional<quint64>(value) : std::nullopt;
}

std::optional<qint64> TOptionalIntEdit::ParseSigned(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    qint64 value = QLocale::system().toLongLong(trimmed, &ok);
    if (!ok)
        value = QLocale::c().toLongLong(trimmed, &ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

void TOptionalIntEdit::SetValue(std::optional<qint64> value)
{
    setText(value ? QString::number(*value) : QString());
}

void TOptionalIntEdit::SetUnsignedValue(std::optional<quint64> value)
{
    setText(value ? QString::number(*value) : QString());
}

std::optional<qint64> TOptionalIntEdit::Value(bool *valid) const
{
    const std::optional<qint64> value = ParseSigned(text());
    // With AllowNegative off, "-5" gives no value and valid false, while blank text gives no value
    // and valid true.
    if (valid)
        *valid = text().trimmed().isEmpty() || (value && (AllowNegative || *value >= 0));
    return value && (AllowNegative || *value >= 0) ? value : std::nullopt;
}

std::optional<quint64> TOptionalIntEdit::UnsignedValue(bool *valid) const
{
    const std::optional<quint64> value = ParseUnsigned(text());
    if (valid)
        *valid = text().trimmed().isEmpty() || value.has_value();
    return value;
}

} // namespace vx
