/*
 * Writes databases, tables, rows, views and stored programs as an SQL script. Execute first sorts
 * views and triggers into an order that can be loaded, then the base class runs the export and
 * PrepareObject fetches each object's source and its creation settings. FileHeader saves the
 * loading session's settings and sets the file's own, and FileFooter puts them back. TableHeader
 * builds the INSERT prefix and, through PrepareValues, decides how each column is written;
 * TableRecord relies on both, and TableFooter ends the open statement and commits. Foreign keys
 * are gathered in ForeignKeys during the tables and written by DatabaseFooter.
 */
#include "tools/ExportSQL.h"

#include "access/CodePage.h"
#include "access/DataSet.h"
#include "access/MySQLQuery.h"
#include "model/BaseTable.h"
#include "model/Charsets.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Engines.h"
#include "model/Event.h"
#include "model/Routine.h"
#include "model/Trigger.h"
#include "model/Variables.h"
#include "model/View.h"
#include "settings/Preferences.h"
#include "settings/Sessions.h"

#include <QStringDecoder>

#include <algorithm>

namespace vx {

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Every line end of a server text becomes CR LF, whatever the server sent; a line break inside
// a quoted name or string is part of it and stays. The loaders (the command-line client and our
// import) drop one CR before each LF, so every CR LF of the text is written CR CR LF: the text
// loads back byte for byte. Quotes are read as the text's own SQL mode reads them; comments
// hold no quotes.
QString WithCRLF(const QString &text, TSQLQuoting quoting)
{
    QString result;
    result.reserve(text.size() + text.size() / 16);
    const qsizetype n = text.size();
    char16_t quote = 0;
    // The state and the open quote are followed separately; the comment states are entered only
    // outside quotes, so a "#" inside a string is no comment, and an apostrophe inside a comment
    // opens no string.
    enum { Code, LineComment, BlockComment } state = Code;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        const char16_t next = i + 1 < n ? text.at(i + 1).unicode() : 0;
        // Tested before anything else, so the pair is handled alike in code, quotes and comments.
        // The extra CR is the one the loader takes away: CR LF is written CR CR LF and read back
        // as CR LF.
        if (c == u'\r' && next == u'\n') {
            result += QLatin1StringView("\r\r\n");
            ++i;
            if (state == LineComment)
                state = Code;
            continue;
        }
        if (c == u'\n') {
            // A lone LF in code becomes CR LF, of which the loader drops the CR again. Inside
            // quotes it stays a bare LF, since it is part of the value.
            result += quote ? QStringLiteral("\n") : CRLF;
            if (state == LineComment)
                state = Code;
            continue;
        }
        result += QChar(c);
        if (quote) {
            // The escaped character is copied along, so the quote in \' does not end the string. A
            // line end after the backslash is left for the next round, where the rules above deal
            // with it. A doubled quote needs no case of its own: it closes the string and opens it
            // again at once.
            if (c == u'\\' && quoting.Escapes(quote) && i + 1 < n && next != u'\n' && next != u'\r')
                result += text.at(++i);
            else if (c == quote)
                quote = 0;
        } else if (state == BlockComment) {
            if (c == u'*' && next == u'/') {
                result += QChar(next);
                ++i;
                state = Code;
            }
        } else if (state == Code) {
            if (c == u'`' || c == u'\'' || c == u'"') {
                quote = c;
            } else if (c == u'#' || (c == u'-' && next == u'-' && (i + 2 >= n || text.at(i + 2).unicode() <= 0x20))) {
                // Two dashes count as a comment only before a blank, a control character or the
                // end of the text, as MySQL reads them; "5--2" is arithmetic. The line end handled
                // above leads back to Code.
                state = LineComment;
            } else if (c == u'/' && next == u'*' && !QStringView(text).mid(i + 2, 1).startsWith(u'!') &&
                       !QStringView(text).mid(i + 2, 2).startsWith(u"M!")) {
                // Version comments hold code.
                result += QChar(next);
                ++i;
                state = BlockComment;
            }
        }
    }
    return result;
}

// The position behind the quoted run that opens at i: a doubled quote stands for one, and in
// strings a backslash escapes the next character.
qsizetype QuotedEnd(const QString &text, qsizetype i, bool escapes)
{
    // For `a``b`.c starting at 0 the answer is 6, the position of the dot: the doubled backtick is
    // stepped over as part of the name.
    const QChar quote = text.at(i);
    for (++i; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (escapes && c == u'\\')
            ++i;
        else if (c == quote && i + 1 < text.size() && text.at(i + 1) == quote)
            ++i;
        else if (c == quote)
            return i + 1;
    }
    // Reached when the quote never closes; the rest of the text then counts as quoted. A backslash
    // as last character also ends here.
    return text.size();
}

// A name in a "#" line: a line break in it would end the comment and run the rest as SQL.
QString CommentText(const QString &text)
{
    QString result = text;
    // Control characters and the Unicode line and paragraph separators each become one question
    // mark, so the length stays the same and the name stays on its line.
    for (QChar &c : result)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.unicode() == 0x2028 || c.unicode() == 0x2029)
            c = u'?';
    return result;
}

// What a string literal must escape, as the client library does.
char16_t EscapeOf(char16_t c)
{
    switch (c) {
    // The result is the letter to put behind the backslash. The character NUL gives the digit "0",
    // not the value 0, since 0 is the answer for "needs no escape".
    case 0: return u'0';
    case u'\n': return u'n';
    case u'\r': return u'r';
    case u'\\': return u'\\';
    case u'\'': return u'\'';
    case u'"': return u'"';
    case 0x1a: return u'Z';
    default: return 0;
    }
}

// Recognised by the Extra text, either in its short form beginning with AS or by the words
// GENERATED ALWAYS. A column marked DEFAULT_GENERATED does not match: it is an ordinary column
// whose default is an expression.
bool IsGenerated(const TCField &field)
{
    return field.Extra.startsWith(QLatin1String("AS "), Qt::CaseInsensitive) ||
           field.Extra.startsWith(QLatin1String("AS("), Qt::CaseInsensitive) ||
           field.Extra.contains(QLatin1String("GENERATED ALWAYS"), Qt::CaseInsensitive);
}

