#pragma once

// The partition editor: one partition of a RANGE or LIST partitioned table, opened from the
// table designer's Partitions page on a copy that the designer takes back on OK.

#include "app/base/ObjectDialog.h"
#include "editors/EditorDialog.h"
#include "model/Partition.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace vx {

class TOptionalIntEdit;

class TDPartition : public TEditorDialog, public TObjectDialog<TCPartition> {
    Q_OBJECT
public:
    explicit TDPartition(TPPreferences &preferences, QWidget *parent = nullptr);

    bool Execute() override;

    QGroupBox *GBasics;
    QLabel *FLName, *FLEngine, *FLExpression, *FLMinRows, *FLMaxRows, *FLComment;
    QLineEdit *FName;
    QComboBox *FEngine;
    QLineEdit *FExpression;
    TOptionalIntEdit *FMinRows, *FMaxRows;
    QLineEdit *FComment;

protected:
    void CMChangePreferences() override;
    void Load() override;
    bool OkAllowed() override;
    void Store() override;
};

} // namespace vx
