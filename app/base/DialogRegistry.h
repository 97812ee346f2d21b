#pragma once

// The dialogs of the editors and tools libraries, which this library does not know: each
// registers a factory under its form name (for example "DOptions"), and the main window asks
// for it by that name. An action whose dialog is not registered stays disabled.

#include "app/base/ProgramServices.h"

#include <QMainWindow>
#include <QString>

#include <functional>

class QDialog;

namespace vx {

using TDialogFactory = std::function<QDialog *()>;

void RegisterDialog(const QString &name, TDialogFactory factory);
void UnregisterDialog(const QString &name);
bool DialogRegistered(const QString &name);

// The one instance of the dialog, created on first use and sent CM_CHANGEPREFERENCES then;
// nullptr when the dialog is not registered.
QDialog *Dialog(const QString &name);
// Frees every dialog made so far (the main window's exit, before the globals go).
void FreeDialogs();

// A factory of dialog D, made with the running program's preferences and owned by its window.
template <class D> TDialogFactory MainWindowDialog()
{
    return []() -> QDialog * {
        TProgramServices *program = ProgramServices();
        return program ? new D(program->Preferences(), program->Frame()) : nullptr;
    };
}

} // namespace vx
