#pragma once

// Adds a bookmark or edits one: its caption, unique in the session without regard to case,
// and its address.

#include "app/base/ObjectDialogBookmark.h"
#include "settings/forms/Forms_Ext.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vx {

class TPPreferences;

class TDBookmark : public TDialogForm_Ext, public TBookmarkDialog {
    Q_OBJECT
public:
    explicit TDBookmark(TPPreferences &preferences, QWidget *parent = nullptr);

    bool Execute() override;
    void done(int result) override;

    QGroupBox *GBasics;
    QLabel *FLCaption;
    QLineEdit *FCaption;
    QLabel *FLAddress;
    QLineEdit *FAddress;
    QPushButton *FBHelp;
    QPushButton *FBOk;
    QPushButton *FBCancel;

protected:
    void CMChangePreferences() override;
    void showEvent(QShowEvent *event) override;

private:
    void FBOkCheckEnabled();

    TPPreferences &preferences_;
    // The edited bookmark's position in the list (-1 when adding).
    int editedIndex_ = -1;
};

} // namespace vx
