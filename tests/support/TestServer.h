#pragma once

// Where the tests find their server: the VX_TEST_* variables of the environment, else the
// file that the server fixture wrote (VX_TEST_SERVER_ENV).

#include "tests/support/TestSupport.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vx::test {

struct ServerAddress {
    QString Host;
    quint16 Port = 3306;
    QString Socket;
    QString User;
    QString Password;
    QString CAFile; // signs the server's TLS certificate
};

const ServerAddress &TestServer();

// A second, independent line to the server (the client library linked directly), for
// setting up fixtures and checking what really reached the server.
class SideConnection {
public:
    SideConnection();
    ~SideConnection();
    SideConnection(const SideConnection &) = delete;
    SideConnection &operator=(const SideConnection &) = delete;

    // Runs a statement; raises std::runtime_error on an error. Rows of the last result as
    // texts (NULL as a null QString).
    std::vector<QStringList> Query(const QString &sql);
    QString Value(const QString &sql); // first column of the first row

private:
    void *mysql_;
};

// A database of the test's own, dropped when the test ends.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    const QString &Name() const { return name_; }

private:
    QString name_;
};

} // namespace vx::test