bool IsInvisible(const TCField &field)
{
    return field.Extra.contains(QLatin1String("INVISIBLE"), Qt::CaseInsensitive);
}

// Reads the first row of a statement's result as texts; empty when it gives none.
QStringList FirstRow(TCConnection &connection, const QString &sql)
{
    TMySQLQuery query;
    QStringList row;
    // A failed statement and a result without rows both give an empty list, so callers test for
    // that before reading an element.
    if (connection.RunSQL(&query, sql) && query.Active() && !query.Eof())
        for (const auto &field : query.Fields())
            row.append(field->AsString());
    return row;
}

} // namespace

TTExportSQL::TTExportSQL(TCConnection &connection, unsigned int codePage, const QString &fileName)
    : TTExport(connection, codePage, fileName)
{
}

TTExportSQL::~TTExportSQL() = default;

// The name goes into SET NAMES and must match the encoding of the file. The full UTF-8 set utf8mb4
// exists from server 5.5.3 on, here 50503; older servers get utf8. For other code pages the
// server's own character set is looked up, and the one from the time of connecting stands in if
// none is found.
QString TTExportSQL::FileCharset() const
{
    if (CodePage == CP_UTF8 || CodePage == CP_ACP)
        return Connection.ServerVersion >= 50503 ? QStringLiteral("utf8mb4") : QStringLiteral("utf8");
    if (TCCharset *charset = Connection.CharsetByCodePage(CodePage))
        return charset->Name;
    return Connection.CharsetAtConnect;
}

// The answer is asked once and kept; a negative value means not asked yet. SettingsAround is const
// and reads the stored value directly, so this must have run before, as it does in BeforeExecute
// and FileHeader.
bool TTExportSQL::TimeZoneKnown()
{
    if (timeZoneKnown_ < 0)
        timeZoneKnown_ = Connection.VariableByName(QStringLiteral("TIME_ZONE")) ? 1 : 0;
    return timeZoneKnown_ == 1;
}

// Sorting copies objects between places in DBObjects, whereas PrepareObject files settings under
// an object's address. The sorting therefore has to be finished before the base class starts;
// later it would tie settings to the wrong object.
void TTExportSQL::Execute()
{
    OrderViews();
    OrderTriggers();
    TTExport::Execute();
}

void TTExportSQL::OrderTriggers()
{
    // Each is created without a place among its siblings and so goes last: created in their
    // order, they get that order back. The siblings swap places; everything else stays.
    struct TFound {
        qsizetype Index;
        const TCTrigger *Trigger;
    };
    // Triggers the model does not know are left out here and so keep their place in the list.
    std::vector<TFound> found;
    for (qsizetype i = 0; i < qsizetype(DBObjects.size()); ++i) {
        const TTExportObject &object = DBObjects[size_t(i)];
        if (object.ObjectType != eoTrigger)
            continue;
        TCDatabase *database = Connection.DatabaseByName(object.DatabaseName);
        if (const TCTrigger *trigger = database ? database->TriggerByName(object.ObjectName) : nullptr)
            found.push_back({i, trigger});
    }
    // Two triggers compete for an order only when they stand in the same database, on the same
    // table, and fire at the same time for the same event.
    const auto siblings = [](const TCTrigger &a, const TCTrigger &b) {
        return a.Database == b.Database && a.TableName == b.TableName && a.Timing == b.Timing && a.Event == b.Event;
    };
    std::vector<bool> done(found.size(), false);
    for (size_t i = 0; i < found.size(); ++i) {
        if (done[i])
            continue;
        std::vector<size_t> group;
        // Collects the siblings of trigger i that are not yet taken. Starting at i keeps the group
        // in list order, so its places ascend, and done keeps a trigger from being handled again
        // when the outer loop reaches it.
        for (size_t j = i; j < found.size(); ++j)
            if (!done[j] && siblings(*found[i].Trigger, *found[j].Trigger)) {
                done[j] = true;
                group.push_back(j);
            }
        if (group.size() < 2)
            continue;
        std::vector<size_t> sorted = group;
        // The numbers are positions in found, not in DBObjects. Equal ActionOrder values keep the
        // order of the list.
        std::stable_sort(sorted.begin(), sorted.end(), [&](size_t a, size_t b) {
            return found[a].Trigger->ActionOrder < found[b].Trigger->ActionOrder;
        });
        // Copied out before anything is written back, since the places overlap. If places 2, 5 and
        // 7 hold siblings with orders 3, 1 and 2, place 2 receives order 1, place 5 order 2 and
        // place 7 order 3.
        std::vector<TTExportObject> objects;
        for (size_t k : sorted)
            objects.push_back(DBObjects[size_t(found[k].Index)]);
        for (size_t k = 0; k < group.size(); ++k)
            DBObjects[size_t(found[group[k]].Index)] = objects[k];
    }
}

