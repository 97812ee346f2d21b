/*
 * Edits the value of one server variable and the scope it is set in. The constructor builds the
 * controls and has the base class watch them, so a change to the value or to a box leads to
 * OkAllowed and sets the state of the OK button. A run goes from Execute through Load, before the
 * dialog shows, to Store once OK is accepted. The result is left in NewObject->Value and Flags.
 */
#include "editors/DVariable.h"

#include "editors/EditorParts.h"
#include "settings/Preferences.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx {

using namespace Qt::StringLiterals;

TDVariable::TDVariable(TPPreferences &preferences, QWidget *parent) : TEditorDialog(preferences, parent, nullptr)
{
    setObjectName(u"DVariable"_s);
    QFormLayout *form = AddGroupForm(this, GroupBox);
    FValue = new QLineEdit(GroupBox);
    AddFormRow(form, FLValue, FValue, u"FValue"_s);
    auto *modes = new QWidget(GroupBox);
    auto *line = new QHBoxLayout(modes);
    line->setContentsMargins(0, 0, 0, 0);
    FGlobal = new QCheckBox(modes);
    FGlobal->setObjectName(u"FGlobal"_s);
    FSession = new QCheckBox(modes);
    FSession->setObjectName(u"FSession"_s);
    line->addWidget(FGlobal);
    line->addWidget(FSession);
    line->addStretch();
    AddFormRow(form, FLModify, modes, u"FModes"_s);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox);
    AddButtons(layout);
    // One scope at a time.
    connect(FGlobal, &QCheckBox::toggled, this, [this](bool on) {
        // Only a box being ticked acts on the other one. The signal this raises arrives with false
        // and does nothing, so the two handlers can't call each other in a loop.
        if (on)
            FSession->setChecked(false);
    });
    connect(FSession, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            FGlobal->setChecked(false);
    });
    for (QWidget *control : std::initializer_list<QWidget *>{FValue, FGlobal, FSession})
        Watch(control);
    CMChangePreferences();
}

TDVariable::~TDVariable() = default;

void TDVariable::CMChangePreferences()
{
    TEditorDialog::CMChangePreferences();
    TPPreferences &p = Preferences();
    GroupBox->setTitle(p.LoadStr(342));
    FLValue->setText(LabelText(p, 343));
    FLModify->setText(LabelText(p, 344));
    FGlobal->setText(p.LoadStr(345));
    FSession->setText(p.LoadStr(346));
}

// Load and Store use NewObject unchecked, so without one the dialog must not open; the result is
// then false, as for Cancel.
bool TDVariable::Execute() { return NewObject && RunModal(); }

void TDVariable::Load()
{
    setWindowTitle(Preferences().LoadStr(842, NewObject->Name));
    FValue->setText(NewObject->Value);
    // Both boxes start clear, so a changed value alone does not enable OK: a scope has to be
    // ticked in each run.
    FGlobal->setChecked(false);
    FSession->setChecked(false);
    FValue->setFocus();
    FBOk->setEnabled(false);
}

bool TDVariable::OkAllowed() { return FGlobal->isChecked() || FSession->isChecked(); }

void TDVariable::Store()
{
    // As typed: blanks may be part of a text.
    NewObject->Value = FValue->text();
    Flags = FGlobal->isChecked() ? vmGlobal : FSession->isChecked() ? vmSession : 0;
}

} // namespace vx
