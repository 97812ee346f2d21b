/*
 * Builds the SQL text for databases, host rows, threads and variables, and runs none of it.
 * UpdateDatabaseSQL joins what DatabaseOptionsSQL and RenameDatabaseSQL give, and the host
 * statements share HostTable. An empty string means there is nothing to send or the input was
 * refused, so a caller has to test for it first. Server versions are single numbers, 50107 for
 * 5.1.7, so plain comparisons pick the syntax.
 */
#include "model/ServerStatements.h"

#include "model/Connection.h"
#include "model/Host.h"
#include "model/ObjectVersions.h"

#include <QStringList>

namespace vx {

namespace {

const QString LineBreak = QStringLiteral("\r\n");

QString HostTable(const TCQuoting &quoting)
{
    // The two parts are quoted one by one: quoted together, the dot would become part of a single
    // name.
    return quoting.Identifier(QStringLiteral("mysql")) + u'.' + quoting.Identifier(QStringLiteral("host"));
}

bool IsDigits(QStringView text)
{
    // Refusing empty text here makes a lone sign or "5." fail in IsNumericValue.
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

bool IsPlainName(const QString &name)
{
    if (name.isEmpty())
        return false;
    // ASCII ranges rather than QChar::isLetter, which also accepts letters of other scripts.
    // "sql_mode" passes, "a.b" does not.
    for (const QChar c : name)
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'))
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Databases

bool CanRenameDatabase(int serverVersion, bool isMariaDB)
{
    return !isMariaDB && serverVersion >= 50107 && serverVersion <= 50122;
}

QString DatabaseOptionsSQL(int serverVersion, const QString &charset, const QString &collation)
{
    if (serverVersion < 40101 || charset.isEmpty())
        return {};
    QString options = QStringLiteral(" DEFAULT CHARACTER SET ") + charset;
    if (!collation.isEmpty())
        options += QStringLiteral(" DEFAULT COLLATE ") + collation;
    return options;
}

QString UpdateDatabaseSQL(int serverVersion, const TCQuoting &quoting, const QString *oldName,
                          const QString &newName, const QString &charset, const QString &collation)
{
    const QString options = DatabaseOptionsSQL(serverVersion, charset, collation);
    if (!oldName)
        return QStringLiteral("CREATE DATABASE ") + quoting.Identifier(newName) + options + u';' + LineBreak;
    // ALTER comes first and uses the old name, since the RENAME that may follow takes that name
    // away. From "a" to "b" with utf8 on 50110, the script alters a, then renames it to b.
    QString script;
    if (!options.isEmpty()) {
        script = QStringLiteral("ALTER DATABASE");
        if (AlterDatabaseTakesName(serverVersion))
            script += u' ' + quoting.Identifier(*oldName);
        script += options + u';' + LineBreak;
    }
    // Compared with case, so "Shop" to "shop" is a rename. With the same name and no options the
    // script stays empty.
    if (*oldName != newName)
        script += RenameDatabaseSQL(quoting, *oldName, newName);
    return script;
}

QString RenameDatabaseSQL(const TCQuoting &quoting, const QString &oldName, const QString &newName)
{
    return QStringLiteral("RENAME DATABASE ") + quoting.Identifier(oldName) + QStringLiteral(" TO ") +
           quoting.Identifier(newName) + u';' + LineBreak;
}

QString StoredObjectsSQL(int serverVersion, const TCQuoting &quoting, const QString &database)
{
    const QString schema = quoting.Identifier(QStringLiteral("information_schema")) + u'.';
    const QString name = quoting.Value(database);
    // Each kind adds one SELECT of two columns, as UNION ALL needs the same number from each; for
    // triggers and events a literal fills the type column.
    QStringList selects;
    if (TCObjectVersions::Routines(serverVersion))
        selects.append(QStringLiteral("SELECT ROUTINE_TYPE, ROUTINE_NAME FROM ") + schema +
                       quoting.Identifier(QStringLiteral("ROUTINES")) + QStringLiteral(" WHERE ROUTINE_SCHEMA=") + name);
    if (TCObjectVersions::Triggers(serverVersion))
        selects.append(QStringLiteral("SELECT 'TRIGGER', TRIGGER_NAME FROM ") + schema +
                       quoting.Identifier(QStringLiteral("TRIGGERS")) + QStringLiteral(" WHERE TRIGGER_SCHEMA=") + name);
    if (TCObjectVersions::Events(serverVersion))
        selects.append(QStringLiteral("SELECT 'EVENT', EVENT_NAME FROM ") + schema +
                       quoting.Identifier(QStringLiteral("EVENTS")) + QStringLiteral(" WHERE EVENT_SCHEMA=") + name);
    if (selects.isEmpty())
        return {};
    return selects.join(QStringLiteral(" UNION ALL ")) + u';';
}

QString DatabaseListWithout(const QString &list, const QString &name)
{
    // Works on a copy, as replace changes the string in place. "a; B ,,c" without "b" splits into
    // "a", " B ", "" and "c" and comes back as "a,c".
    const QStringList items = QString(list).replace(u';', u',').split(u',');
    QStringList kept;
    bool found = false;
    for (const QString &item : items) {
        const QString trimmed = item.trimmed();
        if (trimmed.compare(name, Qt::CaseInsensitive) == 0)
            found = true;
        else if (!trimmed.isEmpty())
            kept.append(trimmed);
    }
    // Blank items and separators are tidied only when the name was found. Taking out the only name
    // leaves an empty list, which stands for every database.
    return found ? kept.join(u',') : list;
}

QString DatabaseListWith(const QString &list, const QString &name)
{
    QString trimmed = list.trimmed();
    if (trimmed.isEmpty())
        return list;
    // Trailing separators go first so that one comma stands before the name: "a,b;" with "c" gives
    // "a,b,c". A name already in the list is added again.
    while (trimmed.endsWith(u',') || trimmed.endsWith(u';'))
        trimmed.chop(1);
    return trimmed + u',' + name;
}

// ---------------------------------------------------------------------------------------------
// Host rows

bool HostPrivilegeWritten(int privilege, int serverVersion)
{
    switch (privilege) {
    case hpCreateView:
    case hpShowView:
        return serverVersion >= 50001;
    case hpCreateTmpTable:
    case hpLockTables:
        return serverVersion >= 40002;
    default:
        return privilege >= 0 && privilege < hpCount;
    }
}

QString UpdateHostSQL(int serverVersion, const TCQuoting &quoting, const TCHost *oldHost, const TCHost &newHost)
{
    // Each part starts with ", " whichever comes first, and the leading one is cut off below.
    // Without an old row no comparison is made and each written column goes in.
    QString set;
    if (!oldHost || oldHost->Host != newHost.Host)
        set += QStringLiteral(", Host=") + quoting.Value(newHost.Host);
    if (!oldHost || oldHost->Db != newHost.Db)
        set += QStringLiteral(", Db=") + quoting.Value(newHost.Db);
    for (int i = 0; i < hpCount; ++i) {
        // A column not written on this server is skipped even when it differs, so a change in it
        // alone gives no UPDATE.
        if (!HostPrivilegeWritten(i, serverVersion))
            continue;
        if (!oldHost || oldHost->Privileges[size_t(i)] != newHost.Privileges[size_t(i)])
            set += QStringLiteral(", ") + quoting.Identifier(TCHost::PrivilegeColumn(TCHostPrivilege(i))) + u'=' +
                   (newHost.Privileges[size_t(i)] ? QStringLiteral("'Y'") : QStringLiteral("'N'"));
    }
    if (set.isEmpty())
        return {};
    set.remove(0, 2);
    if (!oldHost)
        return QStringLiteral("INSERT INTO ") + HostTable(quoting) + QStringLiteral(" SET ") + set + u';' + LineBreak;
    // The row is found by the old Host and Db, since SET may change either of them.
    return QStringLiteral("UPDATE ") + HostTable(quoting) + QStringLiteral(" SET ") + set + QStringLiteral(" WHERE ") +
           quoting.Identifier(QStringLiteral("Host")) + u'=' + quoting.Value(oldHost->Host) + QStringLiteral(" AND ") +
           quoting.Identifier(QStringLiteral("Db")) + u'=' + quoting.Value(oldHost->Db) + u';' + LineBreak;
}

QString InsertHostRowSQL(const TCQuoting &quoting,
                         const std::vector<std::pair<QString, std::optional<QString>>> &columns)
{
    QStringList set;
    for (const auto &[column, value] : columns)
        set.append(quoting.Identifier(column) + u'=' + (value ? quoting.Value(*value) : QStringLiteral("NULL")));
    return QStringLiteral("INSERT INTO ") + HostTable(quoting) + QStringLiteral(" SET ") + set.join(QStringLiteral(", ")) +
           u';' + LineBreak;
}

QString DeleteHostSQL(const TCQuoting &quoting, const QString &host, const QString &db)
{
    return QStringLiteral("DELETE FROM ") + HostTable(quoting) + QStringLiteral(" WHERE Host=") + quoting.Value(host) +
           QStringLiteral(" AND Db=") + quoting.Value(db) + u';' + LineBreak;
}

// ---------------------------------------------------------------------------------------------
// Threads

std::optional<quint64> ProcessId(const QString &text)
{
    // Checked first because toULongLong ignores blanks around a number. The conversion can still
    // fail beyond 64 bits, as for 18446744073709551616.
    if (!IsDigits(text))
        return std::nullopt;
    bool ok = false;
    const quint64 id = text.toULongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return id;
}

QString KillSQL(quint64 id)
{
    return QStringLiteral("KILL ") + QString::number(id) + u';' + LineBreak;
}

// ---------------------------------------------------------------------------------------------
// Variables

bool IsNumericValue(const QString &value)
{
    QStringView text(value);
    if (text.startsWith(u'-') || text.startsWith(u'+'))
        text = text.mid(1);
    const qsizetype point = text.indexOf(u'.');
    if (point < 0)
        return IsDigits(text);
    // "-.5" passes without a whole part, "5." fails for its empty fraction, and "1.2.3" fails
    // because "2.3" is left after the first point.
    const QStringView whole = text.left(point), fraction = text.mid(point + 1);
    return (whole.isEmpty() || IsDigits(whole)) && IsDigits(fraction);
}

TCVariableKind VariableKind(const QString &serverType)
{
    const QString type = serverType.trimmed().toUpper();
    if (type.isEmpty())
        return TCVariableKind::Unknown;
    return type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("TEXT")) ? TCVariableKind::Text
                                                                                         : TCVariableKind::Other;
}

QString UpdateVariableSQL(const QString &name, const QString &value, int modes,
                          const std::function<QString(const QString &)> &escapeValue, TCVariableKind kind)
{
    if (!IsPlainName(name) || (modes & (vmGlobal | vmSession)) == 0)
        return {};
    // DEFAULT alone is the keyword: quoted it would be a text, and "DEFAULT" as init_connect
    // locks out every login without SUPER.
    const QString trimmed = value.trimmed();
    // Tested on the trimmed text and before the kind, so " default " is the keyword even for a
    // text variable.
    const bool keyword = trimmed.compare(QStringLiteral("DEFAULT"), Qt::CaseInsensitive) == 0;
    // Given " 10 ", Text quotes it with its blanks, while Other and Unknown write 10 bare. Given "
    // on ", Other quotes the trimmed "on", while Unknown keeps the blanks, which may belong to a
    // text.
    QString written;
    if (keyword)
        written = QStringLiteral("DEFAULT");
    else if (kind == TCVariableKind::Text)
        written = escapeValue(value); // "007" and " a " are texts of a text variable
    else if (IsNumericValue(trimmed))
        written = trimmed;
    else
        written = escapeValue(kind == TCVariableKind::Other ? trimmed : value);
    const QString assignment = name + u'=' + written;
    // Each scope carries the whole assignment: x set to 10 in both modes gives SET GLOBAL x=10,
    // SESSION x=10;
    QStringList scopes;
    if (modes & vmGlobal)
        scopes.append(QStringLiteral("GLOBAL ") + assignment);
    if (modes & vmSession)
        scopes.append(QStringLiteral("SESSION ") + assignment);
    return QStringLiteral("SET ") + scopes.join(QStringLiteral(", ")) + u';' + LineBreak;
}

} // namespace vx