void TTExportSQL::OrderViews()
{
    // A view must follow the exported views it reads. The server qualifies names of other
    // databases only: a view of the same database may be named either way.
    std::vector<qsizetype> viewSlots;
    // These run parallel to viewSlots: entry i in each describes the same view. A view that is not
    // found gets an empty text, which names no other view and so never has to wait.
    std::vector<QString> names, texts, databases;
    for (qsizetype i = 0; i < qsizetype(DBObjects.size()); ++i) {
        const TTExportObject &object = DBObjects[i];
        if (object.ObjectType != eoView)
            continue;
        viewSlots.push_back(i);
        TCDatabase *database = Connection.DatabaseByName(object.DatabaseName);
        TCTable *view = database ? database->TableByName(object.ObjectName) : nullptr;
        texts.push_back(view ? view->GetSourceText() : QString());
        // The quoted form is searched for, so `v1` is not found inside `v10`.
        names.push_back(Connection.EscapeIdentifier(object.ObjectName));
        databases.push_back(object.DatabaseName);
    }
    if (viewSlots.size() < 2)
        return;
    std::vector<qsizetype> order;
    std::vector<bool> placed(viewSlots.size(), false);
    // Each round places one view whose text names no view still waiting. For A, B, C where A reads
    // C, the rounds place B, then C, then A.
    while (order.size() < viewSlots.size()) {
        bool progress = false;
        for (size_t i = 0; i < viewSlots.size(); ++i) {
            if (placed[i])
                continue;
            bool ready = true;
            for (size_t j = 0; j < viewSlots.size() && ready; ++j)
                if (j != i && !placed[j] &&
                    (databases[i] == databases[j]
                         ? texts[i].contains(names[j])
                         : texts[i].contains(Connection.EscapeIdentifier(databases[j]) + u'.' + names[j])))
                    ready = false;
            if (ready) {
                placed[i] = true;
                order.push_back(qsizetype(i));
                progress = true;
                // Starting over from the front after each placement lets earlier views go as soon
                // as they can, which keeps the result close to the list's order.
                break;
            }
        }
        // Without this step the loop would never end on views that name each other. It places the
        // remaining ones all at once.
        if (!progress) // a cycle the server would refuse anyway: keep the list's order
            for (size_t i = 0; i < viewSlots.size(); ++i)
                if (!placed[i]) {
                    placed[i] = true;
                    order.push_back(qsizetype(i));
                }
    }
    // The sorted views are copied out first and then put back into the places that held views
    // before; objects of other types do not move.
    std::vector<TTExportObject> views;
    for (qsizetype index : order)
        views.push_back(DBObjects[viewSlots[index]]);
    for (size_t i = 0; i < viewSlots.size(); ++i)
        DBObjects[viewSlots[i]] = views[i];
}

void TTExportSQL::BeforeExecute()
{
    TTExport::BeforeExecute();
    // Rows are read in UTC, as the header tells the server that loads them.
    if (TimeZoneKnown()) {
        const QStringList row = FirstRow(Connection, QStringLiteral("SELECT @@SESSION.time_zone;"));
        // The time zone is changed only when the old value could be read, because AfterExecute
        // needs that value to restore it.
        if (!row.isEmpty()) {
            oldTimeZone_ = row.at(0);
            // Remembers whether the change succeeded, so that AfterExecute does not restore what
            // was never changed.
            timeZoneSet_ = Connection.ExecuteSQL(QStringLiteral("SET time_zone='+00:00';"));
        }
    }
}

// Gives the session its time zone back before the base class finishes. The flag is cleared first,
// so a second call does not send the statement again.
void TTExportSQL::AfterExecute()
{
    if (timeZoneSet_) {
        timeZoneSet_ = false;
        Connection.ExecuteSQL(QStringLiteral("SET time_zone=") + Connection.EscapeValue(oldTimeZone_) +
                              QLatin1Char(';'));
    }
    TTExport::AfterExecute();
}

// Fetches the source texts and, for views and stored programs, keeps the creation settings in
// stored_ under the object's address. SettingsAround looks them up by that address, so the same
// object must be passed on, not a copy.
void TTExportSQL::PrepareObject(TTExportObject &object)
{
    TCDatabase *database = Connection.DatabaseByName(object.DatabaseName);
    if (!database)
        return;
    // The server printed these texts under this session's mode.
    const TSQLQuoting session = Connection.SessionQuoting();
    if (CreateDatabase)
        object.DatabaseSource = WithCRLF(database->GetSource(DropBeforeCreate), session);
    // A database that is created anew needs no DROP of its objects.
    const bool drop = DropBeforeCreate && !CreateDatabase;
    // A stored program's body is the user's text, read under the program's own mode.
    const auto own = [&](const TCObjectSettings &settings) {
        // The mode decides whether a backslash escapes and what double quotes mean. A program
        // written under another mode than this session's would otherwise have its strings cut at
        // the wrong places. An unknown mode falls back to the session's.
        return settings.ModeKnown ? TSQLQuoting::FromSqlMode(settings.SqlMode) : session;
    };
    if (object.ObjectType == eoBaseTable) {
        if (auto *table = dynamic_cast<TCBaseTable *>(object.Table)) {
            // This call also fills ForeignKeySource, so the foreign keys can be written after the
            // tables. The next line converts that text and must stay behind this one.
            object.Source = WithCRLF(table->GetSource(drop, &object.ForeignKeySource), session);
            object.ForeignKeySource = WithCRLF(object.ForeignKeySource, session);
        }
    } else if (object.ObjectType == eoView) {
        if (auto *view = dynamic_cast<TCView *>(object.Table)) {
            object.Source = WithCRLF(view->GetSource(drop), session);
            stored_[&object] = view->Settings;
        }
    } else if (object.Routine) {
        // The DROP is written by the dump itself: a line end in the name must not cut it.
        object.Source = WithCRLF(object.Routine->GetSource(false), own(object.Routine->Settings));
        stored_[&object] = object.Routine->Settings;
    } else if (object.Event) {
        object.Source = WithCRLF(object.Event->GetSource(false), own(object.Event->Settings));
        stored_[&object] = object.Event->Settings;
    } else if (object.Trigger) {
        // The text carries no place among the trigger's siblings; the position in the file, set by
        // OrderTriggers, provides it.
        object.Source = WithCRLF(object.Trigger->CreateInOrderText(), own(object.Trigger->Settings));
        stored_[&object] = object.Trigger->Settings;
    }
}

// Lists the quoted columns an INSERT may give values for. The flag named tells that a plain INSERT
// without a column list would not match them. For a, a generated b, and c, the list is a, c and
// named is true.
QStringList TTExportSQL::InsertableColumns(TCBaseTable &table, bool &named) const
{
    QStringList names;
    named = false;
    if (TCFields *fields = table.GetFields())
        for (int i = 0; i < fields->GetCount(); ++i) {
            const TCField &field = *fields->GetField(i);
            if (IsGenerated(field)) {
                named = true;
                continue;
            }
            // The column stays in the list, but the server leaves invisible columns out of an
            // INSERT without names, so the names must be written.
            if (IsInvisible(field))
                named = true;
            names.append(table.Database->EscapeIdentifier(field.Name));
        }
    return names;
}

