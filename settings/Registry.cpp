/*
 * Keeps a tree of named keys with typed values in memory and stores it as one JSON file. A
 * Registry handle holds just a current path and a shared pointer to the RegistryStore that owns
 * the tree; handles find a common store through a process-wide map. Tree operations lock the store
 * and resolve the path from the root afresh, so one handle sees what another wrote or deleted. A
 * change marks the store modified, and Save or the end of the last handle turns that into a file
 * write.
 */
#include "settings/Registry.h"

#include "settings/PrivateFolder.h"
#include "settings/ProblemLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace vx {

namespace {

// Upper-cases code point by code point (no "ß" -> "SS"), as the registry compares names.
QString UpperName(QStringView name)
{
    QString result;
    result.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        // A code point above U+FFFF takes two QChars and has to be mapped as one. An unpaired
        // surrogate goes to the else branch and stays as it is.
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            const char32_t upper = QChar::toUpper(QChar::surrogateToUcs4(c, name[i + 1]));
            result += QChar::highSurrogate(upper);
            result += QChar::lowSurrogate(upper);
            ++i;
        } else {
            result += QChar(QChar::toUpper(c.unicode()));
        }
    }
    return result;
}

// "\A\\B\" gives A and B; an empty path or a lone "\" gives an empty list, which means no step
// down from the starting key.
QStringList SplitPath(const QString &path) { return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts); }

// The phrases carry their article because Lookup puts them straight into "is ..., not ...".
const char *TypeName(TRegDataType type)
{
    switch (type) {
    case TRegDataType::String: return "a string";
    case TRegDataType::Integer: return "an integer";
    case TRegDataType::Binary: return "binary data";
    case TRegDataType::Unknown: break;
    }
    return "of unknown type";
}

constexpr const char *kFormat = "Vellomarix registry";
constexpr int kVersion = 1;

} // namespace

// The type tells which of text, integer and binary holds the data; the other two keep their
// defaults. Lookups compare only upper, so name and upper have to change together.
struct RegValue {
    QString name;
    QString upper; // UpperName(name), so lookups do not recompute it per value
    TRegDataType type = TRegDataType::Unknown;
    QString text;
    qint32 integer = 0;
    QByteArray binary;
};

// A key owns its sub-keys, so erasing one map entry frees the whole branch below it and leaves
// pointers into that branch dangling.
struct RegKey {
    QString name;
    std::vector<RegValue> values; // in the order first written
    std::map<QString, std::unique_ptr<RegKey>> subKeys; // by UpperName: the listing order

    RegValue *FindValue(const QString &valueName)
    {
        // The result points into the vector, so it must not be used after a value was added or
        // removed.
        const QString upper = UpperName(valueName);
        for (RegValue &value : values) {
            if (value.upper == upper)
                return &value;
        }
        return nullptr;
    }

    std::unique_ptr<RegKey> Clone(const QString &newName) const
    {
        // The sub-keys are held by unique_ptr and have to be cloned one by one. Only the top key
        // takes the new name; the caller must file it under UpperName of that name.
        auto copy = std::make_unique<RegKey>();
        copy->name = newName;
        copy->values = values;
        for (const auto &[upper, sub] : subKeys)
            copy->subKeys.emplace(upper, sub->Clone(sub->name));
        return copy;
    }
};

// The tree of one file with its save state. The methods do not take the mutex themselves: the
// caller holds it from the lookup until it is done with the returned pointer. The constructor and
// destructor run without it, as no other handle can reach the store then.
class RegistryStore {
public:
    explicit RegistryStore(const QString &fileName) : fileName_(fileName) { Load(); }
    ~RegistryStore()
    {
        if (modified_)
            SaveLocked();
    }

    std::mutex mutex;

    // Does not change after construction, so Registry::FileName reads it without the mutex.
    const QString &FileName() const { return fileName_; }
    bool Modified() const { return modified_; }
    void Touch() { modified_ = true; }
    RegKey &Root() { return root_; }

