/*
 * Ties each editor class to the text name the dialog registry files it under. One function makes
 * all the registrations, and the initializer of a constant at the end calls it during static
 * initialization. RegisterDialog therefore has to work before main, when globals of other source
 * files may not have been constructed yet.
 */
#include "editors/EditorDialogs.h"

#include "app/base/DialogRegistry.h"
#include "editors/DConstraint.h"
#include "editors/DDatabase.h"
#include "editors/DEvent.h"
#include "editors/DField.h"
#include "editors/DHost.h"
#include "editors/DIndex.h"
#include "editors/DRoutine.h"
#include "editors/DServer.h"
#include "editors/DTable.h"
#include "editors/DTrigger.h"
#include "editors/DUser.h"
#include "editors/DVariable.h"
#include "editors/DView.h"

namespace vx {

using namespace Qt::StringLiterals;

// A new editor needs its header above and a line here. The constant below calls this through a
// comma expression, which drops the void result and yields true.
void RegisterEditorDialogs()
{
    RegisterDialog(u"DTable"_s, MainWindowDialog<TDTable>());
    RegisterDialog(u"DTrigger"_s, MainWindowDialog<TDTrigger>());
    RegisterDialog(u"DDatabase"_s, MainWindowDialog<TDDatabase>());
    RegisterDialog(u"DField"_s, MainWindowDialog<TDField>());
    RegisterDialog(u"DIndex"_s, MainWindowDialog<TDIndex>());
    RegisterDialog(u"DConstraint"_s, MainWindowDialog<TDConstraint>());
    RegisterDialog(u"DView"_s, MainWindowDialog<TDView>());
    RegisterDialog(u"DRoutine"_s, MainWindowDialog<TDRoutine>());
    RegisterDialog(u"DEvent"_s, MainWindowDialog<TDEvent>());
    RegisterDialog(u"DUser"_s, MainWindowDialog<TDUser>());
    RegisterDialog(u"DHost"_s, MainWindowDialog<TDHost>());
    RegisterDialog(u"DVariable"_s, MainWindowDialog<TDVariable>());
    RegisterDialog(u"DServer"_s, MainWindowDialog<TDServer>());
}

namespace {

// The program links this library whole, so this runs before main: the program itself names
// no editor.
const bool registered = (RegisterEditorDialogs(), true);

} // namespace

} // namespace vx
