#pragma once

// The session editor: creates a new stored session or edits a working copy of one; the caller
// stores the copy. Its database and character-set lists open a temporary connection with the
// values typed so far.

#include "settings/Sessions.h"
#include "settings/forms/Forms_Ext.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace vx {

class TSQLMemo;

class TCConnection;
class TComboBox_Ext;
class TPPreferences;

class TDSession : public TDialogForm_Ext {
    Q_OBJECT
public:
    TDSession(TPPreferences &preferences, TSSessions &sessions, QWidget *parent = nullptr);
    ~TDSession() override;

    // The working copy (a temporary session of the list, never stored by the dialog).
    TSSession *Session() const { return session_.get(); }
    // True: the copy is reset to a new session's values when the dialog shows.
    bool IsNew = false;
    // The login prompt of the temporary connections.
    TSessionLoginEvent OnDBLogin;

    // Modal; true on OK, the copy then holds the edited values.
    bool Execute();

    // The field check before a temporary connection: beeps, shows the Connection page and
    // focuses the first field that is missing or not a number.
    bool CheckConnectionFields();
    // Lists the server's databases in the picker; the chosen ones go into the database field.
    void FBDatabaseClick();
    // Fills the character-set list from the server, once per show.
    void FCharsetDropDown();

    QTabWidget *PageControl = nullptr;
    QWidget *PageCommon = nullptr, *PageConnection = nullptr, *PageLogin = nullptr, *PageAutostart = nullptr,
            *PageBrowser = nullptr;
    QLineEdit *FName = nullptr;
    QLabel *FIcon = nullptr;
    QToolButton *FBIcon = nullptr;
    QLineEdit *FHost = nullptr;
    QLineEdit *FPort = nullptr;
    QComboBox *FConnectionType = nullptr;
    QLineEdit *FLibraryFilename = nullptr;
    QLineEdit *FPHPTunnelURI = nullptr;
    QLineEdit *FTimeout = nullptr;
    QCheckBox *FCompression = nullptr;
    TComboBox_Ext *FCharset = nullptr;
    QLineEdit *FUser = nullptr;
    QLineEdit *FPassword = nullptr;
    QCheckBox *FSavePassword = nullptr;
    QLineEdit *FDatabase = nullptr;
    QToolButton *FBDatabase = nullptr;
    TSQLMemo *FAutostart = nullptr;
    QMenu *FAutostartMenu = nullptr;
    QRadioButton *FLimitOff = nullptr, *FLimitRemember = nullptr, *FLimitOn = nullptr;
    QCheckBox *FDefaultSorting = nullptr;
    QDialogButtonBox *Buttons = nullptr;
    QPushButton *FBOk = nullptr;
    QPushButton *FBCancel = nullptr;

    void done(int result) override;

protected:
    void CMChangePreferences() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    bool FormCloseQuery();
    void FormHide();
    void FEditChange();
    void FConnectionTypeChange();
    void FPortExit();
    void TSCommonShow();
    void FBIconClick();
    // A connected temporary connection with the typed values; nullptr when the connect
    // failed (its error box was shown).
    std::unique_ptr<TCConnection> ConnectTemporary();
    void Refuse(QWidget *field, QWidget *page);

    TPPreferences &preferences_;
    TSSessions &sessions_;
    std::unique_ptr<TSSession> session_;
    QString originalName_;
    bool iconChanged_ = false;
    QString iconSource_;
    int iconIndex_ = -1;
    QList<QPair<QLabel *, int>> labels_;
    QLabel *FLLibraryFilename = nullptr, *FLPHPTunnelURI = nullptr, *FLPassword = nullptr;
};

// The one instance, made on first use with the main window's preferences and session list.
TDSession *DSession();

} // namespace vx
