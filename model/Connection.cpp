/*
 * Opens a server session, keeps the cached lists of its server and tells the client windows when
 * they change. Both constructors end in Init, which builds the lists and then clears them through
 * Invalidate; a successful Connect goes on to AfterConnect, which completes character sets and
 * collations. Statements run through Recorded, which turns server exceptions into LastError and
 * LastErrorMessage and looks at SilentCount and the process-wide handler before showing one. While
 * UpdateCount is above 0, change events are queued and the base class's statement hooks are left
 * out; the last EndUpdate sends the queue. Versions are compared as numbers, 40101 being 4.1.1.
 */
#include "model/Connection.h"

#include <exception>

#include "access/MySQLQuery.h"
#include "model/Charsets.h"
#include "model/Collations.h"
#include "model/Databases.h"
#include "model/Engines.h"
#include "model/FieldTypes.h"
#include "model/Hosts.h"
#include "model/IconFetch.h"
#include "model/LocalHost.h"
#include "model/Plugins.h"
#include "model/Processes.h"
#include "model/ScriptCutter.h"
#include "model/Stati.h"
#include "model/Users.h"
#include "model/Variables.h"
#include "settings/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <exception>

namespace vx {

namespace {

TCConnection::TExceptionHandler &ExceptionHandler()
{
    // A local static is built at first use, so a handler can be installed before any connection
    // exists and whatever the order of static initialisation.
    static TCConnection::TExceptionHandler handler;
    return handler;
}

// The character set names of servers before 4.1, by number.
constexpr const char *LegacyCharsetNames[] = {
    "big5",    "czech",   "dec8",   "dos",     "german1",   "hp8",      "koi8_ru",    "latin1",
    "latin2",  "swe7",    "usa7",   "ujis",    "sjis",      "cp1251",   "danish",     "hebrew",
    "win1251", "tis620",  "euc_kr", "estonia", "hungarian", "koi8_ukr", "win1251ukr", "gb2312",
    "greek",   "win1250", "croat",  "gbk",     "cp1257",    "latin5",   "latin1_de",
};

bool IsOn(const QString &value) { return value.compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0; }

} // namespace

void NotifyListCleared(TCConnection *connection, const std::type_info &listClass, TCDatabase *database)
{
    // The null item tells the clients, and the merge rule in Notify, that the whole list changed.
    if (connection)
        connection->Notify(std::type_index(listClass), ceItemsChanged, database, nullptr);
}

quint16 TCConnection::IconFetchPort = 80;

TCConnection::TExceptionHandler TCConnection::SetExceptionHandler(TExceptionHandler handler)
{
    // After the swap the parameter holds the previous handler, empty the first time, so a caller
    // can put it back later.
    std::swap(ExceptionHandler(), handler);
    return handler;
}

void TCConnection::ShowError(const EDatabaseError &error)
{
    // Unlike Recorded, this neither looks at SilentCount nor touches LastError: the error is shown
    // inside silent sections too.
    if (!ExceptionHandler())
        throw error;
    ExceptionHandler()(*this, error);
}

TCConnection::TCConnection(TSessionLoginEvent onDBLogin) : OnDBLogin(std::move(onDBLogin))
{
    // ConnectWith does not run AfterConnect, so a temporary connection gets its character sets
    // here. It has no Monitor, which is why the code below tests that pointer.
    Charsets = std::make_unique<TCCharsets>(this);
    Init();
}

TCConnection::TCConnection(TSSession *session, TSessionLoginEvent onDBLogin)
    : OnDBLogin(std::move(onDBLogin)), session_(session)
{
    Monitor = std::make_unique<TMySQLMonitor>();
    Monitor->SetConnection(this);
    Monitor->SetUseCache(true);
    if (session_ && session_->Owner()) {
        const TPPreferences &preferences = session_->Owner()->Preferences();
        if (preferences.LogResult)
            Monitor->TraceTypes |= TraceBit(ttInfo);
        if (preferences.LogTime)
            Monitor->TraceTypes |= TraceBit(ttTime);
    }
    Monitor->Active = true;
    Init();
}

void TCConnection::Init()
{
    SetConnectCharset(SessionConnectCharset());
    Databases = std::make_unique<TCDatabases>(this);
    Variables = std::make_unique<TCVariables>(this);
    Engines = std::make_unique<TCEngines>(this);
    Plugins = std::make_unique<TCPlugins>(this);
    Stati = std::make_unique<TCStati>(this);
    Processes = std::make_unique<TCProcesses>(this);
    Users = std::make_unique<TCUsers>(this);
    Hosts = std::make_unique<TCHosts>(this);
    FieldTypes = std::make_unique<TCFieldTypes>(this);
    // Has to come last: Invalidate dereferences the lists created above. Called from a
    // constructor, it runs this class's version even when a derived class overrides it.
    Invalidate();
}

TCConnection::~TCConnection()
{
    iconFetch_.reset(); // a running icon fetch never reaches the connection from now on
    // The lists must go while the connection is whole; they tell nobody any more.
    eventClients_.clear();
    eventQueue_.clear();
    Processes.reset();
    Stati.reset();
    Plugins.reset();
    Engines.reset();
    Databases.reset();
    Collations.reset();
    Charsets.reset();
    Variables.reset();
    // The monitor is destroyed only after this body, with the other members, so it has to let go
    // of the connection first.
    if (Monitor)
        Monitor->SetConnection(nullptr);
}

bool TCConnection::IsMariaDB() const
{
    // Asked for every definition read: the text is searched again only when it was replaced.
    if (!ServerVersionStr.data_ptr().isSharedWith(versionLookedAt_.data_ptr())) {
        // The copy shares its characters with ServerVersionStr, so an equal data pointer proves
        // the text unchanged. Holding the copy also keeps that buffer from being freed and reused
        // for another text. A text such as "10.6.12-MariaDB-log" is searched once and then
        // answered from mariaDB_.
        versionLookedAt_ = ServerVersionStr;
        mariaDB_ = ServerVersionStr.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive);
    }
    return mariaDB_;
}

