// The table definition statements of a database: create, alter, change options of several
// tables, clone.

#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Engines.h"
#include "model/SQLToken.h"
#include "model/TableStatements.h"
#include "model/Tables.h"

namespace vx {

namespace {

const QString LineBreak = QStringLiteral("\r\n");

} // namespace

bool TCDatabase::UpdateTable(TCBaseTable *oldTable, TCBaseTable &newTable)
{
    const QStringList statements = UpdateTableSQL(oldTable, newTable);
    if (statements.isEmpty())
        return true;
    if (!RunSQL(nullptr, statements.join(LineBreak) + LineBreak))
        return false;
    if (oldTable) {
        const QString charset = newTable.GetDefaultCharset();
        oldTable->Clear(this);
        oldTable->SetDefaultCharset(charset);
        oldTable->Collation = newTable.Collation;
        oldTable->Comment = newTable.Comment;
        if (oldTable->Name != newTable.Name) {
            oldTable->Name = newTable.Name;
            if (Tables)
                Tables->NamesChanged();
        }
    }
    return true;
}

bool TCDatabase::AddTable(TCBaseTable &table)
{
    // Nothing of a new table is read from the server.
    table.ForeignKeys->Valid = true;
    table.Parsed = true;
    const bool added = UpdateTable(nullptr, table);
    if (added && Tables)
        Tables->Clear();
    return added;
}

bool TCDatabase::UpdateTables(const QStringList &names, const QString &charset, const QString &collation,
                              const QString &engine, TCRowType rowType)
{
    TCConnection *connection = connection_;
    connection->BeginUpdate();
    bool result = true;
    {
        TCBaseTable work(this, QString());
        for (const QString &name : names) {
            TCBaseTable *table = BaseTableByName(name);
            if (!table) {
                result = false;
                break;
            }
            TCEngine *newEngine = engine.isEmpty() ? table->Engine : connection->EngineByName(engine);
            if ((charset.isEmpty() || charset.compare(table->GetDefaultCharset(), Qt::CaseInsensitive) == 0)
                && (collation.isEmpty() || collation.compare(table->Collation, Qt::CaseInsensitive) == 0)
                && newEngine == table->Engine && (rowType == rfUnknown || rowType == table->RowType))
                continue;
            work.Assign(*table, true);
            if (!charset.isEmpty()) {
                // Another character set takes its own default collation unless one is given.
                if (collation.isEmpty() && charset.compare(table->GetDefaultCharset(), Qt::CaseInsensitive) != 0)
                    work.Collation.clear();
                work.SetDefaultCharset(charset);
            }
            if (!collation.isEmpty())
                work.Collation = collation;
            if (!engine.isEmpty())
                work.Engine = newEngine;
            if (rowType != rfUnknown)
                work.RowType = rowType;
            result = UpdateTable(table, work);
            if (!result)
                break;
        }
    }
    connection->EndUpdate();
    return result;
}

QString CloneTableStatement(const QString &createText, const QString &targetName, const QString &sourceName)
{
    // The name after CREATE [TEMPORARY] TABLE is one token, whatever quote characters it holds.
    TSQLCursor text(createText);
    text.SkipKeyword(u"CREATE");
    text.SkipKeyword(u"TEMPORARY");
    if (!text.SkipKeyword(u"TABLE"))
        return {};
    text.SkipKeyword(u"IF NOT EXISTS");
    TSQLToken name = ReadToken(text);
    TSQLCursor rest = text;
    rest.Trim();
    if (rest.Peek() == u'.') {
        ++rest.Pos;
        name.End = ReadToken(rest).End;
    }
    QString statement = createText.left(name.Start) + targetName + createText.mid(name.End);
    statement = statement.trimmed();
    if (statement.endsWith(u';'))
        statement.chop(1);
    return statement + QStringLiteral(" SELECT * FROM ") + sourceName + u';' + LineBreak;
}

bool TCDatabase::CloneTable(TCBaseTable &table, const QString &newName, bool clearTableList)
{
    if (TCTable *existing = TableByName(newName))
        if (!DeleteTable(existing))
            return false;
    QString foreignKeys;
    const QString source = table.GetSource(false, &foreignKeys);
    const int version = connection_->ServerVersion;
    const QString target = version >= 40006 ? EscapeIdentifier(Name) + u'.' + EscapeIdentifier(newName)
                                            : EscapeIdentifier(newName);
    const QString sourceName = table.Database ? EscapeIdentifier(table.Database->Name) + u'.' + EscapeIdentifier(table.Name)
                                              : EscapeIdentifier(table.Name);
    QString statement = CloneTableStatement(source, target, sourceName);
    if (statement.isEmpty())
        return false;
    if (version < 40100) {
        const TCField *autoIncrement = nullptr;
        if (TCFields *fields = table.GetFields())
            for (int i = 0; i < fields->GetCount(); ++i)
                if (fields->GetField(i)->AutoIncrement)
                    autoIncrement = fields->GetField(i);
        statement = OldServerCloneStatement(statement, autoIncrement ? EscapeIdentifier(autoIncrement->Name) : QString(),
                                            EscapeIdentifier(Name) + u'.' + EscapeIdentifier(newName),
                                            connection_->IdentifierQuoter);
    }
    bool done;
    if (version >= 40006)
        done = RunSQL(nullptr, statement);
    else
        done = UseDatabase() && RunSQL(nullptr, statement);
    if (done && clearTableList && Tables)
        Tables->Clear();
    return done;
}

QString OldServerCloneStatement(const QString &statement, const QString &autoIncrementColumn,
                                const QString &qualifiedTarget, QChar quoter)
{
    // Before 4.1 CREATE ... SELECT makes the columns from the SELECT; the auto_increment
    // attribute comes back afterwards.
    QStringList lines = statement.split(u'\n');
    QString alter;
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString trimmed = lines.at(i).trimmed();
        if (!trimmed.startsWith(quoter))
            continue;
        if (!autoIncrementColumn.isEmpty() && trimmed.startsWith(autoIncrementColumn)) {
            QString line = trimmed;
            if (line.endsWith(u','))
                line.chop(1);
            alter = QStringLiteral("ALTER TABLE ") + qualifiedTarget + LineBreak + QStringLiteral("  CHANGE COLUMN ")
                + autoIncrementColumn + u' ' + line + u';' + LineBreak;
        }
        lines.removeAt(i);
    }
    QString create;
    if (lines.size() == 2) {
        QString first = lines.at(0).trimmed(), second = lines.at(1).trimmed();
        create = first.left(first.size() - 1).trimmed() + u' ' + second.mid(1).trimmed();
    } else {
        for (QString &line : lines)
            line = line.trimmed();
        create = lines.join(u' ').trimmed();
    }
    return create + LineBreak + alter;
}

} // namespace vx
