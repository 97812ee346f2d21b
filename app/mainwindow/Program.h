#pragma once

namespace vx {

// The program: hands a start without parameters to a running instance, or runs the main
// window until it closes. The process's exit code.
int RunProgram(int argc, char **argv);

} // namespace vx
