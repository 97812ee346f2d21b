#pragma once

// One client connection to one server: its settings, the bound client API table, the
// character set and code page of its texts, quoting of names and values, database change,
// transactions, ping and shutdown.

#include "access/Errors.h"
#include "access/FormatSettings.h"
#include "access/MySQLExecution.h"
#include "access/MySQLLibrary.h"
#include "access/MySQLMonitor.h"
#include "access/MySQLThread.h"
#include "access/SQLUtils.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vx {

class TMySQLConnection;

struct TMySQLTranslation {
    QString Name;
    quint16 Number = 0;
    quint16 CodePage = 0;
    quint8 MaxLen = 1;
};
using TMySQLTranslations = std::vector<TMySQLTranslation>;

// The character set a connect gives the session: Name, or OldServerName on servers before
// 5.5.3, which lack utf8mb4. Servers before 4.1.1 keep one set per database; there a fixed set
// (both names equal) only names the texts' code page. Empty: the provider's default.
struct TConnectCharset {
    QString Name;
    QString OldServerName;
    bool Fixed() const { return !Name.isEmpty() && Name == OldServerName; }
    QString For(int serverVersion) const
    {
        if (serverVersion < 40101)
            return Fixed() ? Name : QString();
        return serverVersion < 50503 ? OldServerName : Name;
    }
};

// Something that lives on a connection (a dataset) and hears when it connects or disconnects.
class TMySQLConnectionClient {
public:
    virtual ~TMySQLConnectionClient() = default;
    virtual void ConnectionChanged(TMySQLConnection &connection, bool connecting) = 0;
    // An open forward-only query reads from the wire: no keep-alive ping may cut in.
    virtual bool IsOpenQuery() const { return false; }
    // Another request is about to use the wire: the rows of a streamed result still unread are
    // taken in first, or the request would cut them off (or fail as out of sync).
    virtual void TakeInStream() {}
    // The connection is going away: let go of it.
    virtual void ConnectionDestroyed(TMySQLConnection &connection) = 0;
};

// A query that receives result sets of ExecuteSQLs.
class TMySQLResultReceiver {
public:
    virtual ~TMySQLResultReceiver() = default;
    // A cached dataset always gets a stored result; a plain query may stream it.
    virtual bool WantsStoredResult() const = 0;
    virtual bool IsOpen() const = 0;
    // Called for a receiver that is not open: the connection and database it reads from.
    virtual void AttachConnection(TMySQLConnection &connection, const QString &databaseName) = 0;
    // Drops a result held from an earlier call, taken or not.
    virtual void ReleasePendingResult() = 0;
    // Takes over a result handle (Buffered: stored, else streamed).
    virtual void SetPendingResult(MYSQL_RES *result, bool buffered) = 0;
    virtual void SetStatementInfo(qint32 rowsAffected, qint32 warningCount, const QString &info) = 0;
    // After a statement without a result ran: the key it generated (0: none).
    virtual void SetInsertId(quint64) {}
};
// The receivers of ExecuteSQLs in result order; the caller keeps them.
using TMySQLQueries = std::vector<TMySQLResultReceiver *>;
// The datasets ExecuteSQLs creates for results nobody asked for; the caller owns them.
using TMySQLCreatedDataSets = std::vector<std::unique_ptr<TMySQLResultReceiver>>;

// Screen cursors the connection asks for in synchronous mode.
enum TMySQLCursor { crDefault = 0, crHourGlass = -11, crSQLWait = -17 };
using TMySQLCursorEvent = std::function<void(TMySQLCursor)>;

// The services the windows give a connection, injected so this layer needs no widgets.
// Runs and waits for a worker; true when the worker was not given up.
using TMySQLExecuteThreadEvent =
    std::function<bool(TMySQLConnection &, const std::shared_ptr<TMySQLThread> &)>;
