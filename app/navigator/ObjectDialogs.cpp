/*
 * Finds the editor dialogs in the dialog registry by form name and hands each one out as the
 * interface its callers work with. The accessors all go through Registered, so a name and its type
 * are paired in one place. RegisterClientDialogs fills in four of those names and leaves alone the
 * ones already taken, so a replacement has to be registered before it runs.
 */
#include "app/navigator/ObjectDialogs.h"

#include "app/base/DialogRegistry.h"
#include "app/dialogs/DBookmark.h"
#include "app/dialogs/DGoto.h"
#include "app/dialogs/DQuickFilter.h"
#include "app/dialogs/DStatement.h"
#include "model/Event.h"
#include "model/Field.h"
#include "model/ForeignKey.h"
#include "model/Host.h"
#include "model/Index.h"
#include "model/Routine.h"
#include "model/Trigger.h"
#include "model/User.h"
#include "model/View.h"

#include <QDialog>

namespace vx {

using namespace Qt::StringLiterals;

// Defined out of line, so whatever uses these interfaces has to link this translation unit.
TServerDialog::~TServerDialog() = default;
TStatementDialog::~TStatementDialog() = default;
TQuickFilterDialog::~TQuickFilterDialog() = default;
TGotoDialog::~TGotoDialog() = default;
TBookmarkDialog::~TBookmarkDialog() = default;

namespace {

// The cast yields null both for a name without a dialog and for a dialog of another type, so
// callers need to test only one pointer.
template <class D> D *Registered(const QString &name) { return dynamic_cast<D *>(Dialog(name)); }

} // namespace

TObjectDialog<TCDatabase> *DDatabase() { return Registered<TObjectDialog<TCDatabase>>(u"DDatabase"_s); }
TTableDialog *DTable() { return Registered<TTableDialog>(u"DTable"_s); }
TObjectDialog<TCView> *DView() { return Registered<TObjectDialog<TCView>>(u"DView"_s); }
TObjectDialog<TCRoutine> *DRoutine() { return Registered<TObjectDialog<TCRoutine>>(u"DRoutine"_s); }
TObjectDialog<TCEvent> *DEvent() { return Registered<TObjectDialog<TCEvent>>(u"DEvent"_s); }
TObjectDialog<TCTrigger> *DTrigger() { return Registered<TObjectDialog<TCTrigger>>(u"DTrigger"_s); }
TObjectDialog<TCIndex> *DIndex() { return Registered<TObjectDialog<TCIndex>>(u"DIndex"_s); }
TObjectDialog<TCField> *DField() { return Registered<TObjectDialog<TCField>>(u"DField"_s); }
TObjectDialog<TCForeignKey> *DConstraint() { return Registered<TObjectDialog<TCForeignKey>>(u"DConstraint"_s); }
TObjectDialog<TCHost> *DHost() { return Registered<TObjectDialog<TCHost>>(u"DHost"_s); }
TObjectDialog<TCUser> *DUser() { return Registered<TObjectDialog<TCUser>>(u"DUser"_s); }
TVariableDialog *DVariable() { return Registered<TVariableDialog>(u"DVariable"_s); }
TServerDialog *DServer() { return Registered<TServerDialog>(u"DServer"_s); }
TStatementDialog *DStatement() { return Registered<TStatementDialog>(u"DStatement"_s); }
TQuickFilterDialog *DQuickFilter() { return Registered<TQuickFilterDialog>(u"DQuickFilter"_s); }
TGotoDialog *DGoto() { return Registered<TGotoDialog>(u"DGoto"_s); }
TBookmarkDialog *DBookmark() { return Registered<TBookmarkDialog>(u"DBookmark"_s); }

void RegisterClientDialogs()
{
    // The name is tested first, so an earlier registration stays and its factory is not replaced.
    const auto keep = [](const QString &name, TDialogFactory factory) {
        if (!DialogRegistered(name))
            RegisterDialog(name, std::move(factory));
    };
    // The names must match the strings in the accessors above, and each class must derive from the
    // accessor's interface, or Registered returns null for it.
    keep(u"DQuickFilter"_s, MainWindowDialog<TDQuickFilter>());
    keep(u"DGoto"_s, MainWindowDialog<TDGoto>());
    keep(u"DBookmark"_s, MainWindowDialog<TDBookmark>());
    keep(u"DStatement"_s, MainWindowDialog<TDStatement>());
}

} // namespace vx
