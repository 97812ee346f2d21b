#pragma once

#include <QString>
#include <QStringList>

namespace vx {

class TCBaseTable;
class TCDatabase;
class TCField;
class TCForeignKeys;

enum TCForeignKeyMatch : quint8 { fmNone, fmFull, fmPartial };
enum TCForeignKeyAction : quint8 { faNoAction, faCascade, faSetNull, faSetDefault, faRestrict };

// A foreign key of a base table. The columns and the referenced database and table are held
// as names; the objects are looked up only where the model knows them.
class TCForeignKey {
public:
    explicit TCForeignKey(TCForeignKeys *foreignKeys = nullptr);
    virtual ~TCForeignKey() = default;
    TCForeignKey(const TCForeignKey &) = delete;
    TCForeignKey &operator=(const TCForeignKey &) = delete;

    TCForeignKeys *ForeignKeys;
    bool Added = false;
    QString OriginalName;
    QString Name;
    QStringList FieldNames;
    TCForeignKeyMatch Match = fmNone;
    TCForeignKeyAction OnDelete = faRestrict;
    TCForeignKeyAction OnUpdate = faRestrict;
    QString ParentDatabaseName;
    QString ParentTableName;
    QStringList ParentFieldNames;
    // Bound when the model knows them; none otherwise.
    TCDatabase *ParentDatabase = nullptr;
    TCBaseTable *ParentTable = nullptr;

    // The own table (none without a list).
    TCBaseTable *Table() const;
    // The own and the referenced columns by position; none when the model has no such column.
    TCField *Field(int index) const;
    TCField *ParentField(int index) const;

    void Clear();
    void Assign(const TCForeignKey &source);
    virtual QString GetCaption() const;
    virtual bool Equal(const TCForeignKey *other) const;
    // The constraint as SHOW CREATE TABLE writes it; the parent is qualified when it lies in
    // another database.
    QString Definition() const;

    static QString ActionText(TCForeignKeyAction action);
};

} // namespace vx
