#pragma once

// The connection of one open session and the root of the cached model of its server: connect
// with the session's settings and a login prompt, the server-level lists, statement execution
// that cuts long scripts to the server's packet limit and records the last error, and the
// change notification of the session's client windows.

#include "access/MySQLConnection.h"
#include "model/ClientEvent.h"
#include "model/ValueTexts.h"
#include "settings/Session.h"
#include "settings/Sessions.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

namespace vx {

struct TCCharset;
class TCCharsets;
struct TCCollation;
class TCCollations;
class TCDatabase;
class TCDatabases;
struct TCEngine;
class TCEngines;
struct TCPlugin;
class TCPlugins;
struct TCProcess;
class TCProcesses;
struct TCStatus;
class TCStati;
class TCFieldType;
class TCFieldTypes;
class TCHost;
class TCHosts;
class TCUser;
class TCUsers;
struct TCVariable;
class TCVariables;
class TMySQLQuery;

// The scopes UpdateVariable sets a variable in.
enum TCVariableMode : quint8 { vmGlobal = 1, vmSession = 2 };

class TCConnection : public TMySQLConnection {
    Q_OBJECT
public:
    // Where server errors outside silent sections go: the program's one error display.
    using TExceptionHandler = std::function<void(TCConnection &sender, const std::exception &error)>;
    // Replaces the process-wide handler and returns the one it replaced. Without one, the
    // errors are raised to the caller.
    static TExceptionHandler SetExceptionHandler(TExceptionHandler handler);
    // A failure the model finds itself (a refused statement, objects left out) on the program's
    // error display like a server's error; raised where there is no display.
    void ShowError(const EDatabaseError &error);
    // A request the model refuses before any statement: recorded in LastError and
    // LastErrorMessage and shown like a server's error (not in silent sections). False.
    bool Refuse(const QString &message);
    // Whether a connect asks the session's server host for its icon: once per stored session,
    // never for this machine's socket names, only when the user lets it.
    static bool IconWanted(const TSSession &session, const QString &host);
    // The port the session icon is asked for on; tests point it at a local peer.
    static quint16 IconFetchPort;

    // A temporary connection without session and SQL log (the session dialog's tests).
    explicit TCConnection(TSessionLoginEvent onDBLogin = {});
    // The session's connection.
    TCConnection(TSSession *session, TSessionLoginEvent onDBLogin);
    ~TCConnection() override;

    TSSession *Session() const { return session_; }
    TSessionLoginEvent OnDBLogin;

    std::unique_ptr<TCDatabases> Databases;
    std::unique_ptr<TCVariables> Variables;
    std::unique_ptr<TCCharsets> Charsets;
    std::unique_ptr<TCCollations> Collations;
    std::unique_ptr<TCEngines> Engines;
    std::unique_ptr<TCPlugins> Plugins;
    std::unique_ptr<TCStati> Stati;
    std::unique_ptr<TCProcesses> Processes;
    // The accounts and the rows of mysql.host.
    std::unique_ptr<TCUsers> Users;
    std::unique_ptr<TCHosts> Hosts;
    // The column types; fixed for the connection's life.
    std::unique_ptr<TCFieldTypes> FieldTypes;
    // One of Databases, or a separate object the database list owns.
    TCDatabase *InformationSchema = nullptr;
    std::unique_ptr<TMySQLMonitor> Monitor;

    // 0 none, 1 the request ended without an answer (cancelled, connection lost), else the
    // error number of the last failing statement.
    int LastError = 0;
    QString LastErrorMessage;
    QString CharsetAtConnect;
    QString CollationAtConnect;
    bool LowerCaseTableNames = false;
    qint64 MaxAllowedPacket = 0;   // 0 unknown
    qint64 ServerTimeOffsetMs = 0; // server clock minus ours; 0 unknown
    bool DetailsShown = false;
    // The user's own number and time formats (value texts of decimals and times).
    TFormatSettings LocaleFormat;

    // Connecting.
    bool Connect(const QString &databaseName, bool &cancelled);
    bool ConnectWith(int libraryType, const QString &libraryName, const QString &host, const QString &userName,
                     const QString &password, const QString &databaseName, quint16 port, quint16 connectTimeout,
                     bool compression, bool ssl);
    // Clears the server-level lists; the variables are read again at once when connected.
    virtual void Invalidate();
    // The server is MariaDB (told by its version text).
    bool IsMariaDB() const;

    // Statements. False when the connection has no handle afterwards or a statement failed.
    bool ExecuteSQL(const QString &sql, TMySQLResultReceiver *query = nullptr) override;
    bool ExecuteSQLs(const QString &sql, TMySQLQueries &queries,
                     TMySQLCreatedDataSets *createdDataSets = nullptr) override;
    // With a dataset: runs SQL into it (closed first, then opened).
    virtual bool RunSQL(TMySQLQuery *dataSet, const QString &sql);
    virtual bool SelectDatabase(const QString &name);

