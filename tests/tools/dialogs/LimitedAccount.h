#pragma once

// An account that sees only the databases given to it, so that a session-wide run stays in the
// test's own databases, and whose threads on the server can be counted.

#include "tests/support/TestServer.h"

#include <QRandomGenerator>

namespace vx::test {

class LimitedAccount {
public:
    explicit LimitedAccount(const QStringList &databases)
        : name_(QStringLiteral("vx_ts_%1").arg(QRandomGenerator::global()->generate() % 1000000))
    {
        side_.Query(QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY 'ts'").arg(name_));
        side_.Query(QStringLiteral("GRANT RELOAD ON *.* TO '%1'@'%'").arg(name_));
        for (const QString &database : databases)
            side_.Query(QStringLiteral("GRANT ALL ON `%1`.* TO '%2'@'%'").arg(database, name_));
    }
    ~LimitedAccount() { side_.Query(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(name_)); }
    const QString &Name() const { return name_; }
    int Threads()
    {
        return side_
            .Value(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = '%1'").arg(name_))
            .toInt();
    }

private:
    SideConnection side_;
    QString name_;
};

} // namespace vx::test
