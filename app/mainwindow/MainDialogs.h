#pragma once

// The main window's own dialogs (preferences, update, program information), registered by the
// program's start: this library is not linked whole, so no static initializer would run.

#include "app/mainwindow/DialogRegistry.h"
#include "app/mainwindow/WMain.h"

namespace vx {

void RegisterMainDialogs();

// A factory of dialog D, made with the running main window's preferences and owned by it.
template <class D> TDialogFactory MainWindowDialog()
{
    return []() -> QDialog * {
        TWMain *main = MainWindow();
        return main ? new D(main->Preferences(), main) : nullptr;
    };
}

} // namespace vx
