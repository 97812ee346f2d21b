/*
 * Runs a small modal dialog whose single text field edits Value. The caller sets Value before
 * Execute; showEvent copies it into the field, and done copies the field back only when the dialog
 * is accepted. All captions come from CMChangePreferences, so a change of language can be applied
 * to an existing dialog.
 */
#include "app/dialogs/DQuickFilter.h"

#include "app/dialogs/OkCancelButtons.h"
#include "settings/Preferences.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx {

using namespace Qt::StringLiterals;

TDQuickFilter::TDQuickFilter(TPPreferences &preferences, QWidget *parent)
    : TDialogForm_Ext(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), preferences_(preferences)
{
    setObjectName(u"DQuickFilter"_s);
    FLValue = new QLabel(this);
    FValue = new QLineEdit(this);
    FValue->setObjectName(u"FValue"_s);
    FLValue->setBuddy(FValue);
    MakeOkCancelButtons(this, FBOk, FBCancel);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FBOk);
    buttons->addWidget(FBCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FLValue);
    layout->addWidget(FValue);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(195, 130);
    // Last, because it writes into the label and buttons created above.
    CMChangePreferences();
}

void TDQuickFilter::CMChangePreferences()
{
    setWindowTitle(preferences_.LoadStr(489));
    FLValue->setText(preferences_.LoadStr(490) + u':');
    FBOk->setText(preferences_.LoadStr(29));
    FBCancel->setText(preferences_.LoadStr(30));
}

bool TDQuickFilter::Execute() { return exec() == QDialog::Accepted; }

void TDQuickFilter::showEvent(QShowEvent *event)
{
    FValue->setText(Value);
    TDialogForm_Ext::showEvent(event);
    FValue->setFocus();
}

void TDQuickFilter::done(int result)
{
    // Cancelling leaves Value as the caller set it; on OK a typed " 10 " becomes "10".
    if (result == QDialog::Accepted)
        Value = FValue->text().trimmed();
    TDialogForm_Ext::done(result);
}

} // namespace vx
