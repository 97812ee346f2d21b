/*
 * Ties three dialog names to the classes behind them; must run before the main window asks whether
 * a dialog is registered.
 */
#include "app/mainwindow/MainDialogs.h"

#include "app/mainwindow/DInstallUpdate.h"
#include "app/dialogs/DOptions.h"
#include "app/dialogs/DSplash.h"

namespace vx {

using namespace Qt::StringLiterals;

void RegisterMainDialogs()
{
    RegisterDialog(u"DOptions"_s, MainWindowDialog<TDOptions>());
    RegisterDialog(u"DSplash"_s, MainWindowDialog<TDSplash>());
    RegisterDialog(u"DInstallUpdate"_s, MainWindowDialog<TDInstallUpdate>());
}

} // namespace vx