// Reads the columns in the order in which TableHeader names them, as both use InsertableColumns.
// Views, and tables whose field list is empty, are read with "*".
QString TTExportSQL::SelectColumns(TTExportObject &object)
{
    auto *table = dynamic_cast<TCBaseTable *>(object.Table);
    if (!table)
        return QStringLiteral("*");
    bool named;
    const QStringList names = InsertableColumns(*table, named);
    return names.isEmpty() ? QStringLiteral("*") : names.join(u',');
}

bool TTExportSQL::HasData(const TTExportObject &object) const
{
    const auto *table = object.ObjectType == eoBaseTable ? dynamic_cast<const TCBaseTable *>(object.Table) : nullptr;
    // A MERGE table holds no rows of its own; it shows those of its underlying tables, and
    // exporting them here would insert them twice when those tables are dumped too. A table with
    // no known engine counts as having rows.
    return Data && table && !(table->Engine && table->Engine->IsMerge());
}

// Drops the view's own database from qualified names, so the view can be created in whatever
// database is current: `shop`.`orders` becomes `orders` when the object belongs to shop.
QString TTExportSQL::WithoutDatabase(const TTExportObject &object, const QString &source) const
{
    // Only a quoted name of the database followed by "." goes; strings, comments and other
    // names stay as they are.
    const QString database = Connection.EscapeIdentifier(object.DatabaseName);
    QString result;
    result.reserve(source.size());
    const qsizetype n = source.size();
    qsizetype i = 0;
    // Copies the source from i up to end unchanged and goes on from there. The branches below only
    // decide how long the next untouched piece is.
    const auto skipTo = [&](qsizetype end) {
        result += QStringView(source).mid(i, end - i);
        i = end;
    };
    while (i < n) {
        const QChar c = source.at(i);
        if (c == u'`') {
            const qsizetype e = QuotedEnd(source, i, false);
            // The quoted run is compared as a whole, quotes included, and a dot must follow
            // directly. Name and dot are then passed over without being copied.
            if (e < n && source.at(e) == u'.' && QStringView(source).mid(i, e - i) == database) {
                i = e + 1;
                continue;
            }
            skipTo(e);
        } else if (c == u'\'' || c == u'"') {
            // The server wrote the view's text under this session's mode.
            skipTo(QuotedEnd(source, i, Connection.SessionQuoting().Escapes(c.unicode())));
        } else if (c == u'#' || (c == u'-' && i + 2 < n && source.at(i + 1) == u'-' && source.at(i + 2).isSpace())) {
            qsizetype e = i;
            while (e < n && source.at(e) != u'\n')
                ++e;
            // The line end is not part of the piece; it is copied by the next round.
            skipTo(e);
        } else if (c == u'/' && i + 2 < n && source.at(i + 1) == u'*' && source.at(i + 2) != u'!') {
            const qsizetype e = source.indexOf(QStringLiteral("*/"), i + 2);
            skipTo(e < 0 ? n : e + 2);
        } else {
            skipTo(i + 1);
        }
    }
    return result;
}

// The loading session's values are saved in user variables before anything is changed, and
// FileFooter restores from the same names. A setting added here needs its counterpart there, under
// the same condition.
void TTExportSQL::FileHeader(QString &text)
{
    // The connection returns to the character set it began with before the export goes on, in case
    // it was changed since.
    if (!Connection.CharsetAtConnect.isEmpty() && Connection.Charset() != Connection.CharsetAtConnect)
        Connection.SetCharset(Connection.CharsetAtConnect);
    // Only a null text asks for the version from the preferences; a text that is set but empty is
    // taken as it is.
    QString version = VersionStr;
    if (version.isNull() && Connection.Session() && Connection.Session()->Owner())
        version = Connection.Session()->Owner()->Preferences().GetVersionStr();
    const bool timeZone = TimeZoneKnown();

    text += QStringLiteral("# Vellomarix ") + CommentText(version) + CRLF;
    text += CRLF;
    text += QStringLiteral("/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;") + CRLF;
    text += QStringLiteral("/*!40101 SET @OLD_CHARACTER_SET_RESULTS=@@CHARACTER_SET_RESULTS */;") + CRLF;
    text += QStringLiteral("/*!40101 SET @OLD_COLLATION_CONNECTION=@@COLLATION_CONNECTION */;") + CRLF;
    if (timeZone)
        text += QStringLiteral("/*!40103 SET @OLD_TIME_ZONE=@@TIME_ZONE */;") + CRLF;
    if (DisableKeys) {
        text += QStringLiteral("/*!40014 SET @OLD_UNIQUE_CHECKS=@@UNIQUE_CHECKS, UNIQUE_CHECKS=0 */;") + CRLF;
        text += QStringLiteral("/*!40014 SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0 */;") +
                CRLF;
    }
    text += QStringLiteral("/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE */;") + CRLF;
    text += QStringLiteral("/*!40111 SET @OLD_SQL_NOTES=@@SQL_NOTES */;") + CRLF;
    // Each table's rows commit once, not row by row.
    text += QStringLiteral("SET @OLD_AUTOCOMMIT=@@AUTOCOMMIT, AUTOCOMMIT=0;") + CRLF;
    text += CRLF;
    // This and the mode set next decide how the loading server reads the rest. That mode replaces
    // the whole list, so NO_BACKSLASH_ESCAPES is off and the backslash escapes written by
    // TableRecord are understood.
    text += QStringLiteral("/*!40101 SET NAMES ") + FileCharset() + QStringLiteral(" */;") + CRLF;
    // A row holding 0 in an AUTO_INCREMENT column keeps it.
    text += QStringLiteral("/*!40101 SET SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;") + CRLF;
    if (timeZone)
        text += QStringLiteral("/*!40103 SET TIME_ZONE='+00:00' */;") + CRLF;
    if (DisableKeys) {
        text += QStringLiteral("/*!40014 SET UNIQUE_CHECKS=0 */;") + CRLF;
        text += QStringLiteral("/*!40014 SET FOREIGN_KEY_CHECKS=0 */;") + CRLF;
    }
}

