#include "editors/DTable.h"

// The services the table editor's Extras page runs on its tables: optimize, check (and repair
// on the user's word) and flush.

#include "editors/DTableServiceSmall.h"
#include "model/Database.h"
#include "model/Engines.h"
#include "model/Tables.h"
#include "settings/forms/UIFunctions.h"
#include "settings/Preferences.h"

#include <QPushButton>

namespace vx {

using namespace Qt::StringLiterals;

TDTableServiceSmall *TDTable::ServiceBox()
{
    if (!serviceBox_)
        serviceBox_ = new TDTableServiceSmall(Preferences(), this);
    return serviceBox_;
}

QStringList TDTable::ExtrasNames() const
{
    if (Several())
        return TableNames;
    return NewObject ? QStringList{NewObject->Name} : QStringList();
}

bool TDTable::RunService(int service, const QStringList &names)
{
    if (!Database || names.isEmpty())
        return false;
    TDTableServiceSmall *box = ServiceBox();
    box->Database = Database;
    box->Service = service;
    box->TableNames = names;
    return box->Execute();
}

void TDTable::ExtrasUsed(QPushButton *button)
{
    button->setEnabled(false);
    FBCancel->setFocus();
    FBCancel->setText(Preferences().LoadStr(231));
}

void TDTable::OptimizeClick()
{
    if (RunService(TDTableServiceSmall::sOptimize, ExtrasNames()) && !Several() && NewObject)
        if (TCBaseTable *stored = Database->BaseTableByName(NewObject->Name))
            NewObject->DataFree = stored->DataFree;
    ShowExtras();
    ExtrasUsed(FBOptimize);
}

void TDTable::CheckClick()
{
    // One table at a time; the first failure that is not repaired ends the run.
    for (const QString &name : ExtrasNames()) {
        if (RunService(TDTableServiceSmall::sCheck, {name})) {
            if (!Several() && NewObject)
                if (TCBaseTable *stored = Database->BaseTableByName(name))
                    NewObject->Checked = stored->Checked;
            continue;
        }
        TCBaseTable *table = Database->BaseTableByName(name);
        const QString engine = table && table->Engine ? table->Engine->Name : QString();
        const bool repairable = engine.compare(u"MyISAM"_s, Qt::CaseInsensitive) == 0
                                || engine.compare(u"Aria"_s, Qt::CaseInsensitive) == 0;
        // Only a table the check found damaged is offered a repair, and only the user's Yes
        // repairs it: a repair can drop damaged rows.
        if (!repairable || !ServiceBox()->RowsFailed)
            break;
        if (MsgBox(Preferences().LoadStr(620), Preferences().LoadStr(101), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
            break;
        if (!RunService(TDTableServiceSmall::sRepair, {name}))
            break;
    }
    ShowExtras();
    ExtrasUsed(FBCheck);
}

void TDTable::FlushClick()
{
    RunService(TDTableServiceSmall::sFlush, ExtrasNames());
    ExtrasUsed(FBFlush);
}

} // namespace vx
