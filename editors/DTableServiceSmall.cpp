/*
 * Runs one maintenance call on the chosen tables inside a modal box. The caller sets Database,
 * Service and TableNames and then calls Execute, which enters the modal loop. The first show event
 * queues Run, which calls RunService and closes the box with the outcome, and exec in Execute
 * returns it. While running_ is set, the button cancels the statement instead of closing the box.
 */
#include "editors/DTableServiceSmall.h"

#include "access/Errors.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "settings/Preferences.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace vx {

using namespace Qt::StringLiterals;

TDTableServiceSmall::TDTableServiceSmall(TPPreferences &preferences, QWidget *parent)
    : TDialogForm_Ext(parent), preferences_(preferences)
{
    setObjectName(u"DTableServiceSmall"_s);
    setModal(true);
    FInformation = new QLabel(this);
    FInformation->setObjectName(u"FInformation"_s);
    FInformation->setWordWrap(true);
    FBCancel = new QPushButton(this);
    FBCancel->setObjectName(u"FBCancel"_s);
    FBCancel->setDefault(true);
    connect(FBCancel, &QPushButton::clicked, this, &TDTableServiceSmall::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FInformation);
    layout->addWidget(FBCancel, 0, Qt::AlignHCenter);
    setMinimumWidth(280);
    CMChangePreferences();
}

void TDTableServiceSmall::CMChangePreferences() { FBCancel->setText(preferences_.LoadStr(231)); }

bool TDTableServiceSmall::Execute()
{
    // Check has a caption of its own; the information texts may be empty.
    const std::pair<int, int> texts = Service == sOptimize ? std::pair{137, 135}
                                      : Service == sCheck  ? std::pair{139, 140}
                                      : Service == sRepair ? std::pair{143, 0}
                                                           : std::pair{330, 331};
    setWindowTitle(preferences_.LoadStr(texts.first));
    FInformation->setText(texts.second ? preferences_.LoadStr(texts.second) : QString());
    FInformation->setVisible(!FInformation->text().isEmpty());
    // The table designer keeps one box and uses it again, so the flag is cleared for each run.
    // Otherwise showEvent would return early and the second run would never start.
    started_ = false;
    const bool success = exec() == QDialog::Accepted;
    TCConnection *connection = Database ? Database->Connection() : nullptr;
    // Stays false for any other error. CheckClick in the table designer offers a repair only when
    // this is true.
    RowsFailed = !success && connection && connection->LastError == TCBaseTable::MaintenanceFailed;
    if (RowsFailed)
        connection->ShowError(EMySQLError(connection->LastErrorMessage, TCBaseTable::MaintenanceFailed));
    return success;
}

void TDTableServiceSmall::showEvent(QShowEvent *event)
{
    TDialogForm_Ext::showEvent(event);
    if (started_)
        return;
    started_ = true;
    // The work starts once the box is on screen, so that its button can end it.
    QTimer::singleShot(0, this, &TDTableServiceSmall::Run);
}

void TDTableServiceSmall::Run()
{
    // Closed before the work began: nothing runs.
    if (!isVisible())
        return;
    running_ = true;
    const bool success = RunService();
    running_ = false;
    // Closes the box directly, without going through the reject below.
    done(success ? QDialog::Accepted : QDialog::Rejected);
}

bool TDTableServiceSmall::RunService()
{
    TCConnection *connection = Database ? Database->Connection() : nullptr;
    if (connection) {
        // The old error is wiped so that Execute, which reads LastError afterwards, does not take
        // a failure of an earlier statement for one of this run.
        connection->LastError = 0;
        connection->LastErrorMessage.clear();
    }
    if (!Database)
        return false;
    if (TableNames.size() == 1) {
        TCBaseTable *table = Database->BaseTableByName(TableNames.first());
        if (!table)
            return false;
        switch (Service) {
        case sOptimize: return table->Optimize();
        case sCheck: return table->Check();
        case sRepair: return table->Repair();
        case sFlush: return table->Flush();
        default: return false;
        }
    }
    // Only optimize and flush accept several names. Check and repair return false here without any
    // call, so the caller has to pass them one table at a time, as CheckClick does.
    if (TableNames.size() > 1) {
        if (Service == sOptimize)
            return Database->OptimizeTables(TableNames);
        if (Service == sFlush)
            return Database->FlushTables(TableNames);
    }
    return false;
}

// Besides the button, Escape and the close button of the window also arrive here, since QDialog
// routes both through reject.
void TDTableServiceSmall::reject()
{
    // While the statement runs, the button ends it; the box closes when it has ended.
    if (running_) {
        if (TCConnection *connection = Database ? Database->Connection() : nullptr)
            connection->CancelRequest();
        return;
    }
    TDialogForm_Ext::reject();
}

} // namespace vx
