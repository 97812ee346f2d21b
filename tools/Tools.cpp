/*
 * Holds what the tools share: progress figures, table backups, error handling and output files. An
 * error goes through DoError to the OnError handler, whose answer lands in Success; DoReport and
 * DoSQLError then turn daFail into daRetry so that the run can go on, while daAbort stays. Files
 * made through CreateFile wait in pendingFiles_ under temporary names until CommitFiles renames
 * them; those still pending when the object dies are removed.
 */
#include "tools/Tools.h"

#include "tools/TargetFile.h"

#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "access/SQLUtils.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>

namespace vx {

namespace {

qint64 MonotonicMs()
{
    // Starts on the first call, so readings count from there and only their differences matter.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

} // namespace

TTools::TTools() : Clock(MonotonicMs) {}

TTools::~TTools() { DiscardFiles(); }

void TTools::ComputeProgress(TToolsProgress &progress, bool complete)
{
    const qint64 done = progress.RecordsDone, sum = progress.RecordsSum;
    // Guards the divisions below; a run that completes with no records also reports 0, not 100.
    if (done <= 0 || sum <= 0) {
        progress.Progress = 0;
        progress.TimeSum = 0;
    } else if (complete) {
        progress.Progress = 100;
        progress.TimeSum = progress.TimeDone;
    } else {
        // Record sums come from table status estimates: more can be done than the sum.
        const long share = std::lrint(double(done) / double(sum) * 100.0); // halves to even
        progress.Progress = quint8(std::clamp(share, 0L, 100L));
        // Scales the time so far: 10 spent on 50 of 200 records gives 40. With 300 done of 200 it
        // would give 7, so TimeDone is the floor.
        progress.TimeSum =
            std::max(progress.TimeDone, qint64(std::llround(double(progress.TimeDone) / double(done) * double(sum))));
    }
}

void TTools::BackupTable(const TToolsItem &item)
{
    if (!item.Connection)
        return;
    TCDatabase *database = item.Connection->DatabaseByName(item.DatabaseName);
    if (!database)
        return;
    TCBaseTable *table = database->BaseTableByName(item.TableName);
    if (!table)
        return;
    const QString backupName = table->Name + QStringLiteral("_bak");
    if (TCBaseTable *backup = database->BaseTableByName(backupName)) {
        Step(item, [&](TToolsError &error) {
            if (database->DeleteTable(backup))
                return true;
            DatabaseError(*item.Connection, error);
            return false;
        });
        // The pointer from before the delete is not reused; a null result here skips the clone.
        table = database->BaseTableByName(item.TableName);
    }
    // A snapshot binds no parent rows (nor goes with their cascades): its foreign keys stay out.
    QString foreignKeys;
    if (table)
        Step(item, [&](TToolsError &error) {
            if (database->CloneTable(*table, backupName, true, &foreignKeys))
                return true;
            DatabaseError(*item.Connection, error);
            return false;
        });
    QCoreApplication::processEvents();
}

void TTools::DatabaseError(TCConnection &connection, TToolsError &error)
{
    error.ErrorType = teDatabase;
    error.ErrorMessage = connection.LastErrorMessage;
}

void TTools::DifferentPrimaryIndexError(TToolsError &error)
{
    error.ErrorType = teDifferentPrimaryIndex;
    error.ErrorMessage.clear();
}

void TTools::NoPrimaryIndexError(TToolsError &error)
{
    error.ErrorType = teNoPrimaryIndex;
    error.ErrorMessage.clear();
}

void TTools::MessageError(const QString &text, TToolsError &error)
{
    error.ErrorType = teMessage;
    error.ErrorMessage = text;
}

void TTools::DoBeforeExecute()
{
    StartTime = Now();
    Success = daRetry;
    BeforeExecute();
    if (!DoUpdateGUI(true))
        Success = daAbort;
}

void TTools::DoAfterExecute()
{
    AfterExecute();
    if (!DoUpdateGUI(true))
        Success = daAbort;
}

void TTools::DoError(const TToolsError &error, const TToolsItem &item)
{
    ++ErrorCount;
    if (!OnError) {
        Success = daAbort;
        return;
    }
    // Time spent in the handler is taken out of the run: entered at 5000 and left at 9000, it
    // moves StartTime on by 4000.
    const qint64 before = Now();
    OnError(*this, error, item, Success);
    StartTime += Now() - before;
}

void TTools::DoReport(const TToolsError &error, const TToolsItem &item)
{
    DoError(error, item);
    if (Success == daFail)
        Success = daRetry;
}

void TTools::DoSQLError(const TToolsError &error, const TToolsItem &item, QString &sql)
{
    DoError(error, item);
    if (Success == daFail) {
        // daFail skips the statement: cutting it off leaves the next one at the front. On daRetry
        // sql stays whole, so the same statement still comes first.
        sql.remove(0, SQLFirstStmtLength(sql, item.Connection ? item.Connection->SessionQuoting() : TSQLQuoting()));
        Success = daRetry;
    }
}

bool TTools::CreateFile(const QString &fileName, std::unique_ptr<QFile> &file, TToolsError &error)
{
    QString temp;
    std::unique_ptr<QFile> created = TTargetFile::Create(fileName, temp, error);
    if (!created)
        return false;
    // A target written in place has no temporary name, hence nothing to commit or discard.
    if (!temp.isEmpty())
        pendingFiles_.push_back({temp, fileName});
    file = std::move(created);
    return true;
}

bool TTools::CommitFiles(TToolsError &error)
{
    // Renaming stops at the first failure: if the second of three fails, the first is already in
    // place, Commit has removed the second's temporary file, and the third's is removed here.
    bool ok = true;
    for (const TPendingFile &pending : pendingFiles_)
        if (ok)
            ok = TTargetFile::Commit(pending.Temp, pending.Target, error);
        else
            QFile::remove(pending.Temp);
    pendingFiles_.clear();
    return ok;
}

void TTools::DiscardFiles()
{
    for (const TPendingFile &pending : pendingFiles_)
        QFile::remove(pending.Temp);
    pendingFiles_.clear();
}

bool TTools::DoCreateFile(const QString &fileName, std::unique_ptr<QFile> &file)
{
    TToolsItem item;
    EmptyToolsItem(item);
    return Step(item, [&](TToolsError &error) { return CreateFile(fileName, file, error); });
}

void TTools::EmptyToolsItem(TToolsItem &item)
{
    item = TToolsItem();
}

bool TTools::ForceDue()
{
    const qint64 now = Now();
    // After a pass at 1000, 1099 is refused and 1100 allowed. A negative lastForced_ lets the call
    // through at once.
    if (lastForced_ >= 0 && now - lastForced_ < 100)
        return false;
    lastForced_ = now;
    return true;
}

TTools::TAfterExecuteGuard::~TAfterExecuteGuard()
{
    // Leaving the scope early still runs AfterExecute, unless done_ was set.
    if (!done_)
        tool_.AfterExecute();
}

} // namespace vx
