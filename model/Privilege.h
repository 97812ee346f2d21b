#pragma once

// The privileges an account's right holds as flags: their SQL keywords, which carry a column
// list, and from which server version on the server knows them. The grants parser and the
// statement builders read this one table.

#include <QStringView>

namespace vx {

enum TCPrivilege : quint8 {
    prAlter,
    prAlterRoutine,
    prCreate,
    prCreateTemporaryTables,
    prCreateRoutine,
    prCreateUser,
    prCreateView,
    prDelete,
    prDrop,
    prEvent,
    prExecute,
    prFile,
    prGrantOption,
    prIndex,
    prInsert,
    prLockTables,
    prProcess,
    prReferences,
    prReload,
    prReplicationClient,
    prReplicationSlave,
    prSelect,
    prShowDatabases,
    prShowView,
    prShutdown,
    prSuper,
    prTrigger,
    prUpdate,
    PrivilegeCount
};

// The objects a privilege may be given on, widest first: a privilege of a scope may be given on
// that scope and every wider one.
enum TCPrivilegeScope : quint8 { psGlobal, psDatabase, psTable, psColumn };

struct TCPrivilegeInfo {
    // Upper case, words separated by one blank.
    QStringView Keyword;
    // The lowest server version number that knows it; 0 for every server.
    int Gate;
    // GRANT may give it on single columns.
    bool Columns;
    // The narrowest object it may be given on.
    TCPrivilegeScope Scope;
};

const TCPrivilegeInfo &PrivilegeInfo(TCPrivilege privilege);
// Whether a server of that version knows the privilege.
bool PrivilegeKnown(TCPrivilege privilege, int serverVersion);
// The privilege of a keyword in upper case with single blanks, as a server of that version
// prints it; PrivilegeCount for none.
TCPrivilege PrivilegeByKeyword(QStringView keyword, int serverVersion = 0);
// Whether the privilege may be given on an object of that scope.
bool PrivilegeAtScope(TCPrivilege privilege, TCPrivilegeScope scope);

} // namespace vx
