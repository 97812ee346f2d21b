/*
 * Builds short texts for the data tools and answers small questions about columns: how a key is
 * read, whether a field holds bytes, what a code page is called on the web. The functions keep no
 * state of their own, and the statement builders return text that the caller still has to run.
 * LoadDataSQL may also act at once, because it can switch the connection's character set while it
 * builds. Table names and values are escaped here, but column lists and VALUES contents go in as
 * given, so callers pass them already quoted.
 */
#include "tools/ToolsHelpers.h"

#include "access/DataSet.h"
#include "access/MySQLQuery.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Field.h"
#include "model/Table.h"
#include "model/Variables.h"

namespace vx {

namespace {

const QString CRLF = QStringLiteral("\r\n");

} // namespace

QString ExactKeyExpression(const TCField &column, const QString &quotedName)
{
    // Adding 0e0 turns the column into a double expression; the parentheses keep it one operand
    // wherever the caller puts it, for example before "=".
    if (column.FieldType == mfFloat || column.FieldType == mfDouble)
        return u'(' + quotedName + QStringLiteral("+0e0)");
    return quotedName;
}

bool IsByteField(const TField &field)
{
    if (IsBinaryField(field) || IsBitField(field) || IsGeometryField(field))
        return true;
    // Short binary columns (BINARY, VARBINARY) come as string fields: the column's character
    // set tells them from text.
    if (const auto *query = dynamic_cast<const TMySQLQuery *>(&field.DataSet()); query && field.FieldNo > 0) {
        // FieldNo counts from 1 and the column descriptions from 0. Character set 63 is MySQL's
        // "binary"; numbers and dates carry it too, so the column type has to be tested as well.
        const MYSQL_FIELD column = query->ColumnDescription(field.FieldNo - 1);
        return column.charsetnr == 63 &&
               (column.type == MYSQL_TYPE_STRING || column.type == MYSQL_TYPE_VAR_STRING);
    }
    // Reached when the data set is no query or the field has no column number: the field's own
    // type then decides.
    return field.DataType() == TFieldType::ftString;
}

QString CodePageToWebCharset(unsigned int codePage)
{
    // The web names of the code pages the program reads and writes.
    struct WebName {
        unsigned codePage;
        const char *name;
    };
    static constexpr WebName kNames[] = {
        {65000, "utf-7"},        {65001, "utf-8"},        {1200, "utf-16"},        {1201, "unicodeFFFE"},
        {1250, "windows-1250"},  {1251, "windows-1251"},  {1252, "windows-1252"},  {1253, "windows-1253"},
        {1254, "windows-1254"},  {1255, "windows-1255"},  {1256, "windows-1256"},  {1257, "windows-1257"},
        {1258, "windows-1258"},  {28591, "iso-8859-1"},   {28592, "iso-8859-2"},   {28597, "iso-8859-7"},
        {28598, "iso-8859-8"},   {28599, "iso-8859-9"},   {28603, "iso-8859-13"},  {20127, "us-ascii"},
        {20866, "koi8-r"},       {21866, "koi8-u"},       {850, "ibm850"},         {852, "ibm852"},
        {866, "cp866"},          {874, "windows-874"},    {932, "shift_jis"},      {936, "gb2312"},
        {949, "ks_c_5601-1987"}, {950, "big5"},           {51932, "euc-jp"},       {20932, "euc-jp"},
        {10000, "macintosh"},    {10029, "x-mac-ce"},     {12000, "utf-32"},       {12001, "utf-32BE"},
    };
    // The first match wins. 51932 and 20932 share the name euc-jp, so a name does not lead back to
    // a single code page.
    for (const WebName &entry : kNames)
        if (entry.codePage == codePage)
            return QString::fromLatin1(entry.name);
    return {};
}

QString RFC822DateTime(const QDateTime &now)
{
    static const char *const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate date = now.date();
    const QTime time = now.time();
    // Sign and size are taken apart so that hours and minutes both print unsigned: an offset of
    // -12600 seconds is -210 minutes, written as "-", "03" and "30".
    const int offsetMinutes = now.offsetFromUtc() / 60;
    const int absolute = std::abs(offsetMinutes);
    // The date must be valid: Qt counts weekdays and months from 1 and gives 0 for an invalid
    // date, which would index before the start of the name arrays.
    return QStringLiteral("%1, %2 %3 %4 %5:%6:%7 %8%9%10")
        .arg(QLatin1String(kDays[date.dayOfWeek() - 1]))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(kMonths[date.month() - 1]))
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'))
        .arg(offsetMinutes >= 0 ? QLatin1Char('+') : QLatin1Char('-'))
        .arg(absolute / 60, 2, 10, QLatin1Char('0'))
        .arg(absolute % 60, 2, 10, QLatin1Char('0'));
}