// Undoes FileHeader from the saved variables. The time zone and key check lines depend on the same
// tests as there; a restore without its save would read a variable that was never set.
void TTExportSQL::FileFooter(QString &text)
{
    text += CRLF;
    text += QStringLiteral("/*!40101 SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT */;") + CRLF;
    text += QStringLiteral("/*!40101 SET CHARACTER_SET_RESULTS=@OLD_CHARACTER_SET_RESULTS */;") + CRLF;
    text += QStringLiteral("/*!40101 SET COLLATION_CONNECTION=@OLD_COLLATION_CONNECTION */;") + CRLF;
    if (TimeZoneKnown())
        text += QStringLiteral("/*!40103 SET TIME_ZONE=@OLD_TIME_ZONE */;") + CRLF;
    if (DisableKeys) {
        text += QStringLiteral("/*!40014 SET UNIQUE_CHECKS=@OLD_UNIQUE_CHECKS */;") + CRLF;
        text += QStringLiteral("/*!40014 SET FOREIGN_KEY_CHECKS=@OLD_FOREIGN_KEY_CHECKS */;") + CRLF;
    }
    text += QStringLiteral("/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;") + CRLF;
    text += QStringLiteral("/*!40111 SET SQL_NOTES=@OLD_SQL_NOTES */;") + CRLF;
    text += QStringLiteral("SET AUTOCOMMIT=@OLD_AUTOCOMMIT;") + CRLF;
}

// Writes the comment block and selects the database. For an object the name comes from the object;
// for a grid it comes from the origin of the first column, then from the query, then from the
// connection, until one is not empty.
void TTExportSQL::DatabaseHeader(TDataSet *dataSet, TTExportObject *object, QString &text)
{
    QString databaseName;
    if (object)
        databaseName = object->DatabaseName;
    else if (auto *query = dynamic_cast<TMySQLQuery *>(dataSet)) {
        TWideFieldInfo info;
        if (query->FieldCount() > 0 && query->GetFieldInfo(*query->Fields().front(), info))
            databaseName = info.DatabaseName;
        if (databaseName.isEmpty())
            databaseName = query->DatabaseName;
    }
    if (databaseName.isEmpty())
        databaseName = Connection.DatabaseName();

    if (IncludeComments) {
        text += CRLF;
        QString host = Connection.Session() ? Connection.Session()->Connection->Host : Connection.Host;
        const int port = Connection.Session() ? Connection.Session()->Connection->Port : Connection.Port;
        text += QStringLiteral("# Host: ") + CommentText(host);
        // The port is named only when it differs from 3306, the MySQL default.
        if (port != 3306)
            text += u':' + QString::number(port);
        if (!databaseName.isEmpty())
            text += QStringLiteral("    Database: ") + CommentText(databaseName);
        text += CRLF;
        text += QStringLiteral("# ") + QString(54, u'-') + CRLF;
        text += QStringLiteral("# Server version ") + CommentText(Connection.ServerVersionStr) + CRLF;
    }
    if ((UseDatabase || CreateDatabase) && !databaseName.isEmpty()) {
        text += CRLF;
        // Views and routines come after the tables of every database: a database's header then
        // comes again, and a second CREATE (after DROP) would lose its tables.
        if (CreateDatabase && object && !object->DatabaseSource.isEmpty() &&
            !createdDatabases_.contains(databaseName)) {
            // Recorded before the text goes out, so a later header for the same database writes
            // USE alone.
            createdDatabases_.insert(databaseName);
            text += object->DatabaseSource + CRLF;
        }
        text += QStringLiteral("USE ") + Connection.EscapeIdentifier(databaseName) + u';' + CRLF;
    }
}

// Foreign keys come after the tables, so a reference to a table created further down finds it. The
// text is cleared at once, so a later footer does not write the same keys again.
void TTExportSQL::DatabaseFooter(TDataSet *, TTExportObject *, QString &text)
{
    if (!ForeignKeys.isEmpty()) {
        text += ForeignKeys + CRLF;
        ForeignKeys.clear();
    }
}

