#pragma once

// The value of one server variable, set for the session, globally, or by a plain SET. It edits
// the working copy only; the caller hands it to the model.

#include "app/base/ObjectDialogVariable.h"
#include "editors/EditorDialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace vx {

class TDVariable : public TEditorDialog, public TVariableDialog {
    Q_OBJECT
public:
    explicit TDVariable(TPPreferences &preferences, QWidget *parent = nullptr);
    ~TDVariable() override;

    bool Execute() override;

    QGroupBox *GroupBox;
    QLabel *FLValue, *FLModify;
    QLineEdit *FValue;
    QCheckBox *FGlobal, *FSession;

protected:
    void CMChangePreferences() override;
    void Load() override;
    // The model sets a variable only in a scope named.
    bool OkAllowed() override;
    void Store() override;
};

} // namespace vx