    // The key at the given segments, or null.
    RegKey *Find(const QStringList &segments)
    {
        // With no segments the loop does not run, so the root is found in every case.
        RegKey *key = &root_;
        for (const QString &segment : segments) {
            const auto it = key->subKeys.find(UpperName(segment));
            if (it == key->subKeys.end())
                return nullptr;
            key = it->second.get();
        }
        return key;
    }

    // Like Find, but makes what is missing and so never returns null. Existing keys keep their
    // spelling: with "Software" present, the segments "SOFTWARE" and "X" add only X, below
    // "Software".
    RegKey *Create(const QStringList &segments)
    {
        RegKey *key = &root_;
        for (const QString &segment : segments) {
            // operator[] adds a null slot for a new name; it is filled at once because the other
            // tree walks follow sub-key pointers without a null check.
            auto &slot = key->subKeys[UpperName(segment)];
            if (!slot) {
                slot = std::make_unique<RegKey>();
                slot->name = segment;
                modified_ = true;
            }
            key = slot.get();
        }
        return key;
    }

    // The id decides what counts as the same problem: only its first message is kept, for as long
    // as the store lives. The shared log runs its callback before Add returns, usually with this
    // store's mutex held, so a callback that reads this registry on the same thread would lock
    // that mutex twice.
    void Report(const QString &id, const QString &message)
    {
        if (reported_.contains(id))
            return;
        reported_.insert(id);
        problems_.append(message);
        TProblemLog::Shared().Add(QStringLiteral("Registry"), message);
    }

    QStringList Problems() const { return problems_; }

    // The caller holds the mutex, except in the destructor. Whether there is anything to save is
    // for the caller to check.
    bool SaveLocked()
    {
        if (saveBlocked_) {
            Report(QStringLiteral("save-blocked"),
                   QStringLiteral("The registry file \"%1\" could not be read, so it is not overwritten.")
                       .arg(fileName_));
            return false;
        }
        const QFileInfo info(fileName_);
        // QSaveFile does not make missing folders, so they have to exist before it opens its file.
        if (QString why; !MakePrivatePath(info.absolutePath(), &why))
            return SaveFailed(why);
        // The bytes go to a temporary file that commit() renames over the real one. Each return
        // before that drops the temporary file and leaves the previous registry file untouched.
        QSaveFile file(fileName_);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return SaveFailed(file.errorString());
        // Stored passwords live here: never readable by other users, not even for a moment.
        if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return SaveFailed(QStringLiteral("its mode cannot be set to 0600"));
        const QByteArray json = ToJson();
        if (file.write(json) != json.size())
            return SaveFailed(file.errorString());
        if (!file.commit())
            return SaveFailed(file.errorString());
        // Reached only after a successful commit. After a failure the flag stays set, so the next
        // Save, or the destructor, tries again.
        modified_ = false;
        return true;
    }

private:
    bool SaveFailed(const QString &why)
    {
        // The reason is part of the id: saving again and again to a full disk reports once, while
        // a different reason later is reported as well. The result is false so that SaveLocked can
        // return this call directly.
        Report(QStringLiteral("save:") + why,
               QStringLiteral("The registry file \"%1\" could not be written: %2").arg(fileName_, why));
        return false;
    }

    void Load()
    {
        QFile file(fileName_);
        // No file is the normal first start: the tree stays empty, nothing is reported and saving
        // is allowed.
        if (!file.exists())
            return;
        if (!file.open(QIODevice::ReadOnly)) {
            // The file may hold good settings that just cannot be read now, so this store must not
            // replace it.
            saveBlocked_ = true;
            Report(QStringLiteral("open"), QStringLiteral("The registry file \"%1\" cannot be read: %2")
                                               .arg(fileName_, file.errorString()));
            return;
        }
        const QByteArray bytes = file.readAll();
        file.close();
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        // Stays empty for a usable file. Valid JSON without a "keys" array counts as damage too,
        // and so does a file of zero length.
        QString damage;
        if (error.error != QJsonParseError::NoError)
            damage = error.errorString() + QStringLiteral(" at offset ") + QString::number(error.offset);
        else if (!document.isObject() || !document.object().value(QLatin1String("keys")).isArray())
            damage = QStringLiteral("it is not a registry file");
        if (!damage.isEmpty()) {
            SetAside(damage);
            return;
        }
        const QJsonArray keys = document.object().value(QLatin1String("keys")).toArray();
        for (const QJsonValue &entry : keys)
            LoadKey(entry);
        // Create set the flag for each key it made. Loading is not a change, and without this
        // reset the last handle would rewrite the file each time.
        modified_ = false;
    }

