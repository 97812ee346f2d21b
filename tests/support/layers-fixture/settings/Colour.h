#include "resources/BuiltInTexts.h"
#include <QDomDocument>
#include <QtGui/QColor>
