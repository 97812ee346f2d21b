// A pane that reaches into its window, and a window part that may.
#include "app/ActionBinder.h"
#include "app/WClient.h"
