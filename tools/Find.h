#pragma once

// Counts, table after table, the rows whose chosen fields contain a text, equal it as a whole
// value, or match a regular expression. The replace tool (its child) changes those values; the
// steps they share branch on which tool runs.
//
// Items are keyed by connection, database and table: same-named tables of two databases are
// two items. The find text is always literal for LIKE ("%", "_" and "\" escaped), so what find
// counts is what replace changes.

#include "tools/Tools.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace vx {

class TCBaseTable;
class TCDatabase;
class TCField;
class TMySQLQuery;
class TRegExpr;
class TTReplace;

struct TTFindItem {
    TCConnection *Connection = nullptr;
    QString DatabaseName;
    QString TableName;
    // Empty: every field of the table (filled in when the run starts).
    QStringList FieldNames;
    qint32 RecordsFound = 0;
    qint32 RecordsSum = 0;
    bool Done = false;
};

class TTFind : public TTools {
public:
    TTFind();
    ~TTFind() override;

    // The item being processed; none outside a run.
    TTFindItem *Item = nullptr;
    // In the order added.
    std::vector<TTFindItem> Items;
    // The text, or the regular expression (PCRE2; replacements refer to groups as "$1").
    QString FindText;
    bool MatchCase = false;
    // With RegExpr: "^" and "$" may match at the value's start and end.
    bool WholeValue = false;
    bool RegExpr = false;

    // Appends an item for the table unless it has one.
    virtual void AddTable(TCBaseTable &table);
    // Adds the table when needed; then the field's name unless the item names it already.
    virtual void AddField(TCBaseTable &table, TCField *field);
    // The position of the last item of that table (names compared exactly); -1 when none.
    virtual int IndexOf(const TCConnection *connection, const QString &databaseName, const QString &tableName) const;
    virtual void Execute();

protected:
    // Containment with LIKE, and every regular-expression search: rows are read and decided
    // (and for replace changed) on the client.
    virtual void ExecuteDefault(TTFindItem &item);
    virtual void ExecuteTable(TTFindItem &item);
    // Case-sensitive containment on the server.
    virtual void ExecuteMatchCase(TTFindItem &item);
    // Runs the text; removes what the server executed from its front and trims the rest, so
    // after a failure it begins with the failed statement.
    virtual bool ExecuteSQL(TTFindItem &item, TMySQLQuery *dataSet, QString &sql);
    virtual void ExecuteWholeValue(TTFindItem &item);
    virtual void ToolsItem(const TTFindItem &item, TToolsItem &toolsItem) const;
    bool DoUpdateGUI(bool force) override;

    // This tool as the replace tool; none for a plain find.
    TTReplace *Replacing();
    TCDatabase *DatabaseOf(const TTFindItem &item) const;
    TCBaseTable *TableOf(const TTFindItem &item) const;
    // Runs a statement text without result in the step loop (a skip drops the failed statement
    // and runs the rest); false when not all of it ran.
    bool RunStatements(TTFindItem &item, QString sql);

    // A teMessage report about the item; a skip goes on with the run.
    void ReportFault(const TTFindItem &item, const QString &text);

private:
    // The server's condition of whole-value equality of one field.
    QString WholeValueCondition(TCDatabase &database, const QString &field) const;
    // The client's part of the replace: every read row with a changed value becomes an UPDATE
    // by its primary key, sent in batches.
    void ReplaceRows(TTFindItem &item, TCBaseTable &table, TMySQLQuery &rows);
    qint64 BatchLimit(TCConnection &connection) const;
    // A value the regular expression could not decide (the first message is kept), reported
    // once per table; NoteServerUndecided takes the server's warnings 1139 of the last read.
    void NoteUndecided(const QString &message);
    void NoteServerUndecided(TCConnection &connection);

    std::unique_ptr<TRegExpr> regExpr_;
    qint64 undecided_ = 0;
    QString undecidedMessage_;
};

} // namespace vx
