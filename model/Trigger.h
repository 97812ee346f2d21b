#pragma once

// A row trigger of a database. Its CREATE TRIGGER text is the server's own when it was read
// (kept to put it back after a failed replacement), else written from its parts.

#include "model/ObjectSettings.h"

#include <QString>

namespace vx {

class TCDatabase;
class TMySQLQuery;

enum TCTriggerEvent : quint8 { teInsert, teUpdate, teDelete };
enum TCTriggerTiming : quint8 { tmBefore, tmAfter };

class TCTrigger {
public:
    // Reads the current row of an information_schema.TRIGGERS result when one is given.
    explicit TCTrigger(TCDatabase *database, const TMySQLQuery *row = nullptr);
    virtual ~TCTrigger();
    TCTrigger(const TCTrigger &) = delete;
    TCTrigger &operator=(const TCTrigger &) = delete;

    TCDatabase *Database;
    QString Name;
    QString Definer;
    // The server's CREATE TRIGGER text and ";" as read (its parts' text where the server gave
    // none); empty for a trigger not read.
    QString Source;
    TCTriggerEvent Event = teInsert;
    QString Stmt;
    QString TableName;
    TCTriggerTiming Timing = tmAfter;
    // The place among the triggers of the same table, timing and event, from 1; 0 unknown.
    int ActionOrder = 0;
    // What the trigger was created under; it is created again under the same.
    TCObjectSettings Settings;

    // Sets the database when one is given; resets event, timing, definer, body and order (not
    // Source or TableName); tells the windows.
    virtual void Clear(TCDatabase *database);
    // [DROP TRIGGER db.name;] and the server's text; without one, CREATE [DEFINER=...] TRIGGER db.name
    // timing event ON db.table FOR EACH ROW [FOLLOWS|PRECEDES sibling] body; — the place clause
    // where the server knows it and the trigger has siblings in its database's list.
    virtual QString GetSource(bool dropBeforeCreate);
    // The CREATE text for a script that creates the siblings (same table, timing and event) in
    // their order: without a place among them, each new one goes last, so the text names no
    // trigger that may not exist yet.
    QString CreateInOrderText() const;
    // The row's fields; Source is read once the whole list is.
    virtual void ReadFromDataSet(const TMySQLQuery &row);
    // Takes the server's SHOW CREATE TRIGGER result: Source (given the place among its
    // siblings when the text names none), settings and the body, which information_schema
    // gives with its escapes already undone. The list calls it once all siblings are known.
    void ReadCreate(const TMySQLQuery &query);
    // Clear with the source's database, then every field and the name.
    virtual void Assign(const TCTrigger &source);

private:
    friend QString UpdateTriggerSQL(TCDatabase &database, TCTrigger *oldTrigger, TCTrigger &newTrigger);

    // The CREATE text, with the place among its siblings only when keepPlace.
    QString SourceText(bool dropBeforeCreate, bool keepPlace) const;
    // "FOLLOWS sibling " or "PRECEDES sibling "; empty without a sibling or a known order.
    QString PlaceClause() const;
    // The server's text and ";", given the place among its siblings when it names none.
    QString ServerText() const;

    // The server's CREATE TRIGGER text; empty when not read.
    QString create_;
    // Quoted name in the trigger's database.
    QString Qualified(const QString &name) const;
};

} // namespace vx
