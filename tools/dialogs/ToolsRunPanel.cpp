/*
 * Shows the progress and errors of a running tool and answers its callbacks, which steer the run.
 * The tool is given the functions from UpdateHandler and ErrorHandler; the first says whether to
 * go on, the second what to do about an error. CancelRun, Update and Error share the
 * CancelRequested flag, which Reset clears, so Reset belongs before a run and not within it.
 * Update also processes pending events, which is how the window stays responsive while a tool
 * works on the same thread.
 */
#include "tools/dialogs/ToolsRunPanel.h"

#include "model/Connection.h"
#include "settings/Preferences.h"
#include "settings/forms/UIFunctions.h"
#include "tools/Tools.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// Counted in QString characters over the whole list, line breaks included.
constexpr qsizetype MaxErrorListSize = 10000;

// Turns "a\r\nb" into "a b". AppendErrorLine trims by line breaks, so an entry must not contain
// one of its own.
QString OneLine(QString text)
{
    return text.remove(u'\r').replace(u'\n', u' ');
}

} // namespace

TToolsRunPanel::TToolsRunPanel(TPPreferences &preferences, QWidget *parent)
    : QWidget(parent), ClockSecond([] { return QTime::currentTime().second(); }), preferences_(preferences)
{
    auto *layout = new QVBoxLayout(this);
    auto *progress = new QGroupBox(this);
    progress->setObjectName(u"GProgress"_s);
    progressGroup_ = progress;
    auto *grid = new QGridLayout(progress);
    auto label = [&](const char *name, int row, int column) {
        auto *l = new QLabel(progress);
        l->setObjectName(QString::fromLatin1(name));
        grid->addWidget(l, row, column);
        return l;
    };
    lTotal_ = label("FLEntiered", 0, 1);
    lDone_ = label("FLDone", 0, 2);
    lTables_ = label("FLProgressTables", 1, 0);
    sumTables_ = label("FEntieredTables", 1, 1);
    doneTables_ = label("FDoneTables", 1, 2);
    lRecords_ = label("FLProgressRecords", 2, 0);
    sumRecords_ = label("FEntieredRecords", 2, 1);
    doneRecords_ = label("FDoneRecords", 2, 2);
    lTime_ = label("FLProgressTime", 3, 0);
    sumTime_ = label("FEntieredTime", 3, 1);
    doneTime_ = label("FDoneTime", 3, 2);
    for (QLabel *value : {sumTables_, doneTables_, sumRecords_, doneRecords_, sumTime_, doneTime_})
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar_ = new QProgressBar(progress);
    bar_->setObjectName(u"FProgressBar"_s);
    bar_->setRange(0, 100);
    grid->addWidget(bar_, 4, 0, 1, 3);
    lErrors_ = label("FLErrors", 5, 0);
    errors_ = label("FErrors", 5, 2);
    errors_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(progress);

    auto *messages = new QGroupBox(this);
    messages->setObjectName(u"GErrorMessages"_s);
    errorGroup_ = messages;
    auto *messagesLayout = new QVBoxLayout(messages);
    list_ = new QPlainTextEdit(messages);
    list_->setObjectName(u"FErrorMessages"_s);
    list_->setReadOnly(true);
    list_->setLineWrapMode(QPlainTextEdit::NoWrap);
    messagesLayout->addWidget(list_);
    layout->addWidget(messages, 1);
    // Both calls use the widgets created above, so they have to come last.
    LoadTexts();
    Reset();
}

// Touches captions only, so calling it again leaves the counters and the error list as they are.
void TToolsRunPanel::LoadTexts()
{
    static_cast<QGroupBox *>(progressGroup_)->setTitle(preferences_.LoadStr(224));
    lTotal_->setText(preferences_.LoadStr(211) + u':');
    lDone_->setText(preferences_.LoadStr(232) + u':');
    lTables_->setText(preferences_.LoadStr(234) + u':');
    lRecords_->setText(preferences_.LoadStr(235) + u':');
    // A label without a buddy would show the shortcut ampersand as a plain character.
    lTime_->setText(preferences_.LoadStr(661).remove(u'&') + u':');
    lErrors_->setText(preferences_.LoadStr(391) + u':');
    static_cast<QGroupBox *>(errorGroup_)->setTitle(preferences_.LoadStr(392));
}

void TToolsRunPanel::SetTablesVisible(bool visible)
{
    for (QLabel *l : {lTables_, sumTables_, doneTables_})
        l->setVisible(visible);
}

// Returns false when nothing is running, so the caller can tell a cancelled run from an idle
// panel. Without a connection only the flag is set, and the tool learns of it from its next Update
// or Error.
bool TToolsRunPanel::CancelRun(TCConnection *connection)
{
    if (!Running)
        return false;
    // Set before the request is cancelled, so that an error caused by the cancelling already finds
    // the flag and ends the run without a question.
    CancelRequested = true;
    if (connection)
        connection->CancelRequest();
    return true;
}

void TToolsRunPanel::SetRecordsLabel(const QString &text) { lRecords_->setText(text + u':'); }

void TToolsRunPanel::Reset()
{
    // A flag left over from a cancelled run would make the first Update of the next one return
    // false.
    CancelRequested = false;
    list_->clear();
    errors_->setText(u"0"_s);
    for (QLabel *value : {sumTables_, doneTables_, sumRecords_, doneRecords_, sumTime_, doneTime_})
        value->clear();
    bar_->setValue(0);
}

