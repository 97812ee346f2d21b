// The base room reaching the main window, which stands on top.
#include "app/mainwindow/WMain.h"
