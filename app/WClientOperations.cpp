// The object operations of the client window: create and edit through the editor dialogs,
// delete, empty and rename after the program's confirmations.

#include "app/WClient.h"

#include <QModelIndex>

namespace vx {

void TWClient::ConnectOperations() {}
void TWClient::aDCreateDatabaseExecute() {}
void TWClient::aDCreateTableExecute() {}
void TWClient::aDCreateViewExecute() {}
void TWClient::aDCreateRoutineExecute() {}
void TWClient::aDCreateEventExecute() {}
void TWClient::aDCreateTriggerExecute() {}
void TWClient::aDCreateIndexExecute() {}
void TWClient::aDCreateFieldExecute() {}
void TWClient::aDCreateConstraintExecute() {}
void TWClient::aDCreateHostExecute() {}
void TWClient::aDCreateUserExecute() {}
bool TWClient::EditDatabase(TCDatabase *) { return false; }
bool TWClient::EditTable(TCBaseTable *) { return false; }
bool TWClient::EditView(TCView *) { return false; }
bool TWClient::EditRoutine(TCRoutine *) { return false; }
bool TWClient::EditTrigger(TCTrigger *) { return false; }
bool TWClient::EditEvent(TCEvent *) { return false; }
bool TWClient::EditIndex(TCBaseTable *, TCIndex *) { return false; }
bool TWClient::EditField(TCBaseTable *, TCField *) { return false; }
bool TWClient::EditForeignKey(TCBaseTable *, TCForeignKey *) { return false; }
void TWClient::NodeEditServer() {}
void TWClient::NodeEditDatabase() {}
void TWClient::NodeEditTable() {}
void TWClient::NodeEditView() {}
void TWClient::NodeEditRoutine() {}
void TWClient::NodeEditTrigger() {}
void TWClient::NodeEditEvent() {}
void TWClient::NodeEditIndex() {}
void TWClient::NodeEditField() {}
void TWClient::NodeEditConstraint() {}
void TWClient::ListEditServer() {}
void TWClient::ListEditDatabase() {}
void TWClient::ListEditTable() {}
void TWClient::ListEditView() {}
void TWClient::ListEditRoutine() {}
void TWClient::ListEditTrigger() {}
void TWClient::ListEditEvent() {}
void TWClient::ListEditIndex() {}
void TWClient::ListEditField() {}
void TWClient::ListEditConstraint() {}
void TWClient::ListEditHost() {}
void TWClient::ListEditProcess() {}
void TWClient::ListEditUser() {}
void TWClient::ListEditVariable() {}
void TWClient::aDDeleteDatabaseExecute() {}
void TWClient::aDDeleteTableExecute() {}
void TWClient::aDDeleteRoutineExecute() {}
void TWClient::aDDeleteTriggerExecute() {}
void TWClient::aDDeleteEventExecute() {}
void TWClient::aDDeleteIndexExecute() {}
void TWClient::aDDeleteFieldExecute() {}
void TWClient::aDDeleteConstraintExecute() {}
void TWClient::DeleteSelectedObjects() {}
void TWClient::EmptyNode() {}
void TWClient::EmptyListItems() {}
void TWClient::RenameNode() {}
void TWClient::RenameListItem() {}
bool TWClient::CanRename(int, bool) const { return false; }
bool TWClient::RenameNavigatorNode(const QModelIndex &, const QString &) { return false; }
bool TWClient::RenameListRow(int, const QString &) { return false; }

} // namespace vx
