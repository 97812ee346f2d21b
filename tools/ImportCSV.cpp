#include "tools/ImportCSV.h"

#include "access/CSVUtils.h"
#include "access/MySQLQuery.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Field.h"
#include "model/FieldTypes.h"
#include "model/Table.h"
#include "tools/ToolsHelpers.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace vx {

namespace {

bool NumericOrYear(TCMySQLFieldType type) { return type <= mfDecimal || type == mfYear; }

// One value for LOAD DATA enclosed by "'" and escaped by "\"; NULL is \N.
void AppendLoadValue(QString &line, const std::optional<QString> &value)
{
    if (!value) {
        line += QStringLiteral("\\N");
        return;
    }
    line += u'\'';
    for (const QChar c : *value) {
        switch (c.unicode()) {
        case u'\\': line += QStringLiteral("\\\\"); break;
        case u'\'': line += QStringLiteral("\\'"); break;
        case u'\r': line += QStringLiteral("\\r"); break;
        case u'\n': line += QStringLiteral("\\n"); break;
        case 0: line += QStringLiteral("\\0"); break;
        default: line += c;
        }
    }
    line += u'\'';
}

} // namespace

TTImportCSV::TTImportCSV(const QString &fileName, bool loadDataFile, TCTable &table, unsigned int codePage)
    : TTImportFile(fileName, *table.Database->Connection(), table.Database, codePage), LoadDataFile(loadDataFile),
      Table(table)
{
}

TTImportCSV::~TTImportCSV() = default;

void TTImportCSV::ToolsItem(TToolsItem &item)
{
    TTImportFile::ToolsItem(item);
    item.TableName = Table.Name;
}

std::vector<std::optional<QString>> TTImportCSV::TargetValues(const QStringList &values,
                                                              const std::vector<bool> &quoted) const
{
    std::vector<std::optional<QString>> result;
    result.reserve(Fields.size());
    for (const TTarget &target : Fields) {
        const qsizetype i = target.Column;
        if (i < 0 || i >= values.size()) {
            result.emplace_back();
            continue;
        }
        const QString &value = values[i];
        // As LOAD DATA reads them: unquoted NULL and \N are NULL, a quoted "NULL" is text.
        if (!quoted[size_t(i)] && (value == u"NULL" || (!Escaper.isEmpty() && value == Escaper.front() + u'N'))) {
            result.emplace_back();
            continue;
        }
        if (value.isEmpty() && !Quoter.isEmpty() && !NumericOrYear(target.Field->FieldType)) {
            result.emplace_back();
            continue;
        }
        if (quoted[size_t(i)]) {
            result.emplace_back(value);
        } else {
            // An unquoted value's escapes mean what they mean in a quoted one.
            QString unescaped;
            CSVUnescape(value, Escaper, Quoter, unescaped);
            result.emplace_back(std::move(unescaped));
        }
    }
    return result;
}

bool TTImportCSV::NextRecord(QString &record)
{
    for (;;) {
        const QStringView pending = Pending();
        const qsizetype end = RecordTerminator.isEmpty() ? -1 : pending.indexOf(RecordTerminator);
        if (end < 0 && !AtEnd()) {
            ReadContent();
            if (Success != daRetry)
                return false;
            continue;
        }
        if (end < 0 && pending.isEmpty())
            return false;
        record = (end < 0 ? pending : pending.left(end)).toString();
        Consume(end < 0 ? pending.size() : end + RecordTerminator.size());
        return true;
    }
}

void TTImportCSV::Execute()
{
    TAfterExecuteGuard guard(*this);
    DoBeforeExecute();
    QString columns;
    for (const TTarget &target : Fields) {
        if (!columns.isEmpty())
            columns += u',';
        columns += Table.Database->EscapeIdentifier(target.Field->Name);
    }
    if (Success == daRetry)
        SelectDatabase();
    if (Success == daRetry)
        DoOpenFile();
    if (Success == daRetry) {
        if (LoadDataFile && Connection.DataFileAllowed())
            ExecuteLoadData(columns);
        else
            ExecuteInserts(columns);
    }
    FileStream.reset();
    DoAfterExecute();
    guard.Done();
}

void TTImportCSV::ExecuteInserts(const QString &columns)
{
    bool first = true;
    QString record;
    QStringList values;
    std::vector<bool> quoted;
    while (Success == daRetry && NextRecord(record)) {
        if (std::exchange(first, false) && Headline)
            continue;
        if (record.trimmed().isEmpty())
            continue;
        CSVSplitValues(record, Delimiter, Escaper, Quoter, values, quoted, TCSVMode::Import);
        QString line;
        const std::vector<std::optional<QString>> targets = TargetValues(values, quoted);
        for (size_t i = 0; i < targets.size(); ++i) {
            if (i)
                line += u',';
            line += targets[i] ? Fields[i].Field->EscapeValue(*targets[i]) : QStringLiteral("NULL");
        }
        AddStatement(InsertSQL(Table, UpdateData, columns, line));
    }
    if (Success == daRetry)
        SendBatch();
}

