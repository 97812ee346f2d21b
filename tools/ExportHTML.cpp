/*
 * Appends exported objects, rows and key information to the caller's string as HTML text. The
 * constructor settles font, language texts and version from the session's preferences or from
 * built-in defaults, and FileHeader writes font and version into the document head together with
 * the style classes that later methods refer to. For a table, TableHeader writes the headings,
 * calls StructureTables where structure is wanted, and opens the data table that TableRecord fills
 * and TableFooter closes. TableHeader also notes in primary_ and unique_ which columns belong to a
 * key; TableRecord reads these by column position, so it needs the same field list, after
 * TableHeader has run.
 */
#include "tools/ExportHTML.h"

#include "access/DataSet.h"
#include "access/MySQLQuery.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/View.h"
#include "settings/Language.h"
#include "settings/Preferences.h"
#include "settings/Session.h"
#include "settings/Sessions.h"
#include "settings/Version.h"
#include "tools/ToolsHelpers.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

const QString CRLF = QStringLiteral("\r\n");
// Already markup, so it must not go through Escape, which would turn its "&" into "&amp;" and show
// the entity's letters in the cell.
const QString Blank = QStringLiteral("&nbsp;");

// Null when the connection has no session or the session has no owner. The constructor tests for
// that and then uses its own defaults.
TPPreferences *SessionPreferences(TCConnection &connection)
{
    TSSession *session = connection.Session();
    return session && session->Owner() ? &session->Owner()->Preferences() : nullptr;
}

// The same field in a key list of the result.
std::vector<bool> Marks(const std::vector<TField *> &fields, const std::vector<TField *> &keyFields)
{
    std::vector<bool> marks;
    marks.reserve(fields.size());
    // Fields are compared by pointer, so both lists must come from the same data set. The answer
    // is parallel to the exported fields: for fields id, name, mail and the key list holding id
    // alone it is true, false, false.
    for (TField *field : fields)
        marks.push_back(std::find(keyFields.begin(), keyFields.end(), field) != keyFields.end());
    return marks;
}

} // namespace

// Fills the public hooks and font values with defaults that a caller may replace before the export
// runs. The lambdas keep the preferences pointer and this object's address, so the preferences
// must outlive the export, and the object must stay where it was built.
TTExportHTML::TTExportHTML(TCConnection &connection, unsigned int codePage, const QString &fileName)
    : TTExportUML(connection, codePage, fileName)
{
    TPPreferences *preferences = SessionPreferences(connection);
    // Points at the usual 96 dots per inch.
    const TPFont font = preferences ? preferences->GridFont : TPFont{QStringLiteral("DejaVu Sans"), 0, 0, 10, 1};
    FontName = font.Name;
    // Stored negative, as the style rules and the width estimate expect. 10 points give 10 * 96 /
    // 72 = 13.33, rounded to 13 and kept as -13. The lower bound of 1 keeps a zero or tiny font
    // size from giving a height of 0.
    FontHeight = -std::max(1, int(std::lround(font.Size * 96.0 / 72.0)));
    // FontHeight is read when the function is called, not when it is set up here, so a height the
    // caller assigns later still counts. At -13 a letter is 7.8, rounded to 8 pixels, and a text
    // of 10 letters 80 pixels.
    TextWidth = [this](const QString &text) {
        // A letter of a proportional font is about 0.6 of its pixel size wide.
        return int(text.size()) * std::max(1, int(std::lround(-FontHeight * 0.6)));
    };
    // With preferences, language texts and version come from them; without, the texts come from
    // LoadStr with no preferences and the version is put together from the build's own constants.
    if (preferences) {
        Texts = [preferences](int number) { return preferences->LoadStr(number); };
        VersionText = preferences->GetVersionStr();
    } else {
        Texts = [](int number) { return LoadStr(nullptr, number); };
        VersionText = QStringLiteral("%1.%2  (Build %3.%4)")
                          .arg(VersionMajor)
                          .arg(VersionMinor)
                          .arg(VersionRelease)
                          .arg(VersionBuild);
    }
    // A function and not a fixed value, so that a caller can give the document a date of its own
    // choice; FileHeader asks for it when it writes the date line.
    CurrentDateTime = [] { return QDateTime::currentDateTime(); };
}

