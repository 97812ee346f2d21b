#pragma once

// An integer field that may stay empty (no value): 64 bits, digits grouped as the user's
// locale groups them or not at all, and a loaded value shown as it is, never clamped.

#include <QLineEdit>

#include <optional>

namespace vx {

class TOptionalIntEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TOptionalIntEdit(QWidget *parent = nullptr);

    // Negative numbers are refused unless allowed.
    bool AllowNegative = false;

    void SetValue(std::optional<qint64> value);
    void SetUnsignedValue(std::optional<quint64> value);
    // Empty text: none. Valid: whether the text is empty or a number in range.
    std::optional<qint64> Value(bool *valid = nullptr) const;
    std::optional<quint64> UnsignedValue(bool *valid = nullptr) const;

    // The text read as an unsigned or signed number, grouped as the locale groups or plain.
    static std::optional<quint64> ParseUnsigned(const QString &text);
    static std::optional<qint64> ParseSigned(const QString &text);
};

} // namespace vx
