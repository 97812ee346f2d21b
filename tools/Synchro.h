#pragma once

// Moves base tables between databases of two connections (which may be one connection object).
// Transfer drops and re-creates each destination table and fills it; synchronisation creates
// or adapts the destination table, inserts the rows whose key it lacks and, when asked,
// updates the rows that differ; unless one-way, each pair is then synchronised backwards too.
//
// Rows are matched by their keys. Between two sessions with integer keys both tables are read in
// key order and walked side by side (TSynchroMerge); otherwise one read of the target's key tuples,
// each with a digest of its other common columns, fills a table (TSynchroKeys) and the origin,
// read once, is classified there.
// Writes run with the target session's autocommit off; LOCK TABLES follows the transaction's
// start and UNLOCK TABLES its end, so the locks hold while rows are written.
//
// An item whose destination is its own source (one connection, or two reaching one server) is
// refused before anything runs. Tables made by the run get their foreign keys once every item
// ran, whatever the order. Two sessions work in one time zone for the run, so TIMESTAMP
// values keep their instant.

#include "tools/Tools.h"

#include <QHash>
#include <QString>

#include <functional>
#include <vector>

namespace vx {

class TCBaseTable;
class TCConnection;
class TCDatabase;

struct TTSynchroElement {
    TCConnection *Connection = nullptr; // not owned
    QString DatabaseName;
    QString TableName;
    // Rows expected to be written into this side.
    qint64 RecordsSum = 0;
    // Statements (or file lines) sent for this side while it is written; at the end of its
    // data step the number of rows read for it.
    qint64 RecordsDone = 0;
    // The direction that writes this side ended with daRetry.
    bool Done = false;
};

struct TTSynchroItem {
    TTSynchroElement Source;
    TTSynchroElement Destination;
};

// The answer to "drop the existing table?": No leaves that table out, Cancel ends the run
// before anything changed.
enum class TDropAnswer : quint8 { Yes, No, Cancel };

class TTSynchro : public TTools {
public:
    TTSynchro();
    ~TTSynchro() override;

    std::vector<TTSynchroItem> Items;
    bool Backup = false;
    bool Data = false;
    bool DisableKeys = false;
    bool LoadDataFile = false;
    bool LockTables = false;
    bool Structure = false;
    bool OneWay = false;
    bool Transfer = false;
    bool UpdateData = false;
    bool UpdateObjects = false;

    // Asked in transfer mode for every existing table about to be dropped, before the first
    // item runs. Without it no existing table is dropped: each is reported and left out.
    std::function<TDropAnswer(const TToolsItem &)> OnDropTable;

    // The source table must be in the source connection's model; the destination may be missing.
    virtual void Add(TCConnection &sourceConnection, const QString &sourceDatabase, const QString &sourceTable,
                     TCConnection &destinationConnection, const QString &destinationDatabase,
                     const QString &destinationTable);
    virtual void Execute();

    TToolsItem ToolsItem(const TTSynchroElement &element) const;

protected:
    bool DoUpdateGUI(bool force) override;

private:
    struct TSavedChecks {
        TCConnection *Connection = nullptr;
        TTSynchroElement *Element = nullptr;
        QString UniqueChecks, ForeignKeyChecks;
    };

    struct TSavedZone {
        TCConnection *Connection = nullptr;
        QString TimeZone;
    };
    struct TPendingKeys {
        TCConnection *Connection = nullptr;
        QString DatabaseName;
        QString SQL;
        TToolsItem Item;
    };

    // Leaves out, with a report, every item whose destination is its source.
    void LeaveOutOwnSources();
    // The server a connection reaches (host name, port, data folder); empty when unknown.
    QString ServerOf(TCConnection &connection);
    bool SameServer(TCConnection &a, TCConnection &b);
    // Asks before existing tables are dropped; false when the run is cancelled.
    bool AskDrops();
    // With two sessions in the run: each at UTC until ZonesBack sets what it had.
    void ZonesOn();
    void ZonesBack();
    // The foreign keys of the tables the run made.
    void AddForeignKeys();
    // A created table's foreign key statement, kept for AddForeignKeys.
    void KeepForeignKeys(TTSynchroElement &target, const QString &statement);
    void ChecksOff(TCConnection &connection, TTSynchroElement &element);
    void ChecksBack();
    void ExecuteItem(TTSynchroElement &origin, TTSynchroElement &target, bool leftOut);
    // The server's copy (CREATE TABLE ... SELECT *) would write computed columns: such tables
    // go the way of structure and rows.
    bool HasGeneratedColumn(const TTSynchroElement &element) const;
    void CopyTable(TTSynchroElement &origin, TTSynchroElement &target);
    void ExecuteStructure(TTSynchroElement &origin, TTSynchroElement &target);
    void ExecuteData(TTSynchroElement &origin, TTSynchroElement &target);
    // Runs the text on the database, counts its statements for the element, and removes what
    // the server executed from its front.
    bool ExecuteSQL(TTSynchroElement &element, TCDatabase &database, QString &sql);
    // A one-attempt statement whose failure is reported but never repeated.
    void RunOnce(TCDatabase &database, const QString &sql, const TToolsItem &item);
    // A missing database or table with nothing to create it: reported, and the direction ends.
    void ReportMissing(const QString &what, const TToolsItem &item);

    std::vector<TSavedChecks> checks_;
    std::vector<TSavedZone> zones_;
    std::vector<TPendingKeys> foreignKeys_;
    QHash<const TCConnection *, QString> servers_;
    // Per item: the first and the second direction are left out (their table is kept).
    std::vector<std::pair<bool, bool>> leftOut_;
};

} // namespace vx
