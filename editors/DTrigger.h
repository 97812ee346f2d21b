#pragma once

// The trigger editor: name, timing, event and the statement a trigger of a table runs for each
// row. It edits the working copy only; the window hands it to the model.

#include "app/base/ObjectDialog.h"
#include "editors/EditorDialog.h"
#include "model/Trigger.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;

namespace vx {

class TSQLMemo;
class TSourcePage;

class TDTrigger : public TEditorDialog, public TObjectDialog<TCTrigger> {
    Q_OBJECT
public:
    explicit TDTrigger(TPPreferences &preferences, QWidget *parent = nullptr);

    bool Execute() override;

    static constexpr int DesignWidth = 460;
    static constexpr int DesignHeight = 400;

    QTabWidget *PageControl;
    QWidget *TSBasics;
    QGroupBox *GBasics;
    QLabel *FLName, *FLTiming, *FLEvent, *FLStatement;
    QLineEdit *FName;
    QRadioButton *FBefore, *FAfter, *FInsert, *FUpdate, *FDelete;
    TSQLMemo *FStatement;
    QWidget *TSInformations;
    QGroupBox *GDefiner, *GSize;
    QLabel *FLDefiner, *FDefiner, *FLSize, *FSize;
    TSourcePage *TSSource;

protected:
    void CMChangePreferences() override;
    void Load() override;
    bool OkAllowed() override;
    void AfterCheck() override;
    void Store() override;
    void Finish(bool accepted) override;

private:
    TCDatabase *TriggerDatabase() const;
};

} // namespace vx