// Writes the structure and prepares the rows. An empty insertPrefix_ means that no rows are
// wanted, and TableRecord then writes nothing; every early return before the prefix is built
// therefore also switches the rows off.
void TTExportSQL::TableHeader(TDataSet *dataSet, const std::vector<TField *> &fields, TTExportObject *object,
                              QString &text)
{
    insertPrefix_.clear();
    InsertFields.clear();
    if (!object) {
        // A grid over the rows of one table: the table and the columns from the fields' origin.
        auto *query = dynamic_cast<TMySQLQuery *>(dataSet);
        TWideFieldInfo info;
        // The first field stands for the whole grid. When it has no table of origin, as with a
        // computed value, there is no name to insert into and nothing is written.
        if (!query || fields.empty() || !query->GetFieldInfo(*fields.front(), info) || info.TableName.isEmpty())
            return;
        QStringList names;
        for (TField *field : fields) {
            TWideFieldInfo column;
            query->GetFieldInfo(*field, column);
            // A column takes its original name, so that an alias in the SELECT does not end up in
            // the INSERT; the field name is used when no original one is known.
            names.append(Connection.EscapeIdentifier(column.OriginalFieldName.isEmpty() ? field->FieldName
                                                                                         : column.OriginalFieldName));
        }
        InsertFields = names.join(u',');
        insertPrefix_ = (UpdateData ? QStringLiteral("REPLACE INTO ") : QStringLiteral("INSERT INTO ")) +
                        Connection.EscapeIdentifier(info.TableName) + QStringLiteral(" (") + InsertFields +
                        QStringLiteral(") VALUES ");
        // Rows of a grid are written as one complete statement each, not gathered into larger
        // ones.
        grouped_ = false;
        statementSize_ = 0;
        PrepareValues(*dataSet, fields);
        return;
    }

    const QString name = CommentText(object->ObjectName);
    const QString quoted = Connection.EscapeIdentifier(object->ObjectName);
    if (Structure) {
        if (IncludeComments) {
            text += CRLF + u'#' + CRLF;
            text += (object->ObjectType == eoView ? QStringLiteral("# View structure for view ")
                                                  : QStringLiteral("# Table structure for table ")) +
                    name + CRLF;
            text += u'#' + CRLF + CRLF;
        }
        if (object->ObjectType == eoView) {
            QString before, after;
            // The view's text ends with a plain semicolon, so the settings around it use the same,
            // unlike stored programs with their own delimiter.
            SettingsAround(*object, QStringLiteral(";"), before, after);
            text += before + WithoutDatabase(*object, object->Source) + CRLF + after;
        } else {
            text += object->Source + CRLF;
        }
        // Only gathered here; DatabaseFooter writes it.
        if (!object->ForeignKeySource.isEmpty()) {
            if (IncludeComments)
                ForeignKeys += CRLF + u'#' + CRLF + QStringLiteral("#  Foreign keys for table ") + name + CRLF +
                               u'#' + CRLF;
            ForeignKeys += CRLF + object->ForeignKeySource + CRLF;
        }
    }
    if (!HasData(*object)) {
        text += CRLF;
        return;
    }
    if (IncludeComments)
        text += CRLF + u'#' + CRLF + QStringLiteral("# Dumping data for table ") + name + CRLF + u'#' + CRLF;
    if (LockTables)
        text += CRLF + QStringLiteral("LOCK TABLES ") + quoted + QStringLiteral(" WRITE;") + CRLF;
    if (DisableKeys)
        text += CRLF + QStringLiteral("/*!40000 ALTER TABLE ") + quoted + QStringLiteral(" DISABLE KEYS */;") + CRLF;
    text += CRLF;
    // Without a data set there are no rows, but the lock and key lines above stand. TableFooter
    // writes their counterparts by the same HasData test, so they still pair up.
    if (!dataSet)
        return;
    bool named = false;
    // HasData has already found by dynamic_cast that this is a base table, so the static_cast
    // holds.
    QStringList names = InsertableColumns(*static_cast<TCBaseTable *>(object->Table), named);
    // Without a list, the server matches values to its visible columns by position, which fails as
    // soon as a generated or invisible column is present. Otherwise names are written only on
    // request.
    if (FullInsert || named) {
        // The columns the SELECT read, in its order.
        names = names.mid(0, dataSet->FieldCount());
        InsertFields = names.join(u',');
    }
    insertPrefix_ = (UpdateData ? QStringLiteral("REPLACE INTO ") : QStringLiteral("INSERT INTO ")) + quoted;
    if (!InsertFields.isEmpty())
        insertPrefix_ += QStringLiteral(" (") + InsertFields + u')';
    insertPrefix_ += QStringLiteral(" VALUES ");
    // A table's rows go in multi-row statements, in one transaction.
    grouped_ = true;
    // 0 means that no statement is open, so the next row begins with the prefix.
    statementSize_ = 0;
    PrepareValues(*dataSet, fields);
}

// Decides once per result how each column is written, so that TableRecord only has to switch on
// the kind for each value. The two lists are parallel to fields and stay valid until the next
// call.
void TTExportSQL::PrepareValues(TDataSet &dataSet, const std::vector<TField *> &fields)
{
    kinds_.assign(fields.size(), vkText);
    codePages_.assign(fields.size(), 0);
    auto *query = dynamic_cast<TMySQLQuery *>(&dataSet);
    for (size_t i = 0; i < fields.size(); ++i) {
        const TField &field = *fields[i];
        // The low 16 bits of Tag carry the column's code page, the higher ones flags. 0 means that
        // no code page is given, and the value is then read through AsString.
        const unsigned codePage = field.Tag & 0xffff;
        codePages_[i] = codePage;
        TValueKind kind = codePage == CP_UTF8 ? vkUtf8Text : vkText;
        if (field.Tag & ffBitField)
            kind = vkBit;
        else if (field.Tag & (ffBinaryField | ffGeometryField))
            kind = vkHex;
        else if (IsNumberField(field))
            kind = vkNumber;
        else if (IsTimeField(field))
            kind = vkTime; // the server's own text, never the user's date format
        // What the server says of the column overrides the choice made from the field. FieldNo
        // counts from 1, hence the subtraction; a field with number 0 has no column to ask about.
        if (query && field.FieldNo > 0) {
            const MYSQL_FIELD column = query->ColumnDescription(field.FieldNo - 1);
            if (column.type == MYSQL_TYPE_NULL)
                kind = vkNull;
            else if (column.type == MYSQL_TYPE_BIT)
                kind = vkBit;
            else if (column.type == MYSQL_TYPE_GEOMETRY)
                kind = vkHex;
            // Short binary strings come as string fields: their bytes are no text either.
            else if (column.charsetnr == 63 &&
                     (column.type == MYSQL_TYPE_STRING || column.type == MYSQL_TYPE_VAR_STRING ||
                      column.type == MYSQL_TYPE_BLOB ||
                      column.type == MYSQL_TYPE_TINY_BLOB || column.type == MYSQL_TYPE_MEDIUM_BLOB ||
                      column.type == MYSQL_TYPE_LONG_BLOB))
                kind = vkHex;
        }
        kinds_[i] = kind;
    }
}