// ---------------------------------------------------------------------------------------------
// Connecting

bool TCConnection::Connect(const QString &databaseName, bool &cancelled)
{
    cancelled = false;
    bool firstAttempt = true;
    bool proceed = true;
    // Only the first name of a comma-separated list is opened: "shop,test" gives "shop".
    const QString firstName = databaseName.section(QLatin1Char(','), 0, 0);
    TSConnection *settings = session_ ? session_->Connection.get() : nullptr;

    do {
        // Without session settings there is nothing to ask for, so that counts as stored.
        // Otherwise the login event runs before the first attempt only when the password is empty
        // and the session is not set to save it.
        const bool storesPassword = !settings || settings->SavePassword || !settings->Password.isEmpty();
        if (proceed && (!storesPassword || !firstAttempt) && OnDBLogin && session_) {
            proceed = OnDBLogin(*session_, firstAttempt);
            cancelled = !proceed;
        }
        firstAttempt = false;
        if (proceed) {
            SetConnected(false);
            // Copied after the login event, so that anything it changed in the session's settings
            // is used for this attempt.
            if (settings) {
                Host = settings->Host;
                SetUserName(settings->User);
                Password = settings->Password;
                Port = quint16(settings->Port);
                Compression = settings->Compression;
                SSL = settings->SSL;
                ConnectTimeout = quint16(std::clamp(settings->Timeout, 0, 65535));
                SetLibraryType(settings->LibraryType);
                LibraryName = settings->ProviderLibraryName();
            }
            SetDatabaseName(firstName);
            Autostart = session_ ? session_->Autostart : QString();
            SetConnectCharset(SessionConnectCharset());
            Open();
            proceed = Connected();
            if (!proceed && TMySQLConnection::Cancelled)
                cancelled = true; // the user gave the connect up: no login prompt after it
            // Raised straight to the caller, past Recorded: LastError is not set by it,
            // AfterConnect does not run and the connection is left open. 1049 is MySQL's own
            // number for an unknown database.
            if (proceed && !firstName.isEmpty() && !DatabaseByName(firstName))
                throw EMySQLError(QStringLiteral("Unknown database '%1'").arg(firstName), 1049, this);
        }
    } while (proceed && !Connected());

    if (!(proceed && Connected()))
        return false;
    AfterConnect();
    return true;
}

