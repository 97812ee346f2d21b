// A room uses the rooms of the floors below it.
#include "app/grid/DataGridModel.h"
#include "app/dialogs/DGoto.h"
#include "app/editor/SQLMemo.h"
