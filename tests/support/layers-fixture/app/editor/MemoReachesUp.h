// A widget room that reaches up to a pane and beside it to the grid.
#include "app/panes/EditorPane.h"
#include "app/grid/DBMySQLGrid.h"
