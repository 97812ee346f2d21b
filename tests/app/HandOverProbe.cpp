// Stands in for a second start of the program: hands a text over ("send [text]"; exit 0 when
// it was taken, 3 when no instance listens) or listens like an instance ("listen"; prints
// "listening" once it does and "received:<text>" for each text, until it is killed).

#include "app/mainwindow/SingleInstance.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("send"))
        return vx::TSingleInstance::HandOver(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString()) ? 0 : 3;
    if (mode != QLatin1String("listen"))
        return 2;

    QCoreApplication app(argc, argv);
    vx::TSingleInstance instance;
    instance.OnReceived = [](const QString &text) {
        std::printf("received:%s\n", text.toUtf8().constData());
        std::fflush(stdout);
    };
    if (!instance.Listen())
        return 4;
    std::printf("listening\n");
    std::fflush(stdout);
    return app.exec();
}
