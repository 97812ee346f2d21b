#include "access/MySQLConnection.h"

#include "access/CodePage.h"
#include "access/Collations.h"
#include "access/Errors.h"
#include "access/MySQLDataSet.h"
#include "access/SQLUtils.h"
#include "access/tunnel/TunnelProvider.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <thread>
#include <utility>

namespace vx {

namespace {

// The next statement of a batch runs while this waits: on the worker, so that it can be cancelled.
int NextResult(const TMySQLLibrary &lib, MYSQL *mysql) { return lib.mysql_next_result(mysql); }

} // namespace

namespace {

constexpr unsigned int ReadWriteTimeout = 28800;

// MySQL names whose code page the character set database knows by another name.
struct CharsetAlias {
    const char *mysqlName;
    const char *lookupName; // empty: the MySQL name itself
};
constexpr CharsetAlias CharsetAliases[] = {
    {"utf7", "utf-7"},       {"utf8", "utf-8"},          {"czech", "latin2"},
    {"dec8", ""},            {"dos", ""},                {"german1", "latin1"},
    {"hp8", ""},             {"koi8_ru", "koi8-ru"},     {"swe7", ""},
    {"usa7", "ascii"},       {"ujis", ""},               {"sjis", "csShiftJIS"},
    {"cp1251", "x-cp1251"},  {"danish", "latin1"},       {"win1251", "windows-1251"},
    {"tis620", ""},          {"euc_kr", "euc-kr"},       {"estonia", "latin7"},
    {"hungarian", "latin2"}, {"koi8_ukr", "koi8-r"},     {"win1251ukr", "x-cp1251"},
    {"win1250", "windows-1250"}, {"croat", "latin2"},    {"cp1257", "windows-1257"},
    {"latin1_de", "latin1"},
};

constexpr int SecureAuthRefused = 2049;
constexpr int AuthPluginRefused = 2059;
constexpr int ClientPluginNotAllowed = 5010;

bool IsLostConnection(int errorCode)
{
    return (errorCode >= 2004 && errorCode <= 2006) || errorCode == 2013;
}

// Calls Fn when the scope ends, also by an exception.
template <typename Fn> class ScopeExit {
public:
    explicit ScopeExit(Fn fn) : fn_(std::move(fn)) {}
    ~ScopeExit() { fn_(); }
    ScopeExit(const ScopeExit &) = delete;
    ScopeExit &operator=(const ScopeExit &) = delete;

private:
    Fn fn_;
};

// The file that a LOAD DATA LOCAL INFILE statement names, as the server will ask for it.
std::optional<QString> LocalInfileName(const QString &sql)
{
    static const QRegularExpression statement(
        QStringLiteral(R"(^\s*LOAD\s+(?:DATA|XML)\s+(?:LOW_PRIORITY\s+|CONCURRENT\s+)?LOCAL\s+INFILE\s*(['"]))"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = statement.match(sql);
    if (!match.hasMatch())
        return std::nullopt;
    const QChar quote = match.captured(1).at(0);
    QString name;
    for (qsizetype i = match.capturedEnd(1); i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\\') && i + 1 < sql.size()) {
            const QChar next = sql.at(++i);
            switch (next.unicode()) {
            case '0': name += QChar(0); break;
            case 'b': name += QLatin1Char('\b'); break;
            case 'n': name += QLatin1Char('\n'); break;
            case 'r': name += QLatin1Char('\r'); break;
            case 't': name += QLatin1Char('\t'); break;
            case 'Z': name += QChar(26); break;
            default: name += next;
            }
        } else if (c == quote) {
            if (i + 1 < sql.size() && sql.at(i + 1) == quote) {
                name += quote;
                ++i;
            } else {
                return name;
            }
        } else {
            name += c;
        }
    }
    return std::nullopt;
}

// The first word of a statement, past its leading comments, upper-cased.
QString FirstWord(QStringView statement)
{
    const QString body = SQLTrimStmt(statement.toString());
    qsizetype end = 0;
    while (end < body.size() && (body.at(end).isLetter() || body.at(end) == QLatin1Char('_')))
        ++end;
    return body.left(end).toUpper();
}

bool IsUseStatement(QStringView statement)
{
    return FirstWord(statement) == QLatin1String("USE");
}

// Trims blanks and control characters at both ends.
QString TrimControls(const QString &text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

bool IsValidCharsetName(const QString &name)
{
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
    });
}

} // namespace

quint16 MySQLCharsetToCodePage(const QString &name)
{
    if (name == QLatin1String("utf8") || name == QLatin1String("utf8mb3") || name == QLatin1String("utf8mb4"))
        return CP_UTF8;
    if (name == QLatin1String("utf7"))
        return CP_UTF7;
    QString lookup = name;
    for (const auto &alias : CharsetAliases) // the last matching row counts
        if (name == QLatin1String(alias.mysqlName))
            lookup = *alias.lookupName ? QString::fromLatin1(alias.lookupName) : name;
    if (lookup.isEmpty())
        return 0;
    return quint16(CodePage::MimeCharsetToCodePage(lookup));
}

TMySQLConnection::TMySQLConnection(QObject *owner) : QObject(owner) {}

TMySQLConnection::~TMySQLConnection()
{
    // Workers still running own their handles and end by themselves.
    if (currentThread_)
        currentThread_->Abandon();
    for (const auto &monitor : monitors_)
        if (monitor)
            monitor->SetConnection(nullptr);
    try {
        SetConnected(false);
    } catch (...) {
        // A destructor must not throw; the handle is dropped below either way.
    }
    DoDisconnect();
    for (auto *client : std::vector(dataSets_))
        client->ConnectionDestroyed(*this);
    if (lib_)
        FreeMySQLLibrary(this);
}

void TMySQLConnection::SetConnected(bool value)
{
    if (value == Connected())
        return;
    if (value) {
        if (BeforeConnect)
            BeforeConnect(*this);
        DoConnect();
        for (auto *client : std::vector(dataSets_))
            client->ConnectionChanged(*this, true);
        if (AfterConnect)
            AfterConnect(*this);
    } else {
        if (BeforeDisconnect)
            BeforeDisconnect(*this);
        for (auto *client : std::vector(dataSets_))
            client->ConnectionChanged(*this, false);
        DoDisconnect();
        if (AfterDisconnect)
            AfterDisconnect(*this);
    }
}

void TMySQLConnection::RegisterClient(TMySQLConnectionClient *client)
{
    if (client && std::find(dataSets_.begin(), dataSets_.end(), client) == dataSets_.end())
        dataSets_.push_back(client);
}

void TMySQLConnection::UnRegisterClient(TMySQLConnectionClient *client)
{
    std::erase(dataSets_, client);
}

QByteArray TMySQLConnection::LibEncode(const QString &text) const
{
    return CodePage::Encode(text, codePage_);
}

QString TMySQLConnection::LibDecode(const char *bytes) const
{
    return bytes ? CodePage::Decode(QByteArrayView(bytes), codePage_) : QString();
}

QByteArray TMySQLConnection::Wire(QStringView text) const
{
    return RawText() ? text.toLatin1() : LibEncode(text.toString());
}