// A negative count stands for an unknown number and shows as question marks. With an English
// locale 1234567 becomes "1,234,567".
QString TToolsRunPanel::FormatCount(qint64 count, const QLocale &locale)
{
    if (count < 0)
        return u"???"_s;
    // Works on a copy, because the locale passed in may have group separators switched off.
    QLocale grouped = locale;
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouped.toString(count);
}

// Hours are not wrapped into days and fractions of a second are cut off: 3725999 ms gives
// "1:02:05" and 90000000 ms gives "25:00:00". Negative times count as zero.
QString TToolsRunPanel::FormatDuration(qint64 milliseconds)
{
    const qint64 seconds = std::max<qint64>(milliseconds, 0) / 1000;
    return u"%1:%2:%3"_s.arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Message "x", number 5 and the statement "a\nb" give "x (5)  -  a b". The statement is trimmed
// first, or its outer line breaks would turn into spaces.
QString TToolsRunPanel::ErrorLine(const QString &message, int number, const QString &sql)
{
    QString line = OneLine(message);
    if (number > 0)
        line += u" ("_s + QString::number(number) + u')';
    return line + u"  -  "_s + OneLine(sql.trimmed());
}

void TToolsRunPanel::AppendErrorLine(QString &list, const QString &line)
{
    if (!list.isEmpty())
        list += u'\n';
    list += line;
    // Removes the second line, not the first, so the error that began the trouble stays visible:
    // "A\nB\nC" becomes "A\nC". A single remaining line is kept even if it exceeds the limit.
    while (list.size() > MaxErrorListSize) {
        const qsizetype first = list.indexOf(u'\n');
        if (first < 0)
            break;
        const qsizetype second = list.indexOf(u'\n', first + 1);
        list.remove(first, (second < 0 ? list.size() : second) - first);
    }
}

bool TToolsRunPanel::Update(TTools &, const TToolsProgress &progress, bool force)
{
    const int second = ClockSecond();
    // Repaints at most once per clock second unless forced, since a tool may report far more
    // often. The test is for a different second, not a later one, because 59 is followed by 0.
    const bool act = force || second != lastSecond_;
    lastSecond_ = second;
    if (act) {
        // Plain counts skip FormatCount, so they have no separators and a negative value appears
        // as a number.
        const auto count = [this](qint64 value) { return PlainCounts ? QString::number(value) : FormatCount(value); };
        sumTables_->setText(count(progress.ObjectsSum));
        doneTables_->setText(count(progress.ObjectsDone));
        sumRecords_->setText(count(progress.RecordsSum));
        doneRecords_->setText(count(progress.RecordsDone));
        sumTime_->setText(FormatDuration(progress.TimeSum));
        doneTime_->setText(FormatDuration(progress.TimeDone));
        bar_->setValue(progress.Progress);
        QCoreApplication::processEvents();
    }
    // Read after the events were processed, so a cancel handled there already counts for this
    // call.
    return !CancelRequested;
}

void TToolsRunPanel::Error(TTools &tool, const TToolsError &error, const TToolsItem &item, TDataAction &success)
{
    // A statement ended by Cancel ends the run, without a question.
    if (CancelRequested) {
        success = daAbort;
        return;
    }
    TCConnection *connection = item.Connection;
    // Only with a connection can the number, text and statement be taken from the server's last
    // error; otherwise the error's own message is used.
    const bool database = error.ErrorType == teDatabase && connection;
    const QString message = database ? preferences_.LoadStr(165, QString::number(connection->LastError),
                                                            connection->LastErrorMessage)
                                     : error.ErrorMessage;
    if (StopOnError) {
        switch (MsgBox(message, preferences_.LoadStr(45), MB_ABORTRETRYIGNORE | MB_ICONERROR)) {
        case IDRETRY:
            success = daRetry;
            break;
        case IDIGNORE:
            success = daFail;
            break;
        // Covers Abort and any other way the message box ends.
        default:
            success = daAbort;
        }
    } else {
        success = daFail;
    }
    // A retried step has not failed yet, so neither the list nor the counter changes.
    if (success == daRetry)
        return;
    if ((ShowErrors && database) || error.ErrorType == teMessage) {
        // A report (rows LOAD DATA skipped, an item left out) is listed whatever it is about.
        const QString line = database ? ErrorLine(connection->LastErrorMessage, connection->LastError,
                                                  connection->LastExecution().ErrorSQL)
                                      : OneLine(error.ErrorMessage);
        QString list = list_->toPlainText();
        AppendErrorLine(list, line);
        // The whole text is set anew because trimming may have removed a line from its middle.
        list_->setPlainText(list);
    }
    // Taken from the tool, not from the list, so errors that were not listed or were trimmed away
    // are still counted.
    errors_->setText(QString::number(tool.ErrorCount));
}

// The returned function holds a pointer to this panel, so the panel must outlive every tool that
// may still call it.
TToolsUpdateEvent TToolsRunPanel::UpdateHandler()
{
    return [this](TTools &tool, const TToolsProgress &progress, bool force) { return Update(tool, progress, force); };
}

// The decision travels back through the success reference, and the same lifetime rule applies.
TToolsErrorEvent TToolsRunPanel::ErrorHandler()
{
    return [this](TTools &tool, const TToolsError &error, const TToolsItem &item, TDataAction &success) {
        Error(tool, error, item, success);
    };
}

QString TToolsRunPanel::ErrorList() const { return list_->toPlainText(); }
QString TToolsRunPanel::ErrorCounter() const { return errors_->text(); }

} // namespace vx
