/*
 * Changes what belongs to the server as a whole: host rows, plugins, running threads and
 * variables. Each operation checks its input, sends its statements through RunSQL and then clears
 * the matching cached list, so the next access shows the server's state. Pointers into such a list
 * must not be used after a successful change. The setters for server defaults at the end go
 * through SetGlobal to UpdateVariable.
 */
#include "access/MySQLQuery.h"
#include "model/Connection.h"
#include "model/Host.h"
#include "model/Hosts.h"
#include "model/Plugins.h"
#include "model/Processes.h"
#include "model/ServerStatements.h"
#include "model/Variables.h"

namespace vx {

namespace {

// Must stay above FlushPrivileges, whose initialiser reads it: globals of one file are built from
// top to bottom.
const QString LineBreak = QStringLiteral("\r\n");
// Rows written directly into a grant table take effect only once the server reloads its
// privileges.
const QString FlushPrivileges = QStringLiteral("FLUSH PRIVILEGES;") + LineBreak;

TCQuoting Quoting(const TCConnection &connection)
{
    return {[&connection](const QString &name) { return connection.EscapeIdentifier(name); },
            [&connection](const QString &value) { return connection.EscapeValue(value); }};
}

// Host rows are sent only to servers that have and use them.
bool HostRowsRefused(TCConnection &connection)
{
    // True means refused, with the message already shown, so callers just return false.
    if (connection.Hosts->Available())
        return false;
    connection.ShowError(EDatabaseError(QStringLiteral("This server keeps no host rows (mysql.host): nothing was changed.")));
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Host rows

TCHost *TCConnection::HostByName(const QString &name)
{
    // A single row answers to an empty name whatever its host is. Otherwise the search ignores
    // case and runs from the end: with "localhost" at 0 and 3, row 3 is returned.
    const int count = Hosts->GetCount();
    if (count == 1 && name.isEmpty())
        return Hosts->GetHost(0);
    for (int i = count - 1; i >= 0; --i)
        if (Hosts->GetHost(i)->Host.compare(name, Qt::CaseInsensitive) == 0)
            return Hosts->GetHost(i);
    return nullptr;
}

TCHost *TCConnection::HostByCaption(const QString &caption)
{
    // The caption for all hosts stands for a row whose host is empty.
    return HostByName(caption == AllHostsCaption(this) ? QString() : caption);
}

bool TCConnection::AddHost(TCHost &host) { return UpdateHost(nullptr, host); }

// A null oldHost means a new row, which is how AddHost uses it.
bool TCConnection::UpdateHost(TCHost *oldHost, TCHost &newHost)
{
    if (HostRowsRefused(*this))
        return false;
    if (!RunSQL(nullptr, UpdateHostSQL(ServerVersion, Quoting(*this), oldHost, newHost) + FlushPrivileges))
        return false;
    Hosts->Clear();
    return true;
}

bool TCConnection::CloneHost(TCHost &host, const QString &newName)
{
    if (HostRowsRefused(*this))
        return false;
    // Built from the row's columns with the host set in its own column: a database of the same
    // text stays as it is.
    const QString insert = HostRowSource(*this, host.Host, host.Db, &newName);
    if (insert.isEmpty()) {
        // Empty text with LastError at 0 means that the row was not found; after a failed read
        // this message would be wrong.
        if (LastError == 0)
            ShowError(EDatabaseError(
                QStringLiteral("The host row \"%1\" of \"%2\" is gone from the server.").arg(host.Host, host.Db)));
        return false;
    }
    if (!RunSQL(nullptr, insert + FlushPrivileges))
        return false;
    Hosts->Clear();
    return true;
}

bool TCConnection::DeleteHost(TCHost *host) { return host && DeleteHosts({host}); }

// Stops at the first row that cannot be deleted. Null entries are skipped, and an empty list
// succeeds without sending anything.
bool TCConnection::DeleteHosts(const std::vector<TCHost *> &hosts)
{
    if (HostRowsRefused(*this))
        return false;
    // The keys first: the rows go with the list.
    std::vector<std::pair<QString, QString>> keys;
    for (const TCHost *host : hosts)
        if (host)
            keys.emplace_back(host->Host, host->Db);
    bool all = true;
    bool any = false;
    for (const auto &[host, db] : keys) {
        if (!RunSQL(nullptr, DeleteHostSQL(Quoting(*this), host, db))) {
            all = false;
            break;
        }
        any = true;
    }
    if (any) {
        // RunSQL stands left of && so that the reload is sent even after a failure. If the second
        // of three deletes fails, the first still takes effect and the result is false.
        all = RunSQL(nullptr, FlushPrivileges) && all;
        Hosts->Clear();
    }
    return all;
}

// ---------------------------------------------------------------------------------------------
// Plugins and threads

bool TCConnection::DeletePlugin(TCPlugin *plugin)
{
    if (!plugin)
        return false;
    // Servers with plugins keep one character set per connection: no database's to switch to.
    if (!RunSQL(nullptr, QStringLiteral("UNINSTALL PLUGIN ") + EscapeIdentifier(plugin->Name) + u';' + LineBreak))
        return false;
    Plugins->Clear();
    return true;
}

bool TCConnection::DeleteProcess(TCProcess *process)
{
    // Goes through the id's text, so that single and multiple kills share one path.
    return process && DeleteProcesses({QString::number(process->Id)});
}

bool TCConnection::DeleteProcesses(const QStringList &ids)
{
    // All ids are checked before any thread is ended: with "12" and "x" the call fails and 12
    // keeps running.
    std::vector<quint64> numbers;
    for (const QString &id : ids) {
        const std::optional<quint64> number = ProcessId(id);
        if (!number) {
            ShowError(EDatabaseError(QStringLiteral("\"%1\" is no thread id: no thread was ended.").arg(id)));
            return false;
        }
        numbers.push_back(*number);
    }
    bool any = false;
    for (const quint64 id : numbers) {
        if (!RunSQL(nullptr, KillSQL(id))) {
            // Threads ended before the failure are gone, so the list is read again even though the
            // call fails.
            if (any)
                Processes->Clear();
            return false;
        }
        any = true;
    }
    if (any)
        Processes->Clear();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Variables

bool TCConnection::UpdateVariable(const TCVariable &variable, const TCVariable &newVariable, int modes)
{
    // UpdateVariableSQL is given a function to quote values but none for names, so the name itself
    // must be plain.
    if (!IsPlainName(variable.Name)) {
        ShowError(EDatabaseError(QStringLiteral("\"%1\" is no variable name: nothing was set.").arg(variable.Name)));
        return false;
    }
    // Whether "007" is a number or a text is the variable's type: the server tells it.
    TCVariableKind kind = TCVariableKind::Unknown;
    if (IsMariaDB() && ServerVersion >= 100101) {
        // Ends with this block, so only the type query runs silently and not the change itself. If
        // the query fails or finds no row, kind stays Unknown and the change still goes ahead.
        TCSilentSection silent(*this, false);
        TMySQLQuery query;
        if (RunSQL(&query, QStringLiteral("SELECT VARIABLE_TYPE FROM ") + EscapeIdentifier(QStringLiteral("information_schema")) +
                               QStringLiteral(".SYSTEM_VARIABLES WHERE VARIABLE_NAME=") + EscapeValue(variable.Name) + u';')
            && !query.Eof() && !query.Fields().empty())
            kind = VariableKind(query.Fields().front()->AsString());
    }
    const QString sql = UpdateVariableSQL(variable.Name, newVariable.Value, modes,
                                          [this](const QString &value) { return EscapeValue(value); }, kind);
    // No statement counts as a failure here, as nothing was set.
    if (sql.isEmpty() || !RunSQL(nullptr, sql))
        return false;
    Variables->Clear();
    return true;
}

namespace {

// The global value of a variable the server has, set when it differs.
void SetGlobal(TCConnection &connection, const QString &name, const QString &value)
{
    // A variable that the server does not list is passed over without a message.
    const TCVariable *variable = connection.VariableByName(name);
    if (!variable)
        return;
    // Copies: the list goes when the change succeeds.
    const TCVariable old = *variable;
    TCVariable changed = old;
    changed.Value = value;
    connection.UpdateVariable(old, changed, vmGlobal);
}

} // namespace

void TCConnection::SetDefaultCharset(const QString &value)
{
    // An unchanged value sends nothing. The setters return no result, so a caller that must know
    // reads the value again.
    if (value != GetDefaultCharset())
        SetGlobal(*this, QStringLiteral("character_set_server"), value);
}

void TCConnection::SetDefaultCollation(const QString &value)
{
    // An empty collation is ignored and leaves the server's value as it is.
    if (value != GetDefaultCollation() && !value.isEmpty())
        SetGlobal(*this, QStringLiteral("collation_server"), value);
}

void TCConnection::SetInitConnect(const QString &value)
{
    // Unlike the collation, an empty text is passed on, which is how init_connect is cleared.
    if (value != GetInitConnect())
        SetGlobal(*this, QStringLiteral("init_connect"), value);
}

} // namespace vx
