/*
 * Ties a help button to the main window's aHIndex action: a click triggers it and the button takes
 * over its enabled state; without a main window the button is disabled.
 */
#include "app/mainwindow/HelpButton.h"

#include "app/mainwindow/MainAction.h"
#include "app/mainwindow/WMain.h"

#include <QPushButton>

namespace vx {

using namespace Qt::StringLiterals;

void ConnectHelpButton(QPushButton *button)
{
    QObject::connect(button, &QPushButton::clicked, button, [] {
        if (TWMain *main = MainWindow())
            main->Action(u"aHIndex"_s)->trigger();
    });
}

void UpdateHelpButton(QPushButton *button)
{
    TWMain *main = MainWindow();
    button->setEnabled(main && main->Action(u"aHIndex"_s)->isEnabled());
}

} // namespace vx
