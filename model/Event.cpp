#include "model/Event.h"

#include "access/MySQLQuery.h"
#include "access/SQLUtils.h"
#include "model/Database.h"
#include "model/Routine.h"

namespace vx {

namespace {

QString Text(const TField *field) { return field ? field->AsString() : QString(); }

// "YYYY-MM-DD HH:MM:SS" as the server sends it (the raw bytes: the field's text follows the
// user's formats); NULL and the zero date are no time.
QDateTime DateTime(const TField *field)
{
    if (!field || field->IsNull())
        return {};
    const std::optional<QByteArray> bytes = field->Bytes();
    if (!bytes || bytes->size() < 19)
        return {};
    const QString text = QString::fromLatin1(bytes->left(19));
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11, 8), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

// The server quotes compound quantities ('1:30'); the model keeps them bare.
QString BareInterval(const QString &value)
{
    const QString text = value.trimmed();
    if (text.size() < 2 || text.front() != u'\'' || text.back() != u'\'')
        return text;
    QString bare = text.mid(1, text.size() - 2);
    bare.replace(QStringLiteral("''"), QStringLiteral("'"));
    return bare;
}

} // namespace

TCEvent::TCEvent(TCDatabase *database) : Database(database) { Clear(nullptr); }

TCEvent::~TCEvent() = default;

void TCEvent::Clear(TCDatabase *database)
{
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
}

QString TCEvent::GetSource(bool dropBeforeCreate)
{
    if (!Source.isEmpty() && !dropBeforeCreate)
        return Source;
    Source.clear();
    if (!Database || Name.isEmpty())
        return {};
    const QString qualified = Database->QualifiedName(Name);
    QString result;
    if (dropBeforeCreate)
        result = QStringLiteral("DROP EVENT IF EXISTS ") + qualified + QStringLiteral(";\r\n");
    TMySQLQuery query;
    if (Database->RunSQL(&query, QStringLiteral("SHOW CREATE EVENT ") + qualified + u';') && !query.Eof()) {
        if (const TField *text = query.FindField(QStringLiteral("Create Event")); text && !text->IsNull())
            Source = StoredObjectText(text->AsString());
    }
    return result + Source;
}

void TCEvent::Assign(TCEvent &source)
{
    if (&source == this)
        return;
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
    Stmt = source.Stmt;
    Updated = source.Updated;
    Source = source.GetSourceText();
}

void TCEvent::ReadFromDataSet(const TMySQLQuery &row)
{
    const auto field = [&row](const char *name) { return row.FindField(QString::fromLatin1(name)); };
    Name = Text(field("EVENT_NAME"));
    Created = DateTime(field("CREATED"));
    Comment = Text(field("EVENT_COMMENT"));
    Definer = Text(field("DEFINER"));
    // SLAVESIDE_DISABLED (an event that came from a primary) counts as disabled.
    Enabled = Text(field("STATUS")) == QLatin1String("ENABLED");
    StartDateTime = DateTime(field("STARTS"));
    EndDateTime = DateTime(field("ENDS"));
    EventType = StrToEventType(Text(field("EVENT_TYPE")));
    ExecuteAt = DateTime(field("EXECUTE_AT"));
    IntervalType = StrToIntervalType(Text(field("INTERVAL_FIELD")));
    IntervalValue = BareInterval(Text(field("INTERVAL_VALUE")));
    Preserve = Text(field("ON_COMPLETION")) == QLatin1String("PRESERVE");
    // EVENT_BODY only names the language ("SQL"); the body itself is EVENT_DEFINITION.
    Stmt = SQLTrimStmt(Text(field("EVENT_DEFINITION"))).trimmed();
    if (!Stmt.endsWith(u';'))
        Stmt += u';';
    Updated = DateTime(field("LAST_ALTERED"));
}

} // namespace vx
