/*
 * Looks up a server process by id, copies its details into the statement dialog and runs it; the
 * result tells whether the dialog was run, not how it was closed.
 */
#include "app/navigator/ProcessStatement.h"

#include "app/navigator/ObjectDialogs.h"
#include "model/Connection.h"
#include "model/Processes.h"

namespace vx {

bool ShowProcessStatement(TCConnection &connection, quint64 id)
{
    TCProcess *process = connection.ProcessById(id);
    // The dialog is requested only for a process that was found.
    TStatementDialog *dialog = process ? DStatement() : nullptr;
    if (!dialog)
        return false;
    dialog->DatabaseName = process->DatabaseName;
    // Start time by the server's clock: at 12:00:00, a Time of 90 seconds gives 11:58:30.
    dialog->DateTime = connection.GetServerDateTime().addSecs(-process->Time);
    dialog->Host = process->Host;
    dialog->Id = process->Id;
    dialog->StatementTime = double(process->Time);
    // Only a query's statement is the process's own.
    dialog->Source = process->Command.compare(QLatin1String("QUERY"), Qt::CaseInsensitive) == 0 ? process->SQL + u';'
                                                                                                 : QString();
    dialog->User = process->UserName;
    dialog->ViewType = TStatementDialog::vtProcess;
    dialog->Execute();
    return true;
}

} // namespace vx