using TMySQLExecuteSQLEvent = std::function<void(TMySQLConnection &, const QString &sql)>;
using TMySQLNotifyEvent = std::function<void(TMySQLConnection &)>;
class TField;
// Sender: the field whose value did not convert (or none).
using TConvertErrorNotifyEvent =
    std::function<void(TField *sender, const QString &text, std::exception_ptr error)>;

class TMySQLConnection : public QObject {
    Q_OBJECT
public:
    explicit TMySQLConnection(QObject *owner = nullptr);
    ~TMySQLConnection() override;

    // Connected with its events; setting the current value does nothing.
    bool Connected() const { return GetConnected(); }
    void SetConnected(bool value);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    // Settings.
    QString Autostart;
    bool Compression = true;
    quint16 ConnectTimeout = 30;
    QString Host;
    QString LibraryName;
    QString Password;
    quint16 Port = 3306;
    bool SSL = false;

    QString Charset() const { return charset_; }
    virtual void SetCharset(const QString &name);
    // The character set the next connect starts the session with. A reconnect after a lost
    // session keeps the set the session had.
    const TConnectCharset &ConnectCharset() const { return connectCharset_; }
    void SetConnectCharset(const TConnectCharset &charset);
    unsigned int CodePage() const { return codePage_; }
    QString DatabaseName() const { return GetDatabaseName(); }
    void SetDatabaseName(const QString &name);
    QString UserName() const { return userName_; }
    void SetUserName(const QString &name);
    TMySQLLibraryType LibraryType() const { return libraryType_; }
    // What the chosen provider can do, also before it is loaded.
    const TMySQLCapabilities &Capabilities() const { return ProviderCapabilities(libraryType_); }
    void SetLibraryType(TMySQLLibraryType type);
    quint16 MaxDisplayWidth() const { return maxDisplayWidth_; }
    void SetMaxDisplayWidth(quint16 width) { maxDisplayWidth_ = width ? width : 1; }
    quint16 ServerTimeout() const { return serverTimeout_; }
    // Keep-alive interval; 0 switches keep-alive off. Larger values are clamped to 65535.
    void SetServerTimeout(qint64 seconds);
    // A transaction is open: started here, or (where the provider reports the server's
    // status) opened by any statement.
    bool InTransaction() const { return inTransaction_; }
    // How the session reads quotes: NO_BACKSLASH_ESCAPES as the server's status flags told
    // after the last statement; ANSI_QUOTES as the last sql_mode noted, else as the identifier
    // quote says.
    TSQLQuoting SessionQuoting() const;
    // The session's sql_mode as just read: the quoting follows it.
    void NoteSqlMode(QStringView mode);

    // Events.
    TMySQLNotifyEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;
    TMySQLNotifyEvent BeforeChangeDatabase, AfterChangeDatabase;
    TMySQLExecuteSQLEvent BeforeExecuteSQL, AfterExecuteSQL;
    TMySQLExecuteThreadEvent OnExecute;
    TConvertErrorNotifyEvent OnConvertError;
    TMySQLCursorEvent OnCursor;

    // State.
    QChar IdentifierQuoter = QLatin1Char('`');
    int ServerVersion = 0;
    QString ServerVersionStr;
    unsigned long ThreadId = 0;
    bool MultiStatements = false;
    TFormatSettings FormatSettings;
    TMySQLTranslations Translations;
    // When the last connect that succeeded ended (the status bar's "connected since").
    QDateTime LastConnectTime;
    QDateTime LastQueryTime;
    bool Cancelled = false;
    // What the last request ran.
    const TMySQLExecution &LastExecution() const { return execution_; }
    // How long a keep-alive ping may take before the connection counts as dead.
    int PingTimeoutMs = 5000;

    const std::shared_ptr<TMySQLLibrary> &Lib() const { return lib_; }
    MYSQL *GetHandle() const { return handle_ ? handle_->Mysql : nullptr; }

    // Datasets registered on this connection.
    void RegisterClient(TMySQLConnectionClient *client);
    void UnRegisterClient(TMySQLConnectionClient *client);
    const std::vector<TMySQLConnectionClient *> &DataSets() const { return dataSets_; }

