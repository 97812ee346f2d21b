#include "model/Routines.h"

namespace vx {

TCRoutines::TCRoutines(TCDatabase *database) : Database(database) {}
TCRoutines::~TCRoutines() = default;
void TCRoutines::Add(const TCRoutine &) {}
void TCRoutines::Assign(const TCRoutines &) {}
void TCRoutines::Clear() { routines_.clear(); }
bool TCRoutines::ReadSources() { return false; }
int TCRoutines::Count() { return int(routines_.size()); }

} // namespace vx
