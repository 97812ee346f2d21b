#include "settings/Preferences.h"
#include <QWidget>
#include <QtWidgets/QDialog>
