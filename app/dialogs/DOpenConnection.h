#pragma once

// The connect dialog: shown without blocking the other windows while a connection connects;
// Cancel (or Esc) gives the connect up.

#include "settings/forms/Forms_Ext.h"

class QLabel;
class QPushButton;

namespace vx {

class TCConnection;
class TPPreferences;

class TDOpenConnection : public TDialogForm_Ext {
    Q_OBJECT
public:
    explicit TDOpenConnection(TPPreferences &preferences, QWidget *parent = nullptr);

    TCConnection *Connection = nullptr;
    QString DatabaseName;
    // Set by Execute when the user gave the connect up.
    bool Cancelled = false;

    // Connects with the form shown modeless; true when the connection is usable. A connect
    // error goes to the main window's error box (raised again without a main window).
    bool Execute();

    QLabel *FInfo = nullptr;
    QPushButton *FBCancel = nullptr;

public slots:
    void reject() override;

protected:
    void CMChangePreferences() override;

private:
    TPPreferences &preferences_;
};

TDOpenConnection *DOpenConnection();

} // namespace vx
