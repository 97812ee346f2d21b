#pragma once

// A drop-down list that tells when the user opens it, before the list shows.

#include <QComboBox>

namespace vx {

class TDropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;

signals:
    void DropDown();
};

} // namespace vx
