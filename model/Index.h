#pragma once

#include "model/IndexColumns.h"

#include <QHash>
#include <QString>

#include <memory>

namespace vx {

class TCIndices;

// A key of a base table.
class TCIndex {
public:
    explicit TCIndex(TCIndices *indices = nullptr);
    ~TCIndex();
    TCIndex(const TCIndex &) = delete;
    TCIndex &operator=(const TCIndex &) = delete;

    // The caption of the primary key.
    static QString PrimaryCaption();

    bool Added = false;
    std::unique_ptr<TCIndexColumns> Columns;
    // 1-based position in the list; -1 outside one.
    int Index = -1;
    QString OriginalName;
    bool Fulltext = false;
    bool Spatial = false;
    TCIndices *Indices = nullptr;
    // Empty for the primary key.
    QString Name;
    // USING BTREE / HASH / RTREE as read ("" none), and whether it stood behind the column list.
    QString IndexType;
    bool IndexTypeAfter = false;
    bool Primary = false;
    bool Unique = false;
    // What followed the column list that the model holds nothing for (COMMENT '...', IGNORED),
    // as read.
    QString Extra;

    void Clear();
    // Takes over the source's list, so the columns bind to that list's table.
    void Assign(const TCIndex &source);
    QString GetCaption() const;
    bool Equal(const TCIndex *other) const;
    // The same, other's columns named as renamed (by upper-case old name; a name not listed
    // stays, an empty one is a dropped column): a key whose columns were only renamed is the
    // same key.
    bool Equal(const TCIndex *other, const QHash<QString, QString> &renamed) const;
    // The key as SHOW CREATE TABLE writes it, its index type where it was read.
    QString Definition() const;
};

} // namespace vx
