#pragma once

// The session editor: creates a new stored session or edits a working copy of one; the caller
// stores the copy. Its database and character-set lists open a temporary connection with the
// values typed so far.

#include "settings/Sessions.h"
#include "settings/forms/Forms_Ext.h"

#include <memory>

namespace vx {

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

private:
    std::unique_ptr<TSSession> session_;
};

// The one instance, made on first use with the main window's preferences and session list.
TDSession *DSession();

} // namespace vx