    virtual quint16 CharsetNrToCodePage(int number) const;
    virtual void ChangeDatabase(const QString &name);
    virtual void DoConvertError(TField *sender, const QString &text, std::exception_ptr error);
    virtual bool ExecuteSQL(const QString &sql, TMySQLResultReceiver *query = nullptr);
    // With createdDataSets, a result beyond the given receivers gets a new cached dataset:
    // appended to queries and owned by createdDataSets.
    virtual bool ExecuteSQLs(const QString &sql, TMySQLQueries &queries,
                             TMySQLCreatedDataSets *createdDataSets = nullptr);
    virtual bool DataFileAllowed() const;
    // LOAD DATA LOCAL can read a file from a pipe while it is made (see FeedLocalFile).
    bool LocalFileFeedable() const;
    // The next statement runs while Produce, on this thread, fills the pipe, which stands for
    // the local file FileName: the only file the server may ask for then. Used once; Produce
    // ends the pipe (Finish or Fail) and must stop once a write finds the reader gone. An
    // empty pipe clears a feed that was not used.
    void FeedLocalFile(const QString &fileName, std::shared_ptr<TLocalFilePipe> pipe, std::function<void()> produce);
    virtual QString GetDatabaseName() const { return databaseName_; }
    virtual quint8 CharsetNrToMaxLen(int number) const;
    virtual void WriteMonitor(const QString &text, TMySQLTraceType traceType);
    virtual void RegisterMonitor(TMySQLMonitor *monitor);
    virtual void UnRegisterMonitor(TMySQLMonitor *monitor);
    virtual bool AddCharset(const QString &name, int number, int maxLen);
    virtual void BeginSynchron() { ++synchronCount_; }
    virtual void EndSynchron() { synchronCount_ = synchronCount_ > 0 ? synchronCount_ - 1 : 0; }
    bool Synchron() const { return synchronCount_ > 0; }
    virtual void BeginSingleStatements() { ++singleStatementCount_; }
    virtual void EndSingleStatements() { singleStatementCount_ = singleStatementCount_ > 0 ? singleStatementCount_ - 1 : 0; }
    // Stops the running request. A connected session's statement is first ended on the
    // server (KILL QUERY): the request ends with EMySQLCancel and the session keeps its
    // transaction and variables. When it has not ended within StopWaitMs, or at once without a
    // session, the request is given up: the next request connects again, and a given-up
    // statement ends with an error that says what its session held.
    virtual void CancelRequest();
    static constexpr int StopWaitMs = 2000;
    // The server's answer to a statement ended by KILL QUERY.
    static constexpr unsigned int QueryInterrupted = 1317;
    // The statement's error is the cancel's stop: the request counts as cancelled, once.
    bool StoppedByCancel(unsigned int errorCode);
    // A request is running (windows refuse to close meanwhile).
    bool GetExecuting() const;
    virtual bool CanShutdown() const;
    virtual quint16 CharsetToCodePage(const QString &name) const;
    virtual void CommitTransaction();
    virtual QString EscapeIdentifier(const QString &name) const;
    virtual QString EscapeIdentifierCP(const QString &name, unsigned int codePage) const;
    virtual QString EscapeString(const QString &text) const;
    virtual QString EscapeStringCP(const QString &text, unsigned int codePage) const;
    virtual void GetDatabaseNames(QStringList &list);
    virtual void GetTableNames(QStringList &list);
    virtual void GetUserNames(QStringList &list);
    virtual bool Ping();
    virtual void RollbackTransaction();
    virtual bool Shutdown();
    virtual void StartTransaction();
    virtual QString UnescapeString(const QString &text) const;
    virtual QString UnescapeIdentifier(const QString &text) const;

    bool GetMultiStatements() const;