// Works one character at a time and never looks at its own output, so an inserted entity is not
// escaped again. The text a<b, CR, LF, c becomes a&lt;b<br>&#13;&#10;c. Escaping twice would show
// the entities as text, so callers pass raw text exactly once.
QString TTExportHTML::Escape(const QString &text)
{
    QString result;
    // Room for the text and an eighth more for entities. This is only an estimate; the string
    // still grows when there is more to escape.
    result.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': result += QLatin1String("&amp;"); break;
        case '"': result += QLatin1String("&quot;"); break;
        case '<': result += QLatin1String("&lt;"); break;
        case '>': result += QLatin1String("&gt;"); break;
        // Dropped so that a CR LF pair yields one break, from its LF. A CR that stands alone
        // vanishes without a break.
        case '\r': break;
        case '\n': result += QLatin1String("<br>&#13;&#10;"); break;
        default:
            // Other control characters become decimal references; a tab, for instance, is written
            // as &#9;.
            if (c.unicode() < 32)
                result += QLatin1String("&#") + QString::number(c.unicode()) + QLatin1Char(';');
            else
                result += c;
        }
    }
    return result;
}

// Returns plain text, not markup. If the caller has emptied Texts, the language text without
// preferences is used.
QString TTExportHTML::Text(int number, bool stripHotkey) const
{
    const QString text = Texts ? Texts(number) : LoadStr(nullptr, number);
    if (!stripHotkey)
        return text;
    // "&&" is a literal ampersand; a single one marks the hotkey.
    QString result;
    // With stripping, "&File" becomes "File" and "Save && Close" becomes "Save & Close". The
    // double ampersand is tested first, and its second character is consumed at once, so it cannot
    // be taken for a hotkey mark. A single ampersand at the end is dropped.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&'))
                result += text.at(++i);
            continue;
        }
        result += text.at(i);
    }
    return result;
}

