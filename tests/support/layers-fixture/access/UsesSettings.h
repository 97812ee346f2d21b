#include "access/Errors.h"
#include "settings/Preferences.h"
#include <QString>
