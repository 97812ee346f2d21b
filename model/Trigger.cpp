/*
 * Holds one trigger's parts and turns them into CREATE TRIGGER text, preferring the text the
 * server gave. ReadFromDataSet fills the parts from a result row; ReadCreate later stores the
 * server's statement in create_, and from then on GetSource and CreateInOrderText work on that
 * instead of the parts. TriggerHead finds the spot behind FOR EACH ROW where a place clause is
 * inserted or cut out. PlaceClause picks the sibling by the orders in the database's Triggers
 * list, so the siblings' rows must be read before ReadCreate.
 */
#include "model/Trigger.h"

#include "access/MySQLQuery.h"
#include "access/SQLUtils.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/ObjectStatements.h"
#include "model/ObjectVersions.h"
#include "model/RowValues.h"
#include "model/Routine.h"
#include "model/SQLToken.h"
#include "model/Triggers.h"

#include <typeindex>

namespace vx {

namespace {

const QString LineBreak = QStringLiteral("\r\n");

int ServerVersion(const TCDatabase *database)
{
    return database && database->Connection() ? database->Connection()->ServerVersion : 0;
}

// Compares through a view, so scanning a long text copies no words; a token of another kind never
// matches, whatever its characters.
bool IsWord(const QString &text, const TSQLToken &token, QLatin1StringView word)
{
    return token.Kind == TSQLTokenKind::Word &&
           QStringView(text).mid(token.Start, token.End - token.Start).compare(word, Qt::CaseInsensitive) == 0;
}

// Where FOR EACH ROW of a CREATE TRIGGER text ends (-1: the text has none), whether a place
// clause follows, and where the body starts.
qsizetype TriggerHead(const QString &text, bool &placed, qsizetype &body)
{
    TSQLCursor cursor(text);
    // A window over the last two tokens: the head is found once they and the current one read FOR,
    // EACH, ROW.
    TSQLToken previous[2];
    for (TSQLToken token = ReadToken(cursor); token.Kind != TSQLTokenKind::End; token = ReadToken(cursor)) {
        if (IsWord(text, previous[0], QLatin1StringView("FOR")) && IsWord(text, previous[1], QLatin1StringView("EACH")) &&
            IsWord(text, token, QLatin1StringView("ROW"))) {
            // The offset right behind ROW. In "FOR EACH ROW FOLLOWS a SET @x = 1" body becomes the
            // offset of SET, so left(row), a blank and mid(body) together give the text without
            // its place clause.
            const qsizetype row = cursor.Pos;
            const TSQLToken place = ReadToken(cursor);
            placed = IsWord(text, place, QLatin1StringView("FOLLOWS")) ||
                     IsWord(text, place, QLatin1StringView("PRECEDES"));
            // The token behind FOLLOWS or PRECEDES is the sibling's name and is skipped too. Any
            // other token already belongs to the body, so the cursor goes back in front of it.
            if (placed)
                ReadToken(cursor);
            else
                cursor.Pos = row;
            cursor.Trim();
            body = cursor.Pos;
            return row;
        }
        previous[0] = previous[1];
        previous[1] = token;
    }
    return -1;
}

} // namespace

TCTrigger::TCTrigger(TCDatabase *database, const TMySQLQuery *row) : Database(database)
{
    // Inside a constructor the virtual calls run TCTrigger's own Clear and ReadFromDataSet, even
    // when a derived object is being built. Clear comes first because the row reader leaves event
    // and timing alone when it does not know their text.
    Clear(database);
    if (row)
        ReadFromDataSet(*row);
}

TCTrigger::~TCTrigger() = default;

void TCTrigger::Clear(TCDatabase *database)
{
    if (database)
        Database = database;
    Event = teInsert;
    Timing = tmAfter;
    Definer.clear();
    Stmt.clear();
    ActionOrder = 0;
    Settings.Clear();
    // typeid(*this) gives the object's dynamic type, so a derived trigger is announced under its
    // own type once it is constructed.
    if (Database && Database->Connection())
        Database->Connection()->Notify(std::type_index(typeid(*this)), ceItemsChanged, Database, nullptr);
}

QString TCTrigger::Qualified(const QString &name) const
{
    const QString quoted = TCDatabase::QuoteName(Database, name);
    return Database ? TCDatabase::QuoteName(Database, Database->Name) + u'.' + quoted : quoted;
}

QString TCTrigger::PlaceClause() const
{
    if (ActionOrder <= 0 || !Database || !Database->Triggers || !Database->Connection())
        return {};
    const TCConnection &connection = *Database->Connection();
    if (!TCObjectVersions::TriggerOrder(connection.ServerVersion, connection.IsMariaDB()))
        return {};
    // The nearest sibling before it, else the nearest one after it.
    const TCTrigger *before = nullptr;
    // With this trigger at 3 and siblings at 1, 2 and 5, before ends at 2 and after at 5, and the
    // result is FOLLOWS the one at 2. At 1 with siblings at 2 and 3, before stays null and the
    // result is PRECEDES the one at 2.
    const TCTrigger *after = nullptr;
    for (const auto &item : Database->Triggers->Items()) {
        const TCTrigger *other = item.get();
        if (other == this || other->TableName != TableName || other->Timing != Timing || other->Event != Event ||
            other->ActionOrder <= 0)
            continue;
        if (other->ActionOrder < ActionOrder && (!before || other->ActionOrder > before->ActionOrder))
            before = other;
        else if (other->ActionOrder > ActionOrder && (!after || other->ActionOrder < after->ActionOrder))
            after = other;
    }
    // The server takes the sibling's bare name: it is always in the same table.
    if (before)
        return QStringLiteral("FOLLOWS ") + TCDatabase::QuoteName(Database, before->Name) + u' ';
    if (after)
        return QStringLiteral("PRECEDES ") + TCDatabase::QuoteName(Database, after->Name) + u' ';
    return {};
}

QString TCTrigger::GetSource(bool dropBeforeCreate)
{
    // create_ is empty until ReadCreate got a statement; up to then the text is put together from
    // the parts.
    if (create_.isEmpty())
        return SourceText(dropBeforeCreate, true);
    QString source;
    if (dropBeforeCreate)
        source = QStringLiteral("DROP TRIGGER ") + Qualified(Name) + u';' + LineBreak;
    return source + ServerText();
}

QString TCTrigger::CreateInOrderText() const
{
    if (create_.isEmpty())
        return SourceText(false, false);
    bool placed = false;
    qsizetype body = 0;
    const qsizetype row = TriggerHead(create_, placed, body);
    // Only a place clause is cut out; a text without one, or without a recognised head, goes
    // through whole.
    return StoredObjectText(row < 0 || !placed ? create_ : create_.left(row) + u' ' + create_.mid(body));
}

QString TCTrigger::ServerText() const
{
    bool placed = false;
    qsizetype body = 0;
    const qsizetype row = TriggerHead(create_, placed, body);
    // Put back, it must take its place among its siblings again.
    const QString place = row < 0 || placed ? QString() : PlaceClause();
    // An empty place covers three cases: no head found, a clause already in the text, or no
    // sibling to name. The server's text then stays as it is.
    return StoredObjectText(place.isEmpty() ? create_ : create_.left(row) + u' ' + place + create_.mid(body));
}

void TCTrigger::ReadCreate(const TMySQLQuery &query)
{
    const TField *text = query.FindField(QStringLiteral("SQL Original Statement"));
    // Without a statement nothing changes: create_, Stmt, Settings and Source keep what they had.
    if (!text || text->IsNull())
        return;
    create_ = text->AsString();
    Settings.Read(query);
    bool placed = false;
    qsizetype body = 0;
    if (TriggerHead(create_, placed, body) >= 0)
        Stmt = create_.mid(body);
    // Needs create_ set above, and looks up the siblings' orders and names at this moment; a
    // sibling read later does not change Source.
    Source = ServerText();
}

QString TCTrigger::SourceText(bool dropBeforeCreate, bool keepPlace) const
{
    QString source;
    if (dropBeforeCreate)
        source = QStringLiteral("DROP TRIGGER ") + Qualified(Name) + u';' + LineBreak;
    source += QStringLiteral("CREATE");
    // The clause is left out when no definer is known or the server version does not support it;
    // an unknown version counts as 0.
    if (!Definer.isEmpty() && Database && TCObjectVersions::TriggerDefiners(ServerVersion(Database)))
        source += QStringLiteral(" DEFINER=") + DefinerSQL(*Database, Definer);
    source += QStringLiteral(" TRIGGER ") + Qualified(Name) + u' ';
    source += Timing == tmBefore ? QStringLiteral("BEFORE") : QStringLiteral("AFTER");
    source += u' ';
    switch (Event) {
    case teInsert:
        source += QStringLiteral("INSERT");
        break;
    case teUpdate:
        source += QStringLiteral("UPDATE");
        break;
    case teDelete:
        source += QStringLiteral("DELETE");
        break;
    }
    // Qualified even with a "." in its name: unqualified it would be looked for in the
    // session's current database.
    source += QStringLiteral(" ON ") + Qualified(TableName) + LineBreak;
    // Both servers take the place between FOR EACH ROW and the body.
    source += QStringLiteral("  FOR EACH ROW ") + (keepPlace ? PlaceClause() : QString()) + Stmt + u';' + LineBreak;
    return source;
}

void TCTrigger::ReadFromDataSet(const TMySQLQuery &row)
{
    const QString event = FieldText(row, QStringLiteral("EVENT_MANIPULATION")).toUpper();
    if (event == QLatin1String("INSERT"))
        Event = teInsert;
    else if (event == QLatin1String("UPDATE"))
        Event = teUpdate;
    else if (event == QLatin1String("DELETE"))
        Event = teDelete;
    Name = FieldText(row, QStringLiteral("TRIGGER_NAME"));
    Definer = FieldText(row, QStringLiteral("DEFINER"));
    Stmt = SQLTrimStmt(FieldText(row, QStringLiteral("ACTION_STATEMENT")));
    TableName = FieldText(row, QStringLiteral("EVENT_OBJECT_TABLE"));
    const QString timing = FieldText(row, QStringLiteral("ACTION_TIMING")).toUpper();
    if (timing == QLatin1String("BEFORE"))
        Timing = tmBefore;
    else if (timing == QLatin1String("AFTER"))
        Timing = tmAfter;
    bool ok = false;
    const int order = FieldText(row, QStringLiteral("ACTION_ORDER")).toInt(&ok);
    // A missing, unreadable or negative order becomes 0, which makes PlaceClause return nothing
    // and keeps this trigger from being picked as a sibling.
    ActionOrder = ok && order > 0 ? order : 0;
    Settings.Read(row);
}

void TCTrigger::Assign(const TCTrigger &source)
{
    Clear(source.Database);
    // Clear ignores a null database, so this assignment is what carries a null over from the
    // source.
    Database = source.Database;
    Name = source.Name;
    Definer = source.Definer;
    Source = source.Source;
    Event = source.Event;
    Stmt = source.Stmt;
    TableName = source.TableName;
    Timing = source.Timing;
    ActionOrder = source.ActionOrder;
    Settings = source.Settings;
    // Without it the copy's GetSource would build its text from the parts instead of using the
    // server's.
    create_ = source.create_;
}

} // namespace vx
