/*
 * Gives a client window its way to the actions, menus and preferences of the main window, which is
 * asked for anew on each call rather than kept. While there is no main window, the getters that
 * need it return null and the calls that would act on it do nothing, so callers test the result or
 * ask HasMain first.
 */
#include "app/client/ActionBinder.h"

#include "app/mainwindow/MainAction.h"
#include "app/mainwindow/WMain.h"
#include "settings/forms/UIFunctions.h"

#include <QMenuBar>

namespace vx {

TActionBinder::TActionBinder(QObject *sender, std::function<TMainAction *(const QString &)> clientAction,
                             std::function<bool()> active)
    : sender_(sender), clientAction_(std::move(clientAction)), active_(std::move(active))
{
}

TMainAction *TActionBinder::Main(const QString &name) const
{
    TWMain *main = MainWindow();
    return main ? main->Action(name) : nullptr;
}

QAction *TActionBinder::Listed(const QString &name) const
{
    return FindAction(name);
}

bool TActionBinder::HasMain() const
{
    return MainWindow() != nullptr;
}

QAction *TActionBinder::MainMenuItem(const QString &name) const
{
    TWMain *main = MainWindow();
    return main ? FindMenuItem(main->menuBar(), name) : nullptr;
}

QMenu *TActionBinder::MainMenu(const QString &name) const
{
    TWMain *main = MainWindow();
    return main ? main->Menu(name) : nullptr;
}

void TActionBinder::UpdateFocusedActions() const
{
    if (TWMain *main = MainWindow())
        main->UpdateFocusedActions();
}

TPPreferences *TActionBinder::Preferences() const
{
    TWMain *main = MainWindow();
    return main ? &main->Preferences() : nullptr;
}

void TActionBinder::ShowException(const std::exception &error) const
{
    if (TWMain *main = MainWindow())
        main->ApplicationException(sender_, error);
}

// The flag is the main window's, one for all client windows, so whoever sets it for a box must
// clear it once the box has closed.
void TActionBinder::SetErrorBoxVisible(bool visible) const
{
    if (TWMain *main = MainWindow())
        main->ErrorBoxVisible = visible;
}

} // namespace vx
