#pragma once

// The registered editor dialogs by form name; nullptr when no library registered one (the
// action then does nothing).

#include "app/ObjectDialog.h"
#include "app/ObjectDialogBookmark.h"
#include "app/ObjectDialogGoto.h"
#include "app/ObjectDialogQuickFilter.h"
#include "app/ObjectDialogServer.h"
#include "app/ObjectDialogStatement.h"
#include "app/ObjectDialogTable.h"
#include "app/ObjectDialogVariable.h"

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
