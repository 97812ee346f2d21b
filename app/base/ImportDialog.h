#pragma once

// The dialog through which the windows read files, as the windows see it: the tools library
// registers it under the form name "DImport".

#include <QByteArrayView>
#include <QString>

#include <functional>

namespace vx {

class TCBaseTable;
class TCConnection;
class TCDatabase;

class TImportDialog {
public:
    // 0 SQL script, 1 CSV file, 2 ODBC source, 3 Access file, 4 Excel workbook, 5 file into a
    // text, 6 any file.
    enum : int { itSQL = 0, itCSV = 1, itODBC = 2, itAccess = 3, itExcel = 4, itText = 5, itFile = 6 };

    virtual ~TImportDialog();

    int ImportType = itSQL;
    TCConnection *Connection = nullptr;
    TCDatabase *Database = nullptr;
    TCBaseTable *Table = nullptr;
    // Receives the file's bytes (a byte order mark left out) with the code page they are in;
    // the bytes live only during the call.
    std::function<void(QByteArrayView bytes, unsigned codePage)> OnLoadStream;
    // Receives the file's decoded text when OnLoadStream is unset.
    QString *Text = nullptr;
    // The folder the open dialog starts in; afterwards the chosen file's folder.
    QString Path;
    // The chosen file; set by Execute, or given to ExecuteFile.
    QString Filename;
    // The code page the file is read in: chosen in the open dialog, UTF-8 when the file starts
    // with its byte order mark.
    unsigned CodePage = 0;
    // The last run imported the file into the server through the wizard (a big script the
    // user chose to import rather than load).
    bool Imported = false;
    // The rows the last run's statements changed and kept; -1: no run.
    qint64 RowsChanged = -1;

    // Asks for the file, then reads it; true when it was read.
    virtual bool Execute() = 0;
    // Reads fileName at once.
    virtual bool ExecuteFile(const QString &fileName) = 0;
};

// The registered dialog; nullptr when no library registered one.
TImportDialog *ImportDialog();

} // namespace vx
