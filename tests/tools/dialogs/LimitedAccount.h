#pragma once

// A server account of the wizards' tests that sees only the databases given to it, so that a
// session-wide run stays in the test's own databases; dropped when the test ends.

#include "tests/support/TestServer.h"

#include <QRandomGenerator>
#include <QStringList>

namespace vx::test {

class LimitedAccount {
public:
    // grants: further privileges, such as "RELOAD ON *.*".
    explicit LimitedAccount(const QStringList &databases, const QStringList &grants = {})
        : name_(QStringLiteral("vx_wz_%1").arg(QRandomGenerator::global()->generate() % 1000000))
    {
        side_.Query(QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY '%2'").arg(name_, Password()));
        for (const QString &grant : grants)
            side_.Query(QStringLiteral("GRANT %1 TO '%2'@'%'").arg(grant, name_));
        for (const QString &database : databases)
            side_.Query(QStringLiteral("GRANT ALL ON `%1`.* TO '%2'@'%'").arg(database, name_));
    }
    ~LimitedAccount() { side_.Query(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(name_)); }
    LimitedAccount(const LimitedAccount &) = delete;
    LimitedAccount &operator=(const LimitedAccount &) = delete;

    const QString &Name() const { return name_; }
    static QString Password() { return QStringLiteral("wz"); }
    // The account's sessions on the server now.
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
