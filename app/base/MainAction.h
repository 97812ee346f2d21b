#pragma once

// A program action whose handler can be bound and unbound at run time (the main window binds
// its own, client windows bind theirs while active). Whatever the handler raises goes to the
// application's exception handler, never through Qt.

#include <QAction>

#include <functional>

namespace vx {

class TFindDialog;

class TMainAction : public QAction {
    Q_OBJECT
public:
    explicit TMainAction(const QString &name, QObject *parent = nullptr);

    std::function<void()> OnExecute;
    // The language text of the caption (0: none) and whether "..." follows it.
    int CaptionText = 0;
    bool Ellipsis = false;
    // The image of SmallImages shown for it; -1: none.
    int ImageIndex = -1;
    // The find action's dialog; find next names its find action. A control that borrows the
    // dialog runs BeforeExecute first when set.
    TFindDialog *Dialog = nullptr;
    TMainAction *SearchFind = nullptr;
    std::function<void()> BeforeExecute;

private:
    void Execute();
};

} // namespace vx
