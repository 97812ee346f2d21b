#pragma once

// A stand-in for the per-user Windows registry (below HKEY_CURRENT_USER), kept in one JSON
// file. Keys are addressed by backslash paths; key and value names match without regard to
// case and keep the spelling they were created with. Writes stay in memory until Save().

#include "access/Errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vx {

// Sets the field to a value that was read; values are read only when present, so the defaults
// stand otherwise.
template <typename T> void Take(const std::optional<T> &value, T &field)
{
    if (value)
        field = *value;
}

// A read of a value that is missing or of another type, or a key that cannot be opened.
class ERegistryError : public EVxError {
public:
    explicit ERegistryError(const QString &message) : EVxError(message) {}
};

enum class TRegDataType { Unknown, String, Integer, Binary };

class RegistryStore;

// A handle with its own current key. Handles on the same file share one in-memory store,
// as handles on the real registry share one registry; the store is written by Save() and
// once more when its last handle goes away with unsaved changes.
class Registry {
public:
    // An empty fileName means $XDG_CONFIG_HOME/Orvanta/Vellomarix/registry.json.
    explicit Registry(const QString &fileName = QString());
    ~Registry();
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    static QString DefaultFileName();
    QString FileName() const;

    // A path that begins with "\" starts at the root; any other path is relative to the
    // current key. Empty segments are skipped, so a trailing "\" is harmless.
    bool OpenKey(const QString &key, bool canCreate);
    bool OpenKeyReadOnly(const QString &key) { return OpenKey(key, false); }
    void CloseKey();
    // The current key's path from the root, "\"-separated, in its stored spelling; empty at the root.
    QString CurrentPath() const;

    bool KeyExists(const QString &key) const;
    bool HasSubKeys() const;
    // Sub-keys of the current key in case-insensitive order, as the registry lists them.
    QStringList GetKeyNames() const;
    // Values of the current key in the order they were first written.
    QStringList GetValueNames() const;
    // Deletes the key with all its sub-keys; the root cannot be deleted.
    bool DeleteKey(const QString &key);
    // Copies a key with its values and sub-keys; false when the source is missing or the
    // target exists. A target that names the same key in other letter case renames it.
    bool MoveKey(const QString &oldKey, const QString &newKey, bool deleteOld = true);

    bool ValueExists(const QString &name) const;
    TRegDataType GetDataType(const QString &name) const;
    bool DeleteValue(const QString &name);

    // The platform's strict reads: a missing string reads as empty; anything else missing,
    // and every value of another type, throws ERegistryError.
    QString ReadString(const QString &name) const;
    qint32 ReadInteger(const QString &name) const;
    bool ReadBool(const QString &name) const; // any non-zero integer is true
    QByteArray ReadBinaryData(const QString &name) const;
    double ReadFloat(const QString &name) const; // 8-byte IEEE double, little-endian

    // Read if present: nothing for a missing value. A value of another type (or a binary of
    // another size for ReadFloat) also gives nothing, so the caller keeps its default, and it
    // is reported once in Problems() instead of stopping the caller.
    std::optional<QString> ReadStringIfPresent(const QString &name) const;
    std::optional<qint32> ReadIntegerIfPresent(const QString &name) const;
    std::optional<bool> ReadBoolIfPresent(const QString &name) const;
    std::optional<QByteArray> ReadBinaryIfPresent(const QString &name) const;
    std::optional<double> ReadFloatIfPresent(const QString &name) const;

    // Writes go to the current key (the root when none is open); they replace a value of
    // any type and keep an existing value's spelling.
    void WriteString(const QString &name, const QString &value);
    void WriteInteger(const QString &name, qint32 value);
    void WriteBool(const QString &name, bool value);
    void WriteBinaryData(const QString &name, const QByteArray &value);
    void WriteFloat(const QString &name, double value);

    // Writes the whole store atomically (mode 0600) when it changed; false on failure,
    // which is also reported in Problems().
    bool Save();
    bool IsModified() const;

    // Damaged file, damaged or mistyped values, failed saves; each reported once.
    QStringList Problems() const;

private:
    std::shared_ptr<RegistryStore> store_;
    QStringList current_; // segments in stored spelling; empty = root
};

} // namespace vx
