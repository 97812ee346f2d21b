/*
 * Joins the statements of a derived import into batches and runs them on one connection, so that
 * the whole run is kept or rolled back together. BeforeExecute switches autocommit off; then
 * statements pass through AddStatement and SendBatch, or rows through LoadData; AfterExecute
 * commits or rolls back and restores the session. Success steers all of it: daRetry means the run
 * goes on, daFail is a skip that is turned back into daRetry once handled, and daAbort stops every
 * later send and makes EndRun roll back. A lost session sets connectionLost_, after which nothing
 * more is sent.
 */
#include "tools/Import.h"

#include "access/Errors.h"
#include "access/MySQLQuery.h"
#include "access/SQLUtils.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/ScriptCutter.h"
#include "model/Variables.h"
#include "tools/LoadDataFile.h"


#include <QScopeGuard>

#include <algorithm>
#include <exception>

namespace vx {

TTImport::TTImport(TCConnection &connection, TCDatabase *database) : Connection(connection), Database(database)
{
    // A variable that is absent, not a number or not positive leaves the default size. The minimum
    // is taken in 64 bits before the cast, so a limit beyond the qint32 range cannot wrap.
    if (const TCVariable *packet = Connection.VariableByName(QStringLiteral("max_allowed_packet"))) {
        bool ok = false;
        const qint64 limit = packet->Value.toLongLong(&ok);
        // The packet also carries its header: a batch takes what the cutter would give a piece.
        if (ok && limit > 0)
            PacketSize = qint32(std::min<qint64>(PacketSize, TCScriptCutter::PieceBudget(limit)));
    }
}

TTImport::~TTImport() = default;

bool TTImport::ExecuteSQL(TMySQLQuery *dataSet, QString &sql)
{
    // Batches are cut to the packet already: sent as they are, not measured once more.
    TMySQLQueries none;
    // The statement goes out in raw mode only for the length of this call; the guard below ends
    // the mode on every way out, an exception included.
    if (RawText)
        Connection.BeginRawText();
    const auto raw = qScopeGuard([this] {
        if (RawText)
            Connection.EndRawText();
    });
    const bool ok = dataSet ? Connection.RunSQL(dataSet, sql) : Connection.ExecuteSQLs(sql, none);
    // What the server executed counts, also in front of a failed statement.
    rowsChanged_ += std::max<qint64>(0, Connection.LastExecution().RowsAffected);
    // With "A;B;C;" and a failing B, the executed part is "A;", so the caller keeps "B;C;" and a
    // retry does not run A twice.
    if (ok)
        sql.clear();
    else
        sql.remove(0, std::min(sql.size(), Connection.LastExecution().ExecutedSQL.size()));
    sql = sql.trimmed();
    return ok;
}

void TTImport::ToolsItem(TToolsItem &item)
{
    item.Connection = &Connection;
    item.DatabaseName = Database ? Database->Name : QString();
    item.TableName.clear();
}

void TTImport::EmptyToolsItem(TToolsItem &item) { ToolsItem(item); }

bool TTImport::CheckConnection()
{
    if (Connection.Connected())
        return true;
    // The session took the run's transaction with it; a new one would autocommit every row.
    connectionLost_ = true;
    Success = daAbort;
    return false;
}

bool TTImport::LostReported(const TToolsError &error, const TToolsItem &item)
{
    // Asked before the error is shown, since a handler's answer must not decide whether the
    // session still exists. False means the failure was an ordinary one and still has to be
    // reported by the caller.
    if (CheckConnection())
        return false;
    DoError(error, item);
    // Whatever the answer: a retry would run on a new session.
    Success = daAbort;
    return true;
}

void TTImport::BeforeExecute()
{
    Connection.BeginSilent(true);
    if (!WaitLoop)
        Connection.BeginSynchron();
    // AfterExecute undoes the two calls above only when this is set, and it tests WaitLoop again,
    // so WaitLoop must keep its value during the run.
    begun_ = true;
    charsetBefore_ = Connection.Charset();
    // The session's own limit: a longer statement would cost the connection.
    TMySQLQuery limit;
    // When the query fails or gives no row, maxPacket_ stays 0 and AddStatement checks no length.
    if (Connection.RunSQL(&limit, QStringLiteral("SELECT @@max_allowed_packet")) && !limit.Eof())
        maxPacket_ = limit.Fields().at(0)->AsString().toLongLong();
    limit.Close();
    // The relay opens a session per request: there is no transaction to hold.
    if (!Connection.Capabilities().Transactions)
        return;
    TToolsItem item;
    ToolsItem(item);
    restoreAutocommit_ = Connection.GetAutoCommit();
    // A session that already had autocommit off still gets its COMMIT or ROLLBACK from EndRun, but
    // is not switched on afterwards.
    if (!restoreAutocommit_) {
        autocommitOff_ = true;
        return;
    }
    Step(item, [&](TToolsError &error) {
        if (Connection.ExecuteSQL(QStringLiteral("SET autocommit=0;"))) {
            autocommitOff_ = true;
            return true;
        }
        DatabaseError(Connection, error);
        return false;
    });
    // The switch did not take place, so EndRun has no transaction to end and no mode to restore.
    if (!autocommitOff_)
        restoreAutocommit_ = false;
}

void TTImport::AfterExecute()
{
    if (!begun_)
        return;
    // Cleared first, so that a second call returns at once.
    begun_ = false;
    // Left by an exception: nothing of the run is kept, and the handler hears of nothing more
    // while the exception is on its way.
    unwinding_ = std::uncaught_exceptions() > 0;
    if (unwinding_)
        Success = daAbort;
    // Must come before EndSilent and EndSynchron, because it still sends statements that belong to
    // the run.
    EndRun();
    batch_.clear();
    Connection.EndSilent();
    if (!WaitLoop)
        Connection.EndSynchron();
}

void TTImport::EndRun()
{
    if (connectionLost_ || !Connection.Connected()) {
        // Only forgets the lost transaction: the server rolled it back with the session.
        Connection.RollbackTransaction();
        // With autocommit still on, the rows executed before the loss are stored already, so their
        // count is kept.
        if (autocommitOff_)
            rowsChanged_ = 0;
        return;
    }
    TToolsItem item;
    ToolsItem(item);
    if (autocommitOff_) {
        bool committed = false;
        // Only a run that nobody aborted is committed; every other value of Success goes on to the
        // ROLLBACK below with the count set to 0.
        if (Success == daRetry)
            committed = Step(item, [&](TToolsError &error) {
                if (Connection.ExecuteSQL(QStringLiteral("COMMIT;")))
                    return true;
                DatabaseError(Connection, error);
                // True ends the step here although nothing was committed, which is why
                // connectionLost_ is tested again after it.
                return LostReported(error, item);
            }) && !connectionLost_;
        if (!committed)
            rowsChanged_ = 0;
        if (!committed && !connectionLost_ && !Connection.ExecuteSQL(QStringLiteral("ROLLBACK;")) && !unwinding_) {
            TToolsError error;
            DatabaseError(Connection, error);
            DoError(error, item);
        }
        if (connectionLost_)
            return;
        // Has to follow the COMMIT or ROLLBACK: MySQL commits an open transaction when autocommit
        // is switched from 0 to 1, which would keep the rows of an aborted run.
        if (restoreAutocommit_ && !Connection.ExecuteSQL(QStringLiteral("SET autocommit=1;")) && !unwinding_) {
            TToolsError error;
            DatabaseError(Connection, error);
            DoError(error, item);
        }
    }
    // Stands outside the transaction branch, so a charset changed by SwitchCharset is also put
    // back on connections without transactions. An unknown earlier charset is left alone.
    if (Connection.Charset().compare(charsetBefore_, Qt::CaseInsensitive) != 0 && !charsetBefore_.isEmpty()) {
        try {
            Connection.SetCharset(charsetBefore_);
        } catch (const EMySQLError &e) {
            if (unwinding_)
                return;
            TToolsError error;
            error.ErrorType = teDatabase;
            error.ErrorMessage = e.Message();
            DoError(error, item);
        }
    }
}

void TTImport::SelectDatabase()
{
    if (!Database)
        return;
    TToolsItem item;
    ToolsItem(item);
    Step(item, [&](TToolsError &error) {
        if (Database->UseDatabase())
            return true;
        DatabaseError(Connection, error);
        // A lost connection ends the step with true, so callers have to test Success before they
        // go on.
        return LostReported(error, item);
    });
}

void TTImport::AddStatement(QStringView statement, bool alone, const QString &place)
{
    const qint64 bytes = WireSize(statement);
    // Equality is refused too, as the packet holds a command byte besides the text: with a limit
    // of 1048576 the longest statement sent has 1048575 bytes.
    if (maxPacket_ > 0 && bytes >= maxPacket_) {
        TToolsError error;
        const QString message = QStringLiteral("A statement of %1 bytes is longer than the server takes "
                                               "(max_allowed_packet is %2 bytes); it is not sent.")
                                    .arg(bytes)
                                    .arg(maxPacket_);
        MessageError(place.isEmpty() ? message : place + QStringLiteral(": a") + message.mid(1), error);
        TToolsItem item;
        ToolsItem(item);
        DoReport(error, item);
        return;
    }
    // With PacketSize 32768 and 30000 bytes waiting, a statement of 2767 bytes still joins, while
    // one of 2768 sends the batch first. A statement longer than PacketSize finds an empty batch
    // and travels by itself, so PacketSize limits the joining and only maxPacket_ refuses.
    if (!batch_.isEmpty() &&
        (alone || batchAlone_ || !Connection.GetMultiStatements() || batchBytes_ + bytes >= PacketSize))
        SendBatch();
    // The send above may have ended the run; the new statement is then dropped, not queued behind
    // the failed one.
    if (Success != daRetry)
        return;
    // The line break keeps a "--" comment at the end of one statement from swallowing the next.
    if (!batch_.isEmpty() && !batch_.back().isSpace())
        batch_ += u'\n';
    batch_ += statement;
    batchBytes_ += bytes;
    batchAlone_ = alone;
}

void TTImport::SendBatch()
{
    if (batch_.isEmpty())
        return;
    SendBatchOnce();
    // Normally 0 by now; after an abort the unsent rest stays in the batch, and its size has to
    // match it.
    batchBytes_ = WireSize(batch_);
    if (!DoUpdateGUI(true))
        Success = daAbort;
}

qint64 TTImport::WireSize(QStringView text) const
{
    // Raw text holds one byte per character, so its length is its size; other text is measured in
    // the connection's code page.
    return RawText ? text.size() : TCScriptCutter::EncodedSize(text, Connection.CodePage());
}

bool TTImport::SendBatchOnce()
{
    TToolsItem item;
    ToolsItem(item);
    // Every turn starts with the failed statement in front, as ExecuteSQL cut off what ran. A
    // retry therefore repeats from there, and a skip removes that one statement and sends the
    // rest: of "A;B;C;" with B skipped, only "C;" goes out again.
    while (Success == daRetry) {
        if (ExecuteSQL(nullptr, batch_))
            return true;
        TToolsError error;
        DatabaseError(Connection, error);
        if (LostReported(error, item))
            return false;
        DoError(error, item);
        if (Success == daFail) {
            // A skip drops exactly the failed statement; a lone one is the whole batch.
            if (batchAlone_)
                batch_.clear();
            else
                batch_ = batch_.mid(SQLFirstStmtLength(batch_, Connection.SessionQuoting())).trimmed();
            Success = daRetry;
        }
        // A rest of nothing but comments is dropped, because the server answers such a text with
        // an empty query error.
        if (batch_.isEmpty() || SQLCommentsOnly(batch_)) {
            batch_.clear();
            return Success == daRetry;
        }
    }
    return false;
}

void TTImport::SwitchCharset(const QString &charset)
{
    // The waiting statements were written under the old charset and would be encoded differently
    // after the switch.
    SendBatch();
    if (Success != daRetry)
        return;
    TToolsItem item;
    ToolsItem(item);
    Step(item, [&](TToolsError &error) {
        try {
            Connection.SetCharset(charset);
            return true;
        } catch (const EMySQLError &e) {
            error.ErrorType = teDatabase;
            error.ErrorMessage = e.Message();
        }
        return LostReported(error, item);
    });
}

bool TTImport::OpenLoadFile(TLoadDataFile &file, const TToolsItem &item)
{
    return Step(item, [&](TToolsError &error) {
        if (file.Open(error.ErrorMessage))
            return true;
        error.ErrorType = teFile;
        return false;
    });
}

bool TTImport::WriteLoadLine(TLoadDataFile &file, const QString &line, const TToolsItem &item)
{
    TToolsError error;
    // Rows still buffered can fail here for two reasons: the file itself, reported below, or a
    // LOAD DATA statement that ended early, which LoadData reports.
    if (!file.WriteLine(line, error.ErrorMessage)) {
        // The statement's own end tells why.
        if (file.Stopped())
            return false;
        error.ErrorType = teFile;
        DoError(error, item);
        Success = daAbort;
        return false;
    }
    if (ForceDue() && !DoUpdateGUI(true))
        Success = daAbort;
    return Success == daRetry;
}

void TTImport::SendLoadData(TLoadDataFile &file, const TCTable &table, const QString &columns, bool replace,
                            const TToolsItem &item)
{
    if (Success != daRetry)
        return;
    TToolsError error;
    // Lines may still wait in the file's buffer; the statement must not be sent before they are
    // written.
    if (!file.Flush(error.ErrorMessage)) {
        error.ErrorType = teFile;
        DoError(error, item);
        Success = daAbort;
        return;
    }
    AddStatement(file.SQL(table, columns, replace), true);
    SendBatch();
    if (Success == daRetry)
        ReportLoadData(item);
}

void TTImport::LoadData(TLoadDataFile &file, const TCTable &table, const QString &columns, bool replace,
                        const TToolsItem &item, const std::function<void()> &produce)
{
    if (!Connection.LocalFileFeedable()) {
        produce();
        SendLoadData(file, table, columns, replace, item);
        return;
    }
    // Statements queued earlier must take effect before the rows, and this path bypasses the
    // batch.
    SendBatch();
    if (Success != daRetry)
        return;
    auto pipe = std::make_shared<TLocalFilePipe>(LoadStreamCapacity);
    file.StreamTo(pipe, [this] {
        if (ForceDue() && !DoUpdateGUI(true))
            Success = daAbort;
        return Success == daRetry;
    });
    Connection.FeedLocalFile(file.FileName(), pipe, [&] {
        produce();
        // Only a making that ended normally and was flushed leaves the pipe without Fail. Every
        // other way fails it, so that a part of the rows does not pass for the complete file.
        if (Success == daRetry && !file.Stopped()) {
            TToolsError error;
            if (file.Flush(error.ErrorMessage) || file.Stopped())
                return;
            error.ErrorType = teFile;
            DoError(error, item);
            Success = daAbort;
        }
        pipe->Fail(QByteArrayLiteral("The import was stopped."));
    });
    // The feed refers to locals of this call, so it is taken off the connection before they go, on
    // every return.
    const auto unused = qScopeGuard([this] { Connection.FeedLocalFile(QString(), nullptr, {}); });
    QString sql = file.SQL(table, columns, replace);
    // Sent directly and not through SendBatchOnce, whose loop would repeat the statement on a
    // retry although the rows are used up.
    const bool sent = ExecuteSQL(nullptr, sql);
    // Ended by the run itself: told already, the statement's failure only follows from it.
    if (Success != daRetry)
        return;
    if (sent) {
        if (!DoUpdateGUI(true))
            Success = daAbort;
        else
            ReportLoadData(item);
        return;
    }
    TToolsError error;
    DatabaseError(Connection, error);
    if (LostReported(error, item))
        return;
    DoError(error, item);
    if (Success == daRetry)
        Success = daAbort; // the rows went by once; a retry would send none
    else if (Success == daFail)
        Success = daRetry;
}

void TTImport::ReportLoadData(const TToolsItem &item)
{
    const QString text = TLoadDataFile::ServerReport(Connection);
    if (text.isEmpty())
        return;
    TToolsError error;
    MessageError(text, error);
    DoReport(error, item);
}

} // namespace vx
