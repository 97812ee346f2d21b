#pragma once

// One client connection to one server: its settings, the bound client API table, the
// character set and code page of its texts, quoting of names and values, database change,
// transactions, ping and shutdown.

#include "access/Errors.h"
#include "access/MySQLLibrary.h"
#include "access/MySQLThread.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace vx {

class TMySQLConnection;

// Number and date formats of server texts: fixed, whatever the user's locale.
struct TFormatSettings {
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator; // none
    QChar DateSeparator = QLatin1Char('-');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortDateFormat = QStringLiteral("yyyy/MM/dd");
    QString LongDateFormat = QStringLiteral("yyyy/MM/dd");
    QString LongTimeFormat = QStringLiteral("hh:mm:ss");
};

struct TMySQLTranslation {
    QString Name;
    quint16 Number = 0;
    quint16 CodePage = 0;
    quint8 MaxLen = 1;
};
using TMySQLTranslations = std::vector<TMySQLTranslation>;

// Something that lives on a connection (a dataset) and hears when it connects or disconnects.
class TMySQLConnectionClient {
public:
    virtual ~TMySQLConnectionClient() = default;
    virtual void ConnectionChanged(TMySQLConnection &connection, bool connecting) = 0;
};

// The services the windows give a connection, injected so this layer needs no widgets.
// Runs and waits for a worker; true when the worker was not given up.
using TMySQLExecuteThreadEvent =
    std::function<bool(TMySQLConnection &, const std::shared_ptr<TMySQLThread> &)>;
using TMySQLExecuteSQLEvent = std::function<void(TMySQLConnection &, const QString &sql)>;
using TMySQLNotifyEvent = std::function<void(TMySQLConnection &)>;
using TConvertErrorNotifyEvent =
    std::function<void(QObject *sender, const QString &text, std::exception_ptr error)>;

// Trace kinds of the SQL log.
enum TMySQLMonitorTraceType { ttTime = 0, ttQuery = 1, ttInfo = 2 };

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
    unsigned int CodePage() const { return codePage_; }
    QString DatabaseName() const { return GetDatabaseName(); }
    void SetDatabaseName(const QString &name);
    QString UserName() const { return userName_; }
    void SetUserName(const QString &name);
    TMySQLLibraryType LibraryType() const { return libraryType_; }
    void SetLibraryType(TMySQLLibraryType type);
    quint16 MaxDisplayWidth() const { return maxDisplayWidth_; }
    void SetMaxDisplayWidth(quint16 width) { maxDisplayWidth_ = width ? width : 1; }
    quint16 ServerTimeout() const { return serverTimeout_; }
    void SetServerTimeout(quint16 seconds) { serverTimeout_ = seconds; }
    bool InTransaction() const { return inTransaction_; }

    // Events.
    TMySQLNotifyEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;
    TMySQLNotifyEvent BeforeChangeDatabase, AfterChangeDatabase;
    TMySQLExecuteSQLEvent BeforeExecuteSQL, AfterExecuteSQL;
    TMySQLExecuteThreadEvent OnExecute;
    TConvertErrorNotifyEvent OnConvertError;

    // State.
    QChar IdentifierQuoter = QLatin1Char('`');
    int ServerVersion = 0;
    QString ServerVersionStr;
    unsigned long ThreadId = 0;
    bool MultiStatements = false;
    TFormatSettings FormatSettings;
    TMySQLTranslations Translations;
    QDateTime LastQueryTime;
    bool Cancelled = false;
    QString ExecutedSQL, ErrorSQL;
    double ExecutionTime = 0; // seconds
    qint64 RowsAffected = -1;
    qint64 WarningCount = 0;
    int StatementCount = 0, ResultSetCount = 0;

    const std::shared_ptr<TMySQLLibrary> &Lib() const { return lib_; }
    MYSQL *GetHandle() const { return handle_ ? handle_->Mysql : nullptr; }

    // Datasets registered on this connection.
    void RegisterClient(TMySQLConnectionClient *client);
    void UnRegisterClient(TMySQLConnectionClient *client);
    const std::vector<TMySQLConnectionClient *> &DataSets() const { return dataSets_; }

    virtual quint16 CharsetNrToCodePage(int number) const;
    virtual void ChangeDatabase(const QString &name);
    virtual void DoConvertError(QObject *sender, const QString &text, std::exception_ptr error);
    virtual bool ExecuteSQL(const QString &sql);
    virtual QString GetConnectionCharset() const;
    virtual bool DataFileAllowed() const;
    virtual QString GetDatabaseName() const { return databaseName_; }
    virtual quint8 CharsetNrToMaxLen(int number) const;
    virtual void WriteMonitor(const QString &text, TMySQLMonitorTraceType traceType);
    virtual bool AddCharset(const QString &name, int number, int maxLen);
    virtual void BeginSynchron() { ++synchronCount_; }
    virtual void EndSynchron() { synchronCount_ = synchronCount_ > 0 ? synchronCount_ - 1 : 0; }
    bool Synchron() const { return synchronCount_ > 0; }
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

    // Text in the connection's code page and back.
    QByteArray LibEncode(const QString &text) const;
    QString LibDecode(const char *bytes) const;

protected:
    virtual bool GetConnected() const { return connected_; }
    virtual void DoConnect();
    virtual void DoDisconnect();
    virtual void DoBeforeExecuteSQL(const QString &sql);
    virtual void DoAfterExecuteSQL(const QString &sql);
    virtual bool RunThread(const std::shared_ptr<TMySQLThread> &thread);
    // Runs the statements of SQL, first connecting when needed; raises on the first error.
    virtual bool ExecuteSQLs(const QString &sql);

    // An error built from the client handle: its number and its text.
    EMySQLError ErrorFromHandle() const;
    [[noreturn]] void RaiseFromHandle();

private:
    void ReadFirstColumn(const QString &sql, QStringList &list);
    void DiscardResults();

    std::shared_ptr<TMySQLLibrary> lib_;
    std::shared_ptr<TMySQLHandle> handle_;
    std::vector<TMySQLConnectionClient *> dataSets_;
    bool connected_ = false;
    bool inTransaction_ = false;
    QString charset_;
    unsigned int codePage_ = 0;
    QString databaseName_;
    QString userName_;
    TMySQLLibraryType libraryType_ = ltDirect;
    quint16 maxDisplayWidth_ = 1;
    quint16 serverTimeout_ = 0;
    int synchronCount_ = 0;
    int runDepth_ = 0;
    std::shared_ptr<TMySQLThread> currentThread_;
};

// The code page of a MySQL character set name (0 when none is known).
quint16 MySQLCharsetToCodePage(const QString &name);

} // namespace vx
