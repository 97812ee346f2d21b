#include <QByteArray>
#include <QWidget>
