// The table definition statements of a database: create, alter, change options of several
// tables, clone.

#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Engines.h"
#include "model/SQLToken.h"
#include "model/TableStatements.h"
#include "model/Tables.h"

#include <vector>

namespace vx {

namespace {

// Builds and runs the statements that create, alter and copy tables. Creating a table and changing
// several at once both go through UpdateTable, which runs the generated statements and then brings
// the listed object in line. Copying works on text: the source's CREATE and foreign key statements
// are rewritten for the new name by free functions that only build strings, and CloneTable runs
// the results in order: table, rows, keys. The table list is cleared or told of new names after
// the server has accepted a change.
const QString LineBreak = QStringLiteral("\r\n");

// A table name, qualified or not, as one token, whatever quote characters it holds; the cursor
// goes on behind it.
TSQLToken ReadTableName(TSQLCursor &text)
{
    // Start stays at the first part of the name and End moves to the last, so a database, dot and
    // table read as one range that a caller can replace whole.
    TSQLToken name = ReadToken(text);
    // Looking for the dot on a copy leaves the caller's cursor directly behind the name when there
    // is none.
    TSQLCursor rest = text;
    rest.Trim();
    if (rest.Peek() == u'.') {
        ++rest.Pos;
        name.End = ReadToken(rest).End;
        text.Pos = rest.Pos;
    }
    return name;
}

} // namespace

// Creates newTable when oldTable is null, otherwise alters oldTable into it. An empty statement
// list means that nothing differs, which counts as success without asking the server.
bool TCDatabase::UpdateTable(TCBaseTable *oldTable, TCBaseTable &newTable)
{
    const QStringList statements = UpdateTableSQL(oldTable, newTable);
    if (statements.isEmpty())
        return true;
    // The statements go out as one batch. On failure the listed object is left as it was.
    if (!RunSQL(nullptr, statements.join(LineBreak) + LineBreak))
        return false;
    if (oldTable) {
        const QString charset = newTable.GetDefaultCharset();
        // Clear comes first, because the values set after it are meant to stay. Only the character
        // set, collation, comment and name are carried over here.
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
    // Both flags mark the new object as already read; they are set before UpdateTable so that
    // building its statements finds them in place.
    table.Parsed = true;
    const bool added = UpdateTable(nullptr, table);
    if (added && Tables)
        Tables->Clear();
    return added;
}

// An empty charset, collation or engine and a row type of rfUnknown each mean "leave as it is".
// The first unknown name or failed change ends the loop with false; tables changed before it stay
// changed. Needs a connection.
bool TCDatabase::UpdateTables(const QStringList &names, const QString &charset, const QString &collation,
                              const QString &engine, TCRowType rowType)
{
    TCConnection *connection = connection_;
    connection->BeginUpdate();
    bool result = true;
    {
        // One working copy serves the whole loop, refilled by Assign for each table that changes.
        // The inner block ends its life before EndUpdate.
        TCBaseTable work(this, QString());
        for (const QString &name : names) {
            TCBaseTable *table = BaseTableByName(name);
            if (!table) {
                result = false;
                break;
            }
            TCEngine *newEngine = engine.isEmpty() ? table->Engine : connection->EngineByName(engine);
            // A table that already has the requested values gets no statement. With charset latin1
            // and nothing else given, a latin1 table is skipped and a utf8 one goes on.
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

// Puts targetName, already quoted, in place of the table name and keeps the text around it, IF NOT
// EXISTS included. Returns an empty string when the text does not create a table.
QString RenamedCreateStatement(const QString &createText, const QString &targetName)
{
    TSQLCursor text(createText);
    text.SkipKeyword(u"CREATE");
    text.SkipKeyword(u"TEMPORARY");
    if (!text.SkipKeyword(u"TABLE"))
        return {};
    text.SkipKeyword(u"IF NOT EXISTS");
    const TSQLToken name = ReadTableName(text);
    QString statement = createText.left(name.Start) + targetName + createText.mid(name.End);
    statement = statement.trimmed();
    // Without its closing semicolon the statement can be continued, by a SELECT for example;
    // callers add their own.
    if (statement.endsWith(u';'))
        statement.chop(1);
    return statement;
}

// Creates and fills the copy in one statement: CREATE TABLE `a` (...); becomes CREATE TABLE `b`
// (...) SELECT * FROM `a`;
QString CloneTableStatement(const QString &createText, const QString &targetName, const QString &sourceName)
{
    const QString statement = RenamedCreateStatement(createText, targetName);
    if (statement.isEmpty())
        return {};
    return statement + QStringLiteral(" SELECT * FROM ") + sourceName + u';' + LineBreak;
}

// The same column list stands on both sides, so values are matched by name and not by position.
// The list must not be empty, or the statement would be invalid; CloneTable checks that first.
QString CopyRowsStatement(const QString &targetName, const QString &sourceName, const QStringList &quotedColumns)
{
    const QString columns = quotedColumns.join(u',');
    return QStringLiteral("INSERT INTO ") + targetName + QStringLiteral(" (") + columns + QStringLiteral(") SELECT ") +
           columns + QStringLiteral(" FROM ") + sourceName + u';' + LineBreak;
}

// Rewrites the source's ALTER TABLE text for the copy. With keepNames false, ADD CONSTRAINT `f`
// FOREIGN KEY (`p`) REFERENCES `a` (`id`) on table a copied to b becomes ADD FOREIGN KEY (`p`)
// REFERENCES `b` (`id`). A key that points at its own table thus points at the copy, while other
// parents stay.
QString CloneForeignKeysStatement(const QString &alterText, const QString &targetName, bool keepNames,
                                  const QString &sourceName, const QString &quotedNewName, Qt::CaseSensitivity cs)
{
    TSQLCursor text(alterText);
    if (!text.SkipKeyword(u"ALTER TABLE"))
        return {};
    struct TEdit {
        qsizetype Start, End;
        QString Text;
    };
    // Positions refer to the untouched alterText. Tokens are read forwards, so the edits are
    // stored in ascending order and do not overlap.
    std::vector<TEdit> edits;
    const TSQLToken name = ReadTableName(text);
    edits.push_back({name.Start, name.End, targetName});
    const auto word = [&](const TSQLToken &token, QStringView keyword) {
        return token.Kind == TSQLTokenKind::Word &&
               QStringView(alterText).mid(token.Start, token.End - token.Start).compare(keyword, Qt::CaseInsensitive) == 0;
    };
    // Takes off the quotes and halves doubled ones inside, so that the quoted name `a``b` compares
    // as a`b.
    const auto unquoted = [&](const TSQLToken &token) {
        QString value = alterText.mid(token.Start, token.End - token.Start);
        if (token.Kind == TSQLTokenKind::Name && value.size() >= 2) {
            const QChar quote = value.front();
            value = value.mid(1, value.size() - 2).replace(QString(2, quote), QString(quote));
        }
        return value;
    };
    for (TSQLToken token = ReadToken(text); token.Kind != TSQLTokenKind::End; token = ReadToken(text)) {
        // InnoDB wants constraint names unique within a database, so a copy beside its source
        // drops them and lets the server choose new ones.
        if (!keepNames && word(token, u"CONSTRAINT")) {
            TSQLCursor next = text;
            const TSQLToken constraintName = ReadToken(next);
            // CONSTRAINT may stand without a name. Then only the word itself goes, and the cursor
            // stays before FOREIGN.
            if (word(constraintName, u"FOREIGN")) {
                edits.push_back({token.Start, constraintName.Start, QString()});
            } else {
                TSQLCursor after = next;
                after.Trim();
                // The edit reaches past the blanks behind the name, so no double space is left.
                edits.push_back({token.Start, after.Pos, QString()});
                text = next;
            }
        } else if (word(token, u"REFERENCES")) {
            const TSQLToken parent = ReadToken(text);
            TSQLCursor rest = text;
            rest.Trim();
            // A qualified parent names its database: it stays where it is.
            if (rest.Peek() != u'.' && unquoted(parent).compare(sourceName, cs) == 0)
                edits.push_back({parent.Start, parent.End, quotedNewName});
        }
    }
    QString statement = alterText;
    // Applied from the last edit to the first, a replacement of another length does not shift the
    // positions still to come.
    for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit)
        statement.replace(edit->Start, edit->End - edit->Start, edit->Text);
    return statement;
}

// Copies table, with its rows and foreign keys, into this database as newName, replacing a table
// of that name. With foreignKeys given, the key statement is handed back there instead of being
// run, so the caller can run it once the parent tables exist; it stays empty if the copy fails or
// has no keys.
bool TCDatabase::CloneTable(TCBaseTable &table, const QString &newName, bool clearTableList, QString *foreignKeys)
{
    if (foreignKeys)
        foreignKeys->clear();
    TCConnection &connection = *connection_;
    const Qt::CaseSensitivity cs = connection.LowerCaseTableNames ? Qt::CaseInsensitive : Qt::CaseSensitive;
    TCTable *existing = TableByName(newName);
    // Another object for the same database counts too: same connection and same name, compared as
    // the server compares names.
    const bool sameDatabase =
        table.Database == this ||
        (table.Database && table.Database->Connection() == connection_ && table.Database->Name.compare(Name, cs) == 0);
    // The existing table is dropped further down, so copying a table onto itself would destroy the
    // source before it is read.
    if (existing == &table || (sameDatabase && table.Name.compare(newName, cs) == 0))
        return connection.Refuse(QStringLiteral("The table %1 cannot be copied onto itself.").arg(QualifiedName(newName)));

    // Everything the copy takes from the source is read before a table of the new name is
    // dropped: the drop reads the table list again, and a source of this list with it.
    QString foreignKeySQL;
    const QString source = table.GetSource(false, &foreignKeySQL);
    const int version = connection.ServerVersion;
    // Versions are written as major, minor and patch, two digits each for the last two: 40006 is
    // 4.0.6. Below it the target carries no database name, so the database has to be selected
    // before the statement runs.
    const QString target = version >= 40006 ? EscapeIdentifier(Name) + u'.' + EscapeIdentifier(newName)
                                            : EscapeIdentifier(newName);
    const QString sourceName = table.Database ? EscapeIdentifier(table.Database->Name) + u'.' + EscapeIdentifier(table.Name)
                                              : EscapeIdentifier(table.Name);
    TCFields *fields = table.GetFields();
    QString statement, rows;
    if (version >= 40100) {
        // CREATE ... SELECT fills no INVISIBLE column: the rows follow in a statement that
        // names each column; computed ones take no value.
        if (!fields)
            return connection.Refuse(
                QStringLiteral("The columns of %1 cannot be read: nothing was copied.").arg(sourceName));
        statement = RenamedCreateStatement(source, target);
        if (statement.isEmpty())
            return false;
        statement += u';' + LineBreak;
        // Generated columns are left out because the server computes them and refuses values for
        // them. If no other column is left, no INSERT is made.
        QStringList columns;
        for (int i = 0; i < fields->GetCount(); ++i)
            if (!IsGeneratedColumn(*fields->GetField(i)))
                columns.append(EscapeIdentifier(fields->GetField(i)->Name));
        if (!columns.isEmpty())
            rows = CopyRowsStatement(target, sourceName, columns);
    } else {
        statement = CloneTableStatement(source, target, sourceName);
        if (statement.isEmpty())
            return false;
        const TCField *autoIncrement = nullptr;
        if (fields)
            for (int i = 0; i < fields->GetCount(); ++i)
                if (fields->GetField(i)->AutoIncrement)
                    autoIncrement = fields->GetField(i);
        // The attribute is put back by an ALTER that names the database, whatever form the CREATE
        // uses.
        statement = OldServerCloneStatement(statement, autoIncrement ? EscapeIdentifier(autoIncrement->Name) : QString(),
                                            EscapeIdentifier(Name) + u'.' + EscapeIdentifier(newName),
                                            connection.IdentifierQuoter);
    }
    QString keys;
    // Constraint names are kept only when the copy goes to another database, where they cannot
    // clash with the source's own.
    if (!foreignKeySQL.isEmpty())
        keys = CloneForeignKeysStatement(foreignKeySQL, target, !sameDatabase, table.Name, EscapeIdentifier(newName), cs) +
               LineBreak;

    // From here on the code uses the strings built above and no longer touches existing, table or
    // fields, which the drop may have invalidated.
    if (existing && !DeleteTable(existing))
        return false;
    bool done;
    if (version >= 40006)
        done = RunSQL(nullptr, statement);
    else
        done = UseDatabase() && RunSQL(nullptr, statement);
    if (done && !rows.isEmpty() && !RunSQL(nullptr, rows)) {
        // No empty copy stays behind; the caller reads the copy's failure, not the drop's.
        const int lastError = connection.LastError;
        const QString lastMessage = connection.LastErrorMessage;
        {
            TCSilentSection silent(connection, false);
            RunSQL(nullptr, QStringLiteral("DROP TABLE ") + target + u';');
        }
        connection.LastError = lastError;
        connection.LastErrorMessage = lastMessage;
        done = false;
    }
    // The keys come last, when the copy exists and holds its rows. If they fail here the result is
    // false, but the filled table stays.
    if (done && !keys.isEmpty()) {
        if (foreignKeys)
            *foreignKeys = keys;
        else
            done = RunSQL(nullptr, keys);
    }
    // A caller that copies several tables can pass false and clear the list once at the end.
    if (done && clearTableList && Tables)
        Tables->Clear();
    return done;
}

// Takes out the column lines and keeps the rest, such as key definitions. autoIncrementColumn
// comes quoted, or empty when there is none.
QString OldServerCloneStatement(const QString &statement, const QString &autoIncrementColumn,
                                const QString &qualifiedTarget, QChar quoter)
{
    // Before 4.1 CREATE ... SELECT makes the columns from the SELECT; the auto_increment
    // attribute comes back afterwards.
    QStringList lines = statement.split(u'\n');
    QString alter;
    // Walking backwards keeps the remaining indexes valid while lines are removed.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString trimmed = lines.at(i).trimmed();
        if (!trimmed.startsWith(quoter))
            continue;
        // The closing quote is part of the comparison, so `id` does not match a line for `id2`.
        if (!autoIncrementColumn.isEmpty() && trimmed.startsWith(autoIncrementColumn)) {
            QString line = trimmed;
            if (line.endsWith(u','))
                line.chop(1);
            // CHANGE COLUMN takes the old name and then a full definition, which begins with the
            // name again: `id` `id` int NOT NULL auto_increment.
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