void TCConnection::AfterConnect()
{
    // The session's constructor leaves Charsets empty and neither constructor creates Collations;
    // until this point the look-ups for them answer null.
    if (!Charsets)
        Charsets = std::make_unique<TCCharsets>(this);
    if (!Collations)
        Collations = std::make_unique<TCCollations>(this);

    // Keeps our timeout below the server's: 28800 becomes 28797, 4 becomes 1, 3 becomes 2 and 2
    // becomes 1. For 1, 0 or an unreadable text the timeout is left as it was.
    if (const TCVariable *timeout = VariableByName(QStringLiteral("wait_timeout"))) {
        bool ok = false;
        const qint64 seconds = timeout->Value.toLongLong(&ok);
        if (ok && seconds >= 4)
            SetServerTimeout(seconds - 3);
        else if (ok && seconds >= 2)
            SetServerTimeout(seconds - 1);
    }

    if (session_) {
        FetchIcon();
        // Set whether or not a fetch was started, and without waiting for its result, so a failed
        // fetch is not repeated at the next connect.
        session_->IconFetched = true;
        session_->LastLogin = DateTimeToDayNumber(QDateTime::currentDateTime());
    }

    RegisterCharsets();
    // Taken while the connection still has the set it was opened with; ResetCharset returns to
    // this name after lists or databases have switched it.
    CharsetAtConnect = Charset();
    CollationAtConnect = GetConnectionCollation();
}

void TCConnection::RegisterCharsets()
{
    if (ServerVersion < 40100) {
        // The position in the table is the server's number, counted from 1: big5 is 1, latin1 is
        // 8, latin1_de is 31. Inserting or reordering names would shift the numbers after them.
        int number = 1;
        for (const char *name : LegacyCharsetNames)
            AddCharset(QString::fromLatin1(name), number++, 1);
        return;
    }
    if (!Collations)
        return;
    const int count = Collations->Count();
    for (int i = 0; i < count; ++i) {
        const TCCollation *collation = Collations->Item(i);
        if (collation->Charset) // MariaDB's collations for any character set have none
            AddCharset(collation->Charset->Name, collation->Id, collation->Charset->MaxLength);
    }
}

bool TCConnection::IconWanted(const TSSession &session, const QString &host)
{
    const QString lower = host.toLower();
    if (session.IconFetched || QFileInfo::exists(session.GetIconFilename()) || lower == QLatin1String("localhost") ||
        lower == QLatin1String("."))
        return false;
    // A temporary session is never stored, and the user may have switched the fetch off.
    return session.GetRegistry() && session.Owner() && session.Owner()->Preferences().FetchServerIcon;
}

void TCConnection::FetchIcon()
{
    if (!IconWanted(*session_, Host))
        return;
    TSSession *session = session_;
    iconFetch_ = TCIconFetch::Start(Host, this, [this, session](const QByteArray &icon) {
        // The answer arrives later, so the captured session is compared with the connection's
        // before anything is read from it.
        if (session_ != session)
            return;
        const QString fileName = session->GetIconFilename();
        if (fileName.isEmpty() || !QDir().mkpath(QFileInfo(fileName).absolutePath()))
            return;
        // QSaveFile replaces the target only on commit, so a short or failed write leaves no
        // partial icon behind to be taken for a fetched one.
        QSaveFile file(fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(icon) != icon.size() || !file.commit())
            return;
        // Without an AppendIcon callback the index is -1 as well, and the file just written is
        // removed again.
        const int index = session->Owner() && session->Owner()->AppendIcon ? session->Owner()->AppendIcon(fileName) : -1;
        if (index < 0) {
            QFile::remove(fileName); // not an icon: the next start must not try it again
            return;
        }
        session->IconFile = fileName;
        session->ImageIndex = index;
    }, IconFetchPort);
}

bool TCConnection::ConnectWith(int libraryType, const QString &libraryName, const QString &host,
                               const QString &userName, const QString &password, const QString &databaseName,
                               quint16 port, quint16 connectTimeout, bool compression, bool ssl)
{
    Close();
    // A number outside ltDirect to ltPHP keeps the library type set before. The settings are all
    // assigned between Close and Open, so they take effect with this connect.
    if (libraryType >= ltDirect && libraryType <= ltPHP)
        SetLibraryType(TMySQLLibraryType(libraryType));
    LibraryName = libraryName;
    Host = host;
    SetUserName(userName);
    Password = password;
    SetDatabaseName(databaseName);
    Port = port;
    ConnectTimeout = connectTimeout;
    Compression = compression;
    SSL = ssl;
    SetConnectCharset(SessionConnectCharset());
    Open();
    return Connected();
}

void TCConnection::DoConnect()
{
    // The cached values belong to the previous server session, so they are dropped before the new
    // one is opened.
    Variables->Clear();
    TMySQLConnection::DoConnect();
}

