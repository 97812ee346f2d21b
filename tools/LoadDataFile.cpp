#include "tools/LoadDataFile.h"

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

bool TLoadDataFile::WriteLine(const QString &line, QString &error)
{
    QByteArray bytes = line.toUtf8();
    bytes += "\r\n";
    if (file_.write(bytes) == bytes.size())
        return true;
    error = file_.errorString();
    return false;
}

bool TLoadDataFile::Flush(QString &error)
{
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
    const qsizetype fields = sql.indexOf(QStringLiteral("  FIELDS"));
    if (fields >= 0)
        sql.insert(fields, QStringLiteral("  CHARACTER SET ") + charset + QStringLiteral("\r\n"));
    return sql;
}

QString TLoadDataFile::ServerReport(TCConnection &connection)
{
    const qint32 warnings = connection.LastExecution().WarningCount;
    QString info;
    if (connection.GetHandle() && connection.Lib() && connection.Lib()->mysql_info)
        info = QString::fromUtf8(connection.Lib()->mysql_info(connection.GetHandle()));
    static const QRegularExpression skippedPattern(QStringLiteral("Skipped:\\s*(\\d+)"));
    const QRegularExpressionMatch skipped = skippedPattern.match(info);
    const bool anySkipped = skipped.hasMatch() && skipped.captured(1).toLongLong() > 0;
    if (warnings <= 0 && !anySkipped)
        return QString();
    QString text = info.isEmpty() ? QStringLiteral("LOAD DATA reported %1 warnings.").arg(warnings) : info;
    if (warnings > 0) {
        TMySQLQuery query;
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
