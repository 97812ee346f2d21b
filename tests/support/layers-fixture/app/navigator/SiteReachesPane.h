// The navigator reaching up to the pane that shows it.
#include "app/panes/NavigatorPane.h"
