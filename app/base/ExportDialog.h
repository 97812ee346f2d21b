#pragma once

// The dialog through which the windows write files, as the windows see it: the tools library
// registers it under the form name "DExport".

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace vx {

class TCConnection;
class TCEvent;
class TCRoutine;
class TCTable;
class TCTrigger;
class TDBMySQLGrid;

// One object of an export: a table or view, a routine, an event or a trigger.
using TExportObject = std::variant<TCTable *, TCRoutine *, TCEvent *, TCTrigger *>;

class TExportDialog {
public:
    // 0 SQL, 1 CSV, 2 HTML, 3 XML, 4 Excel, 5 text, 7 any file, 8 print.
    enum : int { etSQL = 0, etCSV = 1, etHTML = 2, etXML = 3, etExcel = 4, etText = 5, etFile = 7, etPrint = 8 };

    virtual ~TExportDialog();

    int ExportType = etSQL;
    TCConnection *Connection = nullptr;
    // Objects exported through the wizard, grouped by database.
    std::vector<TExportObject> DBObjects;
    // A data grid whose rows are exported through the wizard (all, or the selected ones).
    TDBMySQLGrid *DBGrid = nullptr;
    // A text saved unchanged (the SQL editor's or the log's).
    std::optional<QString> SQLText;
    // Bytes saved unchanged (a binary cell's value).
    std::optional<QByteArray> FileBytes;
    // Its folder is where the file dialog starts; its file name is proposed for a text.
    QString DefaultFilename;
    // The chosen file; set by Execute, or given to ExecuteFile.
    QString Filename;
    // The code page of the export: set by Execute, changed by the encoding chosen.
    unsigned CodePage = 0;

    // Asks for the file, then writes; true when something was written.
    virtual bool Execute() = 0;
    // Writes to fileName at once.
    virtual bool ExecuteFile(const QString &fileName) = 0;
};

// The registered dialog; nullptr when no library registered one.
TExportDialog *ExportDialog();

} // namespace vx
