/*
 * Carries the modal run shared by the editors. RunModal calls Load with change reports switched
 * off and then shows the dialog; after that, changes to controls reach CheckOk, which asks
 * OkAllowed whether OK is enabled. done calls Store only for an accepted and valid dialog, and
 * Finish after each close. A derived constructor places the buttons with AddButtons and calls
 * CMChangePreferences to give them their captions.
 */
#include "editors/EditorDialog.h"

#include "app/base/HelpButton.h"
#include "settings/PreferenceSections.h"
#include "settings/Preferences.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>

namespace vx {

using namespace Qt::StringLiterals;

TEditorDialog::TEditorDialog(TPPreferences &preferences, QWidget *parent, TPWindow *sizeSection)
    : TDialogForm_Ext(parent), preferences_(preferences), sizeSection_(sizeSection)
{
    Buttons = new QDialogButtonBox(this);
    FBHelp = Buttons->addButton(QString(), QDialogButtonBox::HelpRole);
    FBHelp->setObjectName(u"FBHelp"_s);
    FBOk = Buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    FBOk->setObjectName(u"FBOk"_s);
    FBOk->setDefault(true);
    FBCancel = Buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    FBCancel->setObjectName(u"FBCancel"_s);
    // An auto-default button takes over Enter while it has the focus. With this off for Cancel and
    // Help, Enter still means OK there.
    FBCancel->setAutoDefault(false);
    FBHelp->setAutoDefault(false);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ConnectHelpButton(FBHelp);
    if (sizeSection_)
        setSizeGripEnabled(true);
}

void TEditorDialog::AddButtons(QBoxLayout *layout) { layout->addWidget(Buttons); }

void TEditorDialog::SetDesignSize(int width, int height)
{
    designWidth_ = width;
    designHeight_ = height;
    setMinimumSize(width, height);
    // The saved size counts only if both sides reach the design size. With a design of 480 by 420,
    // a saved 600 by 400 is ignored as a whole and the dialog opens at 480 by 420.
    if (sizeSection_ && sizeSection_->Width >= width && sizeSection_->Height >= height)
        resize(sizeSection_->Width, sizeSection_->Height);
    else
        resize(width, height);
}

void TEditorDialog::CMChangePreferences()
{
    FBHelp->setText(preferences_.LoadStr(654));
    FBOk->setText(preferences_.LoadStr(29));
    FBCancel->setText(preferences_.LoadStr(30));
}

bool TEditorDialog::RunModal()
{
    touched_.clear();
    {
        // The guard must end before exec: with loading_ still set, Changed would ignore the user's
        // edits.
        QScopedValueRollback guard(loading_, true);
        UpdateHelpButton(FBHelp);
        FBCancel->setText(preferences_.LoadStr(30));
        Load();
    }
    return exec() == QDialog::Accepted;
}

void TEditorDialog::done(int result)
{
    if (result == QDialog::Accepted) {
        // The control being edited finishes first, as leaving it would.
        if (QWidget *focused = focusWidget()) {
            // Enter accepts the dialog without moving the focus, so no FocusOut comes and the
            // handler has to be called here. The focus may be in a child of the registered
            // control, hence the ancestor test.
            for (auto it = leave_.constBegin(); it != leave_.constEnd(); ++it)
                if (it.key() == focused || it.key()->isAncestorOf(focused)) {
                    it.value()();
                    break;
                }
        }
        // Tested after the leave handler, which may have changed a field and so the state of OK.
        // Returning here keeps the dialog open with nothing stored.
        if (!FBOk->isEnabled() || !Validate())
            return;
        Store();
    }
    // The size is kept after a cancel too.
    if (sizeSection_) {
        sizeSection_->Width = width();
        sizeSection_->Height = height();
    }
    // Put away once hidden: a page made current while shown would be laid out and painted first.
    TDialogForm_Ext::done(result);
    Finish(result == QDialog::Accepted);
}

void TEditorDialog::Changed(QWidget *control)
{
    // Load sets the same controls the user does; its changes must count neither as touched nor as
    // a reason to check OK.
    if (loading_)
        return;
    touched_.insert(control);
    CheckOk();
}

void TEditorDialog::Touch(QWidget *control)
{
    // Unlike Changed, this records the control even during loading, so a caller whose signal also
    // fires in Load has to test Loading itself.
    touched_.insert(control);
    CheckOk();
}

void TEditorDialog::Watch(QWidget *control)
{
    // The first matching type decides which signal is used. A control of another type is passed
    // over silently, and its owner must connect it and call Touch, as TDView does for its query.
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        connect(edit, &QLineEdit::textChanged, this, [this, control] { Changed(control); });
    else if (auto *combo = qobject_cast<QComboBox *>(control))
        connect(combo, &QComboBox::currentIndexChanged, this, [this, control] { Changed(control); });
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        connect(button, &QAbstractButton::toggled, this, [this, control] { Changed(control); });
    else if (auto *spin = qobject_cast<QSpinBox *>(control))
        connect(spin, &QSpinBox::valueChanged, this, [this, control] { Changed(control); });
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        connect(memo, &QPlainTextEdit::textChanged, this, [this, control] { Changed(control); });
}

void TEditorDialog::OnLeave(QWidget *control, std::function<void()> handler)
{
    leave_.insert(control, std::move(handler));
    control->installEventFilter(this);
}

bool TEditorDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && !loading_)
        if (auto it = leave_.constFind(static_cast<QWidget *>(watched)); it != leave_.constEnd())
            it.value()();
    // The event still goes on to the control, which needs it to finish losing the focus.
    return TDialogForm_Ext::eventFilter(watched, event);
}

void TEditorDialog::CheckOk()
{
    // A kept dialog between its runs still points at its last run's objects, which may be gone.
    if (loading_ || !isVisible())
        return;
    // Load runs before the dialog is visible, so the state it gives the button holds until the
    // first change afterwards.
    FBOk->setEnabled(OkAllowed());
    AfterCheck();
}

} // namespace vx