void TTImportCSV::ExecuteLoadData(const QString &columns)
{
    // Table data in the clear: readable by the user only, and gone on every path. The "_" keeps
    // the "X" of the prefix out of the random part.
    QTemporaryFile temp(QDir::tempPath() + QStringLiteral("/~VX_XXXXXX"));
    TToolsItem item;
    ToolsItem(item);
    if (!Step(item, [&](TToolsError &error) {
            if (temp.open() && temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                return true;
            error.ErrorType = teFile;
            error.ErrorMessage = temp.errorString();
            return false;
        }))
        return;

    bool first = true;
    QString record;
    QStringList values;
    std::vector<bool> quoted;
    QString line;
    while (Success == daRetry && NextRecord(record)) {
        if (std::exchange(first, false) && Headline)
            continue;
        if (record.trimmed().isEmpty())
            continue;
        CSVSplitValues(record, Delimiter, Escaper, Quoter, values, quoted, TCSVMode::Import);
        line.clear();
        const std::vector<std::optional<QString>> targets = TargetValues(values, quoted);
        for (size_t i = 0; i < targets.size(); ++i) {
            if (i)
                line += u',';
            // Empty text is no number: what the INSERT path sends for it.
            if (targets[i] && NumericOrYear(Fields[i].Field->FieldType) &&
                Fields[i].Field->EscapeValue(*targets[i]) == u"NULL")
                AppendLoadValue(line, std::nullopt);
            else
                AppendLoadValue(line, targets[i]);
        }
        line += QStringLiteral("\r\n");
        const QByteArray bytes = line.toUtf8();
        if (temp.write(bytes) != bytes.size()) {
            TToolsError error;
            error.ErrorType = teFile;
            error.ErrorMessage = temp.errorString();
            DoError(error, item);
            // Rows already in the file cannot be taken back one by one: any answer ends the run.
            if (Success == daFail)
                Success = daAbort;
            return;
        }
        if (ForceDue() && !DoUpdateGUI(true))
            Success = daAbort;
    }
    if (Success != daRetry)
        return;
    if (!temp.flush()) {
        TToolsError error;
        error.ErrorType = teFile;
        error.ErrorMessage = temp.errorString();
        DoError(error, item);
        if (Success == daFail)
            Success = daAbort;
        return;
    }

    // The file is UTF-8 whatever the source was; the statement says so.
    QString sql = LoadDataSQL(*Table.Database, false, UpdateData, temp.fileName(), QString(), Table.Database->Name,
                              Table.Name, columns, QStringLiteral("'"), QStringLiteral("\\"), QStringLiteral(","),
                              QStringLiteral("\r\n"));
    const QString charset = Connection.ServerVersion >= 50503 ? QStringLiteral("utf8mb4") : QStringLiteral("utf8");
    const qsizetype fields = sql.indexOf(QStringLiteral("  FIELDS"));
    if (fields >= 0)
        sql.insert(fields, QStringLiteral("  CHARACTER SET ") + charset + QStringLiteral("\r\n"));
    AddStatement(sql, true);
    SendBatch();
    if (Success == daRetry)
        ReportLoadData();
}

void TTImportCSV::ReportLoadData()
{
    const qint32 warnings = Connection.LastExecution().WarningCount;
    QString info;
    if (Connection.GetHandle() && Connection.Lib() && Connection.Lib()->mysql_info)
        info = QString::fromUtf8(Connection.Lib()->mysql_info(Connection.GetHandle()));
    static const QRegularExpression skippedPattern(QStringLiteral("Skipped:\\s*(\\d+)"));
    const QRegularExpressionMatch skipped = skippedPattern.match(info);
    const bool anySkipped = skipped.hasMatch() && skipped.captured(1).toLongLong() > 0;
    if (warnings <= 0 && !anySkipped)
        return;
    QString text = info.isEmpty() ? QStringLiteral("LOAD DATA reported %1 warnings.").arg(warnings) : info;
    if (warnings > 0) {
        TMySQLQuery query;
        if (Connection.RunSQL(&query, QStringLiteral("SHOW WARNINGS"))) {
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
    TToolsItem item;
    ToolsItem(item);
    TToolsError error;
    MessageError(text, error);
    DoError(error, item);
    // A report, not a step: skip and retry both keep what arrived.
    if (Success == daFail)
        Success = daRetry;
}

} // namespace vx
