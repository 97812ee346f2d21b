#include "access/MySQLConnection.h"
#include "settings/Messages.h"
#include "settings/forms/Forms_Ext.h"
#include "app/Main.h"
#include <QIcon>
#include <vector>
