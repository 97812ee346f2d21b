#pragma once

// The execute page's progress and error list, with the progress and error handlers a wizard
// hands its tool: labels updated and events processed at most once per clock second unless
// forced, database errors listed one per line, the Abort/Retry/Ignore box, and Cancel. Shared
// by the wizards.

#include "tools/ToolsTypes.h"

#include <QLocale>
#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace vx {

class TCConnection;
class TPPreferences;
class TTools;

class TToolsRunPanel : public QWidget {
    Q_OBJECT
public:
    explicit TToolsRunPanel(TPPreferences &preferences, QWidget *parent = nullptr);

    // Seconds of the clock (0 to 59); tests inject their own.
    std::function<int()> ClockSecond;
    // Only with this the error box is shown; otherwise every failed step is skipped.
    bool StopOnError = true;
    // Only with this a database error adds its line to the list.
    bool ShowErrors = true;
    // Counts as plain numbers, negative ones too, instead of grouped with "???" for unknown.
    bool PlainCounts = false;
    // Cancel, Esc or closing during a run: the next progress call answers false, an error
    // is answered with abort.
    bool CancelRequested = false;
    bool Running = false;

    // Cancel, Esc or closing: during a run the flag is set and the running statement asked to
    // stop (true); the dialog never closes under its tool.
    bool CancelRun(TCConnection *connection);

    // The row of tables is shown only where a run has several.
    void SetTablesVisible(bool visible);
    // Records read "Size" in an import of files.
    void SetRecordsLabel(const QString &text);
    void LoadTexts();
    // Empties the list and the counter for a new run.
    void Reset();

    bool Update(TTools &tool, const TToolsProgress &progress, bool force);
    void Error(TTools &tool, const TToolsError &error, const TToolsItem &item, TDataAction &success);
    TToolsUpdateEvent UpdateHandler();
    TToolsErrorEvent ErrorHandler();

    QString ErrorList() const;
    QString ErrorCounter() const;

    // "???" when negative, else grouped by the locale.
    static QString FormatCount(qint64 count, const QLocale &locale = QLocale());
    // "H:mm:ss" of milliseconds, the hours not wrapped at a day.
    static QString FormatDuration(qint64 milliseconds);
    // The line of a database error: the message and the statement each on one line.
    static QString ErrorLine(const QString &message, int number, const QString &sql);
    // Appends the line; then while the text is longer than 10000 characters and holds more
    // than one line, its second line goes.
    static void AppendErrorLine(QString &list, const QString &line);

private:
    TPPreferences &preferences_;
    int lastSecond_ = -1;
    QLabel *lTables_, *lRecords_, *lTime_, *lTotal_, *lDone_, *lErrors_;
    QLabel *sumTables_, *doneTables_, *sumRecords_, *doneRecords_, *sumTime_, *doneTime_, *errors_;
    QProgressBar *bar_;
    QPlainTextEdit *list_;
    QWidget *progressGroup_, *errorGroup_;
};

} // namespace vx
