#pragma once

// The statements on server-level objects (databases, host rows, threads, variables), written
// from what they change and from the server's version and flavour alone. Names and values are
// quoted by the functions given (the connection's); every statement ends in ";" and CR LF.

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vx {

class TCHost;

struct TCQuoting {
    std::function<QString(const QString &)> Identifier;
    std::function<QString(const QString &)> Value;
};

// Whether a name may go into a statement unquoted: ASCII letters, digits and "_" only.
bool IsPlainName(const QString &name);

// Databases.

// Only MySQL 5.1.7 to 5.1.22 had RENAME DATABASE; later servers and every MariaDB refuse it.
bool CanRenameDatabase(int serverVersion, bool isMariaDB);
// Before 4.1.8 ALTER DATABASE takes no name and changes the current database.
constexpr bool AlterDatabaseTakesName(int serverVersion) { return serverVersion >= 40108; }
// " DEFAULT CHARACTER SET x[ DEFAULT COLLATE y]" from 4.1.1 on when there is a character set;
// empty otherwise.
QString DatabaseOptionsSQL(int serverVersion, const QString &charset, const QString &collation);
// CREATE DATABASE without an old name; else ALTER DATABASE (left out when there is nothing to
// change: the server refuses it without options), then RENAME DATABASE when the name changed.
// The caller makes sure a rename is possible and selects the old database for an ALTER
// without name.
QString UpdateDatabaseSQL(int serverVersion, const TCQuoting &quoting, const QString *oldName,
                          const QString &newName, const QString &charset, const QString &collation);
QString RenameDatabaseSQL(const TCQuoting &quoting, const QString &oldName, const QString &newName);
// The routines, triggers and events of a database, as rows of kind (the routine type,
// "TRIGGER" or "EVENT") and name, for the kinds the server has; empty before routines.
QString StoredObjectsSQL(int serverVersion, const TCQuoting &quoting, const QString &database);
// A session's database list (names between "," or ";") without every item that is the name,
// ignoring case, joined by ","; the list as it was when it does not hold the name.
QString DatabaseListWithout(const QString &list, const QString &name);
// A non-empty list with the name appended after one ","; an empty list stays empty (it lists
// every database of the server).
QString DatabaseListWith(const QString &list, const QString &name);

// Host rows.

// Whether a privilege column is written on that server: the view privileges from 5.0.1, the
// temporary table and lock privileges from 4.0.2.
bool HostPrivilegeWritten(int privilege, int serverVersion);
// INSERT of a new row (no old one), else UPDATE of the row of old's host and database with the
// columns that differ; empty when nothing differs. FLUSH PRIVILEGES is not part of it.
QString UpdateHostSQL(int serverVersion, const TCQuoting &quoting, const TCHost *oldHost, const TCHost &newHost);
// INSERT INTO mysql.host SET with the columns and values of a row (none: NULL).
QString InsertHostRowSQL(const TCQuoting &quoting,
                         const std::vector<std::pair<QString, std::optional<QString>>> &columns);
QString DeleteHostSQL(const TCQuoting &quoting, const QString &host, const QString &db);

// Threads.

// The id of a thread: decimal digits of an unsigned 64-bit number, nothing else.
std::optional<quint64> ProcessId(const QString &text);
QString KillSQL(quint64 id);

// Variables.

// Whether a value goes into SET unquoted: a decimal integer (of any size, so unsigned 64-bit
// values too) or a decimal number.
bool IsNumericValue(const QString &value);
// What a variable holds, as far as writing its value goes: a text variable takes any value as
// a text, blanks and digits alike; the others (numbers, switches, lists of names) take a number
// unquoted and never hold blanks at either end.
enum class TCVariableKind { Unknown, Text, Other };
// The kind of a server's type name for a variable (information_schema.SYSTEM_VARIABLES).
TCVariableKind VariableKind(const QString &serverType);
// SET GLOBAL and/or SESSION (modes: vmGlobal, vmSession) of the variable to the value, both
// scopes in one statement; empty when the name is not plain or no scope is given. The value
// goes as typed, quoted by the variable's kind; of an unknown kind a number goes unquoted.
QString UpdateVariableSQL(const QString &name, const QString &value, int modes,
                          const std::function<QString(const QString &)> &escapeValue,
                          TCVariableKind kind = TCVariableKind::Unknown);

} // namespace vx
