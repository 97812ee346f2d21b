/*
 * Answers what a privilege is called, which servers know it and where it may be given, all from
 * one constant table. The enum value is the index into that table, in both directions.
 */
#include "model/Privilege.h"

#include <array>

namespace vx {

namespace {

// The rows must stand in the order of TCPrivilege. A row too few still compiles and leaves an
// empty keyword at the end, with every privilege behind the gap reading its neighbour's row.
const std::array<TCPrivilegeInfo, PrivilegeCount> kPrivileges = {{
    {u"ALTER", 0, false, psTable},
    {u"ALTER ROUTINE", 50003, false, psDatabase},
    {u"CREATE", 0, false, psTable},
    {u"CREATE TEMPORARY TABLES", 40002, false, psDatabase},
    {u"CREATE ROUTINE", 50003, false, psDatabase},
    {u"CREATE USER", 50003, false, psGlobal},
    {u"CREATE VIEW", 50001, false, psTable},
    {u"DELETE", 0, false, psTable},
    {u"DROP", 0, false, psTable},
    {u"EVENT", 50106, false, psDatabase},
    {u"EXECUTE", 0, false, psDatabase},
    {u"FILE", 0, false, psGlobal},
    {u"GRANT OPTION", 0, false, psTable},
    {u"INDEX", 0, false, psTable},
    {u"INSERT", 0, true, psColumn},
    {u"LOCK TABLES", 40002, false, psDatabase},
    {u"PROCESS", 0, false, psGlobal},
    {u"REFERENCES", 0, true, psColumn},
    {u"RELOAD", 0, false, psGlobal},
    {u"REPLICATION CLIENT", 40002, false, psGlobal},
    {u"REPLICATION SLAVE", 40002, false, psGlobal},
    {u"SELECT", 0, true, psColumn},
    {u"SHOW DATABASES", 40002, false, psGlobal},
    {u"SHOW VIEW", 50001, false, psTable},
    {u"SHUTDOWN", 0, false, psGlobal},
    {u"SUPER", 0, false, psGlobal},
    {u"TRIGGER", 50106, false, psTable},
    {u"UPDATE", 0, true, psColumn},
}};

} // namespace

// PrivilegeCount is no valid argument: at() throws std::out_of_range for it, so a result of
// PrivilegeByKeyword must be checked first.
const TCPrivilegeInfo &PrivilegeInfo(TCPrivilege privilege) { return kPrivileges.at(privilege); }

bool PrivilegeKnown(TCPrivilege privilege, int serverVersion) { return serverVersion >= PrivilegeInfo(privilege).Gate; }

TCPrivilege PrivilegeByKeyword(QStringView keyword, int serverVersion)
{
    // From 10.5.2 on the server prints REPLICATION CLIENT by its new name.
    if (serverVersion >= 100502 && keyword == u"BINLOG MONITOR")
        return prReplicationClient;
    // The match is exact, and Gate is not looked at: EVENT is found for version 0 too.
    for (int i = 0; i < PrivilegeCount; ++i)
        if (kPrivileges[size_t(i)].Keyword == keyword)
            return TCPrivilege(i);
    return PrivilegeCount;
}

// Scopes count up from the widest: SELECT (psColumn, 3) passes for psTable (2), FILE (psGlobal, 0)
// fails for psDatabase (1).
bool PrivilegeAtScope(TCPrivilege privilege, TCPrivilegeScope scope) { return PrivilegeInfo(privilege).Scope >= scope; }

} // namespace vx
