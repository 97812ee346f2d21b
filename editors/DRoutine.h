#pragma once

// The routine editor: creates a procedure or function from its typed CREATE statement, or
// changes one, either its security and comment or its whole source, never both in one showing.
// It edits the working copy only; the window hands it to the model.

#include "app/base/ObjectDialog.h"
#include "editors/EditorDialog.h"
#include "model/Routine.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;

namespace vx {

class TSQLMemo;

class TDRoutine : public TEditorDialog, public TObjectDialog<TCRoutine> {
    Q_OBJECT
public:
    explicit TDRoutine(TPPreferences &preferences, QWidget *parent = nullptr);
    ~TDRoutine() override;

    bool Execute() override;

    static constexpr int DesignWidth = 520;
    static constexpr int DesignHeight = 420;

    QTabWidget *PageControl;
    QWidget *TSBasics;
    QGroupBox *GBasics;
    QLabel *FLName, *FLSecurity, *FLComment;
    QLineEdit *FName;
    QRadioButton *FSecurityDefiner, *FSecurityInvoker;
    QLineEdit *FComment;
    QWidget *TSInformations;
    QGroupBox *GDates, *GDefiner, *GSize;
    QLabel *FLCreated, *FCreated, *FLUpdated, *FUpdated, *FLDefiner, *FDefiner, *FLSize, *FSize;
    QWidget *TSSource;
    TSQLMemo *FSource;

protected:
    void CMChangePreferences() override;
    void Load() override;
    bool OkAllowed() override;
    bool Validate() override;
    void AfterCheck() override;
    void Store() override;
    void Finish(bool accepted) override;

private:
    // The source is what changes: typed for a new routine, or edited on its page.
    bool SourceMode() const;
    void ShowPage(QWidget *page, bool visible);
};

} // namespace vx
