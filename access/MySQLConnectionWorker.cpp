// The connection's requests on its worker: running them, cancelling and giving them up, and the
// keep-alive ping.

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
#include <thread>
#include <utility>

namespace vx {

void TMySQLConnection::StartRequest(const std::shared_ptr<TMySQLThread> &thread)
{
    // A handler run while a list is read row by row may send a statement of its own.
    if (!currentThread_)
        for (TMySQLConnectionClient *client : std::vector(dataSets_))
            client->TakeInStream();
    // A newer request gives the outer one up; it then ends with EMySQLCancel.
    if (currentThread_)
        AbandonRequest(false);
    thread->Bind(handle_);
    currentThread_ = thread;
}

bool TMySQLConnection::RunThread(const std::shared_ptr<TMySQLThread> &thread, TMySQLCursor cursor)
{
    ++runDepth_;
    ScopeExit leave([this] { --runDepth_; });
    StartRequest(thread);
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
        // Without a handler nothing on this thread could give the request up while it waits,
        // so it runs here: a hand-off to the worker would only add two thread wake-ups.
        thread->RunHere();
    }
    if (currentThread_ == thread)
        currentThread_.reset();
    return !thread->Abandoned();
}

bool TMySQLConnection::RunFedThread(const std::shared_ptr<TMySQLExecuteSQLThread> &thread, const TLocalFileFeed &feed)
{
    ++runDepth_;
    ScopeExit leave([this] { --runDepth_; });
    StartRequest(thread);
    ScopeExit forget([this, &thread] {
        if (currentThread_ == thread)
            currentThread_.reset();
    });
    // On the worker in every mode: this thread makes the data meanwhile.
    thread->Resume();
    try {
        if (feed.Produce)
            feed.Produce();
    } catch (...) {
        feed.Pipe->Fail(QByteArrayLiteral("The data of the local file could not be made."));
        thread->WaitFor();
        throw;
    }
    // A producer that left the pipe open has nothing more: the statement must not take a
    // part for the whole.
    feed.Pipe->Fail(QByteArrayLiteral("The data of the local file ended before it was complete."));
    if (!Synchron() && OnExecute)
        OnExecute(*this, thread); // the rest of the statement, with Cancel
    if (thread->State() == TMySQLThread::TState::Running)
        thread->WaitFor();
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

} // namespace vx
