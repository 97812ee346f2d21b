#pragma once

// The registered editor dialogs by form name; nullptr when no library registered one (the
// action then does nothing).

#include "app/base/ObjectDialog.h"
#include "app/base/ObjectDialogBookmark.h"
#include "app/base/ObjectDialogGoto.h"
#include "app/base/ObjectDialogQuickFilter.h"
#include "app/base/ObjectDialogServer.h"
#include "app/base/ObjectDialogStatement.h"
#include "app/base/ObjectDialogTable.h"
#include "app/base/ObjectDialogVariable.h"

namespace vx {

class TCEvent;
class TCField;
class TCForeignKey;
class TCHost;
class TCIndex;
class TCRoutine;
class TCTrigger;
class TCUser;
class TCView;

TObjectDialog<TCDatabase> *DDatabase();
TTableDialog *DTable();
TObjectDialog<TCView> *DView();
TObjectDialog<TCRoutine> *DRoutine();
TObjectDialog<TCEvent> *DEvent();
TObjectDialog<TCTrigger> *DTrigger();
TObjectDialog<TCIndex> *DIndex();
TObjectDialog<TCField> *DField();
TObjectDialog<TCForeignKey> *DConstraint();
TObjectDialog<TCHost> *DHost();
TObjectDialog<TCUser> *DUser();
TVariableDialog *DVariable();
TServerDialog *DServer();
TStatementDialog *DStatement();
TQuickFilterDialog *DQuickFilter();
TGotoDialog *DGoto();
TBookmarkDialog *DBookmark();

// The client window's own small dialogs (go to, quick filter, bookmark, statement), each unless
// one is registered under its name already.
void RegisterClientDialogs();

} // namespace vx
