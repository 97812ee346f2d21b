#pragma once

// The OK rules of the partition, trigger and database editors over plain values, and the
// texts they show.

#include "access/SQLUtils.h"

#include <QLocale>
#include <QString>
#include <QStringList>

namespace vx {

struct TPartitionInput {
    QString name;       // trimmed
    QString expression; // trimmed
    // The edited partition's name; empty for a new one.
    QString ownName;
    bool lowerCaseNames = false;
    // The names of the table's partitions.
    QStringList takenNames;
};

// An expression, and no name, a free one (in other case only under lower-case names) or the
// partition's own in any case.
bool PartitionOkAllowed(const TPartitionInput &input);

// One statement, and no CREATE TRIGGER in any case, with any blanks or line breaks between.
bool TriggerStatementAllowed(const QString &text, TSQLQuoting quoting = {});

struct TTriggerInput {
    QString name; // trimmed
    QString statement;
    bool isNew = false;
    // The edited trigger's stored name.
    QString ownName;
    bool lowerCaseNames = false;
    // The names of the database's triggers.
    QStringList takenNames;
    // How the session reads the statement's quotes.
    TSQLQuoting quoting;
};

// A name and an allowed statement; the name free in any case, or the trigger's own (exactly,
// or in other case under lower-case names) and no other trigger's in any case.
bool TriggerOkAllowed(const TTriggerInput &input);

// An existing database can be renamed only where the server has RENAME DATABASE.
bool DatabaseNameEditable(bool isNew, int serverVersion, bool isMariaDB);

// A size in KiB as KB below 10240 KiB, as whole MB below 10485760 KiB, else as whole GB,
// with the locale's thousands separators.
QString DatabaseSizeText(qint64 kib, const QLocale &locale);

} // namespace vx
