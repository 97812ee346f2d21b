/*
 * Provides a find window that does no searching itself: it holds the text and options and calls
 * its owner's handlers. OnShow runs when the window is shown, OnFind on each press of the find
 * button, and OnClose when it is hidden, whichever way that came about. The handlers receive the
 * dialog and can read FindText() and Options() from it. An unset handler is skipped.
 */
#include "app/dialogs/FindDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vx {

TFindDialog::TFindDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FindDialog"));
    setWindowTitle(tr("Find"));
    setModal(false);
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("FFindText"));
    auto *label = new QLabel(tr("Fi&nd what:"), this);
    label->setBuddy(text_);
    wholeWord_ = new QCheckBox(tr("Match &whole word only"), this);
    wholeWord_->setObjectName(QStringLiteral("FWholeWord"));
    matchCase_ = new QCheckBox(tr("Match &case"), this);
    matchCase_->setObjectName(QStringLiteral("FMatchCase"));
    auto *direction = new QGroupBox(tr("Direction"), this);
    // Radio buttons with the same parent exclude each other, so Options() needs to ask only down_.
    up_ = new QRadioButton(tr("&Up"), direction);
    down_ = new QRadioButton(tr("&Down"), direction);
    down_->setChecked(true);
    auto *directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(up_);
    directionLayout->addWidget(down_);

    findNext_ = new QPushButton(tr("&Find Next"), this);
    findNext_->setObjectName(QStringLiteral("FFindNext"));
    findNext_->setDefault(true);
    // Matches the empty text at the start; from then on textChanged keeps the button in step, also
    // after SetFindText().
    findNext_->setEnabled(false);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(findNext_);
    buttons->addWidget(cancel);
    buttons->addStretch();

    auto *fields = new QVBoxLayout;
    auto *textRow = new QHBoxLayout;
    textRow->addWidget(label);
    textRow->addWidget(text_);
    fields->addLayout(textRow);
    auto *options = new QHBoxLayout;
    auto *checks = new QVBoxLayout;
    checks->addWidget(wholeWord_);
    checks->addWidget(matchCase_);
    options->addLayout(checks);
    options->addWidget(direction);
    fields->addLayout(options);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(text_, &QLineEdit::textChanged, this, [this](const QString &text) { findNext_->setEnabled(!text.isEmpty()); });
    connect(findNext_, &QPushButton::clicked, this, [this] {
        if (OnFind)
            OnFind(*this);
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFindDialog::FindText() const { return text_->text(); }

void TFindDialog::SetFindText(const QString &text) { text_->setText(text); }

int TFindDialog::Options() const
{
    return (down_->isChecked() ? frDown : 0) | (wholeWord_->isChecked() ? frWholeWord : 0)
        | (matchCase_->isChecked() ? frMatchCase : 0);
}

// Checks one of the two radio buttons, because the checked one of an exclusive pair cannot simply
// be unchecked. The value 5 (frDown and frMatchCase) selects down and match case; 2 selects up and
// whole word.
void TFindDialog::SetOptions(int options)
{
    (options & frDown ? down_ : up_)->setChecked(true);
    wholeWord_->setChecked(options & frWholeWord);
    matchCase_->setChecked(options & frMatchCase);
}

// show() comes first: it runs OnShow if the window was hidden, so a text set there is selected
// below and typing replaces it. With the window already open, the call just brings it to the
// front.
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

// If the handler assigns a new OnClose, the function object being run would be destroyed under it;
// the local copy lives until the call returns.
void TFindDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // A handler may hand the dialog back to its owner: it runs on a copy.
    if (THandler onClose = OnClose)
        onClose(*this);
}

} // namespace vx
