#pragma once

// One database of the server: its name, default character set and collation, and the
// statements run in it.

#include "access/MySQLConnection.h"

#include <QDomElement>
#include <QString>

namespace vx {

class TCConnection;
class TMySQLQuery;

class TCDatabase {
public:
    TCDatabase(TCConnection *connection, const QString &name);
    virtual ~TCDatabase() = default;
    TCDatabase(const TCDatabase &) = delete;
    TCDatabase &operator=(const TCDatabase &) = delete;

    TCConnection *Connection() const { return connection_; }
    QString Name;

    // Empty while unknown.
    QString GetDefaultCharset() const { return defaultCharset_; }
    // Also sets the code page.
    void SetDefaultCharset(const QString &name);
    QString DefaultCollation;
    // The code page of the default character set; 0 unknown.
    unsigned int CodePage() const { return codePage_; }

    virtual bool RunSQL(TMySQLQuery *dataSet, const QString &sql);
    virtual bool ExecuteSQL(const QString &sql, TMySQLResultReceiver *query = nullptr);
    virtual bool ExecuteSQLs(const QString &sql, TMySQLQueries &queries,
                             TMySQLCreatedDataSets *createdDataSets = nullptr);
    // Names and values in the code page statements of this database are sent in.
    QString EscapeIdentifier(const QString &name) const;
    QString EscapeValue(const QString &value) const;

    // The database's element in the session's desktop file, made when missing; a null element
    // for a connection without a session.
    QDomElement GetXMLNode();

private:
    // Servers that keep one character set per connection before 4.1.1 switch to the database's.
    void SwitchCharset();
    unsigned int StatementCodePage() const;

    TCConnection *connection_;
    QString defaultCharset_;
    unsigned int codePage_ = 0;
    QDomElement xmlNode_;
    bool xmlSearched_ = false;
};

} // namespace vx