// Writes one row straight from the stored bytes. For three rows of a table the pieces are the
// prefix with (1), then ,(2) and ,(3); the semicolon comes when the statement is large enough or
// from TableFooter.
void TTExportSQL::TableRecord(TDataSet &dataSet, const std::vector<TField *> &fields, TTExportObject *,
                              QString &text)
{
    if (insertPrefix_.isEmpty())
        return;
    static const char16_t kHex[] = u"0123456789ABCDEF";
    // Stateless, so an incomplete sequence at the end of one value is not carried into the next.
    // One decoder per thread saves setting it up for each row.
    thread_local QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);

    // One allocation per row: room for a row like the last one.
    text.reserve(lastRecordSize_ + 64);
    if (statementSize_ > 0)
        text += u',';
    else
        text += insertPrefix_;
    text += u'(';
    const TRecordId record = dataSet.CurrentRecord();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i)
            text += u',';
        QByteArrayView bytes;
        // No data means NULL, whatever the column's kind. An empty value does not end here; it is
        // written according to its kind.
        if (!dataSet.GetFieldData(*fields[i], record, bytes)) {
            text += QLatin1String("NULL");
            continue;
        }
        const auto *p = reinterpret_cast<const uchar *>(bytes.data());
        const qsizetype n = bytes.size();
        switch (kinds_[i]) {
        case vkNull:
            text += QLatin1String("NULL");
            break;
        // The server's digits go out unquoted and unconverted, so no precision is lost on the way.
        case vkNumber:
            text += QLatin1String(bytes.data(), n);
            break;
        case vkTime:
            text += u'\'';
            text += QLatin1String(bytes.data(), n);
            text += u'\'';
            break;
        case vkHex: {
            // A bare 0x without digits is no valid literal, so an empty value is written as an
            // empty string.
            if (n == 0) {
                text += QLatin1String("''");
                break;
            }
            // Two characters for 0x and two per byte: the bytes 0A FF take 6 and give 0x0AFF.
            // Sizing the text once and filling it through a pointer avoids an append per digit.
            const qsizetype at = text.size();
            text.resize(at + 2 + 2 * n);
            QChar *out = text.data() + at;
            *out++ = u'0';
            *out++ = u'x';
            for (qsizetype k = 0; k < n; ++k) {
                *out++ = kHex[p[k] >> 4];
                *out++ = kHex[p[k] & 15];
            }
            break;
        }
        case vkBit: {
            // The bits of the value, big-endian, without leading zeros (at least one).
            const qsizetype at = text.size();
            // Room for b, two quotes, 8 digits per byte, and one more for the single zero of a
            // value without bits. The byte 05 gives b'101'; the unused rest is cut off below.
            text.resize(at + 3 + 8 * n + 1);
            QChar *out = text.data() + at;
            *out++ = u'b';
            *out++ = u'\'';
            bool started = false;
            for (qsizetype k = 0; k < n; ++k)
                for (int bit = 7; bit >= 0; --bit) {
                    const bool set = (p[k] >> bit) & 1;
                    if (set || started) {
                        *out++ = set ? u'1' : u'0';
                        started = true;
                    }
                }
            if (!started)
                *out++ = u'0';
            *out++ = u'\'';
            text.resize(out - text.constData());
            break;
        }
        case vkUtf8Text: {
            // Decoded straight into the record: a UTF-8 byte never gives more than one UTF-16
            // unit, an escape two.
            const qsizetype at = text.size();
            text.resize(at + 2 + 2 * n);
            QChar *out = text.data() + at;
            *out++ = u'\'';
            qsizetype k = 0;
            while (k < n) {
                const uchar c = p[k];
                // Bytes below 80 hex never occur inside a multi-byte UTF-8 character, so testing
                // single bytes for an escape cannot hit the middle of one.
                if (c < 0x80) {
                    if (const char16_t escape = EscapeOf(c)) {
                        *out++ = u'\\';
                        *out++ = escape;
                    } else {
                        *out++ = QChar(c);
                    }
                    ++k;
                    continue;
                }
                // A run of bytes from 80 hex up is decoded in one call, so its characters are
                // never split. Three bytes of a euro sign give one unit, four bytes of an emoji
                // two.
                qsizetype end = k + 1;
                while (end < n && p[end] >= 0x80)
                    ++end;
                out = utf8.appendToBuffer(out, QByteArrayView(p + k, end - k));
                k = end;
            }
            *out++ = u'\'';
            // Cuts the text to what was really written. The room set aside assumed that every byte
            // needs an escape, so it is usually too large.
            text.resize(out - text.constData());
            break;
        }
        case vkText: {
            // Other encodings are decoded first and escaped afterwards. Escaping the raw bytes
            // could break characters in encodings where a second byte may have the value of a
            // backslash.
            const QString value = codePages_[i] ? CodePage::Decode(bytes, codePages_[i]) : fields[i]->AsString(record);
            const qsizetype at = text.size();
            text.resize(at + 2 + 2 * value.size());
            QChar *out = text.data() + at;
            *out++ = u'\'';
            for (const QChar c : value) {
                if (const char16_t escape = c.unicode() < 0x80 ? EscapeOf(c.unicode()) : 0) {
                    *out++ = u'\\';
                    *out++ = escape;
                } else {
                    *out++ = c;
                }
            }
            *out++ = u'\'';
            text.resize(out - text.constData());
            break;
        }
        }
    }
    text += u')';
    rowsWritten_ = true;
    // Adds the length of the whole text, so the count is right when the text passed in holds this
    // record alone. It is measured in UTF-16 units, not in bytes of the file.
    statementSize_ += text.size();
    // Tested after the row is written, so a statement can exceed MaxStatementSize by its last row,
    // and a single large row is never split.
    if (!grouped_ || statementSize_ >= MaxStatementSize) {
        text += QLatin1String(";\r\n");
        statementSize_ = 0;
    }
    lastRecordSize_ = text.size();
}

// Closes what TableHeader and TableRecord left open, in this order: the statement, the
// transaction, the keys, the lock.
void TTExportSQL::TableFooter(TDataSet *, TTExportObject *object, QString &text)
{
    insertPrefix_.clear();
    // Above 0 only while a grouped statement still lacks its semicolon; TableRecord sets it back
    // to 0 whenever it ends one itself.
    if (statementSize_ > 0)
        text += QLatin1String(";\r\n");
    statementSize_ = 0;
    grouped_ = false;
    // The file header turns AUTOCOMMIT off, so the rows need this to be kept. A table without rows
    // gets no COMMIT.
    if (rowsWritten_)
        text += QStringLiteral("COMMIT;") + CRLF;
    rowsWritten_ = false;
    if (!object || !HasData(*object))
        return;
    const QString quoted = Connection.EscapeIdentifier(object->ObjectName);
    if (DisableKeys)
        text += CRLF + QStringLiteral("/*!40000 ALTER TABLE ") + quoted + QStringLiteral(" ENABLE KEYS */;") + CRLF;
    if (LockTables)
        text += CRLF + QStringLiteral("UNLOCK TABLES;") + CRLF;
}

