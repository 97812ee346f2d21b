#pragma once

// The tables and views of one database, with the figures the object lists show, loaded on first
// use from the table status; their CREATE texts are read on demand in one batch.

#include "model/ServerList.h"

#include <QDomElement>
#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

namespace vx {

class TCBaseTable;
class TCDatabase;
class TCTable;
class TCView;

class TCTables : public TCServerList<TCTable> {
public:
    explicit TCTables(TCDatabase *database);
    ~TCTables() override;

    TCDatabase *Database;

    // What a row of information_schema.TABLES becomes.
    enum TKind { tkBaseTable, tkSystemView, tkView, tkUnknown };
    // By TABLE_TYPE (any case): SEQUENCE and SYSTEM VERSIONED tables are base tables; early 5.0
    // servers give their own schema's tables odd types, which are system views all the same.
    static TKind KindOf(const QString &tableType, int serverVersion, bool informationSchema);
    // Servers from 5.0.2 list their tables in information_schema; older ones give the status.
    static bool ListsFromInformationSchema(int serverVersion) { return serverVersion >= 50002; }
    // 5.0.17 and 5.0.18 lose view texts within a batch: those go statement by statement.
    static bool SourcesOneByOne(int serverVersion, bool views)
    {
        return views && serverVersion >= 50017 && serverVersion <= 50018;
    }
    // A table status comment without the free space note InnoDB appends.
    static QString StatusComment(const QString &comment);

    // Loads on first use; -1 while not loaded (and when loading could not start).
    int GetCount() { return LoadedCount(); }
    TCTable *GetTable(int index) const { return Item(index); }
    // The entry when it is a base table (a system view included), else none.
    TCBaseTable *GetBaseTable(int index) const;
    // The server's TABLE_TYPE of a table of the list ("BASE TABLE", "SEQUENCE", "SYSTEM
    // VERSIONED", "SYSTEM VIEW", "VIEW"); from the class for tables the server did not type.
    QString TableType(const TCTable *table) const;
    // Appends a copy of a base table or view, as a table of this list's database.
    virtual TCTable *Add(TCTable &table);
    virtual void Assign(TCTables &source);
    // Frees every table; a loaded list tells the windows.
    void Clear() override;
    // Reads the missing CREATE texts: of table, and of all tables when the connection prefetches.
    // Then the columns of the views that have none, once until the list or the view is cleared.
    virtual bool ReadSources(TCTable *table);
    // The position of that very object; -1 when absent.
    virtual int IndexOf(const TCTable *table) const;
    // By name: exact, or ignoring case where the server lowers table names; the last match;
    // none for an empty name. Loads the list.
    TCTable *TableByName(const QString &name);
    // A table of the list took another name.
    void NamesChanged() { byNameValid_ = false; }
    // A view forgot its columns: they may be asked for again.
    void ViewCleared(const TCView *view);

    // The "tables" element below the database's desktop element, found on first use; made by
    // GetXMLNode when missing. Null for a connection without a session.
    QDomElement XMLNode() const;
    QDomElement GetXMLNode();
    // The last "table" child of the desktop element whose name matches (ignoring case).
    QDomElement TableNode(const QString &name) const;

protected:
    void Read() override;
    // Exact, or ignoring case where the server lowers table names.
    QString Key(const QString &name) const override;
    void Reindexed() override;

private:
    void LoadStatus();
    void LoadInformationSchema();
    bool ReadViewColumns();
    TCTable *Append(std::unique_ptr<TCTable> table, const QString &type);
    bool LowerNames() const;

    bool readingSources_ = false;
    mutable bool xmlSearched_ = false;
    mutable QDomElement xmlNode_;
    // TABLE_TYPE texts that the class does not tell (SEQUENCE, SYSTEM VERSIONED).
    QHash<const TCTable *, QString> types_;
    // The name index is rebuilt on the next look-up after a change.
    bool byNameValid_ = false;
    bool byNameLower_ = false;
    // Views whose columns were asked for since the last Clear.
    QSet<const TCView *> columnsAsked_;
    // The desktop's "table" elements by lower-cased name, up to the last one seen.
    mutable QHash<QString, QDomElement> nodes_;
    mutable QDomElement lastNode_;
};

} // namespace vx
