#pragma once

#include <QString>

namespace vx {

class TCBaseTable;

// One partition defined by name in a RANGE or LIST partitioning.
class TCPartition {
public:
    explicit TCPartition(TCBaseTable *table = nullptr) : Table(table) { Clear(); }
    virtual ~TCPartition() = default;
    TCPartition(const TCPartition &) = delete;
    TCPartition &operator=(const TCPartition &) = delete;

    TCBaseTable *Table;
    QString OriginalName;
    // Unescaped.
    QString Comment;
    // The storage engine's name ("" none).
    QString Engine;
    QString Name;
    // -1: no clause.
    qint64 MaxRows = -1;
    qint64 MinRows = -1;
    // Inside VALUES LESS THAN (...) or VALUES IN (...), without the parentheses; MAXVALUE bare.
    // DEFAULT for the catch-all partition of a LIST partitioning, which has no VALUES.
    QString ValuesExpr;
    bool IsListDefault() const { return ValuesExpr.compare(QLatin1String("DEFAULT"), Qt::CaseInsensitive) == 0; }
    // Options the model holds nothing for (DATA DIRECTORY = '...', ...), as read.
    QString Extra;

    // The definition for a RANGE or LIST partitioning; empty for every other kind.
    virtual QString DBTypeStr() const;
    // The quoted name and a blank ("" without name); the options behind VALUES, each with a
    // blank in front.
    QString NameText() const;
    QString OptionsText() const;
    virtual void Assign(const TCPartition &source);
    virtual void Clear();
    virtual bool Equal(const TCPartition *other) const;
};

} // namespace vx