    // Look-ups; the last match wins.
    virtual TCCharset *CharsetByName(const QString &name);
    virtual TCCharset *CharsetByCodePage(unsigned int codePage);
    virtual TCCharset *CharsetByCollation(const QString &collation);
    virtual TCCollation *CollationByName(const QString &name);
    virtual TCDatabase *DatabaseByName(const QString &name);
    virtual TCVariable *VariableByName(const QString &name);
    virtual TCEngine *EngineByName(const QString &name);
    virtual TCStatus *StatusByName(const QString &name);
    virtual TCProcess *ProcessById(quint64 id);
    // Accounts: exactly that name; none when the list is empty after loading. A caption is
    // an account's name, and the anonymous user's caption stands for the empty name only
    // where no account is named so.
    virtual TCUser *UserByName(const QString &name);
    virtual TCUser *UserByCaption(const QString &caption);
    // The account of the session's user name.
    TCUser *GetCurrentUser();
    // Host rows: the only row for an empty name, else ignoring case; the caption of any host
    // stands for the empty name.
    virtual TCHost *HostByName(const QString &name);
    virtual TCHost *HostByCaption(const QString &caption);
    // Case-insensitive; none for a type name the model does not know.
    TCFieldType *FieldTypeByName(const QString &name) const;
    TCFieldType *FieldTypeByType(TCMySQLFieldType type) const;

    // Derived from the variables.
    bool GetAutoCommit();
    // Switches the session's autocommit when it differs and the server has the variable; the
    // variables are read again afterwards.
    void SetAutoCommit(bool value);
    QString GetDefaultCollation();
    QString GetConnectionCollation();
    QString GetDefaultCharset();
    QString GetInitConnect();
    // Invalid while the offset is unknown.
    QDateTime GetServerDateTime() const;
    QString GetErrorLogFile();
    bool PrefetchSources() const { return DetailsShown && MultiStatements; }

    // Server-level statements. Each answers whether the server took them and clears the lists
    // they changed.
    virtual bool AddDatabase(TCDatabase &database);
    virtual bool UpdateDatabase(TCDatabase *oldDatabase, TCDatabase &newDatabase);
    virtual bool RenameDatabase(TCDatabase &database, const QString &newName);
    virtual bool CloneDatabase(TCDatabase &database, const QString &newName);
    virtual bool DeleteDatabase(TCDatabase *database);
    virtual bool DeleteDatabases(const QStringList &names);
    virtual bool AddHost(TCHost &host);
    virtual bool UpdateHost(TCHost *oldHost, TCHost &newHost);
    virtual bool CloneHost(TCHost &host, const QString &newName);
    virtual bool DeleteHost(TCHost *host);
    // Rows are keyed by host and database.
    virtual bool DeleteHosts(const std::vector<TCHost *> &hosts);
    // Accounts: one script per change; afterwards the privileges are flushed and the account
    // list is read again (the given users may be gone with it). A change that would stop half
    // way on an account that is there already, or on a password a host cannot take, is
    // refused with a message before anything is sent.
    virtual bool AddUser(TCUser &user);
    virtual bool UpdateUser(TCUser *oldUser, TCUser &newUser);
    virtual bool CloneUser(TCUser &user, const QString &newName);
    virtual bool DeleteUser(TCUser *user);
    // A name without account is skipped.
    virtual bool DeleteUsers(const QStringList &names);
    // The views, routines, triggers and events whose definer is an account of those names,
    // as "database.object"; they fail once the account is dropped.
    QStringList ObjectsDefinedBy(const QStringList &names);
    virtual bool DeletePlugin(TCPlugin *plugin);
    virtual bool DeleteProcess(TCProcess *process);
    // Ids as decimal texts; an id that is no unsigned 64-bit number is refused before anything
    // is sent.
    virtual bool DeleteProcesses(const QStringList &ids);
    // modes: vmGlobal and/or vmSession.
    virtual bool UpdateVariable(const TCVariable &variable, const TCVariable &newVariable, int modes);
    void SetDefaultCharset(const QString &value);
    void SetDefaultCollation(const QString &value);
    void SetInitConnect(const QString &value);
    // The provider can, and the session's account holds the global SHUTDOWN privilege.
    bool CanShutdown() const override;

