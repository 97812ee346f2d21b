#pragma once

// Shows what is known of a query, a statement or a server process, and its SQL. It only
// shows: nothing here changes anything.

#include "app/base/ObjectDialogStatement.h"
#include "settings/forms/Forms_Ext.h"

class QFormLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace vx {

class TPPreferences;
class TSQLMemo;

class TDStatement : public TDialogForm_Ext, public TStatementDialog {
    Q_OBJECT
public:
    explicit TDStatement(TPPreferences &preferences, QWidget *parent = nullptr);

    bool Execute() override;

    // The size the window was designed for, also its least.
    static constexpr int DesignWidth = 333;
    static constexpr int DesignHeight = 381;

    QTabWidget *PageControl;
    QWidget *TSInformations;
    QWidget *TSSource;
    QGroupBox *GBasics;
    QGroupBox *GQuery;
    QGroupBox *GStatement;
    QGroupBox *GProcess;
    QLabel *FLExecutionTime, *FExecutionTime, *FLDatabase, *FDatabase;
    QLabel *FLFieldCount, *FFieldCount, *FLRecordCount, *FRecordCount, *FLQueryTime, *FQueryTime;
    QLabel *FLRowsAffected, *FRowsAffected, *FLInfo, *FInfo, *FLStatementTime, *FStatementTime;
    QLabel *FLInsertId, *FInsertId;
    QLabel *FLUser, *FUser, *FLHost, *FHost, *FLId, *FId;
    TSQLMemo *FSource;
    QPushButton *FBCancel;

    // Whether the source page is among the tabs.
    bool SourceShown() const;

protected:
    void CMChangePreferences() override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void ShowRow(QLabel *value, bool visible);

    TPPreferences &preferences_;
};

} // namespace vx
