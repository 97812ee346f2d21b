/*
 * Holds the one pointer that SetProgramServices stores and ProgramServices returns, without owning
 * it.
 */
#include "app/base/ProgramServices.h"

namespace vx {

namespace {

TProgramServices *services = nullptr;

} // namespace

TProgramServices *ProgramServices() { return services; }

void SetProgramServices(TProgramServices *value) { services = value; }

} // namespace vx
