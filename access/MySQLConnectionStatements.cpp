// Running SQL text: split into pieces, sent, its results handed to their receivers, and logged.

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

namespace {

// The next statement of a batch runs while this waits: on the worker, so that it can be cancelled.
int NextResult(const TMySQLLibrary &lib, MYSQL *mysql) { return lib.mysql_next_result(mysql); }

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

// Whether the first word of a statement, past its leading comments, is USE in any case. Looked
// at for every statement sent: no copy of it is made.
bool IsUseStatement(QStringView statement)
{
    const TSQLSplit split = SQLSplitStmtLengths(statement);
    const QStringView body = statement.mid(split.Leading, split.Body);
    qsizetype end = 0;
    bool ascii = true;
    while (end < body.size() && (body.at(end).isLetter() || body.at(end) == u'_')) {
        ascii = ascii && body.at(end).unicode() < 0x80;
        ++end;
    }
    const QStringView word = body.left(end);
    // A letter beyond ASCII may still be upper-cased into one of USE's.
    return ascii ? word.compare(u"USE", Qt::CaseInsensitive) == 0 : word.toString().toUpper() == QLatin1String("USE");
}

} // namespace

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
        const qsizetype pieceLength = batch ? text.size() - rest : SQLFirstStmtLength(text.mid(rest), SessionQuoting());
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
    // A fed statement reads the pipe and nothing else, whatever the text names.
    const std::optional<TLocalFileFeed> feed = std::exchange(feed_, std::nullopt);
    // The body's statements, found once (a piece of an import may be megabytes long): for the
    // files they name, whether the body is one statement, and the log after each result.
    const TSQLQuoting quoting = SessionQuoting();
    std::vector<qsizetype> lengths;
    for (qsizetype at = 0; at < body.size();) {
        lengths.push_back(std::max<qsizetype>(1, SQLFirstStmtLength(body.mid(at), quoting)));
        at += lengths.back();
    }
    if (feed)
        localFiles.append(feed->FileName);
    else if (DataFileAllowed())
        for (qsizetype at = 0; const qsizetype length : lengths) {
            const QStringView statement = body.mid(at, length);
            const TSQLSplit split = SQLSplitStmtLengths(statement);
            const QStringView trimmed = statement.mid(split.Leading, split.Body);
            // Only a LOAD statement names a file: no copy of any other.
            if (trimmed.trimmed().startsWith(QLatin1StringView("LOAD"), Qt::CaseInsensitive))
                if (const auto name = LocalInfileName(trimmed.toString()))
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
    run.SingleStatement = lengths.size() <= 1;
    bool success = SendPiece(bytes, localFiles, feed ? &*feed : nullptr, run);

    qsizetype statementStart = 0;
    std::size_t statementIndex = 0;
    // The boundaries found before sending hold while the session quotes as it did then.
    bool sameRules = true;
    bool more = false;
    do {
        unsigned int errorCode = 0;
        QString info;
        success = CollectResult(success, run, errorCode, info);

        QStringView statement = body;
        if (run.Batch) {
            // A statement of the batch may have changed how the session quotes: the rest is
            // then split by the new rules.
            sameRules = sameRules && statementIndex < lengths.size() && SessionQuoting() == quoting;
            const qsizetype length = sameRules ? lengths[statementIndex++]
                                               : SQLFirstStmtLength(body.mid(statementStart), SessionQuoting());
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

bool TMySQLConnection::SendPiece(const QByteArray &bytes, const QList<QByteArray> &localFiles,
                                 const TLocalFileFeed *feed, TPieceRun &run)
{
    // Connected before anything asks the provider what it can do.
    if (!Connected()) {
        AbandonOuterRequest();
        DoConnect();
        if (!Connected())
            throw EMySQLCancel();
    }
    run.Prestored.Wanted = !Streams(run, ReceiverFor(run));
    return SendSQL(bytes, localFiles, feed, run.Time, run.Prestored);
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
    // The text as shown only for a reader: a long INSERT is not copied twice for nobody.
    const bool watched = !monitors_.empty();
    const QString shown = watched || errorCode != 0 ? Shown(statement) : QString();
    if (errorCode == 0)
        execution_.ExecutedSQL += statement;
    else if (execution_.ErrorSQL.isEmpty())
        execution_.ErrorSQL = shown;

    if (watched)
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
bool TMySQLConnection::SendSQL(const QByteArray &body, const QList<QByteArray> &localFiles,
                               const TLocalFileFeed *feed, double &time, TPrestored &prestored)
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
        if (feed && handle_)
            handle_->FeedLocalFile(feed->FileName, feed->Pipe);
        else if (!localFiles.isEmpty() && handle_)
            handle_->PermitLocalFiles(localFiles);
        unsigned int errorCode = 0;
        if (!RealQueryTimed(body, feed, time, errorCode, prestored))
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
        // A fed statement's data was made once: never sent again.
        if (attempt > 0 || !notDelivered || feed) {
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

bool TMySQLConnection::RealQueryTimed(const QByteArray &body, const TLocalFileFeed *feed, double &time,
                                      unsigned int &errorCode, TPrestored &prestored)
{
    time = 0;
    QElapsedTimer timer;
    timer.start();
    auto send = std::make_shared<TMySQLExecuteSQLThread>(body, prestored.Wanted);
    if (feed)
        send->Feed = feed->Pipe;
    const bool notCancelled = feed ? RunFedThread(send, *feed) : RunThread(send, crSQLWait);
    Cancelled = !notCancelled;
    if (!notCancelled)
        return false;
    if (send->Sent) {
        time = double(timer.nsecsElapsed()) / 1e9;
        smallestSendTime_ = smallestSendTime_ < 0 ? time : std::min(time, smallestSendTime_);
        time -= smallestSendTime_;
        LastQueryTime = QDateTime::currentDateTimeUtc(); // the local time reads the zone file each time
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
