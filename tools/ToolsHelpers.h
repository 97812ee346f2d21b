#pragma once

// Texts several tools build: the web name of a code page, an RFC 822 date, the LOAD DATA and
// INSERT statements.

#include <QDateTime>
#include <QString>

namespace vx {

class TCDatabase;
class TCField;
class TCTable;
class TField;
class TMySQLConnection;

// A value that is bytes, not text: binary, BIT and geometry columns, and the short binary columns
// (BINARY, VARBINARY) that come as 8-bit string fields.
bool IsByteField(const TField &field);

// How a key column is read to find its row again by "=": FLOAT and DOUBLE values print shorter
// than they are ("0.1" for 0.100000001490116...), so they are read as "(k+0e0)", whose text is
// exact and equals the stored value; every other column by its quoted name as it is.
QString ExactKeyExpression(const TCField &column, const QString &quotedName);

// "utf-8" for 65001 and the other code pages the program knows; empty for an unknown one.
QString CodePageToWebCharset(unsigned int codePage);

// "Tue, 04 Mar 2008 14:05:09 +0100": English names whatever the locale, the local offset.
QString RFC822DateTime(const QDateTime &now = QDateTime::currentDateTime());

// LOAD DATA LOCAL INFILE of a file the client reads, lines ending in CR LF; with a character
// set differing from the server's character_set_database it is wrapped in SET SESSION
// character_set_database and back (above 4.x), else the connection's character set is set.
QString LoadDataSQL(TCDatabase &database, bool skipFirstLine, bool replace, const QString &fileName,
                    const QString &charset, const QString &databaseName, const QString &tableName,
                    const QString &columns, const QString &enclosedBy, const QString &escapedBy,
                    const QString &fieldTerminator, const QString &lineTerminator);

// INSERT (or REPLACE) INTO `t` [(columns)] VALUES (values); + CR LF, the name unqualified.
QString InsertSQL(const TCTable &table, bool replace, const QString &columns, const QString &values);

} // namespace vx
