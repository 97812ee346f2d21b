// The client window's frame reaching up to a launcher, which stands above it.
#include "app/launchers/ExportLauncher.h"