    // A damaged file must not stop the start nor be overwritten: keep it for the user.
    void SetAside(const QString &damage)
    {
        const QString base =
            fileName_ + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString target = base;
        // QFile::rename does not replace an existing file, so a free name is needed: when base is
        // taken, base-2 is tried, then base-3 and so on.
        for (int n = 2; QFile::exists(target); ++n)
            target = base + QLatin1Char('-') + QString::number(n);
        if (QFile::rename(fileName_, target)) {
            Report(QStringLiteral("damaged"),
                   QStringLiteral("The registry file \"%1\" is damaged (%2); it was renamed to \"%3\" and the defaults are used.")
                       .arg(fileName_, damage, target));
        } else {
            // After a successful rename a save simply starts a new file. Here the damaged one is
            // still in its place, and only refusing to save keeps it.
            saveBlocked_ = true;
            Report(QStringLiteral("damaged"),
                   QStringLiteral("The registry file \"%1\" is damaged (%2) and could not be renamed; the defaults are used.")
                       .arg(fileName_, damage));
        }
    }

    void LoadKey(const QJsonValue &entry)
    {
        const QJsonObject object = entry.toObject();
        const QJsonValue path = object.value(QLatin1String("path"));
        // toObject() gives an empty object for an entry of another kind, so reading the path above
        // was harmless. All such entries share one id and give one report.
        if (!entry.isObject() || !path.isString()) {
            Report(QStringLiteral("bad-key"),
                   QStringLiteral("The registry file \"%1\" holds a key entry without a path; it is skipped.").arg(fileName_));
            return;
        }
        // Create also makes parents that have no entry of their own. Two entries whose paths
        // differ only in letter case fill the same key, spelled as in the first.
        RegKey *key = Create(SplitPath(path.toString()));
        // A missing "values" gives an empty array here, so the key is kept without values.
        for (const QJsonValue &item : object.value(QLatin1String("values")).toArray()) {
            const QJsonObject valueObject = item.toObject();
            const QJsonValue name = valueObject.value(QLatin1String("name"));
            RegValue value;
            value.name = name.toString();
            value.upper = UpperName(value.name);
            // The first of "sz", "dword" and "binary" that is present sets the type. The Qt
            // conversions return an empty default for a wrong JSON type instead of failing, so
            // each branch checks the kind separately and puts the outcome in ok.
            bool ok = name.isString();
            if (ok && valueObject.contains(QLatin1String("sz"))) {
                const QJsonValue sz = valueObject.value(QLatin1String("sz"));
                value.type = TRegDataType::String;
                value.text = sz.toString();
                ok = sz.isString();
            } else if (ok && valueObject.contains(QLatin1String("dword"))) {
                // Anything but a number becomes NaN, which isfinite() turns down below.
                const double number = valueObject.value(QLatin1String("dword")).toDouble(std::nan(""));
                value.type = TRegDataType::Integer;
                ok = std::isfinite(number) && number == std::floor(number) && number >= -2147483648.0 &&
                     number <= 4294967295.0;
                // Signed and unsigned spellings of 32 bits are both accepted: 4294967295 becomes
                // -1 and 2147483648 becomes -2147483648, while 2147483647 stays as it is. Saving
                // writes the signed form.
                if (ok)
                    value.integer = number > 2147483647.0 ? qint32(quint32(number)) : qint32(number);
            } else if (ok && valueObject.contains(QLatin1String("binary"))) {
                const QJsonValue binary = valueObject.value(QLatin1String("binary"));
                // With this option a bad character gives an error status; by default Qt would skip
                // it and return altered bytes.
                const auto decoded = QByteArray::fromBase64Encoding(binary.toString().toLatin1(),
                                                                    QByteArray::AbortOnBase64DecodingErrors);
                value.type = TRegDataType::Binary;
                value.binary = decoded.decoded;
                ok = binary.isString() && decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok;
            } else {
                ok = false;
            }
            if (!ok) {
                Report(QStringLiteral("bad-value:") + UpperName(path.toString()) + QLatin1Char('\\') + UpperName(value.name),
                       QStringLiteral("The registry value \"%1\\%2\" is damaged; it is skipped.").arg(path.toString(), value.name));
                // Only this value is dropped; the rest of the key still loads.
                continue;
            }
            // When a name comes twice, in any letter case, the later entry wins, spelling
            // included, but takes the earlier one's place in the order. This keeps names unique
            // within a key.
            if (RegValue *existing = key->FindValue(value.name))
                *existing = value;
            else
                key->values.push_back(value);
        }
    }