QString TMySQLConnection::Shown(QStringView text) const
{
    return RawText() ? CodePage::Decode(text.toLatin1(), codePage_) : text.toString();
}

EMySQLError TMySQLConnection::ErrorFromHandle() const
{
    MYSQL *mysql = GetHandle();
    if (!mysql || !lib_)
        return EMySQLError(QStringLiteral("Not connected"), 2006, const_cast<TMySQLConnection *>(this));
    const int code = int(lib_->mysql_errno(mysql));
    const QString text = MaskPasswordsInError(execution_.ErrorSQL, CodePage::DecodeProviderText(lib_->mysql_error(mysql)));
    if (code == ClientPluginNotAllowed && lib_->LibraryType == ltDLL)
        return PluginRefused(text);
    return EMySQLError(text, code, const_cast<TMySQLConnection *>(this));
}

// The client library's refusal of a plugin outside the permitted list, told as the built-in
// client tells it: the same numbers, and why.
EMySQLError TMySQLConnection::PluginRefused(const QString &libraryText) const
{
    static const QRegularExpression quoted(QStringLiteral("'([^']*)'"));
    const QString plugin = quoted.match(libraryText).captured(1);
    auto *self = const_cast<TMySQLConnection *>(this);
    if (plugin == QLatin1String("mysql_old_password"))
        return EMySQLError(QStringLiteral("The server asked for the old (pre-4.1) password scramble, which is refused"),
                           SecureAuthRefused, self);
    if (plugin.isEmpty())
        return EMySQLError(libraryText, AuthPluginRefused, self);
    return EMySQLError(QStringLiteral("The server asks for the authentication plugin '%1', which is refused: it "
                                      "would hand the password to the server. Connect with SSL to allow it.")
                           .arg(plugin.left(64)),
                       AuthPluginRefused, self);
}

void TMySQLConnection::RaiseFromHandle()
{
    EMySQLError error = ErrorFromHandle();
    // Done here, not inside the error's construction, so no event fires half-way.
    if (IsLostConnection(error.ErrorCode) || TransportClosed()) {
        const bool atRisk = SessionAtRisk();
        SetConnected(false);
        if (atRisk)
            RaiseTransactionLost(error.ErrorCode, error.Message());
    }
    throw error;
}

bool TMySQLConnection::TransportClosed() const
{
    MYSQL *mysql = GetHandle();
    return mysql && lib_ && lib_->mysql_get_socket && Capabilities().WaitableSocket && lib_->mysql_get_socket(mysql) < 0;
}

void TMySQLConnection::RaiseTransactionLost(int code, const QString &cause)
{
    ForgetSessionState();
    throw EMySQLError(QStringLiteral("The connection to the server was lost inside a transaction (%1); "
                                     "the server has rolled the transaction back. Nothing was sent again.")
                          .arg(cause),
                      code, this);
}

// Read after every statement: the server's flags tell what a lost session takes with it.
void TMySQLConnection::NoteServerStatus()
{
    MYSQL *mysql = GetHandle();
    if (!mysql || !lib_ || !lib_->mysql_get_server_status)
        return;
    const unsigned int status = lib_->mysql_get_server_status(mysql);
    inTransaction_ = (status & SERVER_STATUS_IN_TRANS) != 0;
    autocommitOff_ = (status & SERVER_STATUS_AUTOCOMMIT) == 0;
}

void TMySQLConnection::ForgetSessionState()
{
    inTransaction_ = false;
    autocommitOff_ = false;
    heldVariables_ = heldTemporaryTables_ = heldLocks_ = false;
}

