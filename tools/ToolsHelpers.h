#pragma once

// Texts several tools build: the web name of a code page, an RFC 822 date, the LOAD DATA and
// INSERT statements.

#include <QDateTime>
#include <QString>

namespace vx {

class TCDatabase;
class TCTable;
class TField;
class TMySQLConnection;

// A value that is bytes, not text: binary, BIT and geometry columns, and the short binary columns
// (BINARY, VARBINARY) that come as 8-bit string fields.
bool IsByteField(const TField &field);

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
