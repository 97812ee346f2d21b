/*
 * Links a dialog's Help button to the main help index action, looking up the program at each use
 * because it may be absent.
 */
#include "app/base/HelpButton.h"

#include "app/base/MainAction.h"
#include "app/base/ProgramServices.h"

#include <QPushButton>

namespace vx {

using namespace Qt::StringLiterals;

void ConnectHelpButton(QPushButton *button)
{
    QObject::connect(button, &QPushButton::clicked, button, [] {
        if (TProgramServices *main = ProgramServices())
            main->Action(u"aHIndex"_s)->trigger();
    });
}

// Nothing here tracks the action, so call this again whenever its state may have changed.
void UpdateHelpButton(QPushButton *button)
{
    TProgramServices *main = ProgramServices();
    button->setEnabled(main && main->Action(u"aHIndex"_s)->isEnabled());
}

} // namespace vx