// Must come first in the document: it leaves the body element open for the methods that follow,
// and FileFooter closes it.
void TTExportHTML::FileHeader(QString &text)
{
    QString title = QFileInfo(FileName).fileName();
    // Only the last extension goes: "shop.old.html" gives the title "shop.old". A name without a
    // dot stays whole.
    if (const qsizetype dot = title.lastIndexOf(QLatin1Char('.')); dot >= 0)
        title.truncate(dot);
    const QString charset = CodePageToWebCharset(CodePage);
    const QString font = Escape(FontName);
    const int h = FontHeight;

    text += QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"") + CRLF;
    text += QStringLiteral(" \"http://www.w3.org/TR/html4/strict.dtd\">") + CRLF;
    text += QStringLiteral("<html>") + CRLF;
    text += QStringLiteral("<head>") + CRLF;
    text += QStringLiteral("\t<title>") + Escape(title) + QStringLiteral("</title>") + CRLF;
    // When no web name is found for the code page, the line is left out and no encoding is
    // declared.
    if (!charset.isEmpty())
        text += QStringLiteral("\t<meta http-equiv=\"Content-Type\" content=\"text/html;charset=") + charset +
                QStringLiteral("\">") + CRLF;
    text += QStringLiteral("\t<meta name=\"date\" content=\"") +
            RFC822DateTime(CurrentDateTime ? CurrentDateTime() : QDateTime::currentDateTime()) + QStringLiteral("\">") +
            CRLF;
    text += QStringLiteral("\t<meta name=\"generator\" content=\"") +
            Escape(QStringLiteral("Vellomarix ") + VersionText) + QStringLiteral("\">") + CRLF;
    text += QStringLiteral("\t<style type=\"text/css\"><!--") + CRLF;

    // The height h is negative, so "6 - h" enlarges the font: with h = -13 the body gets 13
    // pixels, h1 gets 19, h2 17 and h3 15. The class names are a contract with StructureTables,
    // TableHeader and TableRecord, which pick them by key membership; renaming one here alone
    // would leave its cells unstyled. IndexBackground changes nothing but the rule for primary key
    // data cells.
    const QString rules[] = {
        QStringLiteral("body {font-family:Arial,Helvetica,sans-serif; font-size:%1px;}").arg(-h),
        QStringLiteral("h1 {font-size:%1px; text-decoration:bold;}").arg(6 - h),
        QStringLiteral("h2 {font-size:%1px; text-decoration:bold;}").arg(4 - h),
        QStringLiteral("h3 {font-size:%1px; text-decoration:bold;}").arg(2 - h),
        QStringLiteral("th {font-size:%1px; border-style:solid; border-width:1px; text-decoration:bold; padding:1px;}")
            .arg(-h),
        QStringLiteral("td {font-size:%1px; border-style:solid; border-width:1px; padding:1px;}").arg(-h),
        QStringLiteral(".TableObject {border-collapse:collapse; border-color:#000000; font-family:") + font +
            QLatin1Char('}'),
        QStringLiteral(".TableData {border-collapse:collapse; border-color:#000000; font-family:") + font +
            QLatin1Char('}'),
        QStringLiteral(".TableHeader {border-color:#000000; text-decoration:bold; background-color:#e0e0e0;}"),
        QStringLiteral(".ObjectHeader {border-color:#000000; text-decoration:bold;}"),
        QStringLiteral(".ObjectOfPrimaryKey {border-color:#aaaaaa; text-decoration:bold; background-color:#e0e0e0;}"),
        QStringLiteral(".ObjectOfUniqueKey {border-color:#aaaaaa; background-color:#e0e0e0;}"),
        QStringLiteral(".Object {border-color:#aaaaaa;}"),
        QStringLiteral(".DataHeader {border-color:#000000; text-decoration:bold; background-color:#e0e0e0;}"),
        IndexBackground
            ? QStringLiteral(
                  ".DataOfPrimaryKey {border-color:#aaaaaa; text-decoration:bold; background-color:#e0e0e0;}")
            : QStringLiteral(".DataOfPrimaryKey {border-color:#aaaaaa; text-decoration:bold;}"),
        QStringLiteral(".DataOfUniqueKey {border-color:#aaaaaa; text-decoration:normal;}"),
        QStringLiteral(".Record {}"),
        QStringLiteral(".Record2 {background-color:#f0f0f0;}"),
        QStringLiteral(".Data {border-color:#aaaaaa;}"),
        QStringLiteral(".DataNullValue {color:#999999; border-color:#aaaaaa;}"),
    };
    for (const QString &rule : rules)
        text += QStringLiteral("\t\t") + rule + CRLF;

    text += QStringLiteral("\t--></style>") + CRLF;
    text += QStringLiteral("</head>") + CRLF;
    text += QStringLiteral("<body>") + CRLF;
}

void TTExportHTML::FileFooter(QString &text)
{
    text += QStringLiteral("</body>") + CRLF + QStringLiteral("</html>") + CRLF;
}

// Written for base tables alone. For a view, or for a query without an object, the document gets
// no database title.
void TTExportHTML::DatabaseHeader(TDataSet *, TTExportObject *object, QString &text)
{
    if (object && object->ObjectType == eoBaseTable)
        text += QStringLiteral("<h1 class=\"DatabaseTitle\">") + Text(38, true) + QStringLiteral(": ") +
                Escape(object->DatabaseName) + QStringLiteral("</h1>") + CRLF;
}

