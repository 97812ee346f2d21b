#pragma once

// The frame of every export: walks database objects and data grids, reads their definitions
// and rows, asks the writer (a subclass) for the text of each part of the output and writes it
// to one file in the chosen code page, in blocks.

#include "tools/ExportGrid.h"
#include "tools/Tools.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vx {

class TCConnection;
class TCEvent;
class TCField;
class TCRoutine;
class TCTable;
class TCTrigger;
class TDataSet;
class TField;
class TMySQLQuery;

// Object kinds of an export, in the order they are written.
enum TTExportObjectType : quint8 { eoBaseTable, eoView, eoProcedure, eoFunction, eoEvent, eoTrigger };

struct TTExportObject {
    QString DatabaseName;
    QString ObjectName;
    TTExportObjectType ObjectType = eoBaseTable;
    qint64 RecordsDone = 0;
    qint64 RecordsSum = 0;
    bool Done = false;
    // Filled for SQL dumps only: CREATE DATABASE, the object's CREATE text, and a base table's
    // foreign keys split off from it.
    QString DatabaseSource;
    QString Source;
    QString ForeignKeySource;
    // The model object, found when the run reaches the object; one of these is set.
    TCTable *Table = nullptr;
    TCRoutine *Routine = nullptr;
    TCEvent *Event = nullptr;
    TCTrigger *Trigger = nullptr;
};

struct TTExportDBGrid {
    TTExportGrid *DBGrid = nullptr;
    qint64 RecordsDone = 0;
    qint64 RecordsSum = 0;
    bool Done = false;
};

class TTExport : public TTools {
public:
    // With a file name the file is created at once (but by writers that create their own
    // files); when that fails, CreateError() says why and Execute does nothing.
    TTExport(TCConnection &connection, unsigned int codePage, const QString &fileName);
    ~TTExport() override;

    std::vector<TTExportDBGrid> DBGrids;
    const unsigned int CodePage;
    TCConnection &Connection;
    QString FileName;
    std::unique_ptr<QFile> FileStream;
    std::vector<TTExportObject> DBObjects;
    // Write structure (CREATE statements; structure tables; the line of column names).
    bool Structure = false;
    // Write rows of base tables.
    bool Data = false;

    const std::optional<TToolsError> &CreateError() const { return createError_; }

    void AddDBGrid(TTExportGrid &grid);
    void AddDBObject(TCTable &table);
    void AddDBObject(TCRoutine &routine);
    void AddDBObject(TCEvent &event);
    void AddDBObject(TCTrigger &trigger);
    virtual void Execute();

protected:
    // For writers that create their files themselves.
    TTExport(TCConnection &connection, unsigned int codePage, const QString &fileName, bool createFile);

    // Text hooks: each appends its text to text (empty here). A grid comes without object;
    // a header or footer of a database may come with neither data set nor object.
    virtual void DatabaseFooter(TDataSet *dataSet, TTExportObject *object, QString &text);
    virtual void DatabaseHeader(TDataSet *dataSet, TTExportObject *object, QString &text);
    virtual void EventSource(TTExportObject &object, QString &text);
    virtual void FileFooter(QString &text);
    virtual void FileHeader(QString &text);
    virtual void RoutineSource(TTExportObject &object, QString &text);
    virtual void TableFooter(TDataSet *dataSet, TTExportObject *object, QString &text);
    virtual void TableHeader(TDataSet *dataSet, const std::vector<TField *> &fields, TTExportObject *object,
                             QString &text);
    virtual void TableRecord(TDataSet &dataSet, const std::vector<TField *> &fields, TTExportObject *object,
                             QString &text) = 0;
    virtual void TriggerSource(TTExportObject &object, QString &text);

    void DoWriteContent(const TToolsItem &item, QString &content);
    virtual void ExecuteDBGrid(TTExportDBGrid &grid);
    virtual void ExecuteEvent(TTExportObject &object);
    virtual void ExecuteRoutine(TTExportObject &object);
    virtual void ExecuteTable(TTExportObject &object);
    virtual void ExecuteTrigger(TTExportObject &object);
    // Runs the statements, counts affected rows into the object, removes what ran.
    virtual bool ExecuteSQL(TTExportObject &object, TMySQLQuery *dataSet, QString &sql);
    // Converts the text to the code page and writes it; empties it on success.
    virtual bool WriteContent(QString &content, TToolsError &error);
    virtual void ToolsItem(const TTExportObject &object, TToolsItem &item);
    virtual void GridToolsItem(const TTExportDBGrid &grid, TToolsItem &item);

    // Called for each object once its model object is found, before anything is written: the
    // SQL writer reads the CREATE texts here.
    virtual void PrepareObject(TTExportObject &object);
    // The column list of a table's SELECT: "*" unless a writer names its columns.
    virtual QString SelectColumns(TTExportObject &object);

    void AfterExecute() override;
    void BeforeExecute() override;
    bool DoUpdateGUI(bool force) override;
    void EmptyToolsItem(TToolsItem &item) override;
    // The captions of a headline: a grid's column titles, else the given captions, the chosen
    // columns' names or the names of the columns read.
    static QStringList Captions(const TTExportObject *object, const std::vector<TField *> &fields,
                                const QStringList &destinationFields, const std::vector<TCField *> &chosen);
    // The progress of objects, grids and their records, as DoUpdateGUI reports it.
    TToolsProgress ExportProgress() const;

    // Flushes the pending text once it holds more than this many characters.
    static constexpr qsizetype FlushSize = 102399;

private:
    bool FindObject(TTExportObject &object);
    void WriteSource(TTExportObject &object, void (TTExport::*source)(TTExportObject &, QString &));
    void FlushIfDue(const TToolsItem &item, QString &content, qsizetype &count, const QString &record);
    std::optional<TToolsError> createError_;
    QByteArray encoded_;
};

} // namespace vx