    // Flattens the tree depth first into one entry per key with its full path, parents before
    // children: a key A with a sub-key B gives "A" and "A\B". A key without values gets an entry
    // with just its path, so it survives a reload.
    void AppendKey(QJsonArray &keys, const RegKey &key, const QString &path) const
    {
        QJsonArray values;
        for (const RegValue &value : key.values) {
            QJsonObject object{{QLatin1String("name"), value.name}};
            switch (value.type) {
            case TRegDataType::String: object.insert(QLatin1String("sz"), value.text); break;
            case TRegDataType::Integer: object.insert(QLatin1String("dword"), value.integer); break;
            case TRegDataType::Binary:
                object.insert(QLatin1String("binary"), QString::fromLatin1(value.binary.toBase64()));
                break;
            // Goes on with the next value of the for loop, past the append below, so a value
            // without a known type is not written.
            case TRegDataType::Unknown: continue;
            }
            values.append(object);
        }
        // The root only matters when it holds values; every other key exists by itself.
        if (!path.isEmpty() || !values.isEmpty()) {
            QJsonObject object{{QLatin1String("path"), path}};
            if (!values.isEmpty())
                object.insert(QLatin1String("values"), values);
            keys.append(object);
        }
        // The root's path is empty, so its direct sub-keys get no leading backslash.
        for (const auto &[upper, sub] : key.subKeys)
            AppendKey(keys, *sub, path.isEmpty() ? sub->name : path + QLatin1Char('\\') + sub->name);
    }

    QByteArray ToJson() const
    {
        QJsonArray keys;
        AppendKey(keys, root_, QString());
        const QJsonObject top{{QLatin1String("format"), QLatin1String(kFormat)},
                              {QLatin1String("version"), kVersion},
                              {QLatin1String("keys"), keys}};
        return QJsonDocument(top).toJson(QJsonDocument::Indented);
    }

    QString fileName_;
    RegKey root_;
    bool modified_ = false;
    // Never cleared once set: the store then lives in memory only, and its changes are lost with
    // the last handle.
    bool saveBlocked_ = false;
    // Problems of this file alone; the shared log mixes them with those of other reporters.
    QStringList problems_;
    QSet<QString> reported_;
};

namespace {

// Guards Stores() and is also held while a store loads and while the last handle saves, so opening
// or closing a handle on any file waits for that. As function statics first used in the Registry
// constructor, the mutex and the map outlive even a static Registry.
std::mutex &StoresMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Weak pointers, because only the handles may keep a store alive; otherwise its destructor, with
// the final save, would not run when the last handle goes.
std::map<QString, std::weak_ptr<RegistryStore>> &Stores()
{
    static std::map<QString, std::weak_ptr<RegistryStore>> stores;
    return stores;
}

} // namespace

