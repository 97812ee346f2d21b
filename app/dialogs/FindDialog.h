#pragma once

// The modeless find dialog of the search actions: a text, whole-word and match-case options, a
// direction, and "Find Next". Its users hook in through OnFind, OnClose and OnShow, and may
// borrow it for a while by swapping those handlers.

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vx {

// The dialog's options, as flags.
enum TFindDialogOption : int { frDown = 1, frWholeWord = 2, frMatchCase = 4 };

class TFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget *parent = nullptr);

    using THandler = std::function<void(TFindDialog &)>;
    THandler OnFind, OnClose, OnShow;

    QString FindText() const;
    void SetFindText(const QString &text);
    int Options() const;
    void SetOptions(int options);
    // Shows the dialog without blocking, in front.
    void Execute();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QLineEdit *text_;
    QCheckBox *wholeWord_, *matchCase_;
    QRadioButton *up_, *down_;
    QPushButton *findNext_;
};

} // namespace vx