QString LoadDataSQL(TCDatabase &database, bool skipFirstLine, bool replace, const QString &fileName,
                    const QString &charset, const QString &databaseName, const QString &tableName,
                    const QString &columns, const QString &enclosedBy, const QString &escapedBy,
                    const QString &fieldTerminator, const QString &lineTerminator)
{
    TCConnection &connection = *database.Connection();
    QString sql = QStringLiteral("LOAD DATA LOCAL INFILE ") + connection.EscapeValue(fileName) + CRLF;
    if (replace)
        sql += QStringLiteral("  REPLACE") + CRLF;
    sql += QStringLiteral("  INTO TABLE ") + database.EscapeIdentifier(databaseName) + QLatin1Char('.') +
           database.EscapeIdentifier(tableName) + CRLF;
    sql += QStringLiteral("  FIELDS") + CRLF;
    sql += QStringLiteral("    TERMINATED BY ") + connection.EscapeValue(fieldTerminator) + CRLF;
    // An empty text leaves its clause out, and the server's default applies: no enclosing
    // character, but the backslash as the escape character.
    if (!enclosedBy.isEmpty())
        sql += QStringLiteral("    ENCLOSED BY ") + connection.EscapeValue(enclosedBy) + CRLF;
    if (!escapedBy.isEmpty())
        sql += QStringLiteral("    ESCAPED BY ") + connection.EscapeValue(escapedBy) + CRLF;
    sql += QStringLiteral("  LINES") + CRLF;
    sql += QStringLiteral("    TERMINATED BY ") + connection.EscapeValue(lineTerminator) + CRLF;
    if (skipFirstLine)
        sql += QStringLiteral("  IGNORE 1 LINES") + CRLF;
    sql += QStringLiteral("  (") + columns + QStringLiteral(");") + CRLF;

    // An empty charset leaves the session and the connection as they are.
    if (!charset.isEmpty()) {
        // 49999 is the last number below 5.0.0 (50000). Older servers, and servers without the
        // variable, take the SetCharset branch.
        TCVariable *variable = connection.ServerVersion > 49999
                                   ? connection.VariableByName(QStringLiteral("character_set_database"))
                                   : nullptr;
        if (variable) {
            // On a difference the result holds three statements, which the caller must run in
            // order, the last one putting the old value back. That value is read now, while the
            // text is built, so it must not change before the text runs.
            if (variable->Value != charset)
                sql = QStringLiteral("SET SESSION character_set_database=") + connection.EscapeValue(charset) +
                      QLatin1Char(';') + CRLF + sql + QStringLiteral("SET SESSION character_set_database=") +
                      connection.EscapeValue(variable->Value) + QLatin1Char(';') + CRLF;
        } else {
            // This takes effect immediately, before the returned statement runs, and is not undone
            // here.
            connection.SetCharset(charset);
        }
    }
    return sql;
}

QString InsertSQL(const TCTable &table, bool replace, const QString &columns, const QString &values)
{
    // REPLACE deletes rows that share a primary or unique key with the new one before it inserts.
    QString sql = replace ? QStringLiteral("REPLACE INTO ") : QStringLiteral("INSERT INTO ");
    sql += table.Database->EscapeIdentifier(table.Name);
    // Without a column list the values must cover the table's columns in their order.
    if (!columns.isEmpty())
        sql += QStringLiteral(" (") + columns + QLatin1Char(')');
    sql += QStringLiteral(" VALUES (") + values + QStringLiteral(");") + CRLF;
    return sql;
}

} // namespace vx