TConnectCharset TCConnection::SessionConnectCharset() const
{
    // From 4.1.1 on one character set serves the whole connection, so that everything is
    // escaped in the character set the server reads it in.
    if (SessionFixesCharset())
        return {session_->Connection->Charset, session_->Connection->Charset};
    return {QStringLiteral("utf8mb4"), QStringLiteral("utf8")};
}

QString TCConnection::WantedCharset() const
{
    // An unknown version 0 or an older server is treated as 4.1.1, the first version with one set
    // for the whole connection; 80000 stays 80000.
    return SessionConnectCharset().For(std::max(ServerVersion, 40101));
}

bool TCConnection::SessionFixesCharset() const
{
    return session_ && session_->Connection && !session_->Connection->Charset.isEmpty();
}

TCUnicodeSection::TCUnicodeSection(TCConnection &connection)
    : connection_(connection), exceptions_(std::uncaught_exceptions())
{
    connection.ResetCharset();
    const QString current = connection.Charset().toLower();
    // Leaving here keeps previous_ empty, which tells the destructor that there is nothing to
    // restore. The prefix test also accepts utf8mb3 and utf8mb4.
    if (connection.ServerVersion < 40101 || !connection.Connected() || current.startsWith(u"utf8"))
        return;
    previous_ = connection.Charset();
    // MySQL knows utf8mb4 from 5.5.3 on. A latin1 connection to version 50744 is switched to
    // utf8mb4 here and back to latin1 at the end.
    connection.SetCharset(connection.ServerVersion >= 50503 ? QStringLiteral("utf8mb4") : QStringLiteral("utf8"));
}

TCUnicodeSection::~TCUnicodeSection() noexcept(false)
{
    // Comparing with the count taken at the start, rather than with 0, lets a section opened
    // during the unwinding of another exception still restore its set. Restoring may itself raise,
    // hence noexcept(false).
    if (!previous_.isEmpty() && std::uncaught_exceptions() == exceptions_)
        connection_.SetCharset(previous_);
}

void TCConnection::ResetCharset()
{
    // Before AfterConnect has run, CharsetAtConnect is empty and SetCharset ignores it, so an
    // early call changes nothing.
    if (SwitchesCharsets() && !SessionFixesCharset())
        SetCharset(CharsetAtConnect);
}

void TCConnection::Invalidate()
{
    // Holds the events of all the clears below until the end of the method, so clients hear of
    // them after the variables have been read again.
    TCUpdateSection update(*this);
    Databases->Clear();
    Variables->Clear();
    Engines->Clear();
    Plugins->Clear();
    Stati->Clear();
    Processes->Clear();
    Users->Clear();
    Hosts->Clear();
    // Count is called for its side effect of loading the list.
    if (Connected())
        Variables->Count();
}

// ---------------------------------------------------------------------------------------------
// Statements

template <class Request> bool TCConnection::Recorded(Request &&request)
{
    // Callers clear LastError first; an old error left there would make a successful request
    // answer false. A cancelled request is recorded as 1 and neither shown nor raised, even
    // outside silent sections. Exceptions other than these two kinds pass through unrecorded.
    try {
        request();
    } catch (const EMySQLCancel &error) {
        LastError = 1;
        LastErrorMessage = error.Message();
    } catch (const EMySQLError &error) {
        LastError = error.ErrorCode;
        LastErrorMessage = error.Message();
        if (SilentCount == 0) {
            // With no handler installed the error goes on to the caller, already recorded in
            // LastError.
            if (!ExceptionHandler())
                throw;
            ExceptionHandler()(*this, error);
        }
    }
    return GetHandle() && LastError == 0;
}

bool TCConnection::Refuse(const QString &message)
{
    // The client library's "unknown error": no server number fits a refusal of our own.
    constexpr int RefusedError = 2000;
    // Throwing inside the request sends the refusal through the same recording and display as a
    // server's error. Without a handler and outside silent sections it therefore raises instead of
    // returning false.
    Recorded([&] { throw EMySQLError(message, RefusedError); });
    return false;
}

