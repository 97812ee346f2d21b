/*
 * Program entry: hands the arguments to RunProgram and returns its exit code.
 */
#include "app/mainwindow/Program.h"

int main(int argc, char **argv)
{
    return vx::RunProgram(argc, argv);
}
