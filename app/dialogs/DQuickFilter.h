#pragma once

// Asks the value of a quick filter whose comparison the user picked from the grid's menu.

#include "app/base/ObjectDialogQuickFilter.h"
#include "settings/forms/Forms_Ext.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vx {

class TPPreferences;

class TDQuickFilter : public TDialogForm_Ext, public TQuickFilterDialog {
    Q_OBJECT
public:
    explicit TDQuickFilter(TPPreferences &preferences, QWidget *parent = nullptr);

    bool Execute() override;

    QLabel *FLValue;
    QLineEdit *FValue;
    QPushButton *FBOk;
    QPushButton *FBCancel;

protected:
    void CMChangePreferences() override;
    void showEvent(QShowEvent *event) override;

public:
    void done(int result) override;

private:
    TPPreferences &preferences_;
};

} // namespace vx
