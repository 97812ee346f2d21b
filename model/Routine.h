#pragma once

// A stored procedure or function of a database: what information_schema lists of it, and its
// CREATE text, read on demand and kept as last read to put the routine back after a failed
// replacement.

#include "model/ObjectSettings.h"
#include "model/ViewDetails.h"

#include <QDateTime>
#include <QString>

namespace vx {

class TCDatabase;
class TMySQLQuery;

enum TCRoutineType : quint8 { rtUnknown, rtProcedure, rtFunction };

// "PROCEDURE" or "FUNCTION"; raises EVxError "Unknown Routine Type (name)" for any other type.
QString RoutineTypeToStr(TCRoutineType type, const QString &name);

class TCRoutine {
public:
    // Reads the current row of an information_schema.ROUTINES result when one is given.
    explicit TCRoutine(TCDatabase *database, const TMySQLQuery *row = nullptr);
    virtual ~TCRoutine();
    TCRoutine(const TCRoutine &) = delete;
    TCRoutine &operator=(const TCRoutine &) = delete;

    TCDatabase *Database;
    QString Name;
    QDateTime Created;
    QString Definer;
    QDateTime Updated;
    TCRoutineType RoutineType = rtUnknown;
    // The whole CREATE statement and ";", with the line ends the server gave (it keeps a body
    // byte for byte); empty while not read. In a working copy: the edited text.
    QString Source;
    // The text as last read from the server.
    QString OriginalSource;
    QString Comment;
    TCSecurityType Security = seDefiner;
    // What the routine was created under; it is created again under the same.
    TCObjectSettings Settings;

    // Sets the database when one is given and resets every field; tells the windows.
    virtual void Clear(TCDatabase *database);
    // Source when known (and no DROP asked for); else read with SHOW CREATE, which also sets
    // OriginalSource. Raises for an unknown type that must be read.
    virtual QString GetSource(bool dropBeforeCreate);
    QString GetSourceText() { return GetSource(false); }
    virtual void ReadFromDataSet(const TMySQLQuery &row);
    // Clear with the source's database, then every field and the name.
    virtual void Assign(const TCRoutine &source);
    // Keeps the text unless it is empty.
    void SetSource(const QString &text);
};

// The kind of routine a CREATE text makes, read as words of any case with blanks or line
// breaks between them: CREATE [OR REPLACE] [DEFINER = account] [AGGREGATE]
// PROCEDURE|FUNCTION; rtUnknown for any other text.
TCRoutineType RoutineSourceType(const QString &text);

// A server's CREATE text of a routine, trigger or event as the model keeps it: the server's
// own bytes and a final ";".
QString StoredObjectText(const QString &serverText);

} // namespace vx