bool TCConnection::ExecuteSQL(const QString &sql, TMySQLResultReceiver *query)
{
    LastError = 0;
    LastErrorMessage.clear();
    TCScriptCutter cutter(sql, MaxAllowedPacket, CodePage(), SessionQuoting());
    QStringView piece;
    bool result = true;
    // Stops at the first piece that fails; the pieces before it have already run on the server. A
    // text that yields no piece answers true without anything being sent.
    while (result && cutter.Next(piece)) {
        const QString text = piece.toString();
        result = Recorded([&] {
            TMySQLQueries queries;
            if (query)
                queries.push_back(query);
            // The base version is named explicitly: the override in this class would clear
            // LastError and record the error a second time.
            TMySQLConnection::ExecuteSQLs(text, queries);
        });
    }
    return result;
}

bool TCConnection::ExecuteSQLs(const QString &sql, TMySQLQueries &queries, TMySQLCreatedDataSets *createdDataSets)
{
    LastError = 0;
    LastErrorMessage.clear();
    // Sent as one text: unlike ExecuteSQL, this does not pass it through the script cutter.
    return Recorded([&] { TMySQLConnection::ExecuteSQLs(sql, queries, createdDataSets); });
}

bool TCConnection::RunSQL(TMySQLQuery *dataSet, const QString &sql)
{
    if (dataSet) {
        dataSet->Close();
        dataSet->SetConnection(this);
        dataSet->SetCommandText(sql);
        // A streamed result may fail at its first row (SHOW GRANTS of an account the server
        // forgot): recorded and shown like the statement's own error.
        bool opened = false;
        Recorded([&] {
            dataSet->Open();
            opened = true;
        });
        // The flag says that Open returned without raising. Otherwise the dataset is closed, so
        // that the caller does not find it half open.
        if (!opened)
            dataSet->Close();
    } else {
        ExecuteSQL(sql, nullptr);
    }
    return GetHandle() && LastError == 0;
}

bool TCConnection::SelectDatabase(const QString &name)
{
    // A refused USE is recorded and shown like any statement's error.
    LastError = 0;
    LastErrorMessage.clear();
    Recorded([&] { SetDatabaseName(name); });
    if (LastError != 0 || DatabaseName() != name)
        return false;
    // Before 4.1.1 the connection follows the default set of its current database. A name missing
    // from the list leaves the character set alone, and an empty name skips the step.
    if (!name.isEmpty() && SwitchesCharsets())
        if (TCDatabase *database = Databases->DatabaseByName(name))
            SetCharset(database->GetDefaultCharset());
    return true;
}

void TCConnection::DoBeforeExecuteSQL(const QString &sql)
{
    // The same test guards the hook after the statement. An update section that opened or closed
    // in the middle of a statement would leave one of the two hooks without the other.
    if (UpdateCount == 0)
        TMySQLConnection::DoBeforeExecuteSQL(sql);
}

void TCConnection::DoAfterExecuteSQL(const QString &sql)
{
    if (UpdateCount == 0)
        TMySQLConnection::DoAfterExecuteSQL(sql);
}

// ---------------------------------------------------------------------------------------------
// Look-ups

TCCharset *TCConnection::CharsetByName(const QString &name) { return Charsets ? Charsets->ByName(name) : nullptr; }

TCCharset *TCConnection::CharsetByCodePage(unsigned int codePage)
{
    // The first hit from the back ends the search, even if CharsetByName then finds no entry for
    // its name.
    for (auto it = Translations.rbegin(); it != Translations.rend(); ++it)
        if (it->CodePage == codePage)
            return CharsetByName(it->Name);
    return nullptr;
}

TCCharset *TCConnection::CharsetByCollation(const QString &collation)
{
    if (!Collations)
        return nullptr;
    // Loads the list if necessary, before the loop walks the entries directly.
    Collations->Count();
    for (auto it = Collations->Items().rbegin(); it != Collations->Items().rend(); ++it)
        if ((*it)->Name == collation)
            return (*it)->Charset;
    return nullptr;
}

TCCollation *TCConnection::CollationByName(const QString &name)
{
    return Collations ? Collations->ByName(name) : nullptr;
}

TCFieldType *TCConnection::FieldTypeByName(const QString &name) const { return FieldTypes->FieldTypeByName(name); }

TCFieldType *TCConnection::FieldTypeByType(TCMySQLFieldType type) const { return FieldTypes->FieldTypeByType(type); }

TCDatabase *TCConnection::DatabaseByName(const QString &name) { return Databases->DatabaseByName(name); }

TCVariable *TCConnection::VariableByName(const QString &name) { return Variables->ByName(name); }

TCEngine *TCConnection::EngineByName(const QString &name) { return Engines->ByName(name); }

