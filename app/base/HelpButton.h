#pragma once

// The Help button of the dialogs: the program's help is one document, so its index stands in
// for each dialog's own page, and the button is offered only while that index is.

class QPushButton;

namespace vx {

void ConnectHelpButton(QPushButton *button);
// Enabled only while the main window's help index is.
void UpdateHelpButton(QPushButton *button);

} // namespace vx
