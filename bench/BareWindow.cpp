// The start-up benchmark's peer: a bare Qt program showing an empty main window of the given size.

#include "app/client/FirstPaintProbe.h"

#include <QApplication>
#include <QMainWindow>

#include <cstdlib>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    if (argc >= 3)
        window.resize(std::atoi(argv[1]), std::atoi(argv[2]));
    vx::TFirstPaintProbe::Install(&window);
    window.show();
    return application.exec();
}
