// Prints the machine key number, so tests can compare it across processes.
#include "settings/PasswordCipher.h"

#include <cstdio>

int main()
{
    std::printf("%llu\n", static_cast<unsigned long long>(vx::MachineKeyNumber()));
    return 0;
}
