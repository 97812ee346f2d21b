#pragma once

// The login dialog: asks the password of a session (the user stays the session's), or user
// and password of an ODBC source when no session is given.

#include "settings/forms/Forms_Ext.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vx {

class TPPreferences;
class TSSession;

class TDDBLogin : public TDialogForm_Ext {
    Q_OBJECT
public:
    // Long enough for any password the servers take.
    static constexpr int MaxPasswordLength = 1024;

    explicit TDDBLogin(TPPreferences &preferences, QWidget *parent = nullptr);

    // nullptr: an ODBC source.
    TSSession *Session = nullptr;
    // After OK: the user (trimmed) and the password exactly as typed.
    QString UserName;
    QString Password;

    bool Execute();

    QGroupBox *GSession = nullptr;
    QLabel *FLUser = nullptr;
    QLineEdit *FUser = nullptr;
    QLabel *FLPassword = nullptr;
    QLineEdit *FPassword = nullptr;
    QCheckBox *FSavePassword = nullptr;
    QPushButton *FBSettings = nullptr;
    QPushButton *FBOk = nullptr;
    QPushButton *FBCancel = nullptr;

protected:
    void CMChangePreferences() override;
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void FillFields();
    void Settings();

    TPPreferences &preferences_;
};

TDDBLogin *DDBLogin();

} // namespace vx