// Writes up to three tables: keys, fields and foreign keys. The first and the last are left out
// with their headings when the table has none, while the field table is always written. The name
// arrives already escaped from TableHeader, so it goes into the summary attribute as it is.
void TTExportHTML::StructureTables(TTExportObject &object, const QString &name, QString &text)
{
    auto *table = dynamic_cast<TCBaseTable *>(object.Table);
    if (!table)
        return;
    const QString opening = QStringLiteral("<table border=\"0\" cellspacing=\"0\" summary=\"") + name +
                            QStringLiteral("\" class=\"TableObject\">") + CRLF;
    const QString closing = QStringLiteral("</table><br>") + CRLF;
    const QString nameTypeRow = QStringLiteral("\t<tr class=\"TableHeader\"><th class=\"ObjectHeader\">") +
                                Escape(Text(35, true)) + QStringLiteral("</th><th class=\"ObjectHeader\">") +
                                Escape(Text(69)) + QStringLiteral("</th></tr>") + CRLF;
    // Server versions are numbers such as 40100 for 4.1.0, so comments appear from 4.1.0 on. The
    // same flag decides the heading and the cell of each field row; if they disagreed, the rows
    // and the heading would have different numbers of columns.
    const bool comments = Connection.ServerVersion > 40099;

    const TCIndices *indices = table->GetIndices();
    if (indices && indices->GetCount() > 0) {
        text += QStringLiteral("<h3>") + Text(458) + QStringLiteral(":</h3>") + CRLF + opening + nameTypeRow;
        for (int i = 0; i < indices->GetCount(); ++i) {
            const TCIndex &index = *indices->GetIndex(i);
            // Primary is asked before Unique, so an index carrying both marks gets the stronger
            // style of the primary key. The fields below are ranked the same way.
            const QString kind = index.Primary  ? QStringLiteral("ObjectOfPrimaryKey")
                                 : index.Unique ? QStringLiteral("ObjectOfUniqueKey")
                                                : QStringLiteral("Object");
            QStringList columns;
            for (int c = 0; c < index.Columns->GetCount(); ++c)
                columns.append(index.Columns->GetColumn(c)->FieldName());
            text += QStringLiteral("\t<tr class=\"TableHeader\"><th align=\"left\"  class=\"") + kind +
                    QStringLiteral("\">") + Escape(index.GetCaption()) + QStringLiteral("</th><td class=\"") + kind +
                    QStringLiteral("\">") + Escape(columns.join(QStringLiteral(", "))) + QStringLiteral("</td></tr>") +
                    CRLF;
        }
        text += closing;
    }

    text += QStringLiteral("<h3>") + Text(253) + QStringLiteral(":</h3>") + CRLF + opening;
    text += QStringLiteral("\t<tr class=\"TableHeader\">");
    QList<QString> headers = {Text(35, true), Text(69), Text(71), Text(72), Text(73, true)};
    if (comments)
        headers.append(Text(111, true));
    for (const QString &header : headers)
        text += QStringLiteral("<th class=\"ObjectHeader\">") + Escape(header) + QStringLiteral("</th>");
    text += QStringLiteral("</tr>") + CRLF;
    // Without a field list the table still gets its heading row and is closed properly.
    if (const TCFields *fields = table->FieldList())
        for (int i = 0; i < fields->GetCount(); ++i) {
            const TCField &field = *fields->GetField(i);
            const QString kind = field.InPrimaryKey  ? QStringLiteral("ObjectOfPrimaryKey")
                                 : field.InUniqueKey ? QStringLiteral("ObjectOfUniqueKey")
                                                     : QStringLiteral("Object");
            // Takes finished markup: callers escape texts first, while Blank passes through as the
            // entity it is. An empty default or comment is shown as Blank, so the cell is not left
            // without content.
            const auto cell = [&kind](const QString &content) {
                return QStringLiteral("<td class=\"") + kind + QStringLiteral("\">") + content +
                       QStringLiteral("</td>");
            };
            text += QStringLiteral("\t<tr><th align=\"left\" class=\"") + kind + QStringLiteral("\">") +
                    Escape(field.Name) + QStringLiteral("</th>") + cell(Escape(field.DBTypeStr()));
            text += cell(field.NullAllowed ? QStringLiteral("NULL") : Blank);
            text += cell(field.Default.isEmpty() ? Blank : Escape(field.Default));
            text += cell(field.AutoIncrement ? QStringLiteral("auto_increment") : Blank);
            if (comments)
                text += cell(field.Comment.isEmpty() ? Blank : Escape(field.Comment));
            text += QStringLiteral("\t</tr>") + CRLF;
        }
    text += closing;

    const TCForeignKeys *foreignKeys = table->GetForeignKeys();
    if (foreignKeys && foreignKeys->GetCount() > 0) {
        text += QStringLiteral("<h3>") + Text(459) + QStringLiteral(":</h3>") + CRLF + opening + nameTypeRow;
        for (int i = 0; i < foreignKeys->GetCount(); ++i) {
            const TCForeignKey &key = *foreignKeys->GetForeignKey(i);
            text += QStringLiteral("\t<tr><th align=\"left\" class=\"ObjectHeader\">") + Escape(key.Name) +
                    QStringLiteral("</th><td class=\"ObjectHeader\">") + Escape(key.GetCaption()) +
                    QStringLiteral("</td></tr>") + CRLF;
        }
        text += closing;
    }
}

