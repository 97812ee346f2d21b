#include "access/MySQLConnection.h"

#include "access/CodePage.h"
#include "access/Errors.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace vx {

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
    try {
        SetConnected(false);
    } catch (...) {
        // A destructor must not throw; the handle is dropped below either way.
    }
    DoDisconnect();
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

EMySQLError TMySQLConnection::ErrorFromHandle() const
{
    MYSQL *mysql = GetHandle();
    if (!mysql || !lib_)
        return EMySQLError(QStringLiteral("Not connected"), 2006, const_cast<TMySQLConnection *>(this));
    const int code = int(lib_->mysql_errno(mysql));
    return EMySQLError(CodePage::DecodeProviderText(lib_->mysql_error(mysql)), code,
                       const_cast<TMySQLConnection *>(this));
}

void TMySQLConnection::RaiseFromHandle()
{
    EMySQLError error = ErrorFromHandle();
    // Done here, not inside the error's construction, so no event fires half-way.
    if (IsLostConnection(error.ErrorCode))
        SetConnected(false);
    throw error;
}

void TMySQLConnection::DoConnect()
{
    Cancelled = false;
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
    if (libraryType_ == ltPHP) {
        lib_->mysql_options(mysql, MYSQL_OPT_TUNNEL_URL, LibEncode(LibraryName).constData());
        lib_->mysql_options(mysql, MYSQL_OPT_TUNNEL_CHARSET, LibEncode(charset_).constData());
    }
    if (SSL && !lib_->RequireTLS(mysql)) {
        DoDisconnect();
        throw EMySQLError(QStringLiteral("This provider cannot encrypt the connection (SSL)"), 2026, this);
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
    auto thread = std::make_shared<TMySQLExecuteConnectThread>(handle_, std::move(params));
    Cancelled = !RunThread(thread);
    ExecutionTime = double(timer.nsecsElapsed()) / 1e9;

    if (Cancelled || !handle_)
        return; // given up: the next request connects again

    if (!thread->Connected) {
        const EMySQLError error = ErrorFromHandle();
        DoDisconnect();
        throw error;
    }
    connected_ = true;
    ThreadId = thread->ThreadId;

    ServerVersionStr = CodePage::DecodeProviderText(lib_->mysql_get_server_info(mysql));
    ServerVersion = lib_->mysql_get_server_version ? int(lib_->mysql_get_server_version(mysql))
                                                   : ParseVersionText(ServerVersionStr);
    MultiStatements = GetMultiStatements();

    const QString remembered = charset_;
    charset_ = GetConnectionCharset();
    if (!remembered.isEmpty())
        SetCharset(remembered);
    codePage_ = CharsetToCodePage(charset_);

    if (!Autostart.isEmpty())
        ExecuteSQL(Autostart);
}

void TMySQLConnection::DoDisconnect()
{
    handle_.reset(); // the last holder closes it
    connected_ = false;
}

bool TMySQLConnection::RunThread(const std::shared_ptr<TMySQLThread> &thread)
{
    ++runDepth_;
    ScopeExit leave([this] { --runDepth_; });
    currentThread_ = thread;
    if (Synchron()) {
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

bool TMySQLConnection::GetMultiStatements() const
{
    if (!lib_ || !lib_->mysql_more_results || !lib_->mysql_next_result)
        return false;
    if ((ServerVersion <= 40100 && libraryType_ != ltPHP)
        || (ServerVersion >= 50000 && ServerVersion <= 50006))
        return false;
    return true;
}

QString TMySQLConnection::GetConnectionCharset() const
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
    if (ServerVersion >= 40101) {
        const QString sql = QStringLiteral("SET NAMES ") + name + QLatin1Char(';');
        if (lib_->mysql_set_character_set) {
            // The client library's escaper follows the character set only when it is told.
            WriteMonitor(sql, ttQuery);
            if (lib_->mysql_set_character_set(GetHandle(), name.toLatin1().constData()) != 0) {
                ErrorSQL = sql;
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

quint16 TMySQLConnection::CharsetNrToCodePage(int number) const
{
    for (auto it = Translations.rbegin(); it != Translations.rend(); ++it)
        if (it->Number == number)
            return it->CodePage;
    return 0;
}

quint8 TMySQLConnection::CharsetNrToMaxLen(int number) const
{
    for (auto it = Translations.rbegin(); it != Translations.rend(); ++it)
        if (it->Number == number)
            return it->MaxLen;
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
    if (libraryType_ == ltPHP)
        return;
    ExecuteSQL(ServerVersion > 40010 ? QStringLiteral("START TRANSACTION;") : QStringLiteral("BEGIN;"));
    inTransaction_ = true;
}

void TMySQLConnection::CommitTransaction()
{
    if (inTransaction_ && libraryType_ != ltPHP) {
        ExecuteSQL(QStringLiteral("COMMIT;"));
        inTransaction_ = false;
    }
}

void TMySQLConnection::RollbackTransaction()
{
    if (inTransaction_ && libraryType_ != ltPHP) {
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
    if (!GetHandle() || lib_->mysql_select_db(GetHandle(), LibEncode(name).constData()) != 0) {
        ErrorSQL = sql;
        RaiseFromHandle();
    }
    ErrorSQL.clear();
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
        const QByteArray database = LibEncode(databaseName_);
        if (lib_->mysql_change_user(GetHandle(), LibEncode(name).constData(), LibEncode(Password).constData(),
                                    database.isEmpty() ? nullptr : database.constData())
            != 0)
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
    if (lib_->mysql_ping(GetHandle()) != 0) {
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
            done = lib_->mysql_shutdown_2(GetHandle(), 0) == 0;
        else if (lib_->mysql_shutdown_1)
            done = lib_->mysql_shutdown_1(GetHandle()) == 0;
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
    return lib_ && (libraryType_ == ltDirect || libraryType_ == ltDLL);
}

void TMySQLConnection::DoConvertError(QObject *sender, const QString &text, std::exception_ptr error)
{
    if (OnConvertError)
        OnConvertError(sender, text, error);
    else
        std::rethrow_exception(error);
}

void TMySQLConnection::WriteMonitor(const QString &, TMySQLMonitorTraceType) {}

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

bool TMySQLConnection::ExecuteSQL(const QString &sql)
{
    return ExecuteSQLs(sql);
}

bool TMySQLConnection::ExecuteSQLs(const QString &sql)
{
    DoBeforeExecuteSQL(sql);
    ScopeExit after([this, &sql] { DoAfterExecuteSQL(sql); });
    ExecutedSQL.clear();
    ErrorSQL.clear();
    RowsAffected = -1;
    WarningCount = 0;
    StatementCount = 0;
    ResultSetCount = 0;

    if (!Connected())
        DoConnect();
    if (!Connected())
        throw EMySQLCancel();

    const QByteArray bytes = LibEncode(sql);
    const auto localFile = DataFileAllowed() ? LocalInfileName(sql) : std::nullopt;
    if (localFile)
        handle_->PermitLocalFile(LibEncode(*localFile));
    ScopeExit forbid([handle = handle_] { handle->PermitLocalFile(QByteArray()); });

    QElapsedTimer timer;
    timer.start();
    auto send = std::make_shared<TMySQLExecuteSQLThread>(handle_, bytes);
    if (!RunThread(send))
        throw EMySQLCancel();
    WriteMonitor(sql.trimmed(), ttQuery);
    if (!send->Sent) {
        ErrorSQL = sql;
        RaiseFromHandle();
    }
    DiscardResults();
    ExecutionTime = double(timer.nsecsElapsed()) / 1e9;
    ExecutedSQL = sql;
    LastQueryTime = QDateTime::currentDateTime();
    ++StatementCount;
    return true;
}

// Reads and drops every result of the statement just sent, so that the connection stays
// in step with the server; the first failing result raises.
void TMySQLConnection::DiscardResults()
{
    for (;;) {
        auto store = std::make_shared<TMySQLStoreResultThread>(handle_);
        if (!RunThread(store))
            throw EMySQLCancel();
        if (store->Result) {
            ++ResultSetCount;
            lib_->mysql_free_result(store->Result);
        } else if (lib_->mysql_errno(GetHandle()) != 0) {
            RaiseFromHandle();
        } else {
            const my_ulonglong affected = lib_->mysql_affected_rows(GetHandle());
            if (affected != my_ulonglong(-1))
                RowsAffected = std::max<qint64>(RowsAffected, 0) + qint64(affected);
        }
        if (lib_->mysql_warning_count && ServerVersion > 40100)
            WarningCount += lib_->mysql_warning_count(GetHandle());
        if (!lib_->mysql_more_results || !lib_->mysql_more_results(GetHandle()))
            return;
        const int next = lib_->mysql_next_result(GetHandle());
        if (next > 0)
            RaiseFromHandle();
        if (next < 0)
            return;
    }
}

void TMySQLConnection::ReadFirstColumn(const QString &sql, QStringList &list)
{
    list.clear();
    if (!Connected())
        DoConnect();
    if (!Connected())
        throw EMySQLCancel();
    auto send = std::make_shared<TMySQLExecuteSQLThread>(handle_, LibEncode(sql));
    if (!RunThread(send))
        throw EMySQLCancel();
    WriteMonitor(sql, ttQuery);
    if (!send->Sent)
        RaiseFromHandle();
    auto store = std::make_shared<TMySQLStoreResultThread>(handle_);
    if (!RunThread(store))
        throw EMySQLCancel();
    if (!store->Result)
        RaiseFromHandle();
    while (MYSQL_ROW row = lib_->mysql_fetch_row(store->Result))
        list.append(LibDecode(row[0]));
    lib_->mysql_free_result(store->Result);
    while (lib_->mysql_more_results && lib_->mysql_more_results(GetHandle())
           && lib_->mysql_next_result(GetHandle()) == 0)
        if (MYSQL_RES *extra = lib_->mysql_store_result(GetHandle()))
            lib_->mysql_free_result(extra);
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
