/*
 * Emits DropDown before the list opens, so a handler can fill it first.
 */
#include "editors/DropDownComboBox.h"

namespace vx {

void TDropDownComboBox::showPopup()
{
    emit DropDown();
    QComboBox::showPopup();
}

} // namespace vx
