/*
 * Builds an XML document piece by piece: each method appends its fragment to the text it is given,
 * and the opening tags of a header method are closed by its matching footer. The calls therefore
 * have to nest as file, database, table, record. TableHeader resolves the column names once and
 * leaves them in names_, from which TableRecord labels the fields of each row by position. Names
 * and values that come from the server go through Escape, except byte values, which are written as
 * hex digits.
 */
#include "tools/ExportXML.h"

#include "access/DataSet.h"
#include "access/MySQLQuery.h"
#include "model/Fields.h"
#include "model/Table.h"
#include "tools/ToolsHelpers.h"

namespace vx {

namespace {

const QString CRLF = QStringLiteral("\r\n");

// The column a result field comes from, when the server named one.
QString OriginName(TDataSet *dataSet, const TField &field)
{
    // A data set that is null or no TMySQLQuery makes the cast null, and the column then counts as
    // unnamed.
    const auto *query = dynamic_cast<TMySQLQuery *>(dataSet);
    TWideFieldInfo info;
    return query && query->GetFieldInfo(field, info) ? info.OriginalFieldName : QString();
}

// The query's own database name wins; without one, the first field whose origin names a database
// decides. The result is empty if neither knows it, as for a query of constants only.
QString DataSetDatabase(TDataSet *dataSet)
{
    const auto *query = dynamic_cast<TMySQLQuery *>(dataSet);
    if (!query)
        return {};
    if (!query->DatabaseName.isEmpty())
        return query->DatabaseName;
    TWideFieldInfo info;
    for (const auto &field : query->Fields())
        if (query->GetFieldInfo(*field, info) && !info.DatabaseName.isEmpty())
            return info.DatabaseName;
    return {};
}

} // namespace

TTExportXML::TTExportXML(TCConnection &connection, unsigned int codePage, const QString &fileName)
    : TTExportUML(connection, codePage, fileName)
{}

QString TTExportXML::Escape(const QString &text)
{
    QString result;
    result.reserve(text.size() + text.size() / 8);
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '&': result += QLatin1String("&amp;"); continue;
        case '<': result += QLatin1String("&lt;"); continue;
        case '>': result += QLatin1String("&gt;"); continue;
        case '"': result += QLatin1String("&quot;"); continue;
        case '\'': result += QLatin1String("&apos;"); continue;
        // A parser turns a literal TAB or line break in an attribute into a space, and CR LF in
        // text into a single LF. As character references they come back unchanged.
        case '\t': result += QLatin1String("&#9;"); continue;
        case '\n': result += QLatin1String("&#10;"); continue;
        case '\r': result += QLatin1String("&#13;"); continue;
        case 0xFFFE:
        case 0xFFFF: result += QChar::ReplacementCharacter; continue;
        default: break;
        }
        // TAB, LF and CR have left through the switch, so only forbidden controls get here: U+0001
        // becomes U+FFFD.
        if (c.unicode() < 32) {
            result += QChar::ReplacementCharacter;
        } else if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            // A valid pair is copied whole, and the increment skips its low half, which the next
            // pass would otherwise replace as unpaired.
            result += c;
            result += text.at(++i);
        } else if (c.isSurrogate()) {
            result += QChar::ReplacementCharacter;
        } else {
            result += c;
        }
    }
    return result;
}

void TTExportXML::FileHeader(QString &text)
{
    // With no charset name for the code page the declaration omits the encoding, and a parser
    // falls back on the XML default.
    const QString charset = CodePageToWebCharset(CodePage);
    if (!charset.isEmpty())
        text += QStringLiteral("<?xml version=\"1.0\" encoding=\"") + charset + QStringLiteral("\"?>") + CRLF;
    else
        text += QStringLiteral("<?xml version=\"1.0\"?>") + CRLF;
    text += QStringLiteral("<mysql>") + CRLF;
}

void TTExportXML::FileFooter(QString &text) { text += QStringLiteral("</mysql>") + CRLF; }

void TTExportXML::DatabaseHeader(TDataSet *dataSet, TTExportObject *object, QString &text)
{
    // A grid has no export object, so its database is taken from the data set.
    const QString name = object ? object->DatabaseName : DataSetDatabase(dataSet);
    text += QStringLiteral("\t<database name=\"") + Escape(name) + QStringLiteral("\">") + CRLF;
}

void TTExportXML::DatabaseFooter(TDataSet *, TTExportObject *, QString &text)
{
    text += QStringLiteral("\t</database>") + CRLF;
}

void TTExportXML::TableHeader(TDataSet *dataSet, const std::vector<TField *> &fields, TTExportObject *object,
                              QString &text)
{
    if (object)
        text += QStringLiteral("\t\t<table name=\"") + Escape(object->ObjectName) + QStringLiteral("\">") + CRLF;
    else
        text += QStringLiteral("\t\t<table>") + CRLF;

    // The server's origin of each column names it; only where it gives none, the table's column
    // at the same position does (SELECT * leaves INVISIBLE columns out, so positions shift).
    const TCFields *tableFields = object && object->Table ? object->Table->FieldList() : nullptr;
    // Names of the previous table must not carry over. The loop appends one entry per field, even
    // an empty one, so that indexes in names_ and fields stay equal.
    names_.clear();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        QString name = OriginName(dataSet, *fields[i]);
        if (name.isEmpty() && tableFields && int(i) < tableFields->GetCount())
            name = tableFields->GetField(int(i))->Name;
        names_.append(name.isEmpty() ? QString() : Escape(name));
    }
}

void TTExportXML::TableRecord(TDataSet &, const std::vector<TField *> &fields, TTExportObject *, QString &text)
{
    text += QLatin1String("\t\t\t<row>");
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const TField &field = *fields[i];
        const QString name = int(i) < names_.size() ? names_.at(int(i)) : QString();
        if (name.isEmpty())
            text += QLatin1String("<field>");
        else
            text += QLatin1String("<field name=\"") + name + QLatin1String("\">");
        // NULL is tested before the byte branch, which would otherwise write it as an empty
        // section. The bytes 0A FF come out as 0AFF.
        if (field.IsNull())
            text += QLatin1String("NULL");
        else if (IsByteField(field))
            // Bytes as hex digits: any byte, and "]]>", stays inside the section.
            text += QLatin1String("<![CDATA[") +
                    QString::fromLatin1(field.Bytes().value_or(QByteArray()).toHex().toUpper()) + QLatin1String("]]>");
        else
            text += Escape(field.AsString());
        text += QLatin1String("</field>");
    }
    text += QLatin1String("</row>") + CRLF;
}

void TTExportXML::TableFooter(TDataSet *, TTExportObject *, QString &text)
{
    text += QStringLiteral("\t\t</table>") + CRLF;
}

} // namespace vx
