#pragma once

// A table or view of a database in the model: its name, its columns, its cached CREATE text,
// the dataset of its data browser and its settings in the session's desktop file.

#include "access/BrowseQuery.h"
#include "model/ClientEvent.h"
#include "model/Fields.h"

#include <QDomElement>
#include <QString>
#include <QStringList>

#include <memory>

namespace vx {

class TCDatabase;
class TCTableDesktop;
class TMySQLTable;

class TCTable {
public:
    TCTable(TCDatabase *database, const QString &name);
    virtual ~TCTable();
    TCTable(const TCTable &) = delete;
    TCTable &operator=(const TCTable &) = delete;

    TCDatabase *Database;
    QString Name;
    // The table's element in the session's desktop file; null while the table has no settings.
    QDomElement XMLNode;
    // The rows of the data browser; made by GetDataSet.
    std::unique_ptr<TMySQLTable> DataSet;
    // Made for tables with a name.
    std::unique_ptr<TCTableDesktop> Desktop;
    // The CREATE TABLE or CREATE VIEW text as the server gave it; empty while not read.
    QString SourceText;

    // Sets the database when one is given, frees the dataset, forgets the column widths and
    // empties the column list.
    virtual void Clear(TCDatabase *database);
    // The columns, read first where the kind of table reads lazily; none when they cannot be read.
    virtual TCFields *GetFields() { return fields_.get(); }
    // The column list as it is, without reading.
    TCFields *FieldList() const { return fields_.get(); }
    virtual QString GetSourceText() { return SourceText; }
    // Copies the columns, the CREATE text and the name; with takeDatabase the source's database too.
    virtual void Assign(TCTable &source, bool takeDatabase);
    // SELECT COUNT(*) of the table; -1 when the statement fails or gives no row.
    virtual qint64 CountRecords();
    // Ignoring case; the last match; looks at the columns as they are, without reading.
    TCField *FieldByName(const QString &name) const { return fields_->FieldByName(name); }
    // The code page of the table's texts; 0 unknown.
    virtual unsigned int GetCodePage() const;
    // The storage engine's name; empty for views and while unknown.
    virtual QString GetEngine() const { return {}; }

    // The element in the desktop file, added below the database's "tables" element when
    // missing; null for a connection without a session.
    QDomElement GetXMLNode();
    // Made on first use; none without a database.
    TMySQLTable *GetDataSet();
    // Deletes the rows whose key column holds one of the values, each written as a literal of
    // that column. The dataset is freed whatever the result.
    virtual bool DeleteRecords(const TCField &keyColumn, const QStringList &values);
    // Opens the data browser's rows; remembers the filter and the limit once they opened.
    // A cancelled opening gives false and the connection's LastError 1; other errors (a filter
    // that is more than one condition among them) reach the caller.
    virtual bool OpenData(const TBrowseQuery &query);
    // The order of rows a first opening asks for when the session sorts by default; empty
    // for none.
    virtual QList<TBrowseOrder> DefaultSort() { return {}; }

protected:
    std::unique_ptr<TCFields> fields_;

private:
    // Tells the connection's windows what the dataset did.
    void Relay(TCClientEventType eventType);
    void FreeDataSet();
};

} // namespace vx
