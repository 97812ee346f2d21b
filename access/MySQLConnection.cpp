/*
 * Opens, watches and closes one client session and keeps track of what would be lost with it.
 * SetConnected wraps DoConnect and DoDisconnect with the events and the calls to the registered
 * clients, while the connect and the other blocking client calls run on worker threads. A failed
 * call ends in RaiseFromHandle, which also closes a connection found dead. The transaction and
 * held-content flags describe the present session and are cleared by DoDisconnect, so code that
 * reports a loss has to read them before. The library table outlives the handle: a disconnect
 * drops only the handle, and a reconnect uses the same table again.
 */
#include "access/MySQLConnection.h"

#include "access/CodePage.h"
#include "access/Collations.h"
#include "access/Errors.h"
#include "access/MySQLDataSet.h"
#include "access/SQLUtils.h"
#include "access/MySQLConnectionRules.h"
#include "access/ScopeExit.h"
#include "access/tunnel/TunnelProvider.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

namespace vx {

namespace {

// In seconds, so eight hours: a statement may stay silent that long before the client gives up on
// it.
constexpr unsigned int ReadWriteTimeout = 28800;

constexpr int SecureAuthRefused = 2049;
constexpr int AuthPluginRefused = 2059;
// ErrorFromHandle turns this number into one of the two above, by way of PluginRefused.
constexpr int ClientPluginNotAllowed = 5010;

// Trims blanks and control characters at both ends.
QString TrimControls(const QString &text)
{
    // A text of nothing but blanks leaves begin equal to end and gives an empty result.
    qsizetype begin = 0, end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

TMySQLConnection::TMySQLConnection(QObject *owner) : QObject(owner) {}

TMySQLConnection::~TMySQLConnection()
{
    // Workers still running own their handles and end by themselves.
    if (currentThread_)
        currentThread_->Abandon();
    for (const auto &monitor : monitors_)
        if (monitor)
            monitor->SetConnection(nullptr);
    // Does nothing when already disconnected; otherwise the disconnect events run and may throw.
    try {
        SetConnected(false);
    } catch (...) {
        // A destructor must not throw; the handle is dropped below either way.
    }
    // Needed after a throw above, which may have come from an event before the handle was dropped.
    // A second call does no harm.
    DoDisconnect();
    // Goes over a copy, because a client may unregister itself while it lets go of the connection.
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
        // A throw from here leaves the clients and AfterConnect uncalled.
        DoConnect();
        for (auto *client : std::vector(dataSets_))
            client->ConnectionChanged(*this, true);
        if (AfterConnect)
            AfterConnect(*this);
    } else {
        if (BeforeDisconnect)
            BeforeDisconnect(*this);
        // The clients are told while the handle is still there, before DoDisconnect drops it.
        for (auto *client : std::vector(dataSets_))
            client->ConnectionChanged(*this, false);
        DoDisconnect();
        if (AfterDisconnect)
            AfterDisconnect(*this);
    }
}

void TMySQLConnection::RegisterClient(TMySQLConnectionClient *client)
{
    // A null or already registered client is ignored, so each is notified once per change.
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
    // In raw mode each character is one byte to send, so Latin-1 maps U+0000 to U+00FF straight to
    // 0x00 to 0xFF; encoding in the code page would change bytes above 0x7F.
    return RawText() ? text.toLatin1() : LibEncode(text.toString());
}

QString TMySQLConnection::Shown(QStringView text) const
{
    // The way back from Wire for display: the raw bytes are recovered first and then decoded as
    // text.
    return RawText() ? CodePage::Decode(text.toLatin1(), codePage_) : text.toString();
}

EMySQLError TMySQLConnection::ErrorFromHandle() const
{
    MYSQL *mysql = GetHandle();
    if (!mysql || !lib_)
        return EMySQLError(QStringLiteral("Not connected"), 2006, const_cast<TMySQLConnection *>(this));
    const int code = int(lib_->mysql_errno(mysql));
    // The statement goes along so that a password in it can be masked where the error text quotes
    // it.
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
    // The plugin is the first name in single quotes in the library's text; without one the text is
    // passed on unchanged below.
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
    // Built before the disconnect, which drops the handle that the number and text are read from.
    EMySQLError error = ErrorFromHandle();
    // Done here, not inside the error's construction, so no event fires half-way.
    if (IsLostConnection(error.ErrorCode) || TransportClosed()) {
        // Read before SetConnected(false), whose DoDisconnect clears the flags this depends on.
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
    // A negative socket means the library has closed its side, which catches a dead session even
    // when the error number is not one of a lost connection.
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
    // Without this call the transaction flag keeps what StartTransaction, CommitTransaction and
    // RollbackTransaction set themselves.
    if (!mysql || !lib_ || !lib_->mysql_get_server_status)
        return;
    const unsigned int status = lib_->mysql_get_server_status(mysql);
    inTransaction_ = (status & SERVER_STATUS_IN_TRANS) != 0;
    // The server reports autocommit as on, so the bit is inverted. Status 3 is an open transaction
    // with autocommit on; status 0 is no open transaction but autocommit off, which SessionAtRisk
    // still counts as a risk.
    autocommitOff_ = (status & SERVER_STATUS_AUTOCOMMIT) == 0;
    noBackslashEscapes_ = (status & SERVER_STATUS_NO_BACKSLASH_ESCAPES) != 0;
}

TSQLQuoting TMySQLConnection::SessionQuoting() const
{
    // ANSI_QUOTES is not among the status flags read above, so it rests on the last mode noted, or
    // on the identifier quote while none is known.
    return {noBackslashEscapes_, ansiQuotes_.value_or(IdentifierQuoter == QLatin1Char('"'))};
}

void TMySQLConnection::NoteSqlMode(QStringView mode)
{
    const TSQLQuoting quoting = TSQLQuoting::FromSqlMode(mode);
    ansiQuotes_ = quoting.AnsiQuotes;
    noBackslashEscapes_ = quoting.NoBackslashEscapes;
}

// Leaves transactionLost_ alone: that report concerns the session that ended and has to outlast
// it.
void TMySQLConnection::ForgetSessionState()
{
    inTransaction_ = false;
    autocommitOff_ = false;
    heldVariables_ = heldTemporaryTables_ = heldLocks_ = false;
    // A new session starts in the server's mode.
    ansiQuotes_.reset();
}

// Marks what the statement may leave in the session. The marks only ever go on here and stay until
// ForgetSessionState. They lean towards yes: a comparison such as WHERE @a = 1 looks like an
// assignment to the pattern and sets the mark as well.
void TMySQLConnection::NoteSessionContent(QStringView statement)
{
    static const QRegularExpression variable(QStringLiteral(R"(@[A-Za-z0-9_$.]+\s*:?=)"));
    static const QRegularExpression temporary(QStringLiteral(R"(\bCREATE\s+(OR\s+REPLACE\s+)?TEMPORARY\s+TABLE\b)"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression lock(QStringLiteral(R"(\bLOCK\s+TABLES?\b|\bGET_LOCK\s*\()"),
                                         QRegularExpression::CaseInsensitiveOption);
    // One plain pass first, for all three marks: most statements hold none of them, this runs
    // for each, and an INSERT of an import may be megabytes long.
    bool at = heldVariables_, temporaryWord = heldTemporaryTables_, lockWord = heldLocks_;
    const char16_t *text = statement.utf16();
    const qsizetype size = statement.size();
    // The ASCII word at i in any case; the word is in lower case.
    const auto wordAt = [text, size](qsizetype i, std::u16string_view word) {
        if (size - i < qsizetype(word.size()))
            return false;
        // Setting bit 0x20 lowers ASCII capitals. As the words hold letters only, no other
        // character can be taken for one of them.
        for (std::size_t k = 0; k < word.size(); ++k)
            if ((text[i + qsizetype(k)] | 0x20) != word[k])
                return false;
        return true;
    };
    // Marks already held start as true, so the pass ends as soon as nothing is left to look for.
    for (qsizetype i = 0; i < size && !(at && temporaryWord && lockWord); ++i) {
        const char16_t c = text[i];
        if (c == u'@')
            at = true;
        else if ((c | 0x20) == u't')
            temporaryWord = temporaryWord || wordAt(i, u"temporary");
        else if ((c | 0x20) == u'l')
            lockWord = lockWord || wordAt(i, u"lock");
    }
    // The pattern runs only when the pass saw its mark and the flag is not set yet.
    heldVariables_ = heldVariables_ || (at && variable.match(statement).hasMatch());
    heldTemporaryTables_ = heldTemporaryTables_ || (temporaryWord && temporary.match(statement).hasMatch());
    heldLocks_ = heldLocks_ || (lockWord && lock.match(statement).hasMatch());
}

void TMySQLConnection::ReportLostTransaction()
{
    // The flag is cleared before the throw, so the request after this one goes through.
    if (std::exchange(transactionLost_, false))
        throw EMySQLError(QStringLiteral("The connection to the server was lost inside a transaction; the server "
                                         "has rolled the transaction back. The statement was not sent."),
                          2006, this);
}

void TMySQLConnection::NoteSessionLost()
{
    // Has to come before ForgetSessionState, which clears what SessionAtRisk reads. A loss noted
    // earlier and not yet reported is kept.
    transactionLost_ = transactionLost_ || SessionAtRisk();
    ForgetSessionState();
}

// Builds a session in a fixed order: library, handle, options, the connect on a worker, then the
// server's version, the character set and the autostart statements. What fails before the connect
// succeeds drops the handle, once options are being set, so the next attempt starts with a fresh
// one.
void TMySQLConnection::DoConnect()
{
    AbandonOuterRequest();
    FinishPendingPing();
    // The statements a connect runs itself must not take the report of a lost transaction
    // that is meant for the user's next request.
    const bool lostBefore = std::exchange(transactionLost_, false);
    // Runs on every way out, by return or by throw, so the report survives a failed connect as
    // well.
    ScopeExit keepReport([this, lostBefore] { transactionLost_ = transactionLost_ || lostBefore; });
    Cancelled = false;
    // Asked once per connection, not again on a reconnect to the same address.
    if (libraryType_ == ltPHP && LibraryName != clearTextTunnelAllowed_ && TunnelSendsPasswordInClear(LibraryName)) {
        if (!AskClearTextTunnel(LibraryName))
            throw EMySQLError(ClearTextTunnelRefused(LibraryName), 2026, this);
        // Stored only after a yes, so a refusal is asked again at the next connect.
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
        // Shared, because a worker that was given up may still be using the handle after this
        // connection has let go of it.
        handle_ = std::make_shared<TMySQLHandle>(lib_, mysql);
        handle_->InstallLocalFileGate();
    }
    MYSQL *mysql = handle_->Mysql;

    // Options take effect at the connect, so they are set before the worker starts.
    lib_->SetTimeoutOption(mysql, MYSQL_OPT_CONNECT_TIMEOUT, ConnectTimeout);
    lib_->SetTimeoutOption(mysql, MYSQL_OPT_READ_TIMEOUT, ReadWriteTimeout);
    lib_->SetTimeoutOption(mysql, MYSQL_OPT_WRITE_TIMEOUT, ReadWriteTimeout);
    if (Compression)
        lib_->mysql_options(mysql, MYSQL_OPT_COMPRESS, nullptr);
    // A reconnect keeps the session's set; a fresh connect takes the chosen one, which goes
    // with the handshake where the provider can send it before knowing the server.
    const QString carried = charset_;
    // With utf8mb4 as Name and utf8 as OldServerName the choice depends on the server's version,
    // so nothing is sent early and SetCharset settles it after the connect. A set that is the same
    // for both can go now.
    const QString early = !carried.isEmpty() ? carried : connectCharset_.Fixed() ? connectCharset_.Name : QString();
    if (libraryType_ == ltPHP) {
        lib_->mysql_options(mysql, MYSQL_OPT_TUNNEL_URL, LibEncode(LibraryName).constData());
        lib_->mysql_options(mysql, MYSQL_OPT_TUNNEL_CHARSET, LibEncode(early).constData());
    } else if (libraryType_ == ltDLL && !early.isEmpty() && IsValidCharsetName(early)) {
        lib_->mysql_options(mysql, MYSQL_OPT_CHARSET_NAME, early.toLatin1().constData());
    }
    if (SSL && !lib_->RequireTLS(mysql)) {
        // Dropped before the throw, or the next attempt would find this handle and go on with its
        // options.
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

    // The worker gets its own encoded copies and needs none of the connection's strings while it
    // runs.
    TConnectParams params;
    params.Host = LibEncode(Host);
    params.User = LibEncode(userName_);
    params.Password = LibEncode(Password);
    params.Database = LibEncode(databaseName_);
    params.Port = Port;
    // CLIENT_INTERACTIVE makes the server apply its interactive_timeout to this session instead of
    // wait_timeout.
    params.ClientFlags = CLIENT_LOCAL_FILES | CLIENT_INTERACTIVE;
    // Asked for only where further results can be fetched; results left unread would put the next
    // request out of sync.
    if (lib_->mysql_more_results && lib_->mysql_next_result)
        params.ClientFlags |= CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS;
    if (Compression)
        params.ClientFlags |= CLIENT_COMPRESS;

    QElapsedTimer timer;
    timer.start();
    auto thread = std::make_shared<TMySQLExecuteConnectThread>(std::move(params));
    Cancelled = !RunThread(thread, crSQLWait);
    execution_.ExecutionTime = double(timer.nsecsElapsed()) / 1e9;

    // Without handle_ the mysql pointer taken above may be dangling, so nothing below may run.
    if (Cancelled || !handle_)
        return; // given up: the next request connects again

    if (!thread->Connected) {
        // Copied out first, since DoDisconnect drops the handle that holds the error.
        const EMySQLError error = ErrorFromHandle();
        DoDisconnect();
        throw error;
    }
    // Set before SetCharset and Autostart below, because sending a statement connects first when
    // there is no connection and would lead back here.
    connected_ = true;
    LastConnectTime = QDateTime::currentDateTime();
    ThreadId = thread->ThreadId;
    // Clears the old session's flags first and then reads the new ones; the other way round would
    // lose an autocommit that the server starts switched off.
    ForgetSessionState();
    NoteServerStatus();
    ResetKeepAlive();

    ServerVersionStr = CodePage::DecodeProviderText(lib_->mysql_get_server_info(mysql));
    ServerVersion = lib_->mysql_get_server_version ? int(lib_->mysql_get_server_version(mysql))
                                                   : ParseVersionText(ServerVersionStr);
    MultiStatements = GetMultiStatements();

    charset_ = LibraryCharset();
    // For a fresh connect with utf8mb4 and utf8, version 50502 gets utf8 and 50503 gets utf8mb4. A
    // carried set wins over both.
    const QString wanted = !carried.isEmpty() ? carried : connectCharset_.For(ServerVersion);
    if (!wanted.isEmpty())
        SetCharset(wanted);
    // Settled before Autostart, whose text is encoded in this code page.
    codePage_ = CharsetToCodePage(charset_);

    if (!Autostart.isEmpty())
        ExecuteSQL(Autostart);
}

// Ends the session without events, and may be called when there is none. charset_ stays, which is
// how the next DoConnect knows the set to carry over.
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

void TMySQLConnection::StartTransaction()
{
    if (!Capabilities().Transactions)
        return;
    // Version 40011 is the first to get START TRANSACTION; 40010 and older get BEGIN.
    ExecuteSQL(ServerVersion > 40010 ? QStringLiteral("START TRANSACTION;") : QStringLiteral("BEGIN;"));
    // Set by hand for providers that do not report the server's status.
    inTransaction_ = true;
}

void TMySQLConnection::CommitTransaction()
{
    // A transaction lost with its session must not end in a quiet success: the statement
    // reports it.
    if ((inTransaction_ || transactionLost_) && Capabilities().Transactions) {
        ExecuteSQL(QStringLiteral("COMMIT;"));
        // Reached only when the statement did not throw, so a failed COMMIT does not pass for a
        // finished one.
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

// Changes the database by the client call, not by a statement; the USE text exists for the monitor
// and for the error. Without a handle it raises the not-connected error.
void TMySQLConnection::ChangeDatabase(const QString &name)
{
    if (BeforeChangeDatabase)
        BeforeChangeDatabase(*this);
    const QString sql = QStringLiteral("USE ") + EscapeIdentifier(name) + QLatin1Char(';');
    WriteMonitor(sql, ttQuery);
    // The worker's call holds its own copy of the name, as it may still be running after the
    // request was given up.
    const QByteArray bytes = LibEncode(name);
    if (!GetHandle()
        || CallOnWorker([bytes](const TMySQLLibrary &lib, MYSQL *mysql) { return lib.mysql_select_db(mysql, bytes.constData()); })
            != 0) {
        execution_.ErrorSQL = sql;
        RaiseFromHandle();
    }
    execution_.ErrorSQL.clear();
    // Changed only after the server agreed, so a failure keeps the former name.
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
        // Only remembered here; DoConnect sends it with the handshake.
        databaseName_ = name;
    }
}

void TMySQLConnection::SetUserName(const QString &name)
{
    if (Connected()) {
        const QByteArray user = LibEncode(name), password = LibEncode(Password), database = LibEncode(databaseName_);
        if (CallOnWorker([user, password, database](const TMySQLLibrary &lib, MYSQL *mysql) {
                // An empty name goes as null, which means no default database.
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
        // The handle was made by the old library and goes before it. The next DoConnect loads the
        // new type.
        DoDisconnect();
        FreeMySQLLibrary(this);
        lib_.reset();
    }
}

// False without a library, a handle or the ping function, and then the connection stays as it is.
// After a failed ping the session is dropped without the disconnect events.
bool TMySQLConnection::Ping()
{
    if (!lib_ || !GetHandle() || !lib_->mysql_ping)
        return false;
    if (CallOnWorker([](const TMySQLLibrary &lib, MYSQL *mysql) { return lib.mysql_ping(mysql); }) != 0) {
        // Comes before DoDisconnect, which would wipe the signs of an open transaction; the next
        // request then reports the loss.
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
        // Libraries differ in whether mysql_shutdown takes a level argument, so whichever form is
        // bound gets called. A refusal returns false and keeps the session.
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

bool TMySQLConnection::LocalFileFeedable() const
{
    // DataFileAllowed has to come first, as it is what makes sure that lib_ is set.
    return DataFileAllowed() && lib_->mysql_set_local_infile_handler;
}

void TMySQLConnection::FeedLocalFile(const QString &fileName, std::shared_ptr<TLocalFilePipe> pipe,
                                     std::function<void()> produce)
{
    if (!pipe) {
        feed_.reset();
        return;
    }
    // The name is turned into bytes at once, so raw mode must already be as it will be for the
    // statement.
    feed_ = TLocalFileFeed{Wire(fileName), std::move(pipe), std::move(produce)};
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
    // Spares the masking and trimming when nobody listens.
    if (monitors_.empty())
        return;
    const QString entry = traceType == ttTime ? QString()
        : TrimControls(traceType == ttQuery ? MaskPasswords(text) : text);
    // A copy, because a monitor may register or unregister during Append.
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
        // Asked again, since the Append above may have led to the monitor's end; the QPointer is
        // null then. A ttTime entry given by a caller reaches no monitor.
        if (traceType != ttTime && monitor && (monitor->TraceTypes & TraceBit(traceType)))
            monitor->Append(this, entry, traceType);
    }
}

void TMySQLConnection::RegisterMonitor(TMySQLMonitor *monitor)
{
    // Duplicates are kept: a monitor registered twice gets each entry twice and has to be
    // unregistered twice.
    monitors_.emplace_back(monitor);
}

void TMySQLConnection::UnRegisterMonitor(TMySQLMonitor *monitor)
{
    for (auto it = monitors_.rbegin(); it != monitors_.rend(); ++it)
        if (*it == monitor) {
            // A reverse iterator's base lies one element further on, so the step comes first. From
            // a, b, a the last a is removed and a, b remains.
            monitors_.erase(std::next(it).base());
            return;
        }
}

QString ExecutionTimeToStr(int decimals, double seconds)
{
    if (seconds < 0)
        return QStringLiteral("???");
    if (seconds >= 60) {
        // 75.5 seconds become 0:01:15 and a half, written in the system's long time format.
        const QTime time = QTime(0, 0).addMSecs(qint64(seconds * 1000));
        return QLocale::system().toString(time, QLocale::LongFormat);
    }
    // At least two characters wide: 5 seconds with no decimals gives a blank and then 5.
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
    // Bound to this connection before the caller takes ownership.
    dataSet->SetConnection(this);
    return dataSet;
}

} // namespace vx
