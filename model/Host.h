#pragma once

// One row of mysql.host, where the server still has and uses that table: a host, a database
// and the privileges that row grants.

#include <QString>

#include <array>

namespace vx {

class TCConnection;
class TCHosts;

// The privilege columns of a host row, in the order the model keeps them.
enum TCHostPrivilege : quint8 {
    hpAlter,
    hpCreate,
    hpCreateTmpTable,
    hpCreateView,
    hpDelete,
    hpDrop,
    hpGrant,
    hpIndex,
    hpInsert,
    hpLockTables,
    hpReferences,
    hpSelect,
    hpShowView,
    hpUpdate,
    hpCount
};

class TCHost {
public:
    explicit TCHost(TCHosts *hosts);
    virtual ~TCHost();
    TCHost(const TCHost &) = delete;
    TCHost &operator=(const TCHost &) = delete;

    // The column of a privilege ("Alter_priv", ...).
    static QString PrivilegeColumn(TCHostPrivilege privilege);

    TCHosts *Hosts;
    // Empty: any host.
    QString Host;
    QString Db;
    std::array<bool, hpCount> Privileges{};

    // Copies the owner, host, database and privileges.
    virtual void Assign(const TCHost &source);
    // The host, or "<All Hosts>" (in the user's language) for the empty host.
    QString GetCaption() const;
    // The row as it is on the server, as an INSERT statement (NULL as NULL); empty for the empty
    // host and when the row cannot be read.
    QString GetSource() const;
};

// "<All Hosts>" in the user's language: the caption of the empty host.
QString AllHostsCaption(TCConnection *connection);

// The row of that host and database as an INSERT statement (NULL as NULL), with the host column
// set to newHost when one is given; empty when the row cannot be read.
QString HostRowSource(TCConnection &connection, const QString &host, const QString &db, const QString *newHost);

} // namespace vx