TCStatus *TCConnection::StatusByName(const QString &name) { return Stati->ByName(name); }

TCProcess *TCConnection::ProcessById(quint64 id) { return Processes->ById(id); }

// ---------------------------------------------------------------------------------------------
// Derived from the variables

bool TCConnection::GetAutoCommit()
{
    const TCVariable *variable = VariableByName(QStringLiteral("autocommit"));
    // A server without the variable counts as committing automatically.
    return !variable || variable->GetAsBoolean();
}

void TCConnection::SetAutoCommit(bool value)
{
    // The second test matters when switching off: with the variable missing, GetAutoCommit answers
    // true, and false would otherwise be sent to a server that does not know it.
    if (value == GetAutoCommit() || !VariableByName(QStringLiteral("autocommit")))
        return;
    if (ExecuteSQL(value ? QStringLiteral("SET AUTOCOMMIT=1;") : QStringLiteral("SET AUTOCOMMIT=0;")))
        Variables->Clear();
}

QString TCConnection::GetDefaultCollation()
{
    const TCVariable *variable = VariableByName(QStringLiteral("collation_server"));
    return variable ? variable->Value : QString();
}

QString TCConnection::GetConnectionCollation()
{
    const TCVariable *variable = VariableByName(QStringLiteral("collation_connection"));
    return variable ? variable->Value : QString();
}

QString TCConnection::GetDefaultCharset()
{
    // 4.1 split the single character_set variable into several; the server's default then moved to
    // character_set_server.
    const TCVariable *variable = VariableByName(ServerVersion >= 40101 ? QStringLiteral("character_set_server")
                                                                       : QStringLiteral("character_set"));
    return variable ? variable->Value : QString();
}

QString TCConnection::GetInitConnect()
{
    if (ServerVersion < 40102)
        return QString();
    const TCVariable *variable = VariableByName(QStringLiteral("init_connect"));
    return variable ? variable->Value : QString();
}

QDateTime TCConnection::GetServerDateTime() const
{
    if (ServerTimeOffsetMs == 0)
        return QDateTime();
    return QDateTime::currentDateTime().addMSecs(ServerTimeOffsetMs);
}

QString TCConnection::GetErrorLogFile()
{
    // The log lies on the server's disk, so its path means something here only when the server
    // runs on this machine.
    if (!IsLocalHost(Host))
        return QString();
    const TCVariable *dataDir = VariableByName(QStringLiteral("datadir"));
    const TCVariable *logError = VariableByName(QStringLiteral("log_error"));
    return dataDir && logError ? ErrorLogFile(dataDir->Value, logError->Value) : QString();
}

QString TCConnection::ErrorLogFile(const QString &dataDir, const QString &logError)
{
    if (logError.isEmpty())
        return QString();
    // The server writes an absolute path when it was given one; joined to the data folder it
    // would name nothing.
    const QString path = QDir::isAbsolutePath(logError) ? logError : QDir(dataDir).filePath(logError);
    const QFileInfo info(path);
    return info.isFile() ? info.absoluteFilePath() : QString();
}

// ---------------------------------------------------------------------------------------------
// Overrides

bool TCConnection::DataFileAllowed() const
{
    if (!TMySQLConnection::DataFileAllowed())
        return false;
    if (ServerVersion < 40003)
        return true;
    // Never read the variables from here: this runs inside every statement.
    const TCVariable *variable =
        Variables && Variables->Loaded() ? Variables->Find(QStringLiteral("local_infile")) : nullptr;
    // While the variables are not loaded the answer is no. Loading them here would send a
    // statement from within a statement.
    return variable && IsOn(variable->Value);
}

void TCConnection::SetCharset(const QString &name)
{
    // An empty name means no wish, and the current name needs no statement. The comparison is
    // case-sensitive, so "UTF8" against "utf8" goes on to the server.
    if (name.isEmpty() || name == Charset())
        return;
    TMySQLConnection::SetCharset(name);
    if (!Variables)
        return;
    TCVariable *variable = Variables->Find(QStringLiteral("character_set"));
    if (!variable)
        variable = Variables->Find(QStringLiteral("character_set_connection"));
    // Updates the cached value in place, so that it agrees with the connection without reading the
    // whole list again.
    if (variable)
        variable->Value = Charset().toLower();
}

void TCConnection::StartTransaction()
{
    // With autocommit off the session is in a transaction already, and in MySQL a START
    // TRANSACTION would commit the work pending in it.
    if (GetAutoCommit())
        TMySQLConnection::StartTransaction();
}