Registry::Registry(const QString &fileName)
{
    // The map is keyed by this path, so a relative name and its absolute form lead to the same
    // store.
    const QString path = QFileInfo(fileName.isEmpty() ? DefaultFileName() : fileName).absoluteFilePath();
    std::lock_guard guard(StoresMutex());
    auto &stores = Stores();
    // Clears entries left behind by closed files, which the destructor does not remove.
    std::erase_if(stores, [](const auto &entry) { return entry.second.expired(); });
    std::weak_ptr<RegistryStore> &slot = stores[path];
    // Null for a new entry as well as for one whose store is gone. The file is then loaded while
    // the list lock is still held, so two handles made at the same time cannot load it twice.
    store_ = slot.lock();
    if (!store_) {
        store_ = std::make_shared<RegistryStore>(path);
        slot = store_;
    }
}

Registry::~Registry()
{
    // The last handle saves pending changes; hold the list lock so a new handle cannot load
    // the file while it is being written.
    std::lock_guard guard(StoresMutex());
    // The explicit reset matters: members are destroyed after the body, when the guard has already
    // let go, and the save would then run outside the lock.
    store_.reset();
}

QString Registry::DefaultFileName()
{
    // On Linux this is ~/.config when XDG_CONFIG_HOME is not set.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Orvanta/Vellomarix/registry.json");
}

QString Registry::FileName() const { return store_->FileName(); }

namespace {

// The segments of a key path: from the root when it begins with "\", else from the current key.
QStringList Resolve(const QStringList &current, const QString &key)
{
    // With A\B as the current key, "C" gives A\B\C, "\C" gives C, "\" gives the root and an empty
    // key gives A\B itself.
    QStringList segments = key.startsWith(QLatin1Char('\\')) ? QStringList() : current;
    segments += SplitPath(key);
    return segments;
}

// Collects the stored names along a path. at() throws std::out_of_range for a missing segment, so
// call this only after Find or Create succeeded, under the same lock.
QStringList SpellingOf(RegKey &root, const QStringList &segments)
{
    QStringList spelled;
    RegKey *key = &root;
    for (const QString &segment : segments) {
        key = key->subKeys.at(UpperName(segment)).get();
        spelled.append(key->name);
    }
    return spelled;
}

} // namespace

bool Registry::OpenKey(const QString &key, bool canCreate)
{
    std::lock_guard guard(store_->mutex);
    const QStringList segments = Resolve(current_, key);
    // With canCreate the missing keys are made at once and mark the store modified, even if no
    // value follows. When the key is not found, the handle stays at its former key.
    RegKey *found = canCreate ? store_->Create(segments) : store_->Find(segments);
    if (!found)
        return false;
    // Opening "SOFTWARE" where "Software" is stored makes CurrentPath return "Software".
    current_ = SpellingOf(store_->Root(), segments);
    return true;
}

// An empty path is the root, so the handle stays usable. The path belongs to the handle and is not
// covered by the store's mutex: threads should share a file through separate handles, not through
// one.
void Registry::CloseKey() { current_.clear(); }

QString Registry::CurrentPath() const { return current_.join(QLatin1Char('\\')); }

bool Registry::KeyExists(const QString &key) const
{
    std::lock_guard guard(store_->mutex);
    return store_->Find(Resolve(current_, key)) != nullptr;
}

bool Registry::HasSubKeys() const
{
    std::lock_guard guard(store_->mutex);
    // Null when the current key was deleted, perhaps through another handle; it then counts as
    // having no sub-keys.
    const RegKey *key = store_->Find(current_);
    return key && !key->subKeys.empty();
}

QStringList Registry::GetKeyNames() const
{
    std::lock_guard guard(store_->mutex);
    QStringList names;
    if (const RegKey *key = store_->Find(current_)) {
        for (const auto &[upper, sub] : key->subKeys)
            names.append(sub->name);
    }
    return names;
}

QStringList Registry::GetValueNames() const
{
    std::lock_guard guard(store_->mutex);
    QStringList names;
    if (const RegKey *key = store_->Find(current_)) {
        for (const RegValue &value : key->values)
            names.append(value.name);
    }
    return names;
}

