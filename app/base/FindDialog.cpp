/*
 * Builds the find or replace dialog and reports its buttons, showing and hiding through handlers
 * its user sets. The constructor wires everything once; the handlers are looked up when an event
 * occurs, so they can be set or swapped at any time afterwards. The replace widgets exist only in
 * the replace form, and their pointers stay null otherwise. Search settings travel in and out as
 * one set of flags.
 */
#include "app/base/FindDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vx {

TFindDialog::TFindDialog(QWidget *parent, bool replace) : QDialog(parent)
{
    setObjectName(replace ? QStringLiteral("ReplaceDialog") : QStringLiteral("FindDialog"));
    setWindowTitle(replace ? tr("Replace") : tr("Find"));
    setModal(false);
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("FFindText"));
    auto *label = new QLabel(tr("Fi&nd what:"), this);
    label->setBuddy(text_);
    wholeWord_ = new QCheckBox(tr("Match &whole word only"), this);
    wholeWord_->setObjectName(QStringLiteral("FWholeWord"));
    matchCase_ = new QCheckBox(tr("Match &case"), this);
    matchCase_->setObjectName(QStringLiteral("FMatchCase"));
    regularExpression_ = new QCheckBox(tr("Regular e&xpression"), this);
    regularExpression_->setObjectName(QStringLiteral("FRegularExpression"));
    // Radio buttons exclude each other within one parent, so direction and origin each need their
    // own group box. With a shared parent, choosing an origin would clear the direction.
    auto *direction = new QGroupBox(tr("Direction"), this);
    up_ = new QRadioButton(tr("&Up"), direction);
    up_->setObjectName(QStringLiteral("FUp"));
    down_ = new QRadioButton(tr("&Down"), direction);
    down_->setObjectName(QStringLiteral("FDown"));
    down_->setChecked(true);
    auto *directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(up_);
    directionLayout->addWidget(down_);
    auto *origin = new QGroupBox(tr("Origin"), this);
    fromCaret_ = new QRadioButton(tr("From c&ursor"), origin);
    fromCaret_->setObjectName(QStringLiteral("FFromCursor"));
    selection_ = new QRadioButton(tr("&Selected text"), origin);
    selection_->setObjectName(QStringLiteral("FSelectedText"));
    fromCaret_->setChecked(true);
    auto *originLayout = new QHBoxLayout(origin);
    originLayout->addWidget(fromCaret_);
    originLayout->addWidget(selection_);

    findNext_ = new QPushButton(tr("&Find Next"), this);
    findNext_->setObjectName(QStringLiteral("FFindNext"));
    findNext_->setDefault(true);
    // Matches the empty text at the start; the textChanged connection below enables the button as
    // soon as there is something to find.
    findNext_->setEnabled(false);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(findNext_);
    if (replace) {
        replace_ = new QPushButton(tr("&Replace"), this);
        replace_->setObjectName(QStringLiteral("FReplace"));
        replaceAll_ = new QPushButton(tr("Replace &All"), this);
        replaceAll_->setObjectName(QStringLiteral("FReplaceAll"));
        for (QPushButton *button : {replace_, replaceAll_}) {
            button->setEnabled(false);
            buttons->addWidget(button);
        }
    }
    buttons->addWidget(cancel);
    buttons->addStretch();

    auto *fields = new QVBoxLayout;
    auto *textRows = new QGridLayout;
    textRows->addWidget(label, 0, 0);
    textRows->addWidget(text_, 0, 1);
    // Creating replaceText_ is also what makes IsReplace answer true.
    if (replace) {
        replaceText_ = new QLineEdit(this);
        replaceText_->setObjectName(QStringLiteral("FReplaceText"));
        auto *replaceLabel = new QLabel(tr("Re&place with:"), this);
        replaceLabel->setBuddy(replaceText_);
        textRows->addWidget(replaceLabel, 1, 0);
        textRows->addWidget(replaceText_, 1, 1);
    }
    fields->addLayout(textRows);
    auto *options = new QHBoxLayout;
    auto *checks = new QVBoxLayout;
    checks->addWidget(wholeWord_);
    checks->addWidget(matchCase_);
    checks->addWidget(regularExpression_);
    options->addLayout(checks);
    auto *groups = new QVBoxLayout;
    groups->addWidget(direction);
    groups->addWidget(origin);
    options->addLayout(groups);
    fields->addLayout(options);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    // Also runs when SetFindText changes the text, so the buttons follow text set by code. In the
    // find form replace_ and replaceAll_ are null and are skipped.
    connect(text_, &QLineEdit::textChanged, this, [this](const QString &text) {
        for (QPushButton *button : {findNext_, replace_, replaceAll_})
            if (button)
                button->setEnabled(!text.isEmpty());
    });
    // Takes a pointer to the member rather than the handler itself, because the handlers are still
    // empty during construction. Each click reads the current one, and an empty one does nothing.
    const auto raise = [this](THandler TFindDialog::*handler) {
        return [this, handler] {
            // A handler may swap the dialog's handlers: it runs on a copy.
            if (THandler run = this->*handler)
                run(*this);
        };
    };
    connect(findNext_, &QPushButton::clicked, this, raise(&TFindDialog::OnFind));
    if (replace) {
        connect(replace_, &QPushButton::clicked, this, raise(&TFindDialog::OnReplace));
        connect(replaceAll_, &QPushButton::clicked, this, raise(&TFindDialog::OnReplaceAll));
    }
    // Rejecting hides the dialog, which leads to hideEvent and so to OnClose.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFindDialog::FindText() const { return text_->text(); }

void TFindDialog::SetFindText(const QString &text) { text_->setText(text); }

QString TFindDialog::ReplaceText() const { return replaceText_ ? replaceText_->text() : QString(); }

void TFindDialog::SetReplaceText(const QString &text)
{
    if (replaceText_)
        replaceText_->setText(text);
}

// Up and "From cursor" have no flag of their own; they are the absence of frDown and frSelection.
// Down with match case gives 1 + 4 = 5.
int TFindDialog::Options() const
{
    return (down_->isChecked() ? frDown : 0) | (wholeWord_->isChecked() ? frWholeWord : 0)
        | (matchCase_->isChecked() ? frMatchCase : 0) | (regularExpression_->isChecked() ? frRegularExpression : 0)
        | (selection_->isChecked() ? frSelection : 0);
}

// Sets every option, so a flag left out is switched off. The value 20 (4 + 16) selects Up, match
// case and selected text. For the radio buttons it checks the wanted one, which unchecks its
// partner.
void TFindDialog::SetOptions(int options)
{
    (options & frDown ? down_ : up_)->setChecked(true);
    wholeWord_->setChecked(options & frWholeWord);
    matchCase_->setChecked(options & frMatchCase);
    regularExpression_->setChecked(options & frRegularExpression);
    (options & frSelection ? selection_ : fromCaret_)->setChecked(true);
}

// OnShow runs inside show(), so a search text it fills in is already there to be selected, and
// typing replaces it. If the dialog is already visible, show() raises no event and OnShow is not
// called.
void TFindDialog::Execute()
{
    show();
    raise();
    activateWindow();
    text_->setFocus();
    text_->selectAll();
}

void TFindDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (OnShow)
        OnShow(*this);
}

// Runs for any way of hiding the dialog, not only Cancel, so OnClose is the one place for its user
// to clean up.
void TFindDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // A handler may hand the dialog back to its owner: it runs on a copy.
    if (THandler onClose = OnClose)
        onClose(*this);
}

} // namespace vx