    // While on, the texts given to ExecuteSQL and ExecuteSQLs hold the bytes to send, one per
    // character (U+0000 to U+00FF), and go byte for byte; the monitor, the events and error
    // texts get them decoded in the connection's code page.
    void BeginRawText() { ++rawTextCount_; }
    void EndRawText() { rawTextCount_ = rawTextCount_ > 0 ? rawTextCount_ - 1 : 0; }
    bool RawText() const { return rawTextCount_ > 0; }

    // Text in the connection's code page and back.
    QByteArray LibEncode(const QString &text) const;
    QString LibDecode(const char *bytes) const;

protected:
    virtual bool GetConnected() const { return connected_; }
    virtual void DoConnect();
    virtual void DoDisconnect();
    virtual void DoBeforeExecuteSQL(const QString &sql);
    virtual void DoAfterExecuteSQL(const QString &sql);
    // Runs one worker to its end; false when it was given up. Cursor: what synchronous mode shows.
    virtual bool RunThread(const std::shared_ptr<TMySQLThread> &thread, TMySQLCursor cursor = crSQLWait);
    // Creates a cached dataset for a result nobody asked for.
    virtual std::unique_ptr<TMySQLResultReceiver> CreateDataSet();

    // An error built from the client handle: its number and its text.
    EMySQLError ErrorFromHandle() const;
    // Raises the handle's error; a connection found lost is closed first, and a transaction
    // lost with it is reported as rolled back.
    [[noreturn]] void RaiseFromHandle();

private:
    EMySQLError PluginRefused(const QString &libraryText) const;
    void ReadFirstColumn(const QString &sql, QStringList &list);
    // A text to send as the bytes that go, and as it is shown.
    QByteArray Wire(QStringView text) const;
    QString Shown(QStringView text) const;
    // The first result, stored by the worker right after the send.
    struct TPrestored {
        bool Wanted = false;
        bool Stored = false;
        MYSQL_RES *Result = nullptr;
    };
    // One piece of an ExecuteSQLs call on its way: where its results go and what it counted.
    struct TPieceRun {
        TPieceRun(TMySQLQueries &queries, TMySQLCreatedDataSets *created, std::size_t &resultIndex, bool batch)
            : Queries(queries), Created(created), ResultIndex(resultIndex), Batch(batch)
        {
        }
        TMySQLQueries &Queries;
        TMySQLCreatedDataSets *Created;
        std::size_t &ResultIndex;
        const bool Batch;
        bool SingleStatement = false;
        TPrestored Prestored;
        int Statements = 0, ResultSets = 0;
        qint64 Affected = -1, Warnings = -1;
        double Time = 0;
        bool SawUse = false;
    };
    struct TLocalFileFeed {
        QByteArray FileName;
        std::shared_ptr<TLocalFilePipe> Pipe;
        std::function<void()> Produce;
    };
    // Sends one piece and takes each of its results to its receiver.
    bool RunPiece(QStringView body, TPieceRun &run);
    // Send step: connects when needed and sends, the first result stored at once unless it streams.
    bool SendPiece(const QByteArray &bytes, const QList<QByteArray> &localFiles, const TLocalFileFeed *feed,
                   TPieceRun &run);
    // Collect step: the current statement's result to its receiver, and its counts.
    bool CollectResult(bool success, TPieceRun &run, unsigned int &errorCode, QString &info);
    // Log step: the statement into the outcome and the monitor, and what it changed.
    void LogStatement(QStringView statement, unsigned int errorCode, const QString &info, TPieceRun &run);
    // The receiver of the run's current result: a lone plain query takes every result.
    static TMySQLResultReceiver *ReceiverFor(const TPieceRun &run);
    // Streaming only to a lone plain query of a lone statement.
    bool Streams(const TPieceRun &run, const TMySQLResultReceiver *target) const;
    bool SendSQL(const QByteArray &body, const QList<QByteArray> &localFiles, const TLocalFileFeed *feed,
                 double &time, TPrestored &prestored);
    bool RealQueryTimed(const QByteArray &body, const TLocalFileFeed *feed, double &time, unsigned int &errorCode,
                        TPrestored &prestored);
    // Makes the request the running one, bound to the handle.
    void StartRequest(const std::shared_ptr<TMySQLThread> &thread);
    // RunThread for a statement whose local file is made here while the worker sends it.
    bool RunFedThread(const std::shared_ptr<TMySQLExecuteSQLThread> &thread, const TLocalFileFeed &feed);
    MYSQL_RES *StoreResultThreaded();
    void DrainResults();
    void TrackSchemaChange();
    void QueryCurrentDatabase();
    void AbandonOuterRequest();
    // Gives up the running request at once; replaced: after a cancel the server did not obey.
    void AbandonRequest(bool replaced);
    // Raises the end of a given-up request: EMySQLCancel, or the report of the replaced session.
    [[noreturn]] void RaiseCancelled();
    // What a statement leaves in its session that a new session would lack.
    void NoteSessionContent(QStringView statement);
    // Runs one client API call on the handle's worker; raises EMySQLCancel when given up.
    int CallOnWorker(TMySQLCallThread::TCall call);
    void KillQueryOnServer(unsigned long threadId) const;
    // The session holds work a new session would not: an open transaction, autocommit off.
    bool SessionAtRisk() const { return inTransaction_ || autocommitOff_; }
    void NoteServerStatus();
    void ForgetSessionState();
    // The session is gone without a request failing on it now: the next request reports a
    // transaction lost with it.
    void NoteSessionLost();
    // Raises the report of a transaction lost since the last request, once.
    void ReportLostTransaction();
    // The provider's transport is closed: the session is gone whatever the error said.
    bool TransportClosed() const;
    [[noreturn]] void RaiseTransactionLost(int code, const QString &cause);
    // The character set the client library reports for the session.
    QString LibraryCharset() const;
    void ResetKeepAlive();
    void KeepAliveTimeout();
    void CheckPendingPing();
    void FinishPendingPing();

