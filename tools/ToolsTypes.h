#pragma once

// What every long-running data tool reports: errors, the object an error is about, and progress.

#include "access/DataSet.h" // TDataAction: daFail skips a step, daAbort ends the run, daRetry goes on

#include <QString>

#include <functional>

namespace vx {

class TCConnection;
class TTools;

enum TToolsErrorType : quint8 { teDatabase, teNoPrimaryIndex, teDifferentPrimaryIndex, teFile, teMessage };

struct TToolsError {
    TToolsErrorType ErrorType = teMessage;
    // teDatabase: the connection's last error text (its number is the connection's LastError);
    // teFile: the system's text; teMessage: the text as given.
    QString ErrorMessage;
};

struct TToolsItem {
    TCConnection *Connection = nullptr;
    QString DatabaseName;
    QString TableName;
};

// -1: not applicable. Times in milliseconds of the tool's clock.
struct TToolsProgress {
    qint32 ObjectsDone = -1;
    qint32 ObjectsSum = -1;
    qint64 RecordsDone = -1;
    qint64 RecordsSum = -1;
    qint64 TimeDone = 0;
    qint64 TimeSum = 0;
    quint8 Progress = 0; // 0 to 100
};

// The handler stores its answer (daAbort, daRetry or daFail) into success.
using TToolsErrorEvent =
    std::function<void(TTools &tool, const TToolsError &error, const TToolsItem &item, TDataAction &success)>;
// False: the user cancelled. Force is true at the start and end of a run and after each block of
// work; the handler may skip repainting otherwise.
using TToolsUpdateEvent = std::function<bool(TTools &tool, const TToolsProgress &progress, bool force)>;

} // namespace vx
