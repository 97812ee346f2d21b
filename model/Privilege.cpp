#include "model/Privilege.h"

#include <array>

namespace vx {

namespace {

const std::array<TCPrivilegeInfo, PrivilegeCount> kPrivileges = {{
    {u"ALTER", 0, false},
    {u"ALTER ROUTINE", 50003, false},
    {u"CREATE", 0, false},
    {u"CREATE TEMPORARY TABLES", 40002, false},
    {u"CREATE ROUTINE", 50003, false},
    {u"CREATE USER", 50003, false},
    {u"CREATE VIEW", 50001, false},
    {u"DELETE", 0, false},
    {u"DROP", 0, false},
    {u"EVENT", 50106, false},
    {u"EXECUTE", 0, false},
    {u"FILE", 0, false},
    {u"GRANT OPTION", 0, false},
    {u"INDEX", 0, false},
    {u"INSERT", 0, true},
    {u"LOCK TABLES", 40002, false},
    {u"PROCESS", 0, false},
    {u"REFERENCES", 0, true},
    {u"RELOAD", 0, false},
    {u"REPLICATION CLIENT", 40002, false},
    {u"REPLICATION SLAVE", 40002, false},
    {u"SELECT", 0, true},
    {u"SHOW DATABASES", 40002, false},
    {u"SHOW VIEW", 50001, false},
    {u"SHUTDOWN", 0, false},
    {u"SUPER", 0, false},
    {u"TRIGGER", 50106, false},
    {u"UPDATE", 0, true},
}};

} // namespace

const TCPrivilegeInfo &PrivilegeInfo(TCPrivilege privilege) { return kPrivileges.at(privilege); }

bool PrivilegeKnown(TCPrivilege privilege, int serverVersion) { return serverVersion >= PrivilegeInfo(privilege).Gate; }

TCPrivilege PrivilegeByKeyword(QStringView keyword)
{
    for (int i = 0; i < PrivilegeCount; ++i)
        if (kPrivileges[size_t(i)].Keyword == keyword)
            return TCPrivilege(i);
    return PrivilegeCount;
}

} // namespace vx