    TMySQLExecution execution_;
    std::shared_ptr<TMySQLLibrary> lib_;
    std::shared_ptr<TMySQLHandle> handle_;
    std::vector<TMySQLConnectionClient *> dataSets_;
    bool connected_ = false;
    bool inTransaction_ = false;
    bool autocommitOff_ = false;
    bool noBackslashEscapes_ = false;
    std::optional<bool> ansiQuotes_;
    bool transactionLost_ = false; // to be reported by the next request
    bool heldVariables_ = false, heldTemporaryTables_ = false, heldLocks_ = false;
    // The server was asked to stop the running statement: its 1317 is the cancel's.
    bool stopAsked_ = false;
    QString replacedReport_; // the report of a session given up after a cancel
    QString charset_;
    TConnectCharset connectCharset_;
    unsigned int codePage_ = 0;
    QString databaseName_;
    QString userName_;
    TMySQLLibraryType libraryType_ = ltDirect;
    quint16 maxDisplayWidth_ = 1;
    quint16 serverTimeout_ = 0;
    int synchronCount_ = 0;
    int singleStatementCount_ = 0;
    int rawTextCount_ = 0;
    int runDepth_ = 0;
    std::shared_ptr<TMySQLThread> currentThread_;
    std::optional<TLocalFileFeed> feed_;
    double smallestSendTime_ = -1;
    std::vector<QPointer<TMySQLMonitor>> monitors_;
    QTimer *keepAlive_ = nullptr;
    QTimer *pingWatch_ = nullptr;
    std::shared_ptr<TMySQLPingThread> pendingPing_;
    qint64 pingStarted_ = 0;
    QString clearTextTunnelAllowed_; // the tunnel address the user let send the password in clear
};

// A duration for display: seconds with Decimals places below a minute, the locale's time text
// above, "???" when negative.
QString ExecutionTimeToStr(int decimals, double seconds);

// The code page of a MySQL character set name (0 when none is known).
quint16 MySQLCharsetToCodePage(const QString &name);

} // namespace vx
