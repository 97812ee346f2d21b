// The database's event operations and the statement that writes an event.
#include "access/Errors.h"
#include "access/MySQLQuery.h"
#include "access/MySQLValues.h"
#include "access/SQLUtils.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Event.h"
#include "model/Events.h"
#include "model/ObjectStatements.h"

namespace vx {

namespace {

const QString LineBreak = QStringLiteral("\r\n");

// A moment as a string literal in the server's date-time form.
QString TimeLiteral(TCDatabase &database, const QDateTime &time)
{
    TMySQLDateTime value;
    value.Date = time.date();
    value.Microseconds = qint64(time.time().msecsSinceStartOfDay()) * 1000;
    const TCConnection *connection = database.Connection();
    const TFormatSettings settings = connection ? connection->FormatSettings : TFormatSettings();
    return database.EscapeValue(MySQLDateTimeToStr(settings, value));
}

// The body as a statement clause: no comments before it, no ";" behind it.
QString Body(const QString &stmt)
{
    QString body = SQLTrimStmt(stmt).trimmed();
    if (body.endsWith(u';'))
        body = body.chopped(1).trimmed();
    return body;
}

// The server's note that a one-time event in the past was dropped right after its creation.
constexpr int EventDroppedNote = 1588;

// The text of that note among the warnings of the last statement; empty when there is none.
QString DroppedEventNote(TCDatabase &database)
{
    TCConnection *connection = database.Connection();
    if (!connection || connection->LastExecution().WarningCount <= 0)
        return {};
    TMySQLQuery query;
    if (!connection->RunSQL(&query, QStringLiteral("SHOW WARNINGS")))
        return {};
    for (; !query.Eof(); query.Next())
        if (query.Fields().size() >= 3 && query.Fields().at(1)->AsString().toInt() == EventDroppedNote)
            return query.Fields().at(2)->AsString();
    return {};
}

} // namespace

QString UpdateEventSQL(TCDatabase &database, TCEvent *oldEvent, TCEvent &newEvent)
{
    QString clauses;

    // STARTS and ENDS count as part of the schedule: an edit of them alone must reach the server.
    const bool scheduleChanged =
        !oldEvent || oldEvent->EventType != newEvent.EventType || oldEvent->ExecuteAt != newEvent.ExecuteAt ||
        oldEvent->IntervalValue != newEvent.IntervalValue || oldEvent->IntervalType != newEvent.IntervalType ||
        oldEvent->StartDateTime != newEvent.StartDateTime || oldEvent->EndDateTime != newEvent.EndDateTime;
    if (scheduleChanged && newEvent.EventType != etUnknown) {
        clauses += QStringLiteral("  ON SCHEDULE ");
        if (newEvent.EventType == etSingle) {
            clauses += QStringLiteral("AT ") + TimeLiteral(database, newEvent.ExecuteAt);
        } else {
            clauses += QStringLiteral("EVERY ") + IntervalToStr(newEvent.IntervalValue, newEvent.IntervalType);
            if (newEvent.StartDateTime.isValid())
                clauses += QStringLiteral(" STARTS ") + TimeLiteral(database, newEvent.StartDateTime);
            if (newEvent.EndDateTime.isValid())
                clauses += QStringLiteral(" ENDS ") + TimeLiteral(database, newEvent.EndDateTime);
        }
        clauses += LineBreak;
    }

    if (!oldEvent || oldEvent->Preserve != newEvent.Preserve)
        clauses += (newEvent.Preserve ? QStringLiteral("  ON COMPLETION PRESERVE")
                                      : QStringLiteral("  ON COMPLETION NOT PRESERVE")) +
                   LineBreak;

    // The server takes RENAME TO only after ON COMPLETION.
    if (oldEvent && oldEvent->Name != newEvent.Name)
        clauses += QStringLiteral("  RENAME TO ") + database.QualifiedName(newEvent.Name) + LineBreak;

    if (!newEvent.Enabled && (!oldEvent || oldEvent->Enabled))
        clauses += QStringLiteral("  DISABLE") + LineBreak;
    else if (oldEvent && !oldEvent->Enabled && newEvent.Enabled)
        clauses += QStringLiteral("  ENABLE") + LineBreak;

    if (oldEvent ? oldEvent->Comment != newEvent.Comment : !newEvent.Comment.isEmpty())
        clauses += QStringLiteral("  COMMENT ") + database.EscapeValue(newEvent.Comment) + LineBreak;

    const QString body = Body(newEvent.Stmt);
    if (oldEvent ? Body(oldEvent->Stmt) != body : !body.isEmpty())
        clauses += QStringLiteral("  DO ") + body;

    if (clauses.isEmpty())
        return {};
    clauses += u';' + LineBreak;
    const QString head = oldEvent ? QStringLiteral("ALTER EVENT ") + database.QualifiedName(oldEvent->Name)
                                  : QStringLiteral("CREATE EVENT ") + database.QualifiedName(newEvent.Name);
    return head + LineBreak + clauses;
}

bool TCDatabase::UpdateEvent(TCEvent *oldEvent, TCEvent &newEvent)
{
    const QString sql = UpdateEventSQL(*this, oldEvent, newEvent);
    // Nothing differs: the server's event already is the edited one.
    if (sql.isEmpty())
        return true;
    if (!RunSQLUnder(newEvent.Settings, sql))
        return false;
    if (Events)
        Events->Clear();
    // An event the server dropped at once was not made: its note is the answer, once.
    if (!oldEvent && newEvent.EventType == etSingle && !newEvent.Preserve)
        if (const QString note = DroppedEventNote(*this); !note.isEmpty()) {
            connection_->ShowError(EDatabaseError(note));
            return false;
        }
    return true;
}

bool TCDatabase::AddEvent(TCEvent &event) { return UpdateEvent(nullptr, event); }

bool TCDatabase::DeleteEvent(TCEvent *event)
{
    if (!event)
        return false;
    // The name is copied: the event goes with the list on success.
    return DeleteEvents(QStringList{QString(event->Name)});
}

bool TCDatabase::DeleteEvents(const QStringList &names)
{
    QString sql;
    for (const QString &name : names)
        if (const TCEvent *event = EventByName(name))
            sql += QStringLiteral("DROP EVENT ") + QualifiedName(event->Name) + u';' + LineBreak;
    if (sql.isEmpty())
        return false;
    const bool success = RunSQL(nullptr, sql);
    // Read again also after a failure: the drops before the failing one took place.
    if (Events)
        Events->Clear();
    return success;
}

TCEvent *TCDatabase::EventByName(const QString &name)
{
    if (!Events || name.isEmpty())
        return nullptr;
    for (int i = Events->Count() - 1; i >= 0; --i) {
        TCEvent *event = Events->GetEvent(i);
        if (event->Name.compare(name, Qt::CaseInsensitive) == 0)
            return event;
    }
    return nullptr;
}

} // namespace vx
