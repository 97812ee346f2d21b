#pragma once

// One right of an account: the object it applies to (all databases, a database, a table or a
// column), the host, and its privileges. The user editor opens it and keeps the result in its
// working copy of the account.

#include "editors/EditorDialog.h"

#include <map>
#include <memory>

class QCheckBox;
class QGroupBox;
class QRadioButton;

namespace vx {

class TCConnection;
class TCUser;
class TCUserRight;
class TDropDownComboBox;

class TDUserRight : public TEditorDialog {
    Q_OBJECT
public:
    explicit TDUserRight(TPPreferences &preferences, QWidget *parent = nullptr);
    ~TDUserRight() override;

    bool Execute();

    bool IsNew = false;
    TCConnection *Connection = nullptr;
    // The account's working copy: its hosts and its other rights.
    TCUser *User = nullptr;
    // The right being edited in User, which the overlap check leaves out.
    const TCUserRight *Edited = nullptr;
    std::unique_ptr<TCUserRight> NewUserRight;

    QGroupBox *GWhat, *GFrom, *GRights;
    QRadioButton *FAll, *FDatabase, *FTable, *FField;
    TDropDownComboBox *FDatabases, *FTables, *FFields;
    QRadioButton *FHostAll, *FHostSelected;
    TDropDownComboBox *FHost;
    std::map<int, QCheckBox *> Boxes; // by privilege

protected:
    void CMChangePreferences() override;
    void Load() override;
    bool OkAllowed() override;
    void Store() override;

private:
    int Scope() const;
    void EnableRights();
    void DatabasesChanged();
    void TablesChanged();
    void FieldsChanged();
    void FillDatabases();
    void FillTables();
    void FillFields();
};

} // namespace vx
