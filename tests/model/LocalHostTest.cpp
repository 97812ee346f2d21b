/*
 * Checks IsLocalHost against fixed names and addresses, then against the addresses the running
 * machine's interfaces carry.
 */
#include "model/LocalHost.h"

#include <QSysInfo>

#include <arpa/inet.h>
#include <ifaddrs.h>

#include <gtest/gtest.h>

namespace {

using namespace vx;
using namespace Qt::StringLiterals;

TEST(LocalHostTest, LoopbackOwnAndForeignHosts)
{
    // The whole 127 block is loopback, so any address in it is local, while the one starting with
    // 128 lies just past its end. An empty host counts as local too.
    const struct {
        QString host;
        bool local;
    } cases[] = {
        {QString(), true},         {u"LOCALHOST"_s, true},   {u"."_s, true},          {u"127.0.0.1"_s, true},
        {u"127.8.9.10"_s, true},   {u"::1"_s, true},         {u"0:0:0:0:0:0:0:1"_s, true},
        {u"::ffff:127.0.0.1"_s, true}, {u"192.0.2.1"_s, false}, {u"2001:db8::1"_s, false}, {u"128.0.0.1"_s, false},
        {QSysInfo::machineHostName().toUpper(), true},
    };
    for (int round = 0; round < 2; ++round) // the second round answers from the cache
        for (const auto &c : cases)
            EXPECT_EQ(IsLocalHost(c.host), c.local) << c.host.toStdString();
}

TEST(LocalHostTest, TheMachinesOwnAddressesAreLocal)
{
    ifaddrs *list = nullptr;
    ASSERT_EQ(getifaddrs(&list), 0);
    int checked = 0;
    // An interface can come without an address, so the pointer is tested before the family is
    // read.
    for (const ifaddrs *i = list; i; i = i->ifa_next)
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET) {
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(i->ifa_addr)->sin_addr, text, sizeof text);
            EXPECT_TRUE(IsLocalHost(QString::fromLatin1(text))) << text;
            ++checked;
        }
    freeifaddrs(list);
    // Without this the test would pass on a machine where the loop checked nothing.
    EXPECT_GT(checked, 0);
}

} // namespace
