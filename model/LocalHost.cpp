#include "model/LocalHost.h"

#include <QSysInfo>

#include <arpa/inet.h>

namespace vx {

bool IsLocalHost(const QString &host)
{
    const QString name = host.trimmed().toLower();
    if (name.isEmpty() || name == QLatin1String("localhost") || name == QLatin1String("."))
        return true;
    const QByteArray latin = name.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, latin.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, latin.constData(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6);
    return name == QSysInfo::machineHostName().toLower();
}

} // namespace vx
