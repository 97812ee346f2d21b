/*
 * Passes a pane's requests on to the main window's services, which most methods look up afresh
 * through ProgramServices(), so no pointer to them is stored here. While there are none, those
 * getters give null and the commands do nothing. Listed() goes straight to FindAction() instead
 * and has no such null path.
 */
#include "app/base/ActionBinder.h"

#include "app/base/MainAction.h"
#include "app/base/ProgramServices.h"
#include "settings/forms/UIFunctions.h"

#include <QMainWindow>
#include <QMenuBar>

namespace vx {

// The sender is kept as a bare pointer and is not owned, so it has to outlive every later
// ShowException().
TActionBinder::TActionBinder(QObject *sender, std::function<TMainAction *(const QString &)> clientAction,
                             std::function<bool()> active)
    : sender_(sender), clientAction_(std::move(clientAction)), active_(std::move(active))
{
}

TMainAction *TActionBinder::Main(const QString &name) const
{
    TProgramServices *main = ProgramServices();
    return main ? main->Action(name) : nullptr;
}

QAction *TActionBinder::Listed(const QString &name) const
{
    return FindAction(name);
}

bool TActionBinder::HasMain() const
{
    return ProgramServices() != nullptr;
}

QAction *TActionBinder::MainMenuItem(const QString &name) const
{
    TProgramServices *main = ProgramServices();
    // Frame() is used unchecked: services that exist must already have their frame.
    return main ? FindMenuItem(main->Frame()->menuBar(), name) : nullptr;
}

QMenu *TActionBinder::MainMenu(const QString &name) const
{
    TProgramServices *main = ProgramServices();
    return main ? main->Menu(name) : nullptr;
}

void TActionBinder::UpdateFocusedActions() const
{
    if (TProgramServices *main = ProgramServices())
        main->UpdateFocusedActions();
}

TPPreferences *TActionBinder::Preferences() const
{
    TProgramServices *main = ProgramServices();
    // The address of the services' own object: callers must not delete it.
    return main ? &main->Preferences() : nullptr;
}

void TActionBinder::ShowException(const std::exception &error) const
{
    if (TProgramServices *main = ProgramServices())
        main->ApplicationException(sender_, error);
}

void TActionBinder::SetErrorBoxVisible(bool visible) const
{
    if (TProgramServices *main = ProgramServices())
        main->SetErrorBoxVisible(visible);
}

} // namespace vx
