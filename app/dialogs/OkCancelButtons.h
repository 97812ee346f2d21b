#pragma once

// The small dialogs' OK (default) and Cancel buttons, named for the texts and tests and wired
// to accept and reject; the dialog lays them out.

class QDialog;
class QPushButton;

namespace vx {

void MakeOkCancelButtons(QDialog *dialog, QPushButton *&ok, QPushButton *&cancel);

} // namespace vx
