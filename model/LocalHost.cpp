/*
 * Decides whether a host text means this machine, trying the cheapest test first: fixed spellings
 * and the machine's name, then a remembered answer, then a lookup. The lookup compares each
 * resulting address with the loopback ranges and with the addresses of the network interfaces, all
 * as text. The remembered answers are shared by all callers and guarded by a mutex.
 */
#include "model/LocalHost.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSysInfo>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <sys/socket.h>

namespace vx {

namespace {

// An address as text, and whether it is a loopback address.
QString AddressText(const sockaddr *address, bool &loopback)
{
    char text[INET6_ADDRSTRLEN] = {};
    loopback = false;
    if (address->sa_family == AF_INET) {
        const in_addr &v4 = reinterpret_cast<const sockaddr_in *>(address)->sin_addr;
        loopback = (ntohl(v4.s_addr) >> 24) == 127;
        inet_ntop(AF_INET, &v4, text, sizeof text);
    } else if (address->sa_family == AF_INET6) {
        const in6_addr &v6 = reinterpret_cast<const sockaddr_in6 *>(address)->sin6_addr;
        loopback = IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
        inet_ntop(AF_INET6, &v6, text, sizeof text);
    } else {
        // Interfaces also report other address families; empty text makes OwnAddresses pass over
        // them.
        return {};
    }
    return QString::fromLatin1(text);
}

QSet<QString> OwnAddresses()
{
    QSet<QString> own;
    ifaddrs *list = nullptr;
    // Without the interface list the set is empty, and only loopback addresses still count as
    // local.
    if (getifaddrs(&list) != 0)
        return own;
    for (const ifaddrs *i = list; i; i = i->ifa_next)
        if (i->ifa_addr) {
            bool loopback;
            const QString text = AddressText(i->ifa_addr, loopback);
            if (!text.isEmpty())
                own.insert(text);
        }
    freeifaddrs(list);
    return own;
}

bool Resolves(const QString &name, bool numericOnly)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // A numeric address is only parsed, so no name server is asked about it.
    hints.ai_flags = numericOnly ? AI_NUMERICHOST : 0;
    addrinfo *result = nullptr;
    if (getaddrinfo(name.toUtf8().constData(), nullptr, &hints, &result) != 0)
        return false;
    const QSet<QString> own = OwnAddresses();
    bool local = false;
    // One local address among the results is enough, and the loop stops there.
    for (const addrinfo *a = result; a && !local; a = a->ai_next) {
        bool loopback;
        const QString text = AddressText(a->ai_addr, loopback);
        local = loopback || own.contains(text);
    }
    freeaddrinfo(result);
    return local;
}

bool IsNumericAddress(const QString &name)
{
    const QByteArray latin = name.toLatin1();
    in_addr v4{};
    in6_addr v6{};
    return inet_pton(AF_INET, latin.constData(), &v4) == 1 || inet_pton(AF_INET6, latin.constData(), &v6) == 1;
}

} // namespace

bool IsLocalHost(const QString &host)
{
    // Trimmed and in lower case, so that different spellings of a host share one cached answer.
    const QString name = host.trimmed().toLower();
    if (name.isEmpty() || name == QLatin1String("localhost") || name == QLatin1String(".")
        || name == QSysInfo::machineHostName().toLower())
        return true;
    static QMutex mutex;
    static QHash<QString, bool> answers;
    {
        // The lock ends with this block, so a slow lookup below does not hold up callers asking
        // about other hosts.
        QMutexLocker lock(&mutex);
        const auto known = answers.constFind(name);
        if (known != answers.constEnd())
            return *known;
    }
    const bool local = Resolves(name, IsNumericAddress(name));
    QMutexLocker lock(&mutex);
    answers.insert(name, local);
    return local;
}

} // namespace vx