bool Registry::DeleteKey(const QString &key)
{
    std::lock_guard guard(store_->mutex);
    QStringList segments = Resolve(current_, key);
    // Empty only for the root, which has no parent to be erased from. An empty key given while a
    // key is open means that open key, and deleting it is allowed.
    if (segments.isEmpty())
        return false;
    const QString last = segments.takeLast();
    RegKey *parent = store_->Find(segments);
    if (!parent || parent->subKeys.erase(UpperName(last)) == 0)
        return false;
    // Handles that stood in the deleted key keep their path: their lookups find nothing and their
    // writes throw until the key is made again or they move elsewhere.
    store_->Touch();
    return true;
}

bool Registry::MoveKey(const QString &oldKey, const QString &newKey, bool deleteOld)
{
    std::lock_guard guard(store_->mutex);
    QStringList from = Resolve(current_, oldKey);
    QStringList to = Resolve(current_, newKey);
    if (from.isEmpty() || to.isEmpty())
        return false;
    RegKey *source = store_->Find(from);
    if (!source)
        return false;
    if (RegKey *target = store_->Find(to)) {
        // An existing target is never overwritten or merged. The one exception is the source
        // itself, reached when both paths differ in letter case at most.
        if (target != source)
            return false;
        // Only the letter case differs: respell in place.
        if (deleteOld && source->name != to.last()) {
            // The parent's map holds the upper-case name, which is the same for both spellings, so
            // the entry need not move. Other case differences earlier in the path are ignored.
            source->name = to.last();
            store_->Touch();
        }
        // Copying a key onto itself is refused, while moving it there succeeds.
        return deleteOld;
    }
    // A key cannot be copied into itself.
    const QString fromUpper = UpperName(from.join(QLatin1Char('\\'))) + QLatin1Char('\\');
    // The backslash at the end of fromUpper keeps siblings apart: moving "A\B" to "a\b\C" is
    // refused, but "A\BC" does not start with "A\B\" and is allowed.
    if (UpperName(to.join(QLatin1Char('\\'))).startsWith(fromUpper))
        return false;
    std::unique_ptr<RegKey> copy = source->Clone(to.last());
    const QString last = to.takeLast();
    // Makes missing parents of the target. The check above ensures that this parent lies outside
    // the source, so erasing the source cannot take the copy with it.
    RegKey *parent = store_->Create(to);
    parent->subKeys[UpperName(last)] = std::move(copy);
    if (deleteOld) {
        const QString oldLast = from.takeLast();
        // Find cannot return null here: the source was found below this parent under the same
        // lock, and nothing has been removed since.
        store_->Find(from)->subKeys.erase(UpperName(oldLast));
    }
    store_->Touch();
    return true;
}

bool Registry::ValueExists(const QString &name) const
{
    std::lock_guard guard(store_->mutex);
    RegKey *key = store_->Find(current_);
    return key && key->FindValue(name);
}

TRegDataType Registry::GetDataType(const QString &name) const
{
    std::lock_guard guard(store_->mutex);
    RegKey *key = store_->Find(current_);
    const RegValue *value = key ? key->FindValue(name) : nullptr;
    // Unknown means that the value, or the current key, is missing; stored values have one of the
    // other types.
    return value ? value->type : TRegDataType::Unknown;
}

bool Registry::DeleteValue(const QString &name)
{
    std::lock_guard guard(store_->mutex);
    RegKey *key = store_->Find(current_);
    if (!key)
        return false;
    const QString upper = UpperName(name);
    // Loading and Put keep names unique within a key, so at most one value goes.
    const auto removed =
        std::erase_if(key->values, [&](const RegValue &value) { return value.upper == upper; });
    if (removed == 0)
        return false;
    store_->Touch();
    return true;
}

namespace {

// Used for messages and report ids. A value of the root is shown by its name alone.
QString ValuePath(const QStringList &current, const QString &name)
{
    return current.isEmpty() ? name : current.join(QLatin1Char('\\')) + QLatin1Char('\\') + name;
}

QByteArray FloatBytes(double value)
{
    // 1.0 has the bits 3FF0000000000000 and is stored as the bytes 00 00 00 00 00 00 F0 3F. The
    // fixed byte order keeps the file readable on a machine of the other endianness.
    const quint64 bits = qToLittleEndian(std::bit_cast<quint64>(value));
    return QByteArray(reinterpret_cast<const char *>(&bits), sizeof bits);
}

double BytesFloat(const QByteArray &bytes)
{
    quint64 bits = 0;
    // Copies 8 bytes without looking at the length; the callers ensure it by passing size 8 to
    // Lookup. memcpy is used because the array's data need not be aligned for a quint64.
    std::memcpy(&bits, bytes.constData(), sizeof bits);
    return std::bit_cast<double>(qFromLittleEndian(bits));
}

} // namespace

