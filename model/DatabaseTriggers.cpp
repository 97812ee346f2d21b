// The database's trigger statements, and the definer clause of stored objects.
#include "access/Errors.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/ObjectStatements.h"
#include "model/Trigger.h"
#include "model/Triggers.h"

namespace vx {

namespace {

const QString LineBreak = QStringLiteral("\r\n");

QString Literal(const TCDatabase &database, const QString &value)
{
    if (database.Connection())
        return database.EscapeValue(value);
    // A database of no connection only writes texts to show.
    QString escaped = value;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + escaped + u'\'';
}

} // namespace

QString DefinerSQL(const TCDatabase &database, const QString &definer)
{
    // A user name may hold "@"; a host name never does.
    const qsizetype at = definer.lastIndexOf(u'@');
    if (at < 0)
        return Literal(database, definer); // a role
    return Literal(database, definer.left(at)) + u'@' + Literal(database, definer.mid(at + 1));
}

QString UpdateTriggerSQL(TCDatabase &database, TCTrigger *oldTrigger, TCTrigger &newTrigger)
{
    if (!oldTrigger)
        return newTrigger.SourceText(false, true);
    // A trigger moved to another table, timing or event has no place among its new siblings.
    const bool moved = oldTrigger->TableName != newTrigger.TableName || oldTrigger->Timing != newTrigger.Timing ||
                       oldTrigger->Event != newTrigger.Event;
    // The old name: the new one does not exist yet when the trigger is renamed.
    const TCDatabase &in = oldTrigger->Database ? *oldTrigger->Database : database;
    return QStringLiteral("DROP TRIGGER ") + in.QualifiedName(oldTrigger->Name) + u';' + LineBreak +
           newTrigger.SourceText(false, !moved);
}

bool TCDatabase::UpdateTrigger(TCTrigger *oldTrigger, TCTrigger &newTrigger)
{
    if (!connection_)
        return false;
    // The DROP may have gone through when the CREATE failed: the old trigger is put back in its
    // place from the text kept when it was read.
    const auto restore = [&] {
        if (!oldTrigger || oldTrigger->Source.isEmpty())
            return;
        // The change's own error is what the caller reads.
        const int error = connection_->LastError;
        const QString message = connection_->LastErrorMessage;
        // The server's text may name the table without its database.
        if (UseDatabase())
            RunSQLUnder(oldTrigger->Settings, oldTrigger->Source);
        connection_->LastError = error;
        connection_->LastErrorMessage = message;
    };
    bool success = false;
    try {
        success = RunSQLUnder(newTrigger.Settings, UpdateTriggerSQL(*this, oldTrigger, newTrigger));
    } catch (const EMySQLError &) {
        // Raised where no handler shows errors: the trigger must not be lost for it, and the
        // change's error is the one raised.
        try {
            restore();
        } catch (const EMySQLError &) {
        }
        throw;
    }
    if (!success) {
        restore();
        return false;
    }
    if (Triggers)
        Triggers->Clear();
    return true;
}

bool TCDatabase::AddTrigger(TCTrigger &trigger)
{
    trigger.Database = this;
    return UpdateTrigger(nullptr, trigger);
}

bool TCDatabase::DeleteTrigger(TCTrigger *trigger)
{
    if (!trigger || !connection_)
        return false;
    if (!RunSQL(nullptr, QStringLiteral("DROP TRIGGER ") + QualifiedName(trigger->Name) + u';'))
        return false;
    if (Triggers)
        Triggers->Clear();
    return true;
}

bool TCDatabase::DeleteTriggers(const QStringList &names)
{
    if (!connection_)
        return false;
    QString sql;
    for (const QString &name : names)
        if (const TCTrigger *trigger = TriggerByName(name))
            sql += QStringLiteral("DROP TRIGGER ") + QualifiedName(trigger->Name) + u';' + LineBreak;
    // Nothing to drop sends nothing.
    const bool success = !sql.isEmpty() && connection_->RunSQL(nullptr, sql);
    if (Triggers)
        Triggers->Clear();
    return success;
}

TCTrigger *TCDatabase::TriggerByName(const QString &name)
{
    if (!Triggers || name.isEmpty())
        return nullptr;
    TCTrigger *found = nullptr;
    for (int i = 0, count = Triggers->Count(); i < count; ++i) {
        TCTrigger *trigger = Triggers->GetTrigger(i);
        if (trigger->Name.compare(name, Qt::CaseInsensitive) == 0)
            found = trigger; // the last match wins
    }
    return found;
}

} // namespace vx
