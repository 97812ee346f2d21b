#include "app/Program.h"

int main(int argc, char **argv)
{
    return vx::RunProgram(argc, argv);
}