namespace {

// Strict and lenient reads share one lookup: a value of another type throws, or (lenient)
// is reported once and read as missing. size >= 0 also requires a binary of that size.
const RegValue *Lookup(RegistryStore &store, const QStringList &current, const QString &name, TRegDataType type,
                       bool lenient, qsizetype size = -1)
{
    // The result points into the store, so the caller keeps the mutex until it has copied the data
    // out.
    RegKey *key = store.Find(current);
    const RegValue *value = key ? key->FindValue(name) : nullptr;
    // A missing value is no error at this point: null goes back and the caller decides, as
    // ReadString returns an empty text where ReadInteger throws.
    if (!value || (value->type == type && (size < 0 || value->binary.size() == size)))
        return value;
    const QString path = ValuePath(current, name);
    const QString expected = size < 0 ? QLatin1String(TypeName(type)) : QStringLiteral("binary data of %1 bytes").arg(size);
    // If the type is right, the size must be what differs, so both sizes are named: 5 bytes read
    // as a float give "is binary data of 5 bytes, not binary data of 8 bytes".
    const QString message = QStringLiteral("The registry value \"%1\" is %2, not %3")
                                .arg(path, value->type == type ? QStringLiteral("binary data of %1 bytes").arg(value->binary.size())
                                                               : QLatin1String(TypeName(value->type)),
                                     expected);
    if (!lenient)
        throw ERegistryError(message + QLatin1Char('.'));
    // The id holds the path but not the expected type, so a value is reported once however it is
    // read. The value itself stays in the store and is saved again unchanged.
    store.Report(QStringLiteral("type:") + UpperName(path), message + QStringLiteral("; it is skipped and its default kept."));
    return nullptr;
}

// Being noreturn, it lets the callers use the value right after their null check.
[[noreturn]] void ThrowMissing(const QStringList &current, const QString &name)
{
    throw ERegistryError(QStringLiteral("The registry value \"%1\" does not exist.").arg(ValuePath(current, name)));
}

} // namespace

QString Registry::ReadString(const QString &name) const
{
    std::lock_guard guard(store_->mutex);
    const RegValue *value = Lookup(*store_, current_, name, TRegDataType::String, false);
    return value ? value->text : QString();
}

qint32 Registry::ReadInteger(const QString &name) const
{
    std::lock_guard guard(store_->mutex);
    const RegValue *value = Lookup(*store_, current_, name, TRegDataType::Integer, false);
    if (!value)
        ThrowMissing(current_, name);
    return value->integer;
}

// Takes no lock of its own: ReadInteger locks the mutex, and a std::mutex must not be locked twice
// by one thread.
bool Registry::ReadBool(const QString &name) const { return ReadInteger(name) != 0; }

QByteArray Registry::ReadBinaryData(const QString &name) const
{
    std::lock_guard guard(store_->mutex);
    const RegValue *value = Lookup(*store_, current_, name, TRegDataType::Binary, false);
    return value ? value->binary : QByteArray();
}

double Registry::ReadFloat(const QString &name) const
{
    std::lock_guard guard(store_->mutex);
    const RegValue *value = Lookup(*store_, current_, name, TRegDataType::Binary, false, 8);
    if (!value)
        ThrowMissing(current_, name);
    return BytesFloat(value->binary);
}

std::optional<QString> Registry::ReadStringIfPresent(const QString &name) const
{
    std::lock_guard guard(store_->mutex);
    const RegValue *value = Lookup(*store_, current_, name, TRegDataType::String, true);
    return value ? std::optional<QString>(value->text) : std::nullopt;
}

