#include "model/Database.h"
#include "model/Function.h"
#include "model/Procedure.h"

namespace vx {

bool TCDatabase::UpdateRoutine(TCRoutine *, TCRoutine &) { return false; }
bool TCDatabase::AddRoutine(TCRoutine &) { return false; }
bool TCDatabase::CloneRoutine(TCRoutine &, const QString &) { return false; }
bool TCDatabase::DeleteRoutine(TCRoutine *) { return false; }
bool TCDatabase::DeleteRoutines(TCRoutineType, const QStringList &) { return false; }
TCProcedure *TCDatabase::ProcedureByName(const QString &) { return nullptr; }
TCFunction *TCDatabase::FunctionByName(const QString &) { return nullptr; }

} // namespace vx
