// The statements of a base table: its CREATE text, maintenance, emptying, copying a column and
// counting its rows.
#include "model/BaseTable.h"

#include "access/Errors.h"
#include "access/MySQLQuery.h"
#include "access/SQLUtils.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Engines.h"
#include "model/Tables.h"
#include "model/MaintenanceResult.h"

namespace vx {

namespace {

// Builds and runs the SQL statements that act on one base table and sends them through its
// database. GetSource reads the CREATE text from the server, keeps it in SourceText for later
// plain calls and can move the foreign keys into an ALTER TABLE of their own. The maintenance
// statements share RunMaintenance, which also judges the rows the server returns, while the others
// go by whether the statement ran. EmptyTable and CopyField also bring the objects in memory up to
// date, and only once the server has accepted the change.
const QString LineBreak = QStringLiteral("\r\n");

int ServerVersionOf(const TCDatabase *database)
{
    // Without a connection the version is 0, so each version test takes the branch for the oldest
    // servers.
    return database && database->Connection() ? database->Connection()->ServerVersion : 0;
}

// A FOREIGN KEY constraint line of a CREATE text (not a CHECK constraint).
bool IsForeignKeyLine(const QString &trimmed)
{
    if (!trimmed.startsWith(u"CONSTRAINT", Qt::CaseInsensitive) &&
        !trimmed.startsWith(u"FOREIGN KEY", Qt::CaseInsensitive))
        return false;
    // The prefix test is only a cheap filter: CONSTRAINT can also open a CHECK, so the foreign key
    // reader decides.
    TSQLCursor line(trimmed);
    TCForeignKey key;
    return TCForeignKeys::ReadLine(line, key);
}

QString WithoutTrailingComma(const QString &line)
{
    QString text = line;
    // Trailing blanks go first, because a line split at LF may still end in CR, which would hide
    // the comma: "KEY `a` (`a`),\r" becomes "KEY `a` (`a`)".
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    if (text.endsWith(u','))
        text.chop(1);
    return text;
}

} // namespace

// An empty result means there is no row format to name: rfUnknown, or COMPACT on a server numbered
// 50002 or lower.
QString TCBaseTable::RowTypeText(TCRowType rowType, int serverVersion)
{
    switch (rowType) {
    case rfFixed: return QStringLiteral("FIXED");
    case rfDynamic: return QStringLiteral("DYNAMIC");
    case rfCompressed: return QStringLiteral("COMPRESSED");
    case rfRedundant: return QStringLiteral("REDUNDANT");
    case rfCompact: return serverVersion > 50002 ? QStringLiteral("COMPACT") : QString();
    case rfUnknown: break;
    }
    return {};
}

QString TCBaseTable::DBRowTypeStr() const { return RowTypeText(RowType, ServerVersionOf(Database)); }

QString TCBaseTable::GetSource(bool dropBeforeCreate, QString *foreignKeySQL)
{
    // Cleared before any return, so the caller finds an empty string whenever no foreign key was
    // split off.
    if (foreignKeySQL)
        foreignKeySQL->clear();
    if (Name.isEmpty())
        return {};
    // The kept text has its foreign keys and no DROP, so it serves only a call that asks for
    // neither change.
    if (!SourceText.isEmpty() && !dropBeforeCreate && !foreignKeySQL)
        return SourceText;

    const auto quoted = [this](const QString &name) { return TCDatabase::QuoteName(Database, name); };
    QString source;
    bool read = false;
    if (Database && Database->Connection()) {
        const QString target =
            ServerVersionOf(Database) > 40004 ? quoted(Database->Name) + u'.' + quoted(Name) : quoted(Name);
        TMySQLQuery query;
        // A refused query, an empty result or a result without this column leaves source empty and
        // read false.
        if (Database->RunSQL(&query, QStringLiteral("SHOW CREATE TABLE ") + target + u';') && !query.Eof())
            if (const TField *field = query.FindField(QStringLiteral("Create Table"))) {
                source = field->AsString() + u';';
                read = true;
            }
    } else {
        // A table of no database has only the text it was given.
        source = SourceText;
        read = !source.isEmpty();
    }

    // A lone CR becomes CR LF; CR LF and LF stay.
    for (qsizetype i = source.indexOf(u'\r'); i >= 0; i = source.indexOf(u'\r', i + 1))
        if (i + 1 >= source.size() || source.at(i + 1) != u'\n')
            source.insert(i + 1, u'\n');
    // Stored before the foreign keys are cut out, so the kept text stays complete. After a failed
    // read it is empty, and the next plain call asks the server again.
    if (!dropBeforeCreate)
        SourceText = source;

    if (read && foreignKeySQL) {
        QStringList lines = source.split(u'\n');
        // The column list ends at the first line that begins with ")"; partitions may follow.
        qsizetype closing = lines.size() - 1;
        for (qsizetype i = 1; i < lines.size(); ++i)
            if (lines.at(i).trimmed().startsWith(u')')) {
                closing = i;
                break;
            }
        QStringList clauses;
        for (qsizetype i = closing - 1; i >= 1; --i) {
            const QString trimmed = lines.at(i).trimmed();
            if (!IsForeignKeyLine(trimmed))
                continue;
            // The constraint keeps its name, so that later statements can drop it by that name.
            clauses.prepend(QStringLiteral("  ADD ") + WithoutTrailingComma(trimmed));
            lines.removeAt(i);
            --closing;
        }
        // The definition now standing last must lose its comma, or ")" would follow a comma. Its
        // CR is put back because WithoutTrailingComma strips it too. With closing at 1 no
        // definition is left to mend.
        if (!clauses.isEmpty()) {
            if (closing >= 2)
                lines[closing - 1] = WithoutTrailingComma(lines.at(closing - 1)) +
                                     (lines.at(closing - 1).endsWith(u'\r') ? QStringLiteral("\r") : QString());
            *foreignKeySQL = SQLTrimStmt(QStringLiteral("ALTER TABLE ") + quoted(Name) + LineBreak +
                                         clauses.join(u',' + LineBreak)) +
                             u';';
        }
        source = SQLTrimStmt(lines.join(u'\n'));
    }

    // Requires a successful read, so a DROP is never handed out without the CREATE that restores
    // the table.
    if (dropBeforeCreate && read)
        source = QStringLiteral("DROP TABLE IF EXISTS ") + quoted(Name) + u';' + LineBreak + source;
    return source;
}

// Success takes two steps: the server must accept the statement, and the result rows must then
// pass MaintenanceSucceeded, since MySQL reports a table's problems as rows and not as a statement
// error.
bool TCBaseTable::RunMaintenance(const QString &verb)
{
    TCConnection *connection = Database ? Database->Connection() : nullptr;
    if (!connection)
        return false;
    TMySQLQuery query;
    const QString sql = verb + QStringLiteral(" TABLE ") + Database->EscapeIdentifier(Database->Name) + u'.' +
                        Database->EscapeIdentifier(Name) + u';';
    // A statement the server refused keeps the server's error number and message.
    if (!Database->RunSQL(&query, sql))
        return false;
    return MaintenanceSucceeded(*connection, query, MaintenanceFailed);
}

bool TCBaseTable::Check()
{
    if (!RunMaintenance(QStringLiteral("CHECK")))
        return false;
    // Uses the server's clock, not the local one; a failed check leaves the earlier time in place.
    Checked = Database->Connection()->GetServerDateTime();
    return true;
}

bool TCBaseTable::Optimize() { return RunMaintenance(QStringLiteral("OPTIMIZE")); }

bool TCBaseTable::Repair() { return RunMaintenance(QStringLiteral("REPAIR")); }

bool TCBaseTable::Flush()
{
    if (!Database)
        return false;
    return Database->ExecuteSQL(QStringLiteral("FLUSH TABLE ") + Database->EscapeIdentifier(Database->Name) + u'.' +
                                Database->EscapeIdentifier(Name) + u';');
}

// MySQL ties the lock to the session: it lasts until UNLOCK TABLES, the next LOCK TABLES or the
// end of the connection.
bool TCBaseTable::Lock(bool write)
{
    if (!Database)
        return false;
    return Database->ExecuteSQL(QStringLiteral("LOCK TABLES ") + Database->EscapeIdentifier(Database->Name) + u'.' +
                                Database->EscapeIdentifier(Name) +
                                (write ? QStringLiteral(" WRITE;") : QStringLiteral(" READ;")));
}

bool TCBaseTable::EmptyField(TCField *field)
{
    // A column that doesn't allow NULL is refused before anything is sent. The UPDATE has no
    // WHERE, so it reaches every row.
    if (!Database || !field || !field->NullAllowed)
        return false;
    return Database->ExecuteSQL(QStringLiteral("UPDATE ") + Database->EscapeIdentifier(Database->Name) + u'.' +
                                Database->EscapeIdentifier(Name) + QStringLiteral(" SET ") +
                                Database->EscapeIdentifier(field->Name) + QStringLiteral("=NULL;"));
}

bool TCBaseTable::EmptyTable()
{
    if (!Database)
        return false;
    const QString target = Database->EscapeIdentifier(Database->Name) + u'.' + Database->EscapeIdentifier(Name);
    const int version = ServerVersionOf(Database);
    if (!Database->ExecuteSQL(version > 32327 ? QStringLiteral("TRUNCATE ") + target + u';'
                                              : QStringLiteral("DELETE FROM ") + target + u';'))
        return false;
    // Version 50012 with InnoDB takes the copy path, 50013 doesn't. AutoIncrement changes here
    // only if UpdateTable succeeds; the rows are already gone by then, so the method returns true
    // either way.
    if (version < 32328 || (version < 50013 && Engine && Engine->IsInnoDB())) {
        // These servers keep the counter: it is set back through a copy.
        TCBaseTable copy(Database, QString());
        copy.Assign(*this, true);
        copy.AutoIncrement = 0;
        if (Database->UpdateTable(this, copy))
            AutoIncrement = 0;
    } else if (Database->Tables) {
        Database->Tables->Clear();
    }
    return true;
}

// The field may belong to another table: its definition is read from the owner's source, while the
// ALTER runs on this table. A missing owner or definition throws; null arguments and a refused
// statement return false.
bool TCBaseTable::CopyField(TCField *field, const QString &newName)
{
    if (!Database || !field)
        return false;
    TCTable *owner = field->Fields ? field->Fields->Table : nullptr;
    if (!owner)
        throw EDatabaseError(QStringLiteral("The column %1 belongs to no table.").arg(field->Name));
    const QString oldQuoted = Database->EscapeIdentifier(field->Name);
    QStringList kept;
    const QStringList lines = owner->GetSourceText().split(u'\n');
    // A column line begins with the quoted name, whereas a key line begins with a word such as
    // KEY, so keys over the column are not picked up.
    for (const QString &line : lines)
        if (line.trimmed().startsWith(oldQuoted))
            kept.append(line);
    QString definition = kept.join(u'\n').trimmed();
    if (definition.isEmpty())
        throw EDatabaseError(
            QStringLiteral("The definition of table %1 holds no column %2.").arg(owner->Name, field->Name));
    if (definition.endsWith(u','))
        definition.chop(1);
    const QString newQuoted = Database->EscapeIdentifier(newName);
    definition.replace(oldQuoted, newQuoted);

    QString sql = QStringLiteral("ALTER TABLE ") + Database->EscapeIdentifier(Database->Name) + u'.' +
                  Database->EscapeIdentifier(Name) + LineBreak;
    const TCFields *fields = GetFields();
    // A column that already bears the new name is dropped in the same ALTER, so the copy takes its
    // place.
    if (fields && fields->FieldByName(newName))
        sql += QStringLiteral("  DROP COLUMN ") + newQuoted + u',' + LineBreak;
    sql += QStringLiteral("  ADD COLUMN ") + definition + u';' + LineBreak;
    if (!Database->ExecuteSQL(sql))
        return false;
    Clear(Database);
    return true;
}

qint64 TCBaseTable::CountRecords()
{
    // InnoDB's row count in the table status is only an estimate, so Rows is not used for it.
    if (GetEngine().toUpper() == u"INNODB")
        return TCTable::CountRecords();
    return Rows;
}

} // namespace vx
