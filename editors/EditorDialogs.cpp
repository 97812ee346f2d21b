#include "editors/EditorDialogs.h"

#include "app/DialogRegistry.h"
#include "app/WMain.h"
#include "editors/DBookmark.h"
#include "editors/DConstraint.h"
#include "editors/DDatabase.h"
#include "editors/DEvent.h"
#include "editors/DField.h"
#include "editors/DGoto.h"
#include "editors/DHost.h"
#include "editors/DIndex.h"
#include "editors/DQuickFilter.h"
#include "editors/DRoutine.h"
#include "editors/DServer.h"
#include "editors/DStatement.h"
#include "editors/DTable.h"
#include "editors/DTrigger.h"
#include "editors/DUser.h"
#include "editors/DVariable.h"
#include "editors/DView.h"

namespace vx {

using namespace Qt::StringLiterals;

namespace {

template <class D> TDialogFactory Factory()
{
    return []() -> QDialog * {
        TWMain *main = MainWindow();
        return main ? new D(main->Preferences(), main) : nullptr;
    };
}

} // namespace

void RegisterEditorDialogs()
{
    RegisterDialog(u"DQuickFilter"_s, Factory<TDQuickFilter>());
    RegisterDialog(u"DGoto"_s, Factory<TDGoto>());
    RegisterDialog(u"DBookmark"_s, Factory<TDBookmark>());
    RegisterDialog(u"DStatement"_s, Factory<TDStatement>());
    RegisterDialog(u"DTable"_s, Factory<TDTable>());
    RegisterDialog(u"DTrigger"_s, Factory<TDTrigger>());
    RegisterDialog(u"DDatabase"_s, Factory<TDDatabase>());
    RegisterDialog(u"DField"_s, Factory<TDField>());
    RegisterDialog(u"DIndex"_s, Factory<TDIndex>());
    RegisterDialog(u"DConstraint"_s, Factory<TDConstraint>());
    RegisterDialog(u"DView"_s, Factory<TDView>());
    RegisterDialog(u"DRoutine"_s, Factory<TDRoutine>());
    RegisterDialog(u"DEvent"_s, Factory<TDEvent>());
    RegisterDialog(u"DUser"_s, Factory<TDUser>());
    RegisterDialog(u"DHost"_s, Factory<TDHost>());
    RegisterDialog(u"DVariable"_s, Factory<TDVariable>());
    RegisterDialog(u"DServer"_s, Factory<TDServer>());
}

namespace {

// The program links this library whole, so this runs before main: the program itself names
// no editor.
const bool registered = (RegisterEditorDialogs(), true);

} // namespace

} // namespace vx
