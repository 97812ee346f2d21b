// A pane that reaches into its window and into another pane, and a window part that may.
#include "app/base/ActionBinder.h"
#include "app/client/WClient.h"
#include "app/panes/OtherPane.h"
