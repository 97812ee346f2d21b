#include "app/Program.h"

namespace vx {

int RunProgram(int, char **)
{
    return 0;
}

} // namespace vx