// Chooses the heading by what is exported: a base table with its comment, another table under its
// own title, or, without a table and with Structure on, the SQL text of the query followed by a
// heading for its result. Then, if Data is on, it opens the data table and writes the column
// headings.
void TTExportHTML::TableHeader(TDataSet *dataSet, const std::vector<TField *> &fields, TTExportObject *object,
                               QString &text)
{
    TCTable *table = object ? object->Table : nullptr;
    auto *base = dynamic_cast<TCBaseTable *>(table);
    const QString name = object ? Escape(object->ObjectName) : QString();
    auto *query = dynamic_cast<TMySQLQuery *>(dataSet);

    if (base) {
        text += QStringLiteral("<h2 class=\"TableTitle\">") + Text(302, true) + QStringLiteral(": ") + name +
                QStringLiteral("</h2>") + CRLF;
        if (!base->Comment.isEmpty())
            text += QStringLiteral("<p>") + Text(111, true) + QStringLiteral(": ") + Escape(base->Comment) +
                    QStringLiteral("</p>") + CRLF;
    } else if (table) {
        text += QStringLiteral("<h2 class=\"TableTitle\">") + Text(738, true) + QStringLiteral(": ") + name +
                QStringLiteral("</h2>") + CRLF;
    } else if (Structure) {
        text += QStringLiteral("<h2 class=\"TableTitle\">") + Text(307) + QStringLiteral(":</h2>") + CRLF;
        text += QStringLiteral("<pre>") + Escape(query ? query->CommandText() : QString()) + QStringLiteral("</pre>") +
                CRLF;
        text += QStringLiteral("<h2 class=\"TableTitle\">") + Text(216, true) + QStringLiteral(":</h2>") + CRLF;
    }
    // A base table can only have come from object, so the dereference holds here.
    if (base && Structure)
        StructureTables(*object, name, text);

    // Cleared before the early return below, so marks of the previous table never style the
    // columns of another one.
    primary_.clear();
    unique_.clear();
    if (!Data)
        return;
    if (table && Structure)
        text += QStringLiteral("<h3>") + Text(580) + QStringLiteral(":</h3>") + CRLF;
    if (table)
        text += QStringLiteral("<table border=\"0\" cellspacing=\"0\" summary=\"") + name +
                QStringLiteral("\" class=\"TableData\">") + CRLF;
    else
        text += QStringLiteral("<table border=\"0\" cellspacing=\"0\" class=\"TableData\">") + CRLF;

    text += QStringLiteral("\t<tr class=\"TableHeader\">");
    for (TField *field : fields) {
        QString caption;
        // An object's column is named by its origin where the query can tell it, and by the field
        // name otherwise. Without an object the label shown to the user comes first, and the field
        // name stands in when that label is empty.
        if (object) {
            // The table's column: where the server names the origin, that name.
            TWideFieldInfo info;
            caption = query && query->GetFieldInfo(*field, info) ? info.OriginalFieldName : field->FieldName;
        } else {
            caption = field->DisplayLabel.isEmpty() ? field->FieldName : field->DisplayLabel;
        }
        // A long text or binary column whose content is written in full gets the connection's
        // maximum display width. One shown as a placeholder such as <MEMO> keeps the field's own
        // width.
        const bool whole = (MemoContent && IsTextField(*field)) || (BlobContent && IsBinaryField(*field));
        const int letters = whole ? int(Connection.MaxDisplayWidth()) : field->DisplayWidth;
        // The width is measured on a sample of the letter e. With a display width of 10 and the
        // default estimate at 13 pixels, the column gets 80 pixels. Without a TextWidth function
        // the letter count itself is used.
        const int width = TextWidth ? TextWidth(QString(letters, QLatin1Char('e'))) : letters;
        text += QStringLiteral("<th class=\"DataHeader\" width=\"") + QString::number(width) + QStringLiteral("\">") +
                Escape(caption) + QStringLiteral("</th>");
    }
    text += QStringLiteral("</tr>") + CRLF;

    // Key lists come from a MySQL query alone. For any other data set both lists stay empty, and
    // TableRecord treats the columns as belonging to no key.
    if (query) {
        primary_ = Marks(fields, query->PrimaryKeyFields());
        unique_ = Marks(fields, query->UniqueKeyFields());
    }
}

