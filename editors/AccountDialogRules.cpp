/*
 * Decides what the account dialogs may offer and accept, working on plain values without touching
 * a widget. Privilege questions go to the model's privilege table by scope, and a right's scope
 * follows from which of its names are filled, which the overlap test builds on. The OK checks
 * refuse missing names, invalid limits and duplicates, comparing names without regard to case.
 * Apart from one constant table nothing is kept between calls, so they can run in any order.
 */
#include "editors/AccountDialogRules.h"

#include "model/UserRight.h"

namespace vx {

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<TPrivilegeBox> &PrivilegeBoxes()
{
    static const std::vector<TPrivilegeBox> boxes = {
        {prAlter, u"FAlter", 313},
        {prAlterRoutine, u"FAlterRoutine", 766},
        {prCreate, u"FCreate", 311},
        {prCreateTemporaryTables, u"FCreateTempTable", 318},
        {prCreateRoutine, u"FCreateRoutine", 765},
        {prCreateUser, u"FCreateUser", 767},
        {prCreateView, u"FCreateView", 763},
        {prDelete, u"FDelete", 310},
        {prDrop, u"FDrop", 312},
        {prEvent, u"FEvent", 809},
        {prExecute, u"FExecute", 317},
        {prFile, u"FFile", 324},
        {prGrantOption, u"FGrant", 332},
        {prIndex, u"FIndex", 314},
        {prInsert, u"FInsert", 308},
        {prLockTables, u"FLockTable", 316},
        {prProcess, u"FProcess", 320},
        {prReferences, u"FReferences", 315},
        {prReload, u"FReload", 321},
        {prReplicationClient, u"FReplClient", 325},
        {prReplicationSlave, u"FReplSlave", 326},
        {prSelect, u"FSelect", 307},
        {prShowDatabases, u"FShowDatabase", 319},
        {prShowView, u"FShowView", 764},
        {prShutdown, u"FShutdown", 323},
        {prSuper, u"FSuper", 322},
        {prTrigger, u"FTrigger", 810},
        {prUpdate, u"FUpdate", 309},
    };
    return boxes;
}

// The scopes come from the server's own grant tables (the model's privilege table), so that a
// privilege the server holds on a table or database is offered there and never dropped unseen.
bool PrivilegeBoxEnabled(TCPrivilege privilege, TCPrivilegeScope scope, int serverVersion)
{
    // Both must hold: a privilege this server version lacks stays off even where its scope would
    // fit.
    return PrivilegeKnown(privilege, serverVersion) && PrivilegeAtScope(privilege, scope);
}

bool PrivilegeStoredAt(TCPrivilege privilege, TCPrivilegeScope scope) { return PrivilegeAtScope(privilege, scope); }

// A tick counts only at a scope that stores the privilege; elsewhere it is dropped.
bool PrivilegeKept(bool ticked, TCPrivilege privilege, TCPrivilegeScope scope)
{
    return ticked && PrivilegeStoredAt(privilege, scope);
}

// The narrowest name filled decides. A column's right also names its table, so Field must be asked
// first or it would pass for psTable.
TCPrivilegeScope RightScope(const TCUserRight &right)
{
    if (!right.Field.isEmpty())
        return psColumn;
    if (!right.Table.isEmpty())
        return psTable;
    return right.Database.isEmpty() ? psGlobal : psDatabase;
}

// The privileges themselves are not compared. Rights on a database and on a table in it do not
// overlap, as their scopes differ.
bool RightsOverlap(const TCUserRight &a, const TCUserRight &b)
{
    const auto same = [](const QString &x, const QString &y) { return x.compare(y, Qt::CaseInsensitive) == 0; };
    return RightScope(a) == RightScope(b) && same(a.Database, b.Database) && same(a.Table, b.Table) &&
           same(a.Field, b.Field) && same(a.Host, b.Host);
}

// Versions read as 50708 for 5.7.8, tested from the newest down because 100400 passes the lower
// tests too. A longer loaded name raises the limit and is not cut: 40 characters at 50708 give 40,
// not 32.
int UserNameLimit(int serverVersion, int loadedLength)
{
    int limit = 16;
    if (serverVersion >= 100400)
        limit = 128;
    else if (serverVersion >= 100000)
        limit = 80;
    else if (serverVersion >= 50708)
        limit = 32;
    return std::max(limit, loadedLength);
}

bool UserOkAllowed(const TUserInput &input)
{
    const QString name = input.name.trimmed();
    if (name.isEmpty() || input.rightCount < 1 || !input.limitsValid)
        return false;
    if (input.foundName.isEmpty())
        return true;
    // A name already found is allowed only to an existing account that bears it itself, so
    // changing just its case passes.
    return !input.isNew && input.foundName.compare(input.ownName, Qt::CaseInsensitive) == 0;
}

// otherHosts must leave out the host being edited, or it would clash with itself.
bool UserHostOkAllowed(const QString &host, const QStringList &otherHosts, bool limitsValid)
{
    if (!limitsValid)
        return false;
    for (const QString &other : otherHosts)
        if (other.trimmed().compare(host.trimmed(), Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

bool HostOkAllowed(const THostRowInput &input)
{
    // Empty stands for all, so an empty name without its flag is refused below rather than read as
    // all.
    const QString database = input.allDatabases ? QString() : input.database.trimmed();
    const QString host = input.allHosts ? QString() : input.host.trimmed();
    if ((!input.allDatabases && database.isEmpty()) || (!input.allHosts && host.isEmpty()))
        return false;
    for (const auto &[otherHost, otherDatabase] : input.otherRows)
        if (otherHost.compare(host, Qt::CaseInsensitive) == 0 && otherDatabase.compare(database, Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

// Empty text means 0, while nullopt means no valid number. With a comma as group separator 1,000
// gives 1000; a lone comma, a sign or a value beyond 64 bits gives nullopt.
std::optional<quint64> LimitValue(const QString &text, const QLocale &locale)
{
    QString digits = text.trimmed();
    if (digits.isEmpty())
        return quint64(0);
    digits.remove(locale.groupSeparator());
    if (digits.isEmpty())
        return std::nullopt;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const quint64 value = digits.toULongLong(&ok);
    return ok ? std::optional<quint64>(value) : std::nullopt;
}

} // namespace vx
