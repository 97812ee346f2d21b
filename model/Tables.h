#pragma once

// The tables and views of one database, with the figures the object lists show, loaded on first
// use from the table status; their CREATE texts are read on demand in one batch.

#include <QDomElement>
#include <QHash>
#include <QString>

#include <memory>
#include <vector>

namespace vx {

class TCBaseTable;
class TCDatabase;
class TCTable;

class TCTables {
public:
    explicit TCTables(TCDatabase *database);
    virtual ~TCTables();
    TCTables(const TCTables &) = delete;
    TCTables &operator=(const TCTables &) = delete;

    TCDatabase *Database;

    // Loads on first use; -1 while not loaded (and when loading could not start).
    int GetCount();
    // Without loading.
    bool Loaded() const { return loaded_; }
    TCTable *GetTable(int index) const { return tables_[size_t(index)].get(); }
    // The entry when it is a base table (a system view included), else none.
    TCBaseTable *GetBaseTable(int index) const;
    // Appends a copy of a base table or view, as a table of this list's database.
    virtual TCTable *Add(TCTable &table);
    virtual void Assign(TCTables &source);
    // Frees every table; a loaded list tells the windows.
    virtual void Clear();
    // Reads the missing CREATE texts: of table, and of all tables when the connection prefetches.
    // Then the columns of the views that have none.
    virtual bool ReadSources(TCTable *table);
    // The position of that very object; -1 when absent.
    virtual int IndexOf(const TCTable *table) const;
    // By name: exact, or ignoring case where the server lowers table names; the last match;
    // none for an empty name. Loads the list.
    TCTable *TableByName(const QString &name);

    // The "tables" element below the database's desktop element: found at creation, made here
    // when missing. Null for a connection without a session.
    QDomElement XMLNode() const { return xmlNode_; }
    QDomElement GetXMLNode();
    // The last "table" child of the desktop element whose name matches (ignoring case).
    QDomElement TableNode(const QString &name) const;

private:
    void Load();

    bool loaded_ = false;
    QDomElement xmlNode_;
    std::vector<std::unique_ptr<TCTable>> tables_;
};

} // namespace vx