// Gives the statements that recreate an object's creation settings, and those that lead back to
// the file's own. The terminator applies to the first group only: for stored programs that group
// stands between the DELIMITER lines, and the second one follows after the normal delimiter is
// back.
void TTExportSQL::SettingsAround(const TTExportObject &object, const QString &terminator, QString &before,
                                 QString &after) const
{
    const auto found = stored_.find(&object);
    if (found == stored_.end() || !found->second.Known)
        return;
    const TCObjectSettings &settings = found->second;
    if (settings.ModeKnown) {
        before += QStringLiteral("/*!40101 SET SQL_MODE=") + Connection.EscapeValue(settings.SqlMode) +
                  QStringLiteral(" */") + terminator + CRLF;
        // The value is the one FileHeader set, not the loading session's old mode, so the rest of
        // the file is read as before.
        after += QStringLiteral("/*!40101 SET SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;") + CRLF;
    }
    // The file has one encoding: a text beyond ASCII keeps its meaning only in the file's own
    // character set, and is then created under that.
    const auto utf8 = [](const QString &name) { return name.startsWith(QLatin1String("utf8"), Qt::CaseInsensitive); };
    const QString file = FileCharset();
    // The utf8 variants count as one encoding, so an object made under utf8 keeps that setting in
    // a utf8mb4 file.
    const bool sameEncoding = settings.CharsetClient.compare(file, Qt::CaseInsensitive) == 0 ||
                              (utf8(settings.CharsetClient) && utf8(file));
    const bool ascii = std::all_of(object.Source.cbegin(), object.Source.cend(),
                                   [](QChar c) { return c.unicode() < 0x80; });
    // If an object made under latin1 holds an é and the file is utf8mb4, naming latin1 would make
    // the server misread the é's two bytes as two characters; the line is then left out. With a
    // pure ASCII body it is written.
    if (!settings.CharsetClient.isEmpty() && (sameEncoding || ascii)) {
        before += QStringLiteral("/*!50003 SET @OLD_OBJECT_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT, "
                                 "@OLD_OBJECT_COLLATION_CONNECTION=@@COLLATION_CONNECTION, CHARACTER_SET_CLIENT=") +
                  Connection.EscapeValue(settings.CharsetClient);
        if (!settings.CollationConnection.isEmpty())
            before += QStringLiteral(", COLLATION_CONNECTION=") + Connection.EscapeValue(settings.CollationConnection);
        before += QStringLiteral(" */") + terminator + CRLF;
        after += QStringLiteral("/*!50003 SET CHARACTER_SET_CLIENT=@OLD_OBJECT_CHARACTER_SET_CLIENT, "
                                "COLLATION_CONNECTION=@OLD_OBJECT_COLLATION_CONNECTION */;") +
                 CRLF;
    }
    // Only where the server has the variable, as for the time zone lines of the file header, and
    // the zone goes back to the UTC set there.
    if (!settings.TimeZone.isEmpty() && timeZoneKnown_ == 1) {
        before += QStringLiteral("/*!40103 SET TIME_ZONE=") + Connection.EscapeValue(settings.TimeZone) +
                  QStringLiteral(" */") + terminator + CRLF;
        after += QStringLiteral("/*!40103 SET TIME_ZONE='+00:00' */;") + CRLF;
    }
}

// Frames routines, events and triggers alike. The kind serves twice, as it is in the comment and
// in capitals in the DROP statement.
void TTExportSQL::StoredObjectSource(TTExportObject &object, const QString &kind, QString &text)
{
    if (IncludeComments)
        text += CRLF + u'#' + CRLF + QStringLiteral("# Source for ") + kind + u' ' + CommentText(object.ObjectName) +
                CRLF + u'#' + CRLF;
    text += CRLF;

    // The body holds ";": each statement ends in ";;" between DELIMITER lines. The server's
    // text goes as it is: the body is the user's, byte for byte.
    QString source = object.Source;
    while (!source.isEmpty() && source.back().isSpace())
        source.chop(1);
    // Trailing blanks are gone by now, so a final semicolon is really the last character. It is
    // removed because the delimiter follows: "END;" would otherwise become "END;;;", leaving a
    // stray semicolon behind.
    if (source.endsWith(u';'))
        source.chop(1);
    QString before, after;
    SettingsAround(object, QStringLiteral(";;"), before, after);
    // The settings come after the delimiter line because they end in ";;" too, and before the DROP
    // and CREATE, so that the server stores them with the object.
    text += QStringLiteral("DELIMITER ;;") + CRLF + before;
    // A dump also loads where the object is missing.
    if (DropBeforeCreate && !CreateDatabase)
        text += WithCRLF(QStringLiteral("DROP ") + kind.toUpper() + QStringLiteral(" IF EXISTS ") +
                             Connection.EscapeIdentifier(object.ObjectName),
                         {}) +
                QStringLiteral(";;") + CRLF;
    if (!source.isEmpty())
        text += source + QStringLiteral(";;") + CRLF;
    // The normal delimiter has to be back first, as the closing settings end in a single
    // semicolon.
    text += QStringLiteral("DELIMITER ;") + CRLF + after;
}

// Any type other than a function is written as a procedure, so callers should pass nothing but
// routines.
void TTExportSQL::RoutineSource(TTExportObject &object, QString &text)
{
    StoredObjectSource(object, object.ObjectType == eoFunction ? QStringLiteral("function")
                                                               : QStringLiteral("procedure"),
                       text);
}

void TTExportSQL::EventSource(TTExportObject &object, QString &text)
{
    StoredObjectSource(object, QStringLiteral("event"), text);
}

void TTExportSQL::TriggerSource(TTExportObject &object, QString &text)
{
    StoredObjectSource(object, QStringLiteral("trigger"), text);
}

} // namespace vx
