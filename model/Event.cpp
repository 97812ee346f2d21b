/*
 * Holds one scheduled event: its properties come from an information_schema row, its CREATE text
 * from SHOW CREATE EVENT when asked for. Both ways set the body, Stmt, and the one from the CREATE
 * text replaces the other because it keeps the escapes as written. The text is kept in Source, so
 * the server is asked again only when that is empty or a DROP is wanted.
 */
#include "model/Event.h"

#include "access/MySQLQuery.h"
#include "access/SQLUtils.h"
#include "model/Database.h"
#include "model/Routine.h"
#include "model/RowValues.h"
#include "model/SQLToken.h"

namespace vx {

namespace {

// The server quotes compound quantities ('1:30'); the model keeps them bare.
QString BareInterval(const QString &value)
{
    // Only a value with a quote at both ends is changed: '1:30' becomes 1:30, while 5 stays as it
    // is. The outer quotes go first, then doubled quotes inside become single ones.
    const QString text = value.trimmed();
    if (text.size() < 2 || text.front() != u'\'' || text.back() != u'\'')
        return text;
    QString bare = text.mid(1, text.size() - 2);
    bare.replace(QStringLiteral("''"), QStringLiteral("'"));
    return bare;
}

// The body of a CREATE EVENT text: what follows its DO; empty without one.
QString EventBody(const QString &text)
{
    TSQLCursor cursor(text);
    // Reading by tokens rather than searching the text means that letters "do" within a longer
    // word do not match. The first DO ends the search: "CREATE EVENT e ON SCHEDULE EVERY 1 DAY DO
    // DELETE FROM t" gives "DELETE FROM t".
    for (TSQLToken token = ReadToken(cursor); token.Kind != TSQLTokenKind::End; token = ReadToken(cursor))
        if (token.Kind == TSQLTokenKind::Word &&
            QStringView(text).mid(token.Start, token.End - token.Start).compare(QLatin1StringView("DO"),
                                                                                 Qt::CaseInsensitive) == 0) {
            cursor.Trim();
            return cursor.Rest().toString();
        }
    return {};
}

} // namespace

TCEvent::TCEvent(TCDatabase *database) : Database(database) { Clear(nullptr); }

TCEvent::~TCEvent() = default;

void TCEvent::Clear(TCDatabase *database)
{
    // Null keeps the present database, which the constructor relies on after setting it.
    if (database)
        Database = database;
    Name.clear();
    Source.clear();
    Comment.clear();
    Created = {};
    Definer.clear();
    Enabled = true;
    EndDateTime = {};
    EventType = etUnknown;
    ExecuteAt = {};
    IntervalType = itUnknown;
    IntervalValue.clear();
    Preserve = false;
    StartDateTime = {};
    Stmt.clear();
    Updated = {};
    Settings.Clear();
}

QString TCEvent::GetSource(bool dropBeforeCreate)
{
    // With a DROP wanted, the kept text is passed over and read anew.
    if (!Source.isEmpty() && !dropBeforeCreate)
        return Source;
    // Emptied before asking, so that a failed read leaves no outdated text behind.
    Source.clear();
    if (!Database || Name.isEmpty())
        return {};
    const QString qualified = Database->QualifiedName(Name);
    QString result;
    if (dropBeforeCreate)
        result = QStringLiteral("DROP EVENT IF EXISTS ") + qualified + QStringLiteral(";\r\n");
    TMySQLQuery query;
    if (Database->RunSQL(&query, QStringLiteral("SHOW CREATE EVENT ") + qualified + u';') && !query.Eof()) {
        // A null text leaves Source empty and keeps the body and settings already held.
        if (const TField *text = query.FindField(QStringLiteral("Create Event")); text && !text->IsNull()) {
            Source = StoredObjectText(text->AsString());
            Settings.Read(query);
            // information_schema gives the body with its escapes undone: the server's text
            // holds it as written.
            if (const QString body = EventBody(text->AsString()); !body.isEmpty())
                Stmt = body + u';';
        }
    }
    return result + Source;
}

// The source is not const because fetching its text may ask the server and change it. Its
// Settings, like its body, are refreshed by that read and so are copied after it.
void TCEvent::Assign(TCEvent &source)
{
    if (&source == this)
        return;
    // A source without a database leaves this event in its own.
    if (source.Database)
        Database = source.Database;
    Name = source.Name;
    Comment = source.Comment;
    Created = source.Created;
    Definer = source.Definer;
    Enabled = source.Enabled;
    EndDateTime = source.EndDateTime;
    EventType = source.EventType;
    ExecuteAt = source.ExecuteAt;
    IntervalType = source.IntervalType;
    IntervalValue = source.IntervalValue;
    Preserve = source.Preserve;
    StartDateTime = source.StartDateTime;
    Updated = source.Updated;
    Source = source.GetSourceText();
    // After the text is read: it gives the exact body.
    Stmt = source.Stmt;
    Settings = source.Settings;
}

// Source is not touched here: a CREATE text read earlier stays until Clear or a new read.
void TCEvent::ReadFromDataSet(const TMySQLQuery &row)
{
    const auto field = [&row](const char *name) { return row.FindField(QString::fromLatin1(name)); };
    Name = FieldText(field("EVENT_NAME"));
    Created = FieldDateTime(field("CREATED"));
    Comment = FieldText(field("EVENT_COMMENT"));
    Definer = FieldText(field("DEFINER"));
    // SLAVESIDE_DISABLED (an event that came from a primary) counts as disabled.
    Enabled = FieldText(field("STATUS")) == QLatin1String("ENABLED");
    StartDateTime = FieldDateTime(field("STARTS"));
    EndDateTime = FieldDateTime(field("ENDS"));
    EventType = StrToEventType(FieldText(field("EVENT_TYPE")));
    ExecuteAt = FieldDateTime(field("EXECUTE_AT"));
    IntervalType = StrToIntervalType(FieldText(field("INTERVAL_FIELD")));
    IntervalValue = BareInterval(FieldText(field("INTERVAL_VALUE")));
    Preserve = FieldText(field("ON_COMPLETION")) == QLatin1String("PRESERVE");
    // EVENT_BODY only names the language ("SQL"); the body itself is EVENT_DEFINITION.
    Stmt = SQLTrimStmt(FieldText(field("EVENT_DEFINITION"))).trimmed();
    // The body is kept with its closing semicolon, the form GetSource gives it too.
    if (!Stmt.endsWith(u';'))
        Stmt += u';';
    Updated = FieldDateTime(field("LAST_ALTERED"));
    Settings.Read(row);
}

} // namespace vx
