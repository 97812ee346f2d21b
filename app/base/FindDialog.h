#pragma once

// The modeless find dialog of the search actions: a text, whole-word, match-case and
// regular-expression options, a direction, an origin (the caret or only the selected text) and
// "Find Next"; as the replace dialog also a replacement, "Replace" and "Replace All". Its users
// hook in through the On handlers, and may borrow it for a while by swapping them.

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vx {

// The dialog's options, as flags.
enum TFindDialogOption : int { frDown = 1, frWholeWord = 2, frMatchCase = 4, frRegularExpression = 8, frSelection = 16 };

class TFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget *parent = nullptr, bool replace = false);

    using THandler = std::function<void(TFindDialog &)>;
    THandler OnFind, OnClose, OnShow;
    // Only the replace dialog raises these.
    THandler OnReplace, OnReplaceAll;

    bool IsReplace() const { return replaceText_ != nullptr; }
    QString ReplaceText() const;
    void SetReplaceText(const QString &text);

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
    QLineEdit *text_, *replaceText_ = nullptr;
    QCheckBox *wholeWord_, *matchCase_, *regularExpression_;
    QRadioButton *up_, *down_, *fromCaret_, *selection_;
    QPushButton *findNext_, *replace_ = nullptr, *replaceAll_ = nullptr;
};

} // namespace vx
