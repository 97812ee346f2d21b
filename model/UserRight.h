#pragma once

// One right of an account: its privileges on one object (global, database, table or column)
// for one host, and for a global right the host's limits and authentication.

#include "model/Privilege.h"

#include <QString>
#include <QStringList>

#include <array>

namespace vx {

class TCUserRight {
public:
    TCUserRight() = default;
    // Only the object, the host, the privileges and the limits; passwords and authentication
    // stay as they are.
    void Assign(const TCUserRight &source);
    // The object, e.g. "db.table.column" or "<All>", then " (host)" for a host.
    QString GetCaption() const;

    bool Has(TCPrivilege privilege) const { return Privileges[privilege]; }

    // MAX_CONNECTIONS_PER_HOUR; 0 no limit, as all limits.
    quint64 MaxConnections = 0;
    // Empty for a global right.
    QString Database;
    // The column of a column right.
    QString Field;
    // Empty: any host ("%").
    QString Host;
    // A password typed for this host's account; empty when unchanged.
    QString NewPassword;
    quint64 MaxQueries = 0;
    // From IDENTIFIED BY PASSWORD.
    QString PasswordHash;
    // Empty for global and database rights.
    QString Table;
    quint64 MaxUpdates = 0;
    // Negative values are the server's to mean.
    qint64 MaxUserConnections = 0;
    // From IDENTIFIED VIA (or WITH) plugin [USING (or AS) '...'].
    QString Plugin;
    QString AuthString;
    std::array<bool, PrivilegeCount> Privileges{};
    // Read as ALL PRIVILEGES: while every flag of the object's scope stays set, it is given as
    // ALL, with the privileges the model has no flag for.
    bool All = false;
    // What the model has no flag for, as the server wrote it: privileges ("DELETE HISTORY"),
    // and, on a global right, clauses such as "REQUIRE SSL", "MAX_STATEMENT_TIME 1.5" or a
    // further "OR plugin" of the authentication.
    QStringList OtherPrivileges;
    QStringList OtherOptions;
};

} // namespace vx