QString TCConnection::UnescapeString(const QString &text) const { return UnescapeValue(mfVarChar, text, CodePage()); }

// ---------------------------------------------------------------------------------------------
// Value texts

QString TCConnection::ResolveVersionComments(const QString &sql) const
{
    return vx::ResolveVersionComments(sql, ServerVersion, IsMariaDB());
}

QString TCConnection::UnescapeValue(TCMySQLFieldType fieldType, const QString &value, unsigned int) const
{
    return vx::UnescapeValue(fieldType, value, FormatSettings, LocaleFormat);
}

void TCConnection::DecodeInterval(const QString &value, TCIntervalType intervalType, TCIntervalParts &parts) const
{
    // The qualifier is essential: an unqualified call would find this method, which takes the same
    // arguments, and recurse without end. EncodeInterval below needs it for the same reason.
    vx::DecodeInterval(value, intervalType, parts);
}

bool TCConnection::EncodeInterval(const TCIntervalParts &parts, QString &value, TCIntervalType &intervalType) const
{
    return vx::EncodeInterval(parts, value, intervalType);
}

// ---------------------------------------------------------------------------------------------
// Change notification

void TCConnection::Notify(std::type_index itemClass, TCClientEventType eventType, TCDatabase *data, const void *item)
{
    const TCClientEvent event{itemClass, eventType, this, data, item};
    if (UpdateCount == 0) {
        SendEvent(event);
        return;
    }
    // A later event replaces the queued ones it covers.
    std::erase_if(eventQueue_, [&](const TCClientEvent &queued) {
        // An event without an item covers the queued ones for single items: changes of A and B
        // followed by a change of the whole list leave just the last. The reverse does not hold,
        // so a list event stays queued when one for A follows. The replacement joins the end of
        // the queue, not the old place.
        return queued.ItemClass == itemClass && queued.EventType == eventType && queued.Data == data &&
               (queued.Item == item || !item || !data);
    });
    eventQueue_.push_back(event);
}

void TCConnection::EndUpdate()
{
    // An end without a begin leaves the count at 0 rather than making it negative, which would
    // keep later events queued.
    if (UpdateCount > 0)
        --UpdateCount;
    if (UpdateCount != 0)
        return;
    // Events that arise while these go out are sent at once (the count is 0 now).
    const std::vector<TCClientEvent> queue = std::exchange(eventQueue_, {});
    for (const TCClientEvent &event : queue)
        SendEvent(event);
}

void TCConnection::SendEvent(const TCClientEvent &event)
{
    // A client may register or unregister while it hears of the event.
    const auto clients = eventClients_;
    // The copy shares ownership of the entries, so one unregistered by a callback stays alive
    // until the loop ends and is skipped by its flag. A client registered meanwhile is not in the
    // copy and misses this event.
    for (const auto &client : clients)
        if (!client->Removed && client->EventProc)
            client->EventProc(event);
}

void TCConnection::BeginSilent(bool pauseMonitor)
{
    ++SilentCount;
    if (pauseMonitor && Monitor)
        Monitor->Active = false;
}

void TCConnection::EndSilent()
{
    if (SilentCount > 0)
        --SilentCount;
    // Sections nest, and only the outermost end switches the monitor on: an inner section that
    // paused it inside one that did not leaves it paused until the outer one ends.
    if (SilentCount == 0 && Monitor)
        Monitor->Active = true;
}

void TCConnection::RegisterEventClient(const void *client, TCClientEventProc clientEventProc,
                                       TSSessionEventProc sessionEventProc)
{
    if (!session_)
        return;
    // Duplicates are not checked: a client registered twice hears each event twice, and one
    // unregistering removes both entries.
    eventClients_.push_back(std::make_shared<TCEventClient>(TCEventClient{client, std::move(clientEventProc)}));
    session_->RegisterEventProc(client, std::move(sessionEventProc));
}

void TCConnection::UnRegisterEventClient(const void *client)
{
    if (session_)
        session_->UnRegisterEventProc(client);
    std::erase_if(eventClients_, [client](const std::shared_ptr<TCEventClient> &entry) {
        if (entry->Client != client)
            return false;
        entry->Removed = true; // a send in progress skips it
        return true;
    });
}

int TCConnection::EventClientCount() const { return int(eventClients_.size()); }

} // namespace vx
