#pragma once

// Connections to the test server through each of the three providers: the client library,
// the built-in client and the HTTP tunnel (the relay served by php -S for the whole test
// program). A provider that cannot be reached fails the test; nothing here skips.

#include "tests/access/ConnectionFixture.h"
#include "tests/access/tunnel/RelayServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vx::test {

inline const Relay &SharedRelay()
{
    // Started on first use, stopped when the test program exits.
    static const Relay relay;
    return relay;
}

inline const char *ProviderName(TMySQLLibraryType type)
{
    switch (type) {
    case ltDLL: return "Library";
    case ltDirect: return "BuiltIn";
    case ltPHP: return "Tunnel";
    }
    return "Unknown";
}

// A connection through this provider, not yet opened.
inline std::unique_ptr<TMySQLConnection> NewProviderConnection(TMySQLLibraryType type)
{
    auto connection = NewTestConnection();
    connection->SetLibraryType(type);
    if (type == ltDirect)
        connection->LibraryName.clear();
    else if (type == ltPHP)
        connection->LibraryName = QString::fromUtf8(SharedRelay().Url());
    return connection;
}

// A test run once per provider, with a database of its own and a connection opened on it.
class ProviderTest : public ::testing::TestWithParam<TMySQLLibraryType> {
protected:
    void SetUp() override
    {
        connection = NewProviderConnection(GetParam());
        connection->SetDatabaseName(db.Name());
        connection->Open();
        ASSERT_TRUE(connection->Connected()) << ProviderName(GetParam());
        ASSERT_EQ(connection->Lib()->LibraryType, GetParam());
    }
    TestDatabase db;
    std::unique_ptr<TMySQLConnection> connection;
};

inline std::string ProviderParamName(const ::testing::TestParamInfo<TMySQLLibraryType> &info)
{
    return ProviderName(info.param);
}

#define VX_INSTANTIATE_FOR_EVERY_PROVIDER(suite)                                                              \
    INSTANTIATE_TEST_SUITE_P(Providers, suite, ::testing::Values(vx::ltDLL, vx::ltDirect, vx::ltPHP), \
                             vx::test::ProviderParamName)

} // namespace vx::test
