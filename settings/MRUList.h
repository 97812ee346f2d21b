#pragma once

// Most-recently-used text lists (find texts, addresses, file names) and their registry form:
// the values "a", "b", ... hold the entries and "MRUList" holds their letters, most recent first.

#include "settings/Registry.h"

#include <QString>
#include <QStringList>

namespace vx {

class TMRUList {
public:
    // The registry form has one letter per entry.
    static constexpr int MaxStoredCount = 26;

    explicit TMRUList(int maxCount);
    virtual ~TMRUList();
    TMRUList(const TMRUList &) = default;
    TMRUList &operator=(const TMRUList &) = default;

    // Text becomes entry 0; an entry equal to it ignoring case goes, and so do the oldest
    // entries beyond MaxCount.
    virtual void Add(const QString &text);
    virtual void Clear();
    // The last entry equal to text ignoring case, -1 when none.
    virtual int IndexOf(const QString &text) const;
    // Throws std::out_of_range for an index outside 0..Count-1.
    void Delete(int index);
    // Appends at the end as it stands, without the maximum: the loading step.
    void Append(const QString &text);

    int GetCount() const { return int(values_.size()); }
    int Count() const { return GetCount(); }
    int MaxCount() const { return maxCount_; }
    // Index 0 is the most recent.
    const QStringList &Values() const { return values_; }
    QString Value(int index) const { return values_.at(index); }

private:
    int maxCount_;
    QStringList values_;
};

// Reads the list from keyName through a fresh handle on registry's store, so the caller's
// current key stays as it is. False when the key cannot be opened; the list is emptied either way.
bool LoadMRUList(const Registry &registry, const QString &keyName, TMRUList &list);
// Writes at most MaxStoredCount entries and deletes the letters after them. The store is
// written to disk by the owner's Save. False when the key cannot be created.
bool SaveMRUList(const Registry &registry, const QString &keyName, const TMRUList &list);

} // namespace vx
