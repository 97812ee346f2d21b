#include "model/MaintenanceResult.h"

#include "access/MySQLQuery.h"
#include "model/Connection.h"

#include <QHash>
#include <QStringList>

namespace vx {

bool MaintenanceSucceeded(TCConnection &connection, TMySQLQuery &query, int failedCode)
{
    const TField *table = query.FindField(QStringLiteral("Table"));
    const TField *type = query.FindField(QStringLiteral("Msg_type"));
    const TField *text = query.FindField(QStringLiteral("Msg_text"));
    QString failure;
    bool failed = false;
    // Several tables in one statement: each one's last status counts.
    QStringList order;
    QHash<QString, QString> statusOf;
    for (; type && text && !query.Eof(); query.Next()) {
        const QString kind = type->AsString();
        if (!failed && kind.compare(u"error", Qt::CaseInsensitive) == 0) {
            failed = true;
            failure = text->AsString();
        } else if (kind.compare(u"status", Qt::CaseInsensitive) == 0) {
            const QString name = table ? table->AsString() : QString();
            if (!statusOf.contains(name))
                order.append(name);
            statusOf.insert(name, text->AsString());
        }
    }
    for (qsizetype i = 0; !failed && i < order.size(); ++i) {
        const QString &status = statusOf.value(order.at(i));
        if (status.compare(u"OK", Qt::CaseInsensitive) != 0 &&
            status.compare(u"Table is already up to date", Qt::CaseInsensitive) != 0) {
            failed = true;
            failure = status;
        }
    }
    if (!query.ForwardOnly() && query.Active())
        query.First();
    // A maintenance statement stopped by the cancel's KILL QUERY reports the stop as a result
    // row, not as an error: a cancel, never a failure to show.
    if (failed && connection.StoppedByCancel(TMySQLConnection::QueryInterrupted)) {
        connection.LastError = 1;
        connection.LastErrorMessage.clear();
        return false;
    }
    if (failed) {
        connection.LastError = failedCode;
        connection.LastErrorMessage = failure;
        return false;
    }
    return true;
}

} // namespace vx
