#pragma once

// The table service box: runs one maintenance statement of the table designer while it stays
// on screen, with a button that ends the running statement on the server.

#include "settings/forms/Forms_Ext.h"

#include <QStringList>

class QLabel;
class QPushButton;

namespace vx {

class TCDatabase;
class TPPreferences;

class TDTableServiceSmall : public TDialogForm_Ext {
    Q_OBJECT
public:
    enum TService { sOptimize = 0, sCheck = 1, sRepair = 3, sFlush = 4 };

    TDTableServiceSmall(TPPreferences &preferences, QWidget *parent = nullptr);

    TCDatabase *Database = nullptr;
    int Service = sOptimize;
    QStringList TableNames;

    // Shows the box, runs the service once it is on screen; true when it succeeded. A failure
    // the server reported in its result rows is shown once; a refused statement already was.
    bool Execute();
    bool Running() const { return running_; }
    // The last run failed on the server's result rows (a damaged table), not on a refusal.
    bool RowsFailed = false;

    QLabel *FInformation;
    QPushButton *FBCancel;

    void reject() override;

protected:
    void CMChangePreferences() override;
    void showEvent(QShowEvent *event) override;

private:
    void Run();
    bool RunService();

    TPPreferences &preferences_;
    bool started_ = false;
    bool running_ = false;
};

} // namespace vx
