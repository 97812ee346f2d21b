#pragma once

// The registered editor dialogs by form name; nullptr when no library registered one (the
// action then does nothing).

#include "app/navigator/ObjectDialog.h"
#include "app/navigator/ObjectDialogBookmark.h"
#include "app/navigator/ObjectDialogGoto.h"
#include "app/navigator/ObjectDialogQuickFilter.h"
#include "app/navigator/ObjectDialogServer.h"
#include "app/navigator/ObjectDialogStatement.h"
#include "app/navigator/ObjectDialogTable.h"
#include "app/navigator/ObjectDialogVariable.h"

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
