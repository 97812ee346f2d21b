// A pane's own parts include its header.
#include "app/panes/FramePane.h"
