#pragma once

// One host of an account: its name, its password and its hourly limits. The user editor opens
// it and keeps the result in its working copy of the account.

#include "editors/EditorDialog.h"

#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;

namespace vx {

class TCUser;
class TCUserHost;

class TDUserHost : public TEditorDialog {
    Q_OBJECT
public:
    explicit TDUserHost(TPPreferences &preferences, QWidget *parent = nullptr);
    ~TDUserHost() override;

    // The longest password the field takes.
    static constexpr int PasswordLimit = 1024;

    bool Execute();

    bool IsNew = false;
    // The account's working copy: its other hosts.
    TCUser *User = nullptr;
    // The host being edited in User, which the name check leaves out.
    const TCUserHost *Edited = nullptr;
    std::unique_ptr<TCUserHost> NewUserHost;

    QGroupBox *GBasics, *GLimits;
    QLabel *FLHost, *FLPassword, *FLQueries, *FLUpdates, *FLConnections;
    QLineEdit *FHost, *FPassword, *FQueries, *FUpdates, *FConnections;

protected:
    void CMChangePreferences() override;
    void Load() override;
    bool OkAllowed() override;
    void Store() override;
};

} // namespace vx