    // Change notification.
    virtual void Notify(std::type_index itemClass, TCClientEventType eventType, TCDatabase *data, const void *item);
    virtual void BeginUpdate() { ++UpdateCount; }
    virtual void EndUpdate();
    virtual void BeginSilent(bool pauseMonitor);
    virtual void EndSilent();
    // Only connections with a session take clients; the session hears of the client too.
    virtual void RegisterEventClient(const void *client, TCClientEventProc clientEventProc,
                                     TSSessionEventProc sessionEventProc);
    virtual void UnRegisterEventClient(const void *client);
    virtual int EventClientCount() const;
    void SendEvent(const TCClientEvent &event);
    int SilentCount = 0;
    int UpdateCount = 0;
    const std::vector<TCClientEvent> &EventQueue() const { return eventQueue_; }

    // Server texts of definitions and back, for this server and these formats.
    virtual QString ResolveVersionComments(const QString &sql) const;
    // A quoted, escaped string literal.
    virtual QString EscapeValue(const QString &value) const { return EscapeValueCP(value, CodePage()); }
    virtual QString EscapeValueCP(const QString &value, unsigned int codePage) const
    {
        return EscapeStringCP(value, codePage);
    }
    // Texts are decoded right when they arrive: the code page changes nothing any more.
    virtual QString UnescapeValue(TCMySQLFieldType fieldType, const QString &value, unsigned int codePage = 0) const;
    virtual QString UnescapeValueCP(const QString &value, unsigned int codePage) const
    {
        return UnescapeValue(mfVarChar, value, codePage);
    }
    virtual void DecodeInterval(const QString &value, TCIntervalType intervalType, TCIntervalParts &parts) const;
    virtual bool EncodeInterval(const TCIntervalParts &parts, QString &value, TCIntervalType &intervalType) const;

    // Overrides.
    bool DataFileAllowed() const override;
    void SetCharset(const QString &name) override;
    void StartTransaction() override;
    QString UnescapeString(const QString &text) const override;

    // The one character set text is sent in from 4.1.1 on: the session's, else the widest.
    TConnectCharset SessionConnectCharset() const;
    QString WantedCharset() const;
    // Before 4.1.1 the lists and databases switch the connection's character set.
    bool SwitchesCharsets() const { return ServerVersion < 40101; }
    // The character set translations of the server: its collations, or before 4.1 the
    // legacy names by number.
    void RegisterCharsets();
    // An error log the server names: absolute as it is, relative in the data folder; only a
    // file that exists.
    static QString ErrorLogFile(const QString &dataDir, const QString &logError);
    // Readers of server lists: back to the character set of the connect.
    void ResetCharset();
    // The session fixes a character set.
    bool SessionFixesCharset() const;

protected:
    void DoConnect() override;
    void DoBeforeExecuteSQL(const QString &sql) override;
    void DoAfterExecuteSQL(const QString &sql) override;

private:
    struct TCEventClient {
        const void *Client;
        TCClientEventProc EventProc;
        bool Removed = false;
    };
    void Init();
    // Runs one request, recording its error; false when it failed.
    template <class Request> bool Recorded(Request &&request);
    void AfterConnect();
    void FetchIcon();
    std::shared_ptr<void> iconFetch_;

    TSSession *session_ = nullptr;
    std::vector<std::shared_ptr<TCEventClient>> eventClients_;
    std::vector<TCClientEvent> eventQueue_;
    // The version text IsMariaDB last looked at (a copy keeps its characters where they are)
    // and what it told.
    mutable QString versionLookedAt_;
    mutable bool mariaDB_ = false;
};

// Opens the statements of one silent section: errors are recorded, not shown.
// Change events inside it go out as one per list.
class TCUpdateSection {
public:
    explicit TCUpdateSection(TCConnection &connection) : connection_(connection) { connection_.BeginUpdate(); }
    ~TCUpdateSection() { connection_.EndUpdate(); }
    TCUpdateSection(const TCUpdateSection &) = delete;
    TCUpdateSection &operator=(const TCUpdateSection &) = delete;

private:
    TCConnection &connection_;
};

class TCSilentSection {
public:
    TCSilentSection(TCConnection &connection, bool pauseMonitor) : connection_(connection)
    {
        connection_.BeginSilent(pauseMonitor);
    }
    ~TCSilentSection() { connection_.EndSilent(); }
    TCSilentSection(const TCSilentSection &) = delete;
    TCSilentSection &operator=(const TCSilentSection &) = delete;

private:
    TCConnection &connection_;
};

// Account names and passwords are Unicode whatever the session's character set: the section
// talks Unicode to the server and goes back to the set it found. Left by an exception, the
// connection stays Unicode (consistent on both ends) and the exception goes on alone.
class TCUnicodeSection {
public:
    explicit TCUnicodeSection(TCConnection &connection);
    ~TCUnicodeSection() noexcept(false);
    TCUnicodeSection(const TCUnicodeSection &) = delete;
    TCUnicodeSection &operator=(const TCUnicodeSection &) = delete;

private:
    TCConnection &connection_;
    QString previous_;
    int exceptions_;
};

} // namespace vx
