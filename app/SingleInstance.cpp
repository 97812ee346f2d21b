// Placeholder bodies so the program links; the single instance's own implementation replaces
// this file.
#include "app/SingleInstance.h"

namespace vx {

TSingleInstance::TSingleInstance(QObject *parent) : QObject(parent) {}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::DefaultServerName()
{
    const QByteArray name = qgetenv("VX_INSTANCE_NAME");
    return name.isEmpty() ? QStringLiteral("vellomarix") : QString::fromLocal8Bit(name);
}

bool TSingleInstance::HandOver(const QString &, const QString &)
{
    return false;
}

bool TSingleInstance::Listen(const QString &)
{
    return true;
}

} // namespace vx