void TMySQLConnection::NoteSessionContent(QStringView statement)
{
    static const QRegularExpression variable(QStringLiteral(R"(@[A-Za-z0-9_$.]+\s*:?=)"));
    static const QRegularExpression temporary(QStringLiteral(R"(\bCREATE\s+(OR\s+REPLACE\s+)?TEMPORARY\s+TABLE\b)"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression lock(QStringLiteral(R"(\bLOCK\s+TABLES?\b|\bGET_LOCK\s*\()"),
                                         QRegularExpression::CaseInsensitiveOption);
    heldVariables_ = heldVariables_ || variable.match(statement).hasMatch();
    heldTemporaryTables_ = heldTemporaryTables_ || temporary.match(statement).hasMatch();
    heldLocks_ = heldLocks_ || lock.match(statement).hasMatch();
}

void TMySQLConnection::ReportLostTransaction()
{
    if (std::exchange(transactionLost_, false))
        throw EMySQLError(QStringLiteral("The connection to the server was lost inside a transaction; the server "
                                         "has rolled the transaction back. The statement was not sent."),
                          2006, this);
}

void TMySQLConnection::NoteSessionLost()
{
    transactionLost_ = transactionLost_ || SessionAtRisk();
    ForgetSessionState();
}

void TMySQLConnection::DoConnect()
{
    AbandonOuterRequest();
    FinishPendingPing();
    // The statements a connect runs itself must not take the report of a lost transaction
    // that is meant for the user's next request.
    const bool lostBefore = std::exchange(transactionLost_, false);
    ScopeExit keepReport([this, lostBefore] { transactionLost_ = transactionLost_ || lostBefore; });
    Cancelled = false;
    // Asked once per connection, not again on a reconnect to the same address.
    if (libraryType_ == ltPHP && LibraryName != clearTextTunnelAllowed_ && TunnelSendsPasswordInClear(LibraryName)) {
        if (!AskClearTextTunnel(LibraryName))
            throw EMySQLError(ClearTextTunnelRefused(LibraryName), 2026, this);
        clearTextTunnelAllowed_ = LibraryName;
    }
    if (!lib_) {
        lib_ = LoadMySQLLibrary(this, libraryType_);
        if (!lib_)
            throw EMySQLError(QStringLiteral("Library could not be loaded (\"%1\")").arg(LibraryName),
                              1126, this);
    }
    if (!handle_) {
        MYSQL *mysql = lib_->mysql_init(nullptr);
        if (!mysql)
            throw EMySQLError(QStringLiteral("Out of memory"), 2008, this);
        handle_ = std::make_shared<TMySQLHandle>(lib_, mysql);
        handle_->InstallLocalFileGate();
    }
    MYSQL *mysql = handle_->Mysql;

    lib_->SetTimeoutOption(mysql, MYSQL_OPT_CONNECT_TIMEOUT, ConnectTimeout);
    lib_->SetTimeoutOption(mysql, MYSQL_OPT_READ_TIMEOUT, ReadWriteTimeout);
    lib_->SetTimeoutOption(mysql, MYSQL_OPT_WRITE_TIMEOUT, ReadWriteTimeout);
    if (Compression)
        lib_->mysql_options(mysql, MYSQL_OPT_COMPRESS, nullptr);
    // A reconnect keeps the session's set; a fresh connect takes the chosen one, which goes
    // with the handshake where the provider can send it before knowing the server.
    const QString carried = charset_;
    const QString early = !carried.isEmpty() ? carried : connectCharset_.Fixed() ? connectCharset_.Name : QString();
    if (libraryType_ == ltPHP) {
        lib_->mysql_options(mysql, MYSQL_OPT_TUNNEL_URL, LibEncode(LibraryName).constData());
        lib_->mysql_options(mysql, MYSQL_OPT_TUNNEL_CHARSET, LibEncode(early).constData());
    } else if (libraryType_ == ltDLL && !early.isEmpty() && IsValidCharsetName(early)) {
        lib_->mysql_options(mysql, MYSQL_OPT_CHARSET_NAME, early.toLatin1().constData());
    }
    if (SSL && !lib_->RequireTLS(mysql)) {
        DoDisconnect();
        throw EMySQLError(QStringLiteral("This provider cannot encrypt the connection (SSL)"), 2026, this);
    }
    // Without TLS a server must not be able to ask for the password itself.
    if (!SSL && !lib_->RestrictAuthentication(mysql)) {
        DoDisconnect();
        throw EMySQLError(QStringLiteral("This client library cannot be kept from sending the password to the "
                                         "server; connect with SSL or use another provider"),
                          AuthPluginRefused, this);
    }

    TConnectParams params;
    params.Host = LibEncode(Host);
    params.User = LibEncode(userName_);
    params.Password = LibEncode(Password);
    params.Database = LibEncode(databaseName_);
    params.Port = Port;
    params.ClientFlags = CLIENT_LOCAL_FILES | CLIENT_INTERACTIVE;
    if (lib_->mysql_more_results && lib_->mysql_next_result)
        params.ClientFlags |= CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS;
    if (Compression)
        params.ClientFlags |= CLIENT_COMPRESS;

    QElapsedTimer timer;
    timer.start();
    auto thread = std::make_shared<TMySQLExecuteConnectThread>(std::move(params));
    Cancelled = !RunThread(thread, crSQLWait);
    execution_.ExecutionTime = double(timer.nsecsElapsed()) / 1e9;

    if (Cancelled || !handle_)
        return; // given up: the next request connects again

    if (!thread->Connected) {
        const EMySQLError error = ErrorFromHandle();
        DoDisconnect();
        throw error;
    }
    connected_ = true;
    LastConnectTime = QDateTime::currentDateTime();
    ThreadId = thread->ThreadId;
    ForgetSessionState();
    NoteServerStatus();
    ResetKeepAlive();

    ServerVersionStr = CodePage::DecodeProviderText(lib_->mysql_get_server_info(mysql));
    ServerVersion = lib_->mysql_get_server_version ? int(lib_->mysql_get_server_version(mysql))
                                                   : ParseVersionText(ServerVersionStr);
    MultiStatements = GetMultiStatements();

    charset_ = LibraryCharset();
    const QString wanted = !carried.isEmpty() ? carried : connectCharset_.For(ServerVersion);
    if (!wanted.isEmpty())
        SetCharset(wanted);
    codePage_ = CharsetToCodePage(charset_);

    if (!Autostart.isEmpty())
        ExecuteSQL(Autostart);
}

void TMySQLConnection::DoDisconnect()
{
    if (pendingPing_) {
        pendingPing_->Abandon();
        pendingPing_.reset();
    }
    handle_.reset(); // the last holder closes it
    connected_ = false;
    ForgetSessionState();
}

bool TMySQLConnection::RunThread(const std::shared_ptr<TMySQLThread> &thread, TMySQLCursor cursor)
{
    ++runDepth_;
    ScopeExit leave([this] { --runDepth_; });
    // A newer request gives the outer one up; it then ends with EMySQLCancel.
    if (currentThread_)
        AbandonRequest(false);
    thread->Bind(handle_);
    currentThread_ = thread;
    if (Synchron()) {
        if (OnCursor)
            OnCursor(cursor);
        ScopeExit restore([this] {
            if (OnCursor)
                OnCursor(crDefault);
        });
        thread->RunHere();
    } else if (OnExecute) {
        OnExecute(*this, thread);
        // A handler that returned early must not let the outputs be read half-written.
        if (thread->State() == TMySQLThread::TState::Created)
            thread->Resume();
        if (thread->State() == TMySQLThread::TState::Running)
            thread->WaitFor();
    } else {
        thread->Resume();
        thread->WaitFor();
    }
    if (currentThread_ == thread)
        currentThread_.reset();
    return !thread->Abandoned();
}

int TMySQLConnection::CallOnWorker(TMySQLCallThread::TCall call)
{
    FinishPendingPing();
    auto thread = std::make_shared<TMySQLCallThread>(std::move(call));
    const bool notCancelled = RunThread(thread, crSQLWait);
    Cancelled = !notCancelled;
    if (!notCancelled)
        RaiseCancelled();
    if (thread->Answer == 0)
        NoteServerStatus();
    return thread->Answer;
}

void TMySQLConnection::AbandonOuterRequest()
{
    if (currentThread_)
        AbandonRequest(false);
}

void TMySQLConnection::CancelRequest()
{
    if (!currentThread_)
        return;
    // A session that can hear a KILL QUERY keeps what it holds; only a statement that does not
    // stop costs the session.
    // Without an event loop on this thread nothing could end the wait below: given up at once.
    if (!connected_ || ThreadId == 0 || !Capabilities().KillOwnThread || !QAbstractEventDispatcher::instance(thread())) {
        AbandonRequest(false);
        return;
    }
    if (stopAsked_)
        return; // asked already: the wait below decides
    stopAsked_ = true;
    KillQueryOnServer(ThreadId);
    QTimer::singleShot(StopWaitMs, this, [this, asked = std::weak_ptr<TMySQLThread>(currentThread_)] {
        const auto thread = asked.lock();
        if (thread && thread == currentThread_ && thread->State() == TMySQLThread::TState::Running)
            AbandonRequest(true);
    });
}

void TMySQLConnection::AbandonRequest(bool replaced)
{
    if (!currentThread_)
        return;
    const auto thread = std::move(currentThread_);
    currentThread_.reset();
    if (!thread->Abandon())
        return; // it finished meanwhile: nothing left to give up
    if (replaced) {
        QStringList held;
        if (inTransaction_ || autocommitOff_)
            held << QStringLiteral("an open transaction, which the server rolls back");
        if (heldVariables_)
            held << QStringLiteral("user variables");
        if (heldTemporaryTables_)
            held << QStringLiteral("temporary tables");
        if (heldLocks_)
            held << QStringLiteral("locks");
        replacedReport_ = QStringLiteral("The statement did not stop within %1 seconds of the cancel, so its session "
                                         "was given up; the next statement opens a new session. ")
                              .arg(StopWaitMs / 1000)
            + (held.isEmpty() ? QStringLiteral("The session held no open transaction, user variables, temporary "
                                               "tables or locks.")
                              : QStringLiteral("Lost with it: ") + held.join(QStringLiteral(", ")) + u'.');
    }
    const auto handle = std::move(handle_);
    handle_.reset();
    const bool wasConnected = connected_;
    connected_ = false;
    Cancelled = true;
    NoteSessionLost(); // the server rolls back what the dropped session began
    if (replaced)
        transactionLost_ = false; // told now, in the report above
    // Unblock the worker at once; it closes the handle when its call returns.
    if (handle && lib_->mariadb_cancel)
        lib_->mariadb_cancel(handle->Mysql);
    if (wasConnected && ThreadId != 0 && Capabilities().KillOwnThread)
        KillQueryOnServer(ThreadId);
}

bool TMySQLConnection::StoppedByCancel(unsigned int errorCode)
{
    if (errorCode != QueryInterrupted || !std::exchange(stopAsked_, false))
        return false;
    Cancelled = true;
    return true;
}

void TMySQLConnection::RaiseCancelled()
{
    if (!replacedReport_.isEmpty())
        throw EMySQLError(std::exchange(replacedReport_, QString()), 1317, this);
    throw EMySQLCancel();
}

// Ends the given-up statement on the server too, over a short side connection of its own,
// so that it releases its locks; in the background, so the caller never waits for it.
void TMySQLConnection::KillQueryOnServer(unsigned long threadId) const
{
    if (!lib_ || !lib_->mysql_init || !lib_->mysql_real_connect)
        return;
    TConnectParams params;
    try {
        params.Host = LibEncode(Host);
        params.User = LibEncode(userName_);
        params.Password = LibEncode(Password);
    } catch (const ECodePageError &) {
        return; // these were sent before, so this cannot happen; no side connection then
    }
    params.Port = Port;
    std::thread([lib = lib_, params = std::move(params), threadId, ssl = SSL] {
        if (lib->mysql_thread_init)
            lib->mysql_thread_init();
        if (MYSQL *mysql = lib->mysql_init(nullptr)) {
            lib->SetTimeoutOption(mysql, MYSQL_OPT_CONNECT_TIMEOUT, 5);
            lib->SetTimeoutOption(mysql, MYSQL_OPT_READ_TIMEOUT, 5);
            lib->SetTimeoutOption(mysql, MYSQL_OPT_WRITE_TIMEOUT, 5);
            const auto text = [](const QByteArray &bytes) { return bytes.isEmpty() ? nullptr : bytes.constData(); };
            // The same guards as the connection's own login: TLS, or no plugin that reveals the password.
            if ((ssl ? lib->RequireTLS(mysql) : lib->RestrictAuthentication(mysql))
                && lib->mysql_real_connect(mysql, text(params.Host), text(params.User), text(params.Password),
                                           nullptr, params.Port, nullptr, 0)) {
                const QByteArray kill = "KILL QUERY " + QByteArray::number(qulonglong(threadId));
                lib->mysql_real_query(mysql, kill.constData(), kill.size());
            }
            lib->mysql_close(mysql);
        }
        if (lib->mysql_thread_end)
            lib->mysql_thread_end();
    }).detach();
}

bool TMySQLConnection::GetExecuting() const
{
    return runDepth_ > 0 || (currentThread_ && currentThread_->State() == TMySQLThread::TState::Running);
}

void TMySQLConnection::SetServerTimeout(qint64 seconds)
{
    serverTimeout_ = quint16(std::clamp<qint64>(seconds, 0, 65535));
    if (serverTimeout_ == 0) {
        delete keepAlive_;
        keepAlive_ = nullptr;
        return;
    }
    if (!keepAlive_) {
        keepAlive_ = new QTimer(this);
        connect(keepAlive_, &QTimer::timeout, this, [this] { KeepAliveTimeout(); });
    }
    ResetKeepAlive();
}

void TMySQLConnection::ResetKeepAlive()
{
    if (keepAlive_)
        keepAlive_->start(int(serverTimeout_) * 1000);
}

// Pings an idle connection before the server's idle timeout ends it. The ping runs on a
// worker; one that does not answer in time counts as a dead connection.
void TMySQLConnection::KeepAliveTimeout()
{
    if (pendingPing_)
        return;
    const bool queryOpen = std::any_of(dataSets_.begin(), dataSets_.end(),
                                       [](const TMySQLConnectionClient *client) { return client->IsOpenQuery(); });
    if (queryOpen || GetExecuting() || !Connected() || !Capabilities().Session || !handle_) {
        ResetKeepAlive();
        return;
    }
    pendingPing_ = std::make_shared<TMySQLPingThread>();
    pendingPing_->Bind(handle_);
    pendingPing_->Resume();
    pingStarted_ = QDateTime::currentMSecsSinceEpoch();
    if (!pingWatch_) {
        pingWatch_ = new QTimer(this);
        pingWatch_->setInterval(20);
        connect(pingWatch_, &QTimer::timeout, this, [this] { CheckPendingPing(); });
    }
    pingWatch_->start();
}

void TMySQLConnection::CheckPendingPing()
{
    if (!pendingPing_) {
        if (pingWatch_)
            pingWatch_->stop();
        return;
    }
    const auto ping = pendingPing_;
    const bool timedOut = QDateTime::currentMSecsSinceEpoch() - pingStarted_ >= PingTimeoutMs;
    if (!ping->Done() && !timedOut)
        return;
    pendingPing_.reset();
    pingWatch_->stop();
    if (ping->Done() && ping->Answered) {
        ResetKeepAlive();
        return;
    }
    // No answer: the connection is dead. A worker still waiting is unblocked and given up.
    if (!ping->Done() && ping->Abandon() && handle_ && lib_->mariadb_cancel)
        lib_->mariadb_cancel(handle_->Mysql);
    NoteSessionLost();
    DoDisconnect();
    if (keepAlive_)
        keepAlive_->stop();
}

// A request must not share the handle with a running ping: wait for it, within its bound.
void TMySQLConnection::FinishPendingPing()
{
    if (!pendingPing_)
        return;
    const qint64 left = PingTimeoutMs - (QDateTime::currentMSecsSinceEpoch() - pingStarted_);
    pendingPing_->WaitForDone(int(std::max<qint64>(0, left)));
    pingStarted_ -= pendingPing_->Done() ? 0 : PingTimeoutMs; // not answered: time is up
    CheckPendingPing();
}

bool TMySQLConnection::GetMultiStatements() const
{
    if (!lib_ || !lib_->mysql_more_results || !lib_->mysql_next_result)
        return false;
    if ((ServerVersion <= 40100 && !Capabilities().SplitsScripts)
        || (ServerVersion >= 50000 && ServerVersion <= 50006))
        return false;
    return true;
}

void TMySQLConnection::SetConnectCharset(const TConnectCharset &charset)
{
    connectCharset_ = charset;
    if (!Connected())
        charset_.clear(); // the next connect is a fresh one
}

QString TMySQLConnection::LibraryCharset() const
{
    MYSQL *mysql = GetHandle();
    if (!lib_ || !lib_->mysql_character_set_name || !mysql)
        return QString();
    const QString name = CodePage::DecodeProviderText(lib_->mysql_character_set_name(mysql));
    const qsizetype underscore = name.indexOf(QLatin1Char('_'));
    return underscore < 0 ? name : name.left(underscore);
}

void TMySQLConnection::SetCharset(const QString &name)
{
    if (name.isEmpty() || name.compare(charset_, Qt::CaseInsensitive) == 0 || !Connected())
        return;
    // The name goes into a statement unquoted.
    if (!IsValidCharsetName(name))
        throw EMySQLError(QStringLiteral("\"%1\" is not a valid character set name").arg(name), 1115, this);
    // Without a session the provider sends the set with every request (below).
    if (ServerVersion >= 40101 && Capabilities().Session) {
        const QString sql = QStringLiteral("SET NAMES ") + name + QLatin1Char(';');
        if (lib_->mysql_set_character_set) {
            // The client library's escaper follows the character set only when it is told.
            WriteMonitor(sql, ttQuery);
            const QByteArray latin = name.toLatin1();
            if (CallOnWorker([latin](const TMySQLLibrary &lib, MYSQL *mysql) {
                    return lib.mysql_set_character_set(mysql, latin.constData());
                }) != 0) {
                execution_.ErrorSQL = sql;
                RaiseFromHandle();
            }
        } else {
            ExecuteSQL(sql);
        }
    }
    charset_ = name;
    codePage_ = CharsetToCodePage(name);
    if (libraryType_ == ltPHP && lib_->mysql_options)
        lib_->mysql_options(GetHandle(), MYSQL_OPT_TUNNEL_CHARSET, LibEncode(name).constData());
}

bool TMySQLConnection::AddCharset(const QString &name, int number, int maxLen)
{
    for (const auto &translation : Translations)
        if (translation.Number == number)
            return false;
    Translations.push_back({name, quint16(number), MySQLCharsetToCodePage(name), quint8(maxLen)});
    return true;
}

quint16 TMySQLConnection::CharsetToCodePage(const QString &name) const
{
    const QString upper = name.toUpper();
    for (auto it = Translations.rbegin(); it != Translations.rend(); ++it)
        if (it->Name.toUpper() == upper)
            return it->CodePage;
    // A bare connection registers no character sets; its texts must still use the right one.
    return MySQLCharsetToCodePage(name.toLower());
}

// Numbers not registered fall back to the collations the program knows, so that a bare
// connection still decodes its columns right.
quint16 TMySQLConnection::CharsetNrToCodePage(int number) const
{
    for (auto it = Translations.rbegin(); it != Translations.rend(); ++it)
        if (it->Number == number)
            return it->CodePage;
    if (const auto *collation = FindCollation(number))
        return MySQLCharsetToCodePage(QString::fromLatin1(collation->Charset));
    return 0;
}

quint8 TMySQLConnection::CharsetNrToMaxLen(int number) const
{
    for (auto it = Translations.rbegin(); it != Translations.rend(); ++it)
        if (it->Number == number)
            return it->MaxLen;
    if (const auto *collation = FindCollation(number))
        return quint8(collation->MaxLen);
    return 1;
}

QString TMySQLConnection::EscapeIdentifier(const QString &name) const
{
    return EscapeIdentifierCP(name, codePage_);
}

QString TMySQLConnection::EscapeIdentifierCP(const QString &name, unsigned int codePage) const
{
    // Through the code page and back: a name the wire cannot carry is refused here.
    const QString wireName = CodePage::Decode(CodePage::Encode(name, codePage), codePage);
    QString doubled = wireName;
    doubled.replace(IdentifierQuoter, QString(2, IdentifierQuoter));
    return IdentifierQuoter + doubled + IdentifierQuoter;
}

QString TMySQLConnection::EscapeString(const QString &text) const
{
    return EscapeStringCP(text, codePage_);
}

QString TMySQLConnection::EscapeStringCP(const QString &text, unsigned int codePage) const
{
    if (!lib_ || !GetHandle() || !lib_->mysql_real_escape_string)
        throw EDatabaseError(QStringLiteral("A value can be quoted only on an open connection"));
    const QByteArray bytes = CodePage::Encode(text, codePage);
    QByteArray escaped(bytes.size() * 2 + 1, Qt::Uninitialized);
    const unsigned long written =
        lib_->mysql_real_escape_string(GetHandle(), escaped.data(), bytes.constData(), bytes.size());
    return QLatin1Char('\'') + CodePage::Decode(QByteArrayView(escaped.constData(), qsizetype(written)), codePage)
        + QLatin1Char('\'');
}

QString TMySQLConnection::UnescapeIdentifier(const QString &text) const
{
    QString result = text.trimmed();
    if (result.size() >= 2 && result.front() == IdentifierQuoter && result.back() == IdentifierQuoter) {
        result = result.mid(1, result.size() - 2);
        result.replace(QString(2, IdentifierQuoter), QString(IdentifierQuoter));
    }
    result.replace(QLatin1String("\\_"), QLatin1String("_"));
    return result;
}

QString TMySQLConnection::UnescapeString(const QString &text) const
{
    if (text.size() > 1 && text.front() == QLatin1Char('\'') && text.back() == QLatin1Char('\''))
        return text.mid(1, text.size() - 2);
    return text;
}

void TMySQLConnection::StartTransaction()
{
    if (!Capabilities().Transactions)
        return;
    ExecuteSQL(ServerVersion > 40010 ? QStringLiteral("START TRANSACTION;") : QStringLiteral("BEGIN;"));
    inTransaction_ = true;
}

void TMySQLConnection::CommitTransaction()
{
    // A transaction lost with its session must not end in a quiet success: the statement
    // reports it.
    if ((inTransaction_ || transactionLost_) && Capabilities().Transactions) {
        ExecuteSQL(QStringLiteral("COMMIT;"));
        inTransaction_ = false;
    }
}

void TMySQLConnection::RollbackTransaction()
{
    // A transaction lost with its session was rolled back already, as asked.
    transactionLost_ = false;
    if (inTransaction_ && Capabilities().Transactions) {
        ExecuteSQL(QStringLiteral("ROLLBACK;"));
        inTransaction_ = false;
    }
}

void TMySQLConnection::ChangeDatabase(const QString &name)
{
    if (BeforeChangeDatabase)
        BeforeChangeDatabase(*this);
    const QString sql = QStringLiteral("USE ") + EscapeIdentifier(name) + QLatin1Char(';');
    WriteMonitor(sql, ttQuery);
    const QByteArray bytes = LibEncode(name);
    if (!GetHandle()
        || CallOnWorker([bytes](const TMySQLLibrary &lib, MYSQL *mysql) { return lib.mysql_select_db(mysql, bytes.constData()); })
            != 0) {
        execution_.ErrorSQL = sql;
        RaiseFromHandle();
    }
    execution_.ErrorSQL.clear();
    databaseName_ = name;
    if (AfterChangeDatabase)
        AfterChangeDatabase(*this);
}

void TMySQLConnection::SetDatabaseName(const QString &name)
{
    if (Connected()) {
        if (name != databaseName_)
            ChangeDatabase(name);
    } else {
        databaseName_ = name;
    }
}

void TMySQLConnection::SetUserName(const QString &name)
{
    if (Connected()) {
        const QByteArray user = LibEncode(name), password = LibEncode(Password), database = LibEncode(databaseName_);
        if (CallOnWorker([user, password, database](const TMySQLLibrary &lib, MYSQL *mysql) {
                return int(lib.mysql_change_user(mysql, user.constData(), password.constData(),
                                                 database.isEmpty() ? nullptr : database.constData()));
            }) != 0)
            RaiseFromHandle();
    }
    userName_ = name;
}

void TMySQLConnection::SetLibraryType(TMySQLLibraryType type)
{
    if (type == libraryType_)
        return;
    libraryType_ = type;
    if (lib_) {
        DoDisconnect();
        FreeMySQLLibrary(this);
        lib_.reset();
    }
}

bool TMySQLConnection::Ping()
{
    if (!lib_ || !GetHandle() || !lib_->mysql_ping)
        return false;
    if (CallOnWorker([](const TMySQLLibrary &lib, MYSQL *mysql) { return lib.mysql_ping(mysql); }) != 0) {
        NoteSessionLost();
        DoDisconnect();
        return false;
    }
    return true;
}

bool TMySQLConnection::Shutdown()
{
    bool done = false;
    if (lib_ && GetHandle()) {
        if (lib_->mysql_shutdown_2)
            done = CallOnWorker([](const TMySQLLibrary &lib, MYSQL *mysql) { return lib.mysql_shutdown_2(mysql, 0); }) == 0;
        else if (lib_->mysql_shutdown_1)
            done = CallOnWorker([](const TMySQLLibrary &lib, MYSQL *mysql) { return lib.mysql_shutdown_1(mysql); }) == 0;
    }
    if (done)
        DoDisconnect();
    return done;
}

bool TMySQLConnection::CanShutdown() const
{
    return lib_ && (lib_->mysql_shutdown_1 || lib_->mysql_shutdown_2);
}

bool TMySQLConnection::DataFileAllowed() const
{
    return lib_ && Capabilities().LocalInfile;
}

void TMySQLConnection::DoConvertError(TField *sender, const QString &text, std::exception_ptr error)
{
    if (OnConvertError)
        OnConvertError(sender, text, error);
    else
        std::rethrow_exception(error);
}

void TMySQLConnection::WriteMonitor(const QString &text, TMySQLTraceType traceType)
{
    if (monitors_.empty())
        return;
    const QString entry = traceType == ttTime ? QString()
        : TrimControls(traceType == ttQuery ? MaskPasswords(text) : text);
    for (const QPointer<TMySQLMonitor> &monitor : std::vector(monitors_)) {
        if (!monitor)
            continue;
        // The time line goes with statements only: to monitors that take both.
        if (traceType == ttQuery && (monitor->TraceTypes & TraceBit(ttTime))
            && (monitor->TraceTypes & TraceBit(ttQuery)))
            monitor->Append(this,
                            QStringLiteral("# ")
                                + QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat),
                            ttTime);
        if (traceType != ttTime && monitor && (monitor->TraceTypes & TraceBit(traceType)))
            monitor->Append(this, entry, traceType);
    }
}

void TMySQLConnection::RegisterMonitor(TMySQLMonitor *monitor)
{
    monitors_.emplace_back(monitor);
}

void TMySQLConnection::UnRegisterMonitor(TMySQLMonitor *monitor)
{
    for (auto it = monitors_.rbegin(); it != monitors_.rend(); ++it)
        if (*it == monitor) {
            monitors_.erase(std::next(it).base());
            return;
        }
}

QString ExecutionTimeToStr(int decimals, double seconds)
{
    if (seconds < 0)
        return QStringLiteral("???");
    if (seconds >= 60) {
        const QTime time = QTime(0, 0).addMSecs(qint64(seconds * 1000));
        return QLocale::system().toString(time, QLocale::LongFormat);
    }
    return QString::asprintf("%2.*f", decimals, seconds);
}

void TMySQLConnection::DoBeforeExecuteSQL(const QString &sql)
{
    if (BeforeExecuteSQL)
        BeforeExecuteSQL(*this, sql);
}

void TMySQLConnection::DoAfterExecuteSQL(const QString &sql)
{
    if (AfterExecuteSQL)
        AfterExecuteSQL(*this, sql);
}

std::unique_ptr<TMySQLResultReceiver> TMySQLConnection::CreateDataSet()
{
    auto dataSet = std::make_unique<TMySQLDataSet>();
    dataSet->SetConnection(this);
    return dataSet;
}

bool TMySQLConnection::ExecuteSQL(const QString &sql, TMySQLResultReceiver *query)
{
    TMySQLQueries queries;
    if (query)
        queries.push_back(query);
    return ExecuteSQLs(sql, queries);
}

bool TMySQLConnection::ExecuteSQLs(const QString &sql, TMySQLQueries &queries, TMySQLCreatedDataSets *createdDataSets)
{
    const QString shown = RawText() ? Shown(sql) : sql;
    DoBeforeExecuteSQL(shown);
    ScopeExit after([this, &shown] {
        ResetKeepAlive();
        DoAfterExecuteSQL(shown);
    });
    FinishPendingPing();
    execution_ = TMySQLExecution();
    ReportLostTransaction();

    const QStringView text(sql);
    qsizetype rest = 0;
    std::size_t resultIndex = 0;
    bool success = true;
    while (success && rest < text.size()) {
        const bool batch = MultiStatements && singleStatementCount_ == 0;
        const qsizetype pieceLength = batch ? text.size() - rest : SQLFirstStmtLength(text.mid(rest));
        const QStringView piece = text.mid(rest, pieceLength);
        rest += pieceLength;
        const TSQLSplit split = SQLSplitStmtLengths(piece);
        const QStringView body = piece.mid(split.Leading, split.Body);
        TPieceRun run(queries, createdDataSets, resultIndex, batch);

        execution_.ExecutedSQL += piece.left(split.Leading);
        if (SQLCommentsOnly(body))
            execution_.ExecutedSQL += body; // nothing to run: the server would refuse it as empty
        else
            success = RunPiece(body, run);
        // After a failure the text behind the body was not run: the failed statement starts it.
        if (success)
            execution_.ExecutedSQL += piece.mid(split.Leading + split.Body);
        execution_.StatementCount += run.Statements;
        execution_.ExecutionTime += run.Time;
        if (run.SawUse && !lib_->mysql_session_track_get_first)
            QueryCurrentDatabase();
        if (!success)
            RaiseFromHandle();
        execution_.ResultSetCount += run.ResultSets;
        if (run.Affected >= 0)
            execution_.RowsAffected = qint32(std::max<qint64>(execution_.RowsAffected, 0) + run.Affected);
        if (run.Warnings >= 0)
            execution_.WarningCount = qint32(std::max<qint64>(execution_.WarningCount, 0) + run.Warnings);
    }
    return success;
}

TMySQLResultReceiver *TMySQLConnection::ReceiverFor(const TPieceRun &run)
{
    if (!run.Created && run.Queries.size() == 1)
        return run.Queries.front();
    return run.ResultIndex < run.Queries.size() ? run.Queries[run.ResultIndex] : nullptr;
}

bool TMySQLConnection::Streams(const TPieceRun &run, const TMySQLResultReceiver *target) const
{
    // A batch must be read to its end before the next result, and an unwanted result is
    // stored on the worker rather than drained row by row here.
    return target && lib_->mysql_use_result && !target->WantsStoredResult() && run.Queries.size() <= 1
        && run.SingleStatement;
}

bool TMySQLConnection::RunPiece(QStringView body, TPieceRun &run)
{
    // Refused here, before anything is sent, when the character set cannot carry it.
    const QByteArray bytes = Wire(body);
    QList<QByteArray> localFiles;
    if (DataFileAllowed())
        for (qsizetype at = 0; at < body.size();) {
            const qsizetype length = std::max<qsizetype>(1, SQLFirstStmtLength(body.mid(at)));
            if (const auto name = LocalInfileName(SQLTrimStmt(body.mid(at, length).toString())))
                localFiles.append(Wire(*name));
            at += length;
        }
    ScopeExit forbid([this, any = !localFiles.isEmpty()] {
        if (any && handle_)
            handle_->PermitLocalFiles({});
    });
    ScopeExit dropUnused([this, &run] {
        if (run.Prestored.Result)
            lib_->mysql_free_result(run.Prestored.Result);
    });
    bool success = SendPiece(bytes, localFiles, body, run);

    qsizetype statementStart = 0;
    bool more = false;
    do {
        unsigned int errorCode = 0;
        QString info;
        success = CollectResult(success, run, errorCode, info);

        QStringView statement = body;
        if (run.Batch) {
            const qsizetype length = SQLFirstStmtLength(body.mid(statementStart));
            statement = body.mid(statementStart, length);
            statementStart += length;
        }
        LogStatement(statement, errorCode, info, run);
        // Ended by the cancel's KILL QUERY: a cancel, with the session and all it holds kept.
        if (StoppedByCancel(errorCode))
            throw EMySQLCancel();

        more = false;
        if (success && run.Batch && lib_->mysql_more_results(GetHandle())) {
            const int next = CallOnWorker(NextResult);
            success = next <= 0;
            more = next >= 0;
        }
        ++run.ResultIndex;
    } while (execution_.ErrorSQL.isEmpty() && more);

    if (success && !run.Batch)
        DrainResults();
    return success;
}

bool TMySQLConnection::SendPiece(const QByteArray &bytes, const QList<QByteArray> &localFiles, QStringView body,
                                 TPieceRun &run)
{
    // Connected before anything asks the provider what it can do.
    if (!Connected()) {
        AbandonOuterRequest();
        DoConnect();
        if (!Connected())
            throw EMySQLCancel();
    }
    run.SingleStatement = SQLFirstStmtLength(body) == body.size();
    run.Prestored.Wanted = !Streams(run, ReceiverFor(run));
    return SendSQL(bytes, localFiles, run.Time, run.Prestored);
}

bool TMySQLConnection::CollectResult(bool success, TPieceRun &run, unsigned int &errorCode, QString &info)
{
    TMySQLResultReceiver *target = ReceiverFor(run);
    if (target)
        target->ReleasePendingResult();
    success = success && lib_->mysql_errno(GetHandle()) == 0;

    MYSQL_RES *result = nullptr;
    bool buffered = true;
    if (success) {
        if (!target && run.Created && run.Queries.size() == run.ResultIndex) {
            if (auto created = CreateDataSet()) {
                target = created.get();
                run.Created->push_back(std::move(created));
                run.Queries.push_back(target);
            }
        }
        if (target && !target->IsOpen())
            target->AttachConnection(*this, databaseName_);
        if (run.Prestored.Stored) {
            result = std::exchange(run.Prestored.Result, nullptr);
        } else if (Streams(run, target)) {
            result = lib_->mysql_use_result(GetHandle());
            buffered = false;
        } else if (lib_->mysql_field_count && lib_->mysql_field_count(GetHandle()) == 0) {
            result = nullptr; // no result set: nothing to wait for
        } else {
            // The rows' transfer is part of the statement's time as the user waits for it.
            QElapsedTimer fetch;
            fetch.start();
            result = StoreResultThreaded();
            run.Time += double(fetch.nsecsElapsed()) / 1e9;
        }
        success = lib_->mysql_errno(GetHandle()) == 0;
    }
    run.Prestored = TPrestored();
    const bool hadResult = result != nullptr;
    if (!success && result) {
        lib_->mysql_free_result(result);
        result = nullptr;
    }
    if (success && target && (run.Queries.size() > 1 || result))
        target->SetPendingResult(result, buffered);
    else if (result)
        lib_->mysql_free_result(result);

    ++run.Statements;
    qint32 targetRowsAffected = -1;
    if (hadResult && success) {
        ++run.ResultSets;
    } else {
        run.Affected = std::max<qint64>(run.Affected, 0);
        const my_ulonglong rows = lib_->mysql_affected_rows(GetHandle());
        if (qint64(rows) >= 0)
            run.Affected += qint32(rows);
        targetRowsAffected = qint32(rows);
    }
    if (ServerVersion > 40100 && lib_->mysql_warning_count)
        run.Warnings = std::max<qint64>(run.Warnings, 0) + lib_->mysql_warning_count(GetHandle());
    errorCode = lib_->mysql_errno(GetHandle());
    info = success && errorCode == 0 ? LibDecode(lib_->mysql_info(GetHandle())) : QString();
    if (target) {
        target->SetStatementInfo(targetRowsAffected, qint32(run.Warnings), info);
        if (success && !hadResult)
            target->SetInsertId(quint64(lib_->mysql_insert_id(GetHandle())));
    }
    return success;
}

void TMySQLConnection::LogStatement(QStringView statement, unsigned int errorCode, const QString &info, TPieceRun &run)
{
    const QString shown = Shown(statement);
    if (errorCode == 0)
        execution_.ExecutedSQL += statement;
    else if (execution_.ErrorSQL.isEmpty())
        execution_.ErrorSQL = shown;

    WriteMonitor(SQLTrimStmt(shown), ttQuery);
    if (errorCode != 0)
        WriteMonitor(QStringLiteral("# ERROR %1 (%2)").arg(errorCode).arg(MaskPasswordsInError(
                         shown, CodePage::DecodeProviderText(lib_->mysql_error(GetHandle())))),
                     ttInfo);
    else if (!info.isEmpty())
        WriteMonitor(QStringLiteral("# ") + info, ttInfo);

    if (errorCode == 0) {
        NoteSessionContent(statement);
        run.SawUse = run.SawUse || IsUseStatement(statement);
        TrackSchemaChange();
        NoteServerStatus();
    }
}

// Sends one piece, connecting first when needed. A lost connection is repaired, and the
// piece sent again only when it cannot have reached the server and no transaction was lost.
bool TMySQLConnection::SendSQL(const QByteArray &body, const QList<QByteArray> &localFiles, double &time,
                               TPrestored &prestored)
{
    AbandonOuterRequest(); // which may lose the session's transaction
    ReportLostTransaction();
    stopAsked_ = false;
    replacedReport_.clear();
    if (!Connected()) {
        DoConnect();
        if (!Connected())
            throw EMySQLCancel();
    }
    for (int attempt = 0;; ++attempt) {
        if (!localFiles.isEmpty() && handle_)
            handle_->PermitLocalFiles(localFiles);
        unsigned int errorCode = 0;
        if (!RealQueryTimed(body, time, errorCode, prestored))
            RaiseCancelled();
        if (errorCode == 0)
            return true;
        const bool noHandle = errorCode == TMySQLExecuteSQLThread::NoHandle;
        if (!noHandle && !IsLostConnection(int(errorCode)) && errorCode != 2100)
            return false; // an error of the statement: the caller reads it from the handle

        const int code = noHandle ? 2006 : int(errorCode);
        const bool foundGone = errorCode == TMySQLExecuteSQLThread::ServerGone && lib_->mysql_errno(GetHandle()) == 0;
        const QString cause = noHandle ? QStringLiteral("not connected")
            : foundGone               ? QStringLiteral("the server closed the connection")
                                      : CodePage::DecodeProviderText(lib_->mysql_error(GetHandle()));
        const bool atRisk = SessionAtRisk();
        DoDisconnect();
        if (atRisk)
            RaiseTransactionLost(code, cause);
        // Sent again only when it cannot have reached the server: after a lost reply (2013)
        // it may have run, whatever it looks like.
        const bool notDelivered = noHandle || code == 2006 || code == 2100;
        if (attempt > 0 || !notDelivered) {
            if (code == 2013)
                throw EMySQLCancel(QStringLiteral("Lost connection to the server while the statement ran (%1). "
                                                  "It was not sent again, since it may have been executed.")
                                       .arg(cause));
            throw EMySQLCancel(QStringLiteral("Lost connection to the server (%1: %2)").arg(code).arg(cause));
        }
        DoConnect();
        if (!Connected())
            throw EMySQLCancel();
    }
}

bool TMySQLConnection::RealQueryTimed(const QByteArray &body, double &time, unsigned int &errorCode,
                                      TPrestored &prestored)
{
    time = 0;
    QElapsedTimer timer;
    timer.start();
    auto send = std::make_shared<TMySQLExecuteSQLThread>(body, prestored.Wanted);
    const bool notCancelled = RunThread(send, crSQLWait);
    Cancelled = !notCancelled;
    if (!notCancelled)
        return false;
    if (send->Sent) {
        time = double(timer.nsecsElapsed()) / 1e9;
        smallestSendTime_ = smallestSendTime_ < 0 ? time : std::min(time, smallestSendTime_);
        time -= smallestSendTime_;
        LastQueryTime = QDateTime::currentDateTime();
    }
    errorCode = send->Sent ? 0 : send->ErrorCode;
    prestored.Stored = send->Stored;
    prestored.Result = send->Result;
    send->Result = nullptr;
    if (send->Stored)
        ResetKeepAlive();
    return true;
}

MYSQL_RES *TMySQLConnection::StoreResultThreaded()
{
    auto store = std::make_shared<TMySQLStoreResultThread>();
    const bool notCancelled = RunThread(store, crHourGlass);
    Cancelled = !notCancelled;
    if (!notCancelled)
        RaiseCancelled();
    ResetKeepAlive();
    MYSQL_RES *result = store->Result;
    store->Result = nullptr;
    return result;
}

// A text the splitter took for one statement may still hold several: read what the server
// sent for the rest, so that the connection stays in step with it.
void TMySQLConnection::DrainResults()
{
    while (GetHandle() && lib_->mysql_more_results && lib_->mysql_more_results(GetHandle())) {
        const int next = CallOnWorker(NextResult);
        if (next > 0)
            RaiseFromHandle();
        if (next < 0)
            return;
        if (MYSQL_RES *result = StoreResultThreaded())
            lib_->mysql_free_result(result);
        else if (lib_->mysql_errno(GetHandle()) != 0)
            RaiseFromHandle();
    }
}

// The server reports the current database after a statement changed it.
void TMySQLConnection::TrackSchemaChange()
{
    if (!lib_->mysql_session_track_get_first || !GetHandle())
        return;
    // The client library keeps the last report it parsed (a change of database by
    // mysql_select_db parses none): only a reply that says the state changed carries news.
    if (lib_->mysql_get_server_status &&
        (lib_->mysql_get_server_status(GetHandle()) & SERVER_SESSION_STATE_CHANGED) == 0)
        return;
    const char *data = nullptr;
    size_t length = 0;
    if (lib_->mysql_session_track_get_first(GetHandle(), SESSION_TRACK_SCHEMA, &data, &length) == 0 && data)
        databaseName_ = CodePage::Decode(QByteArrayView(data, qsizetype(length)), codePage_);
}

void TMySQLConnection::QueryCurrentDatabase()
{
    if (!Connected())
        return;
    auto send = std::make_shared<TMySQLExecuteSQLThread>(QByteArrayLiteral("SELECT DATABASE()"), true);
    if (!RunThread(send, crSQLWait))
        throw EMySQLCancel();
    if (!send->Sent)
        RaiseFromHandle();
    MYSQL_RES *result = send->Result;
    send->Result = nullptr;
    if (!result)
        RaiseFromHandle();
    if (MYSQL_ROW row = lib_->mysql_fetch_row(result))
        databaseName_ = row[0] ? LibDecode(row[0]) : QString();
    lib_->mysql_free_result(result);
}

namespace {

// Collects the first column of every row of the result it is handed.
class FirstColumnReader final : public TMySQLResultReceiver {
public:
    FirstColumnReader(TMySQLConnection &connection, QStringList &list) : connection_(connection), list_(list) {}
    bool WantsStoredResult() const override { return true; }
    bool IsOpen() const override { return true; }
    void AttachConnection(TMySQLConnection &, const QString &) override {}
    void ReleasePendingResult() override {}
    void SetPendingResult(MYSQL_RES *result, bool) override
    {
        if (!result)
            return;
        const auto &lib = *connection_.Lib();
        while (MYSQL_ROW row = lib.mysql_fetch_row(result))
            list_.append(connection_.LibDecode(row[0]));
        lib.mysql_free_result(result);
    }
    void SetStatementInfo(qint32, qint32, const QString &) override {}

private:
    TMySQLConnection &connection_;
    QStringList &list_;
};

} // namespace

void TMySQLConnection::ReadFirstColumn(const QString &sql, QStringList &list)
{
    list.clear();
    FirstColumnReader reader(*this, list);
    ExecuteSQL(sql, &reader);
}

void TMySQLConnection::GetDatabaseNames(QStringList &list)
{
    ReadFirstColumn(QStringLiteral("SHOW DATABASES;"), list);
}

void TMySQLConnection::GetTableNames(QStringList &list)
{
    ReadFirstColumn(QStringLiteral("SHOW TABLES;"), list);
}

void TMySQLConnection::GetUserNames(QStringList &list)
{
    ReadFirstColumn(QStringLiteral("SELECT ") + EscapeIdentifier(QStringLiteral("User")) + QStringLiteral(" FROM ")
                        + EscapeIdentifier(QStringLiteral("mysql")) + QLatin1Char('.')
                        + EscapeIdentifier(QStringLiteral("user")) + QStringLiteral(" GROUP BY ")
                        + EscapeIdentifier(QStringLiteral("User")) + QLatin1Char(';'),
                    list);
}

} // namespace vx
