#pragma once

// The base of every import: the connection and database imported into, the batching of
// statements up to the packet size, and one transaction for the whole run.
//
// The transaction is the session's autocommit switched off for the run, not START
// TRANSACTION: DDL and LOCK TABLES in a script end an explicit transaction silently, and every
// row after them would commit on its own. A connection lost during the run ends it with an
// error; nothing is sent again on a new session, where it would autocommit.

#include "access/LocalFilePipe.h"
#include "tools/Tools.h"

#include <QString>

#include <functional>

namespace vx {

class TCConnection;
class TCDatabase;
class TCTable;
class TLoadDataFile;
class TMySQLQuery;

class TTImport : public TTools {
public:
    // Database: selected before any data; none for a script that selects its own.
    TTImport(TCConnection &connection, TCDatabase *database);
    ~TTImport() override;

    TCConnection &Connection;
    TCDatabase *Database;
    // Upper bound of one batch of statements, counted in bytes on the wire: 32768, lowered to
    // what fits into the server's max_allowed_packet.
    qint32 PacketSize = 32768;
    // The statements hold the bytes to send, one per character (see BeginRawText).
    bool RawText = false;
    // Bytes of a streamed LOAD DATA held at most between the rows' maker and the server.
    qsizetype LoadStreamCapacity = TLocalFilePipe::DefaultCapacity;

    virtual void Execute() = 0;

    // The connection went away during the run; the run ended with its error.
    bool ConnectionLost() const { return connectionLost_; }
    // The rows the run's statements changed and the run kept: 0 when it was rolled back.
    qint64 RowsChanged() const { return rowsChanged_; }

protected:
    // Runs the text; removes what the server executed from its front and trims the rest, so
    // after a failure it begins with the failed statement.
    virtual bool ExecuteSQL(TMySQLQuery *dataSet, QString &sql);
    virtual void ToolsItem(TToolsItem &item);

    void BeforeExecute() override;
    void AfterExecute() override;
    void EmptyToolsItem(TToolsItem &item) override;

    // The batching rule: the statement joins the batch while the connection takes several
    // statements at once and the batch stays below PacketSize; otherwise the batch is sent
    // first. Alone: the statement goes in a batch of its own (a skip drops all of it). Place:
    // where the statement stands in the file ("line 3, byte 41"), named when it is refused.
    void AddStatement(QStringView statement, bool alone = false, const QString &place = {});
    // Sends what the batch holds; a forced progress call follows.
    void SendBatch();
    // Selects Database when it is set (before any data).
    void SelectDatabase();
    // Switches the connection's character set for the rest of the run (a script's SET NAMES);
    // the batch is sent first, so what stands before goes in the old one.
    void SwitchCharset(const QString &charset);

    // The LOAD DATA path. Opens the file (a step: retry, skip and abort as answered); false when
    // the run no longer goes on.
    bool OpenLoadFile(TLoadDataFile &file, const TToolsItem &item);
    // Writes one row's line; a failure is reported and ends the run whatever the answer (rows
    // already in the file cannot be taken back one by one). Forces progress now and then.
    bool WriteLoadLine(TLoadDataFile &file, const QString &line, const TToolsItem &item);
    // Sends the statement loading the file into the table as a batch of its own, then reports
    // what the server skipped or warned of.
    void SendLoadData(TLoadDataFile &file, const TCTable &table, const QString &columns, bool replace,
                      const TToolsItem &item);
    // The LOAD DATA path: Produce writes the rows through WriteLoadLine. Where the connection
    // can feed the statement from a pipe, the statement runs while the rows are made (memory
    // stays bounded; the rows cannot be read twice, so a failed statement is not retried);
    // else the file is written whole and then sent. Either side's error is told once: a
    // failure of the rows' maker ends the statement, an early end of the statement ends the
    // making.
    void LoadData(TLoadDataFile &file, const TCTable &table, const QString &columns, bool replace,
                  const TToolsItem &item, const std::function<void()> &produce);
    // The server's counts of the last LOAD DATA and its warnings, as one message when there are
    // any; a report, not a step: every answer keeps what arrived.
    void ReportLoadData(const TToolsItem &item);

private:
    bool SendBatchOnce();
    qint64 WireSize(QStringView text) const;
    // A failure that took the session with it ends the run: reported once, then aborted.
    bool CheckConnection();
    // CheckConnection for a failed step: a lost connection is reported and ends the run (true).
    bool LostReported(const TToolsError &error, const TToolsItem &item);
    void EndRun();

    QString batch_;
    qint64 batchBytes_ = 0;
    bool batchAlone_ = false;
    // The session's max_allowed_packet; 0 when unknown.
    qint64 maxPacket_ = 0;
    // The session's state before the run, restored after it.
    bool autocommitOff_ = false;
    bool restoreAutocommit_ = false;
    QString charsetBefore_;
    bool begun_ = false;
    bool unwinding_ = false;
    bool connectionLost_ = false;
    qint64 rowsChanged_ = 0;
};

} // namespace vx
