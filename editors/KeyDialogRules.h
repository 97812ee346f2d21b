#pragma once

// The index and foreign key editors' rules over plain values: prefix lengths, when FULLTEXT is
// offered, when OK may be pressed, and the foreign key's action lists.

#include "model/ForeignKey.h"
#include "model/MySQLFieldType.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vx {

// Whether a key column of the type takes a prefix length.
bool TakesPrefix(TCMySQLFieldType type);
// The prefix proposed for a column: its length for CHAR and VARCHAR, 10 for texts and blobs,
// else 0 (none).
int ProposedPrefix(TCMySQLFieldType type, int size);
// The prefix as the server keeps it: one as long as a CHAR or VARCHAR column is none.
int StoredPrefix(TCMySQLFieldType type, int size, int prefix);

// FULLTEXT: MyISAM and Aria, and InnoDB from MariaDB 10.0.5 and MySQL 5.6.4, over character
// and text columns only.
bool FulltextAllowed(const QString &engine, int serverVersion, bool mariaDB, const QList<TCMySQLFieldType> &columns);

struct TIndexOkInput {
    bool isNew = false;
    int columnCount = 0;
    bool primary = false;
    QString name; // trimmed
    bool tableHasPrimary = false;
    // The other keys' names.
    QStringList otherNames;
};
bool IndexOkAllowed(const TIndexOkInput &input);

struct TForeignKeyOkInput {
    bool isNew = false;
    int childCount = 0;
    bool parentTable = false;
    int parentCount = 0;
    QString name; // trimmed
    QString ownName;
    // The table's other foreign keys' names.
    QStringList otherNames;
};
bool ForeignKeyOkAllowed(const TForeignKeyOkInput &input);
// An existing foreign key before 4.0.13 can only be looked at.
bool ForeignKeyReadOnly(bool isNew, int serverVersion);

// The action lists' entries in order: Restrict, Cascade, Set NULL, Set Default, No Action.
TCForeignKeyAction ForeignKeyActionOfEntry(int entry);
int ForeignKeyEntryOfAction(TCForeignKeyAction action);

} // namespace vx