void TTExportHTML::TableRecord(TDataSet &dataSet, const std::vector<TField *> &fields, TTExportObject *, QString &text)
{
    // The first record (number 0 here) counts as number 1, an odd one.
    text += RowBackground && dataSet.RecNo() % 2 == 0 ? QLatin1String("\t<tr class=\"Record2\">")
                                                      : QLatin1String("\t<tr class=\"Record\">");
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const TField &field = *fields[i];
        // The size test covers the empty lists that TableHeader leaves when the data set is not a
        // MySQL query.
        const bool primary = i < primary_.size() && primary_[i];
        const bool unique = i < unique_.size() && unique_[i];
        const bool null = field.IsNull();

        // Key cells are th elements, which browsers centre by default, so a primary key that is no
        // number is aligned left explicitly. Numbers go right, in a key or not.
        const QLatin1String align = IsNumberField(field) ? QLatin1String(" align=\"right\"")
                                    : primary        ? QLatin1String(" align=\"left\"")
                                                     : QLatin1String("");
        // The order of the tests matters: NULL comes first, so an unset long text is shown as NULL
        // and not as a placeholder. Bit and geometry values have no switch and get their
        // placeholder whenever they are not NULL and no earlier case applies.
        QString value;
        if (null)
            value = NullText ? QStringLiteral("&lt;NULL&gt;") : Blank;
        else if (IsTextField(field) && !MemoContent)
            value = QStringLiteral("&lt;MEMO&gt;");
        else if (IsBinaryField(field) && !BlobContent)
            value = QStringLiteral("&lt;BLOB&gt;");
        else if (IsBitField(field))
            value = QStringLiteral("&lt;BIT&gt;");
        else if (IsGeometryField(field))
            value = QStringLiteral("&lt;GEO&gt;");
        else {
            value = Escape(field.AsString());
            // An empty value gets a blank so the cell keeps content. With NullText off, NULL looks
            // the same in the text and differs only by its style class in columns outside the
            // keys.
            if (value.isEmpty())
                value = Blank;
        }

        // Key membership outranks NULL in the choice of the class: a NULL in a unique key column
        // is styled as a key cell, not as a NULL value.
        if (primary)
            text += QLatin1String("<th") + align + QLatin1String(" class=\"DataOfPrimaryKey\">") + value +
                    QLatin1String("</th>");
        else
            text += QLatin1String("<td") + align +
                    (unique ? QLatin1String(" class=\"DataOfUniqueKey\">")
                     : null ? QLatin1String(" class=\"DataNullValue\">")
                            : QLatin1String(" class=\"Data\">")) +
                    value + QLatin1String("</td>");
    }
    text += QLatin1String("</tr>") + CRLF;
}

void TTExportHTML::TableFooter(TDataSet *, TTExportObject *, QString &text)
{
    // The same condition under which TableHeader opened the table; testing anything else here
    // would leave a table open or close one that never began.
    if (Data)
        text += QStringLiteral("</table><br style=\"page-break-after: always\">") + CRLF;
}

} // namespace vx
