#pragma once

// Runs an SQL script file statement by statement, in batches, inside the import's
// transaction. The script's DELIMITER lines are obeyed and never sent: under a delimiter other
// than ";" a statement ends at that delimiter outside quotes and comments and goes alone,
// without it (mariadb-dump writes routines and triggers so). The script stays bytes: it is cut
// on its ASCII delimiters, quotes and comments and sent byte for byte in the character set of
// the file's encoding, so binary strings arrive unchanged; a script's SET NAMES switches the
// connection's character set until the run ends. A stored program's definition goes with LF
// line ends: the server keeps its body byte for byte, and the file's line ends are the file's.
// Quotes are read as the session reads them: a statement that changes the SQL mode is sent
// at once, and the rest of the script is cut under the mode the server then reports.

#include "tools/ImportFile.h"

namespace vx {

class TTImportSQL : public TTImportFile {
public:
    // CodePage: the script's encoding; 0 and 65001 are UTF-8.
    TTImportSQL(const QString &fileName, TCConnection &connection, TCDatabase *database,
                unsigned int codePage = 65001);

    void Execute() override;

    // The character set a statement switches to when it is a SET NAMES the server runs
    // (also inside a version comment the server's version opens); empty otherwise.
    // Collate: the statement also names a collation.
    static QString SetNamesCharset(QStringView statement, int serverVersion, bool mariaDB, bool &collate);
    // The statement creates a procedure, function, trigger, event or package (also inside a
    // version comment, and with OR REPLACE, a DEFINER or SQL SECURITY).
    static bool DefinesStoredProgram(QStringView statement);

private:
    void ReadSqlMode();
};

} // namespace vx
