/*
 * Ties five dialog names to functions that build the dialogs, so that callers can ask for one by
 * name without including its class. Registration only stores the functions; the program services
 * are looked up when a dialog is requested. That split lets registration run during static
 * initialisation, before there are any services to hand over.
 */
#include "tools/dialogs/ToolDialogs.h"

#include "app/base/DialogRegistry.h"
#include "app/base/ProgramServices.h"
#include "tools/dialogs/DExport.h"
#include "tools/dialogs/DImport.h"
#include "tools/dialogs/DSearch.h"
#include "tools/dialogs/DTableService.h"
#include "tools/dialogs/DTransfer.h"

#include <QMainWindow>

namespace vx {

void RegisterToolDialogs()
{
    // The result is null while there are no program services, so whoever asks for a dialog must
    // allow for that.
    RegisterDialog(QStringLiteral("DExport"), []() -> QDialog * {
        TProgramServices *main = ProgramServices();
        return main ? new TDExport(main->Preferences(), main->Frame()) : nullptr;
    });
    RegisterDialog(QStringLiteral("DImport"), []() -> QDialog * {
        TProgramServices *main = ProgramServices();
        return main ? new TDImport(main->Preferences(), main->Frame()) : nullptr;
    });
    // Search, table service and transfer also take the stored sessions and the connections, unlike
    // export and import.
    RegisterDialog(QStringLiteral("DSearch"), []() -> QDialog * {
        TProgramServices *main = ProgramServices();
        return main ? new TDSearch(main->Preferences(), main->Sessions(), main->Connections(), main->Frame()) : nullptr;
    });
    RegisterDialog(QStringLiteral("DTableService"), []() -> QDialog * {
        TProgramServices *main = ProgramServices();
        return main ? new TDTableService(main->Preferences(), main->Sessions(), main->Connections(), main->Frame()) : nullptr;
    });
    RegisterDialog(QStringLiteral("DTransfer"), []() -> QDialog * {
        TProgramServices *main = ProgramServices();
        return main ? new TDTransfer(main->Preferences(), main->Sessions(), main->Connections(), main->Frame()) : nullptr;
    });
}

namespace {

// The program links this library whole, so this runs before main: the program itself names
// no tool.
const bool registered = (RegisterToolDialogs(), true);

} // namespace

} // namespace vx
