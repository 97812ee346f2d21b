#pragma once

// The foreign key editor: one foreign key of a table, its columns and the parent's in key
// order, paired by position, MATCH and the ON DELETE and ON UPDATE actions. What the user
// leaves alone stays as the server had it.

#include "app/base/ObjectDialog.h"
#include "editors/EditorDialog.h"
#include "model/ForeignKey.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace vx {

class TColumnPicker;

class TDConstraint : public TEditorDialog, public TObjectDialog<TCForeignKey> {
    Q_OBJECT
public:
    explicit TDConstraint(TPPreferences &preferences, QWidget *parent = nullptr);

    bool Execute() override;

    QGroupBox *GBasics, *GAttributes;
    QLabel *FLName, *FLDatabase, *FLTable, *FLChild, *FLParent, *FLMatch, *FLOnDelete, *FLOnUpdate;
    QLineEdit *FName, *FDatabase, *FTable;
    QComboBox *FParentDatabase, *FParentTable;
    TColumnPicker *FFields, *FParentFields;
    QCheckBox *FMatchFull, *FMatchPartial;
    QComboBox *FOnDelete, *FOnUpdate;

protected:
    void CMChangePreferences() override;
    void Load() override;
    bool OkAllowed() override;
    void Store() override;

private:
    TCConnection *DialogConnection() const;
    TCDatabase *ParentDatabase() const;
    TCBaseTable *ParentTable() const;
    void ParentDatabaseChanged();
    void ParentTableChanged(const QStringList &chosen);
    bool Editable() const;
};

} // namespace vx
