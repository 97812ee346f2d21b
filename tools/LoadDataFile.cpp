/*
 * Turns rows into quoted, escaped text for LOAD DATA, sends it to a temporary file or a pipe, and
 * builds the statement that reads it. The caller opens the file, builds each line with AppendValue
 * or AppendText, and hands it to WriteLine, which gathers lines in pending_ until WritePending
 * sends them on. StreamTo belongs before the first line, as pieces already written stay in the
 * file, and Flush after the last, or the tail stays in memory. The format named in SQL must match
 * what the writing methods produce.
 */
#include "tools/LoadDataFile.h"

#include "access/CSVStops.h"
#include "access/LocalFilePipe.h"
#include "access/MySQLQuery.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Table.h"
#include "tools/ToolsHelpers.h"

#include <QDir>
#include <QRegularExpression>

namespace vx {

// The "_" keeps the "X" of the prefix out of the random part.
TLoadDataFile::TLoadDataFile() : file_(QDir::tempPath() + QStringLiteral("/~VX_XXXXXX")) {}

TLoadDataFile::~TLoadDataFile() = default;

bool TLoadDataFile::Open(QString &error)
{
    if (file_.open() && file_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return true;
    error = file_.errorString();
    return false;
}

void TLoadDataFile::AppendValue(QString &line, const std::optional<QString> &value)
{
    // NULL stands outside the quotes, so the text \N, which goes as '\\N', stays distinct from it,
    // and so does an empty string, which goes as ''.
    if (!value) {
        line += QStringLiteral("\\N");
        return;
    }
    AppendText(line, *value);
}

// Copies runs of plain characters whole and stops just at those needing an escape: it's becomes
// 'it\'s'.
void TLoadDataFile::AppendText(QString &line, QStringView value)
{
    line += u'\'';
    const QChar *const begin = value.data();
    const QChar *const end = begin + value.size();
    const QChar *plain = begin; // the start of the characters not yet appended
    static const TCSVStops special = [] {
        TCSVStops stops;
        for (const char16_t c : {u'\\', u'\'', u'\r', u'\n', u'\0'})
            stops.Add(c);
        return stops;
    }();
    const auto next = [&](const QChar *from) {
        return reinterpret_cast<const QChar *>(
            special.Next(reinterpret_cast<const char16_t *>(from), reinterpret_cast<const char16_t *>(end)));
    };
    for (const QChar *c = next(begin); c != end; c = next(c + 1)) {
        QLatin1StringView escape;
        switch (c->unicode()) {
        case u'\\': escape = QLatin1StringView("\\\\"); break;
        case u'\'': escape = QLatin1StringView("\\'"); break;
        case u'\r': escape = QLatin1StringView("\\r"); break;
        case u'\n': escape = QLatin1StringView("\\n"); break;
        case 0: escape = QLatin1StringView("\\0"); break;
        // plain stays where it is, so a character without an escape goes out with the next run.
        default: continue;
        }
        line.append(plain, c - plain);
        line += escape;
        plain = c + 1;
    }
    line.append(plain, end - plain);
    line += u'\'';
}

// The limit is 262144 UTF-16 units, not bytes. Below it the result is true and nothing has been
// written yet.
bool TLoadDataFile::WriteLine(const QString &line, QString &error)
{
    pending_ += line;
    pending_ += QLatin1StringView("\r\n");
    // Converted and written in large pieces: a write per row costs more than the row.
    return pending_.size() < 1 << 18 || WritePending(error);
}

void TLoadDataFile::StreamTo(std::shared_ptr<TLocalFilePipe> pipe, std::function<bool()> wait)
{
    pipe_ = std::move(pipe);
    wait_ = std::move(wait);
}

bool TLoadDataFile::WritePending(QString &error)
{
    // pending_ is emptied before the write, so a failed piece is not kept for another try.
    QByteArray bytes = pending_.toUtf8();
    pending_.clear();
    if (pipe_) {
        // Short waits: the caller keeps its window alive while the server is behind.
        constexpr int WaitMs = 100;
        for (;;) {
            switch (pipe_->Write(bytes, WaitMs)) {
            case TLocalFilePipe::TWrite::Written: return true;
            case TLocalFilePipe::TWrite::ReaderGone: stopped_ = true; return false;
            case TLocalFilePipe::TWrite::Full: break;
            }
            // Without a wait function a full pipe is tried again until it takes the bytes or its
            // reader is gone. Stopping leaves error untouched; stopped_ tells the caller why.
            if (wait_ && !wait_()) {
                stopped_ = true;
                return false;
            }
        }
    }
    if (file_.write(bytes) == bytes.size())
        return true;
    error = file_.errorString();
    return false;
}

bool TLoadDataFile::Flush(QString &error)
{
    if (!WritePending(error))
        return false;
    // The pipe is finished after the last piece, since finishing it earlier would cut off the kept
    // lines.
    if (pipe_) {
        pipe_->Finish();
        return true;
    }
    if (file_.flush())
        return true;
    error = file_.errorString();
    return false;
}

QString TLoadDataFile::SQL(const TCTable &table, const QString &columns, bool replace) const
{
    TCDatabase &database = *table.Database;
    QString sql = LoadDataSQL(database, false, replace, file_.fileName(), QString(), database.Name, table.Name,
                              columns, QStringLiteral("'"), QStringLiteral("\\"), QStringLiteral(","),
                              QStringLiteral("\r\n"));
    // The file is UTF-8 whatever the source was; the statement says so.
    const QString charset =
        database.Connection()->ServerVersion >= 50503 ? QStringLiteral("utf8mb4") : QStringLiteral("utf8");
    // The grammar wants CHARACTER SET before FIELDS, so the clause is inserted there; utf8mb4
    // exists from server 5.5.3 on.
    const qsizetype fields = sql.indexOf(QStringLiteral("  FIELDS"));
    if (fields >= 0)
        sql.insert(fields, QStringLiteral("  CHARACTER SET ") + charset + QStringLiteral("\r\n"));
    return sql;
}

// Call it right after the LOAD DATA: another statement on the connection would replace the counts
// and the info line.
QString TLoadDataFile::ServerReport(TCConnection &connection)
{
    // The count and the info line are taken before SHOW WARNINGS runs, as that is a statement too.
    const qint32 warnings = connection.LastExecution().WarningCount;
    QString info;
    if (connection.GetHandle() && connection.Lib() && connection.Lib()->mysql_info)
        info = QString::fromUtf8(connection.Lib()->mysql_info(connection.GetHandle()));
    static const QRegularExpression skippedPattern(QStringLiteral("Skipped:\\s*(\\d+)"));
    const QRegularExpressionMatch skipped = skippedPattern.match(info);
    // An info line with "Skipped: 2" gives a report even when the warning count is 0.
    const bool anySkipped = skipped.hasMatch() && skipped.captured(1).toLongLong() > 0;
    if (warnings <= 0 && !anySkipped)
        return QString();
    QString text = info.isEmpty() ? QStringLiteral("LOAD DATA reported %1 warnings.").arg(warnings) : info;
    if (warnings > 0) {
        TMySQLQuery query;
        // If this query fails, the info line or the count is still returned.
        if (connection.RunSQL(&query, QStringLiteral("SHOW WARNINGS"))) {
            for (; !query.Eof(); query.Next()) {
                text += u'\n';
                for (int i = 0; i < query.FieldCount(); ++i) {
                    if (i)
                        text += u' ';
                    text += query.Fields().at(size_t(i))->AsString();
                }
            }
        }
    }
    return text;
}

} // namespace vx
