#pragma once

// One panel of the client window's status bar: it asks for the width kept for its longest
// text, and gives way down to what its present text needs when the window is too narrow.

#include <QLabel>

namespace vx {

class TStatusPanel : public QLabel {
    Q_OBJECT
public:
    explicit TStatusPanel(QWidget *parent = nullptr);

    // The width asked for, whatever the text.
    void SetKeptWidth(int width);
    int KeptWidth() const { return keptWidth_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int TextWidth() const;

    int keptWidth_ = 0;
};

} // namespace vx
