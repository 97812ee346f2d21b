/*
 * Keeps the foreign keys of a table and fills them from a CREATE TABLE text. Read picks the
 * candidate lines, ReadLine parses each into a temporary key through a cursor that moves forward,
 * and AddRead binds that key and stores a copy. The list owns its keys through unique pointers, so
 * pointers handed out last only until the key is deleted or the list is cleared or refilled.
 */
#include "model/ForeignKeys.h"

#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/TextHelpers.h"

namespace vx {

namespace {

// An unrecognized action returns the fallback; callers pass the key's present value, so it stays
// unchanged.
TCForeignKeyAction ReadAction(TSQLCursor &line, TCForeignKeyAction fallback)
{
    static const struct {
        const char16_t *keyword;
        TCForeignKeyAction action;
    } actions[] = {{u"RESTRICT", faRestrict},
                   {u"CASCADE", faCascade},
                   {u"SET NULL", faSetNull},
                   {u"NO ACTION", faNoAction},
                   {u"SET DEFAULT", faSetDefault}};
    for (const auto &a : actions)
        if (line.SkipKeyword(a.keyword))
            return a.action;
    return fallback;
}

// Names up to the closing parenthesis of a column list.
QStringList ReadNames(TSQLCursor &line)
{
    QStringList names;
    if (!line.SkipChar(u'('))
        return names;
    while (!line.AtEnd() && line.Peek() != u')') {
        // A pass that consumes nothing ends the loop; without this check, text that is neither a
        // name nor a comma would keep it running forever.
        const qsizetype before = line.Pos;
        names.append(ReadIdentifier(line));
        line.SkipChar(u',');
        if (line.Pos == before)
            break;
    }
    line.SkipChar(u')');
    return names;
}

} // namespace

TCForeignKeys::~TCForeignKeys() = default;

// Added is set after Assign, which would otherwise overwrite it with the flag of the source.
TCForeignKey *TCForeignKeys::AddForeignKey(const TCForeignKey &key)
{
    keys_.push_back(std::make_unique<TCForeignKey>(this));
    keys_.back()->Assign(key);
    keys_.back()->Added = true;
    return keys_.back().get();
}

void TCForeignKeys::Assign(const TCForeignKeys &source)
{
    Clear();
    // AddForeignKey marks its copy as added, so the flag of the source key is put back here.
    for (const auto &key : source.keys_)
        AddForeignKey(*key)->Added = key->Added;
    // Has to follow Clear, which resets Valid.
    Valid = source.Valid;
}

void TCForeignKeys::Clear()
{
    keys_.clear();
    Valid = false;
}

void TCForeignKeys::DeleteForeignKey(TCForeignKey *key)
{
    for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i].get() == key) {
            // Erasing destroys the key, so the caller's pointer dangles afterwards. A key that
            // isn't in the list changes nothing.
            keys_.erase(keys_.begin() + qsizetype(i));
            return;
        }
}

// Matches by name rather than by address, so a separate copy of a key finds its counterpart. Case
// matters here, unlike in TCForeignKey::Equal.
int TCForeignKeys::IndexOf(const TCForeignKey *key) const
{
    if (!key)
        return -1;
    for (int i = GetCount() - 1; i >= 0; --i)
        if (keys_[size_t(i)]->Name == key->Name)
            return i;
    return -1;
}

// A false result can leave the key partly filled, for example with the name of a CHECK constraint,
// so callers should then discard it.
bool TCForeignKeys::ReadLine(TSQLCursor &line, TCForeignKey &key)
{
    line.Trim();
    if (line.SkipKeyword(u"CONSTRAINT")) {
        // A CONSTRAINT is a foreign key only when FOREIGN KEY follows its name (else: CHECK).
        if (!line.StartsWith(u"FOREIGN KEY")) {
            key.Name = ReadIdentifier(line);
            key.OriginalName = key.Name;
        }
    }
    if (!line.SkipKeyword(u"FOREIGN KEY"))
        return false;
    if (!line.AtEnd() && line.Peek() != u'(')
        ReadIdentifier(line); // an index name, which the server does not print back
    key.FieldNames = ReadNames(line);
    if (!line.SkipKeyword(u"REFERENCES"))
        return false;
    const QString first = ReadIdentifier(line);
    if (line.SkipChar(u'.')) {
        key.ParentDatabaseName = first;
        key.ParentTableName = ReadIdentifier(line);
    } else {
        // An unqualified parent takes the own database's name, which lets AddRead recognize a
        // reference to the own table by comparing names.
        const TCBaseTable *table = key.Table();
        key.ParentDatabaseName = table && table->Database ? table->Database->Name : QString();
        key.ParentTableName = first;
    }
    key.ParentFieldNames = ReadNames(line);
    // The clauses may come in any order. The first text that is none of them, such as the comma
    // ending the line, stops the loop and is ignored.
    for (;;) {
        if (line.SkipKeyword(u"MATCH")) {
            // MATCH SIMPLE is stored as fmNone; the word is skipped below so that a following ON
            // DELETE is still seen.
            key.Match = line.SkipKeyword(u"FULL") ? fmFull : line.SkipKeyword(u"PARTIAL") ? fmPartial : fmNone;
            line.SkipKeyword(u"SIMPLE");
        } else if (line.SkipKeyword(u"ON DELETE")) {
            key.OnDelete = ReadAction(line, key.OnDelete);
        } else if (line.SkipKeyword(u"ON UPDATE")) {
            key.OnUpdate = ReadAction(line, key.OnUpdate);
        } else {
            break;
        }
    }
    return true;
}

void TCForeignKeys::Read(const QString &createText)
{
    Clear();
    const QStringList lines = createText.split(u'\n');
    for (const QString &text : lines) {
        const QString trimmed = text.trimmed();
        if (!trimmed.startsWith(u"CONSTRAINT", Qt::CaseInsensitive)
            && !trimmed.startsWith(u"FOREIGN KEY", Qt::CaseInsensitive))
            continue;
        // A fresh key for each line keeps names and actions of one constraint from leaking into
        // the next.
        TCForeignKey key(this);
        TSQLCursor line(trimmed);
        if (ReadLine(line, key))
            AddRead(key);
    }
    Valid = true;
}

TCForeignKey *TCForeignKeys::AddRead(TCForeignKey &key)
{
    const TCDatabase *database = Table ? Table->Database : nullptr;
    TCConnection *connection = database ? database->Connection() : nullptr;
    // Bound only to what the model knows.
    key.ParentDatabase = connection ? connection->DatabaseByName(key.ParentDatabaseName) : nullptr;
    // Only a reference to the own table is bound here; for another table ParentTable stays null
    // and the names carry the reference.
    key.ParentTable = Table && database && key.ParentDatabaseName == database->Name
            && key.ParentTableName == Table->Name
        ? Table
        : nullptr;
    TCForeignKey *added = AddForeignKey(key);
    added->Added = false;
    return added;
}

} // namespace vx