std::optional<qint32> Registry::ReadIntegerIfPresent(const QString &name) const
{
    std::lock_guard guard(store_->mutex);
    const RegValue *value = Lookup(*store_, current_, name, TRegDataType::Integer, true);
    return value ? std::optional<qint32>(value->integer) : std::nullopt;
}

std::optional<bool> Registry::ReadBoolIfPresent(const QString &name) const
{
    const std::optional<qint32> value = ReadIntegerIfPresent(name);
    // A stored 0 gives an optional that holds false, a missing value an empty one, so callers have
    // to test the optional before the flag.
    return value ? std::optional<bool>(*value != 0) : std::nullopt;
}

std::optional<QByteArray> Registry::ReadBinaryIfPresent(const QString &name) const
{
    std::lock_guard guard(store_->mutex);
    const RegValue *value = Lookup(*store_, current_, name, TRegDataType::Binary, true);
    return value ? std::optional<QByteArray>(value->binary) : std::nullopt;
}

std::optional<double> Registry::ReadFloatIfPresent(const QString &name) const
{
    std::lock_guard guard(store_->mutex);
    const RegValue *value = Lookup(*store_, current_, name, TRegDataType::Binary, true, 8);
    return value ? std::optional<double>(BytesFloat(value->binary)) : std::nullopt;
}

namespace {

// The common end of all writes: the caller holds the mutex and fills in type and data, and the
// name fields are set here.
void Put(RegistryStore &store, const QStringList &current, const QString &name, RegValue value)
{
    RegKey *key = store.Find(current);
    // A deleted key is not made again behind the back of whoever deleted it; the writer learns of
    // it by the exception. This cannot happen at the root.
    if (!key)
        throw ERegistryError(QStringLiteral("The registry key \"%1\" was deleted; \"%2\" cannot be written.")
                                 .arg(current.join(QLatin1Char('\\')), name));
    if (RegValue *existing = key->FindValue(name)) {
        // The whole value is replaced, data of a former type included, so the stored spelling has
        // to be carried over first. Its place in the order stays the same.
        value.name = existing->name;
        value.upper = existing->upper;
        *existing = std::move(value);
    } else {
        value.name = name;
        value.upper = UpperName(name);
        key->values.push_back(std::move(value));
    }
    // Marks the store even when the new data equals the old, so the next Save writes the file.
    store.Touch();
}

} // namespace

void Registry::WriteString(const QString &name, const QString &text)
{
    std::lock_guard guard(store_->mutex);
    RegValue value;
    value.type = TRegDataType::String;
    value.text = text;
    Put(*store_, current_, name, std::move(value));
}

void Registry::WriteInteger(const QString &name, qint32 integer)
{
    std::lock_guard guard(store_->mutex);
    RegValue value;
    value.type = TRegDataType::Integer;
    value.integer = integer;
    Put(*store_, current_, name, std::move(value));
}

void Registry::WriteBool(const QString &name, bool flag) { WriteInteger(name, flag ? 1 : 0); }

void Registry::WriteBinaryData(const QString &name, const QByteArray &binary)
{
    std::lock_guard guard(store_->mutex);
    RegValue value;
    value.type = TRegDataType::Binary;
    value.binary = binary;
    Put(*store_, current_, name, std::move(value));
}

// There is no type for floats: the value is stored as 8 bytes, and GetDataType calls it Binary.
void Registry::WriteFloat(const QString &name, double number) { WriteBinaryData(name, FloatBytes(number)); }

bool Registry::Save()
{
    std::lock_guard guard(store_->mutex);
    // Without changes this is true and the disk is not touched, so merely opening a registry that
    // has no file yet does not create one.
    return !store_->Modified() || store_->SaveLocked();
}

bool Registry::IsModified() const
{
    std::lock_guard guard(store_->mutex);
    return store_->Modified();
}

QStringList Registry::Problems() const
{
    std::lock_guard guard(store_->mutex);
    // The list belongs to the store, so a handle also sees what was reported through others on the
    // same file.
    return store_->Problems();
}

} // namespace vx
