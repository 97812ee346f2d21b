/*
 * Registers factories for three dialogs under their names; each one builds its dialog with the
 * main window's preferences and with that window as parent.
 */
#include "app/MainDialogs.h"

#include "app/DialogRegistry.h"
#include "app/WMain.h"
#include "app/dialogs/DInstallUpdate.h"
#include "app/dialogs/DOptions.h"
#include "app/dialogs/DSplash.h"

namespace vx {

using namespace Qt::StringLiterals;

namespace {

template <class D> TDialogFactory Factory()
{
    return []() -> QDialog * {
        // Looked up when the factory runs, not when it is registered, so registration may come
        // before the main window exists; without one the factory gives null.
        TWMain *main = MainWindow();
        return main ? new D(main->Preferences(), main) : nullptr;
    };
}

} // namespace

void RegisterMainDialogs()
{
    RegisterDialog(u"DOptions"_s, Factory<TDOptions>());
    RegisterDialog(u"DSplash"_s, Factory<TDSplash>());
    RegisterDialog(u"DInstallUpdate"_s, Factory<TDInstallUpdate>());
}

} // namespace vx
