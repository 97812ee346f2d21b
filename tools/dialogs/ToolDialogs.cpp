#include "tools/dialogs/ToolDialogs.h"

#include "app/mainwindow/DialogRegistry.h"
#include "app/mainwindow/WMain.h"
#include "tools/dialogs/DExport.h"
#include "tools/dialogs/DImport.h"
#include "tools/dialogs/DSearch.h"
#include "tools/dialogs/DTableService.h"
#include "tools/dialogs/DTransfer.h"

namespace vx {

void RegisterToolDialogs()
{
    RegisterDialog(QStringLiteral("DExport"), []() -> QDialog * {
        TWMain *main = MainWindow();
        return main ? new TDExport(main->Preferences(), main) : nullptr;
    });
    RegisterDialog(QStringLiteral("DImport"), []() -> QDialog * {
        TWMain *main = MainWindow();
        return main ? new TDImport(main->Preferences(), main) : nullptr;
    });
    RegisterDialog(QStringLiteral("DSearch"), []() -> QDialog * {
        TWMain *main = MainWindow();
        return main ? new TDSearch(main->Preferences(), main->Sessions(), main->Connections(), main) : nullptr;
    });
    RegisterDialog(QStringLiteral("DTableService"), []() -> QDialog * {
        TWMain *main = MainWindow();
        return main ? new TDTableService(main->Preferences(), main->Sessions(), main->Connections(), main) : nullptr;
    });
    RegisterDialog(QStringLiteral("DTransfer"), []() -> QDialog * {
        TWMain *main = MainWindow();
        return main ? new TDTransfer(main->Preferences(), main->Sessions(), main->Connections(), main) : nullptr;
    });
}

namespace {

// The program links this library whole, so this runs before main: the program itself names
// no tool.
const bool registered = (RegisterToolDialogs(), true);

} // namespace

} // namespace vx
