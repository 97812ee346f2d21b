#pragma once

// One row of the server's host table: a host, optionally a database, and what the row grants.
// Only where the server still has and uses that table; elsewhere it opens nothing.

#include "app/base/ObjectDialog.h"
#include "editors/EditorDialog.h"

#include <map>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace vx {

class TCHost;
class TDropDownComboBox;

class TDHost : public TEditorDialog, public TObjectDialog<TCHost> {
    Q_OBJECT
public:
    explicit TDHost(TPPreferences &preferences, QWidget *parent = nullptr);
    ~TDHost() override;

    bool Execute() override;

    QGroupBox *GWhat, *GFrom, *GRights;
    QRadioButton *FAll, *FDatabase, *FHostAll, *FHostSelected;
    TDropDownComboBox *FDatabases;
    QLineEdit *FHost;
    std::map<int, QCheckBox *> Boxes; // by host privilege

protected:
    void CMChangePreferences() override;
    void Load() override;
    bool OkAllowed() override;
    void Store() override;
};

} // namespace vx
