// The synchronisation's data step: the rows of one direction matched, and the missing or
// differing ones written (statements, or a data file for LOAD DATA).

#include "tools/Synchro.h"

#include "access/MySQLDataSet.h"
#include "access/MySQLQuery.h"
#include "access/MySQLReadAheadQuery.h"
#include "access/ScopeExit.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/ScriptCutter.h"
#include "model/TableStatements.h"
#include "model/Variables.h"
#include "tools/LoadDataFile.h"
#include "tools/SynchroKeys.h"
#include "tools/SynchroMerge.h"
#include "tools/SynchroValue.h"
#include "tools/ToolsHelpers.h"
#include "tools/ToolsTransaction.h"

#include <algorithm>
#include <exception>
#include <memory>

namespace vx {

namespace {

// Ends the UPDATE statements put together by hand in the row loop.
const QString CRLF = QStringLiteral("\r\n");

// One column both tables have, written into the target from the origin column of its name.
struct TCommonColumn {
    // Both spellings are kept because each side is quoted with its own: the target's in the key
    // read, INSERT, UPDATE and file column list, the origin's in the origin's SELECT.
    QString TargetName;
    QString OriginName;
    // Set from the origin's primary key even in transfer mode, where nothing is matched; that is
    // why later tests ask for Key together with matching.
    bool Key = false;
    // How a key column is read on each side when rows are matched.
    QString TargetKeyRead, OriginKeyRead;
};

} // namespace

// Runs in phases whose order matters: look up both tables, check the keys, pick the common
// columns, begin the transaction, lock, switch keys off, read the target's keys, then read the
// origin once and write what is missing or differs. After that come commit or rollback, keys on
// and unlock. Success is the thread through it all: while it stays daRetry the next phase runs,
// and any other value skips ahead to the closing part, which still has to undo locks and disabled
// keys.
void TTSynchro::ExecuteData(TTSynchroElement &origin, TTSynchroElement &target)
{
    const TToolsItem originItem = ToolsItem(origin), targetItem = ToolsItem(target);
    TCConnection &originConnection = *origin.Connection, &targetConnection = *target.Connection;
    const bool sameConnection = &originConnection == &targetConnection;

    // Pieces of about 32 KiB: the server runs a batch of many statements markedly slower once it
    // grows much longer.
    qint64 packetSize = 32768;
    // The server's limit can only lower the piece size. When the variable is absent, is not a
    // number or is not positive, the 32768 bytes stand.
    if (const TCVariable *packet = targetConnection.VariableByName(QStringLiteral("max_allowed_packet"))) {
        bool ok = false;
        const qint64 limit = packet->Value.toLongLong(&ok);
        if (ok && limit > 0)
            packetSize = std::min(packetSize, TCScriptCutter::PieceBudget(limit));
    }

    // A missing database leaves its table pointer null too, so the two checks below cover both
    // cases with one message.
    TCDatabase *originDatabase = originConnection.DatabaseByName(origin.DatabaseName);
    TCDatabase *database = targetConnection.DatabaseByName(target.DatabaseName);
    TCBaseTable *originTable = originDatabase ? originDatabase->BaseTableByName(origin.TableName) : nullptr;
    TCBaseTable *table = database ? database->BaseTableByName(target.TableName) : nullptr;
    if (!originTable || !originTable->GetFields()) {
        ReportMissing(QStringLiteral("The table %1.%2 does not exist.").arg(origin.DatabaseName, origin.TableName),
                      originItem);
        return;
    }
    if (!table || !table->GetFields()) {
        ReportMissing(QStringLiteral("The table %1.%2 does not exist.").arg(target.DatabaseName, target.TableName),
                      targetItem);
        return;
    }

    // Everything the model reads happens now: under LOCK TABLES other tables cannot be read.
    const TCIndex *originKey = originTable->GetIndices()->GetPrimaryKey();
    const TCIndex *targetKey = table->GetIndices()->GetPrimaryKey();
    // Matching needs a primary key on each side, and the two must be equal, or a key tuple of one
    // table would say nothing about the other. A transfer inserts every origin row and needs no
    // key.
    if (!Transfer) {
        Step(originItem, [&](TToolsError &error) {
            if (originKey)
                return true;
            NoPrimaryIndexError(error);
            return false;
        });
        Step(targetItem, [&](TToolsError &error) {
            if (targetKey)
                return true;
            NoPrimaryIndexError(error);
            return false;
        });
        Step(originItem, [&](TToolsError &error) {
            if (originKey && originKey->Equal(targetKey))
                return true;
            DifferentPrimaryIndexError(error);
            return false;
        });
    }
    if (Success != daRetry)
        return;

    // The columns both tables have, in target order; computed ones on either side left out.
    std::vector<TCommonColumn> columns;
    TCFields &targetFields = *table->GetFields();
    // For example, a target with a, b (computed), c and an origin with c, a, d give the list a, c.
    // Column d is not written, and target columns the origin lacks are not named in the INSERT.
    for (int i = 0; i < targetFields.GetCount(); ++i) {
        const TCField &field = *targetFields.GetField(i);
        const TCField *from = originTable->FieldByName(field.Name);
        if (IsGeneratedColumn(field) || !from || IsGeneratedColumn(*from))
            continue;
        TCommonColumn column;
        column.TargetName = field.Name;
        column.OriginName = from->Name;
        if (originKey)
            for (int k = 0; k < originKey->Columns->GetCount(); ++k)
                if (originKey->Columns->GetColumn(k)->FieldName().compare(from->Name, Qt::CaseInsensitive) == 0)
                    column.Key = true;
        // Each side's expression is built from its own field definition and quoted by its own
        // database, since type and spelling may differ between the tables.
        column.TargetKeyRead = ExactKeyExpression(field, database->EscapeIdentifier(field.Name));
        column.OriginKeyRead = ExactKeyExpression(*from, originDatabase->EscapeIdentifier(from->Name));
        columns.push_back(column);
    }
    // Without this stop the SELECT and INSERT below would be built with empty column lists.
    if (columns.empty()) {
        TToolsError error;
        MessageError(QStringLiteral("The tables %1.%2 and %3.%4 have no column in common.")
                         .arg(origin.DatabaseName, origin.TableName, target.DatabaseName, target.TableName),
                     error);
        DoError(error, targetItem);
        return;
    }
    // The key in key order, as positions in the column list.
    std::vector<int> keyColumns;
    // False for a transfer, so that no target key is read, every column counts as an ordinary one
    // and every origin row is inserted.
    const bool matching = !Transfer && originKey;
    // The outer loop follows the key, not the table: with the columns a, b, c and the key (b, a)
    // the result is 1, 0. Both the key tuples and the ORDER BY depend on this order being the same
    // on both sides.
    if (matching)
        for (int k = 0; k < originKey->Columns->GetCount(); ++k) {
            const QString name = originKey->Columns->GetColumn(k)->FieldName();
            for (size_t c = 0; c < columns.size(); ++c)
                if (columns[c].OriginName.compare(name, Qt::CaseInsensitive) == 0)
                    keyColumns.push_back(int(c));
        }
    // A key column that is computed on either side did not get into the column list. Matching on
    // the rest of the key would take different rows for the same one, so the direction ends here.
    if (matching && keyColumns.size() != size_t(originKey->Columns->GetCount())) {
        TToolsError error;
        DifferentPrimaryIndexError(error);
        DoError(error, originItem);
        return;
    }
    // Integer keys on both sides and two sessions: both tables are read in key order and walked
    // side by side, with nothing held per key.
    bool walk = matching && !sameConnection;
    // One key part that is not an integer on either side is enough to give up the walk and use the
    // table of key tuples instead.
    for (const int k : keyColumns) {
        const TCField *from = originTable->FieldByName(columns[size_t(k)].OriginName);
        const TCField *to = table->FieldByName(columns[size_t(k)].TargetName);
        // The range test depends on the integer types standing together in the enumeration, from
        // mfTinyInt to mfBigInt.
        const auto integer = [](const TCField *field) {
            return field && field->FieldType >= mfTinyInt && field->FieldType <= mfBigInt;
        };
        walk = walk && integer(from) && integer(to);
    }
    // Everything outside the key when rows are matched, and all columns in a transfer. The order
    // of this list is also the order in which values are compared and digested on both sides.
    std::vector<int> otherColumns;
    for (size_t c = 0; c < columns.size(); ++c)
        if (!columns[c].Key || !matching)
            otherColumns.push_back(int(c));

    // Both lists run in the order of the column list, so result field c of the origin's SELECT is
    // the value for target column c. The value readers, the INSERT and the file lines all count on
    // that.
    QString originList, targetList;
    for (size_t c = 0; c < columns.size(); ++c) {
        if (c) {
            originList += u',';
            targetList += u',';
        }
        // A matched key is read exactly: its text goes into the UPDATE's WHERE.
        originList += columns[c].Key && matching ? columns[c].OriginKeyRead
                                                 : originDatabase->EscapeIdentifier(columns[c].OriginName);
        targetList += database->EscapeIdentifier(columns[c].TargetName);
    }
    const QString originName = originDatabase->QualifiedName(originTable->Name);
    const QString targetName = database->QualifiedName(table->Name);

    // Declared before the guard below, so it is destroyed after it and can still be rolled back
    // there.
    TToolsTransaction transaction(targetConnection);
    bool locked = false, keysOff = false;
    // Left by an exception (a stream that failed, a cancel), after the origin's rows closed: the
    // writes are rolled back before keys and locks go back, as at the end below. The exception
    // already says what went wrong; nothing may leave this scope beside it.
    const int exceptions = std::uncaught_exceptions();
    // Comparing the count with the one taken at entry tells leaving by an exception from a plain
    // return, where the code at the end has already cleaned up. It also holds when this method
    // itself runs while another exception is being handled.
    ScopeExit restore([&] {
        if (std::uncaught_exceptions() == exceptions)
            return;
        // Each step gets its own try block, so a rollback that fails on a broken connection does
        // not keep ENABLE KEYS and UNLOCK TABLES from being tried.
        const auto attempt = [](const auto &step) {
            try {
                step();
            } catch (...) {
                // A second failure while the first is on its way out: the first is reported.
            }
        };
        attempt([&] {
            if (transaction.Open())
                transaction.Rollback();
        });
        // After the rollback, because ALTER TABLE commits an open transaction implicitly: in the
        // other order the half-written rows would stay.
        if (keysOff)
            attempt([&] {
                database->ExecuteSQL(QStringLiteral("ALTER TABLE ") + targetName + QStringLiteral(" ENABLE KEYS;"));
            });
        if (locked) {
            attempt([&] { originDatabase->ExecuteSQL(QStringLiteral("UNLOCK TABLES;")); });
            if (!sameConnection)
                attempt([&] { database->ExecuteSQL(QStringLiteral("UNLOCK TABLES;")); });
        }
    });
    // The query and the file are declared after the guard, so they are destroyed before it runs.
    // An open result stream would otherwise block the guard's statements on the origin connection.
    std::unique_ptr<TMySQLQuery> rows;
    std::unique_ptr<TLoadDataFile> file;
    qint64 rowsRead = 0;

    Step(targetItem, [&](TToolsError &error) {
        if (transaction.Begin())
            return true;
        DatabaseError(targetConnection, error);
        return false;
    });

    // Locks after the transaction began: they hold until it ended. UNLOCK TABLES goes whatever
    // became of them.
    if (LockTables && Success == daRetry) {
        locked = true;
        // One session has to name both tables in a single statement, since a second LOCK TABLES
        // releases the locks of the first.
        if (sameConnection) {
            QString sql = QStringLiteral("LOCK TABLES ") + originName + QStringLiteral(" READ, ") + targetName +
                          QStringLiteral(" WRITE;");
            StepSQL(originItem, sql, [&](TToolsError &error) {
                if (originDatabase->ExecuteSQL(sql))
                    return true;
                DatabaseError(originConnection, error);
                return false;
            });
        } else {
            // A failure here is a step: Ignore skips the rest of the direction.
            Step(originItem, [&](TToolsError &error) {
                if (originDatabase->ExecuteSQL(QStringLiteral("LOCK TABLES ") + originName + QStringLiteral(" READ;")))
                    return true;
                DatabaseError(originConnection, error);
                return false;
            });
            // The target is locked only once the origin's lock step has gone through.
            if (Success == daRetry) {
                QString sql = QStringLiteral("LOCK TABLES ") + targetName + QStringLiteral(" WRITE;");
                StepSQL(targetItem, sql, [&](TToolsError &error) {
                    if (database->ExecuteSQL(sql))
                        return true;
                    DatabaseError(targetConnection, error);
                    return false;
                });
            }
        }
    }
    if (DisableKeys && Success == daRetry && targetConnection.ServerVersion > 39999) {
        // Set before the statement runs, so ENABLE KEYS is sent at the end even when this one
        // failed. The switch comes before the first row is written, as ALTER TABLE ends a running
        // transaction implicitly.
        keysOff = true;
        RunOnce(*database, QStringLiteral("ALTER TABLE ") + targetName + QStringLiteral(" DISABLE KEYS;"), targetItem);
    }

    // The target's key tuples, each with a digest of its other columns (only needed when rows
    // present on both sides may be updated).
    TSynchroKeys present;
    std::unique_ptr<TSynchroMerge> merge;
    if (walk && Success == daRetry) {
        // Key columns come first, then the other columns in the order of otherColumns. The text
        // has no ORDER BY and no semicolon; the merge gets the key names separately and passes
        // each statement it wants run to the callback.
        QString select = QStringLiteral("SELECT ");
        QStringList keyNames;
        for (size_t k = 0; k < keyColumns.size(); ++k) {
            select += (k ? QStringLiteral(",") : QString()) + columns[size_t(keyColumns[k])].TargetKeyRead;
            keyNames << database->EscapeIdentifier(columns[size_t(keyColumns[k])].TargetName);
        }
        // Without UpdateData only the presence of a key matters, so the other columns are not
        // fetched and the merge is told to expect none.
        if (UpdateData)
            for (const int c : otherColumns)
                select += u',' + database->EscapeIdentifier(columns[size_t(c)].TargetName);
        select += QStringLiteral(" FROM ") + targetName;
        merge = std::make_unique<TSynchroMerge>(
            [&](TMySQLQuery &piece, QString &sql) {
                // The callback answers true only if the statement ran and Success is still
                // daRetry, so a read that was given up also stops the walk.
                return StepSQL(targetItem, sql,
                               [&](TToolsError &error) {
                                   if (database->RunSQL(&piece, sql))
                                       return true;
                                   DatabaseError(targetConnection, error);
                                   return false;
                               }) &&
                       Success == daRetry;
            },
            select, keyNames, UpdateData ? int(otherColumns.size()) : 0);
    } else if (matching && Success == daRetry) {
        // The same field order as in the walk: keys first, so that the loop below can split a
        // record by position alone.
        QString sql = QStringLiteral("SELECT ");
        for (size_t k = 0; k < keyColumns.size(); ++k)
            sql += (k ? QStringLiteral(",") : QString()) + columns[size_t(keyColumns[k])].TargetKeyRead;
        if (UpdateData)
            for (const int c : otherColumns)
                sql += u',' + database->EscapeIdentifier(columns[size_t(c)].TargetName);
        sql += QStringLiteral(" FROM ") + targetName + u';';
        // Lives only in this block, so its result is closed before the origin is read, which may
        // happen on the same connection.
        TMySQLQuery keys;
        QString text = sql;
        const bool read = StepSQL(targetItem, text, [&](TToolsError &error) {
            if (database->RunSQL(&keys, text))
                return true;
            DatabaseError(targetConnection, error);
            return false;
        });
        // The reservation is capped at 1 << 26, that is 67,108,864 entries, so a wildly high
        // estimate cannot ask for more memory up front.
        if (read && Success == daRetry && keys.Active()) {
            // The status' row count is an estimate: room for it saves the growing, nothing more.
            if (table->Rows > 0)
                present.Reserve(std::min<qint64>(table->Rows, qint64(1) << 26));
            const int keyCount = int(keyColumns.size());
            std::vector<const TField *> keyFields;
            for (const auto &field : keys.Fields())
                keyFields.push_back(field.get());
            QByteArray tuple, others;
            for (; !keys.Eof(); keys.Next()) {
                const TRecordId record = keys.CurrentRecord();
                tuple.clear();
                others.clear();
                // Fields below keyCount go into the key tuple, the rest into the text that is
                // digested. The NULL flag is passed with the bytes, as a NULL field has none of
                // its own to tell it from an empty value.
                for (int f = 0; f < int(keyFields.size()); ++f) {
                    QByteArrayView bytes;
                    const bool notNull = keys.GetFieldData(*keyFields[size_t(f)], record, bytes);
                    TSynchroKeys::Append(f < keyCount ? tuple : others, !notNull, bytes);
                }
                // The 0 stored without UpdateData is never compared: the row loop leaves a present
                // row alone before it looks at the digest.
                present.Insert(TSynchroKeys::PrintOf(tuple), UpdateData ? TSynchroKeys::DigestOf(others) : 0);
            }
        }
    }

    // The origin, read once: streamed from another connection (read ahead on a thread of its
    // own, so the server keeps sending while the target is read and written), stored when the
    // same one must take the row statements meanwhile.
    if (Success == daRetry) {
        rows = sameConnection ? std::unique_ptr<TMySQLQuery>(std::make_unique<TMySQLDataSet>())
                              : std::make_unique<TMySQLReadAheadQuery>();
        QString sql = QStringLiteral("SELECT ") + originList + QStringLiteral(" FROM ") + originName;
        // The walk moves through both tables together, so the origin must arrive sorted by the
        // same key columns in the same order as the target.
        if (merge) {
            sql += QStringLiteral(" ORDER BY ");
            for (size_t k = 0; k < keyColumns.size(); ++k)
                sql += (k ? QStringLiteral(",") : QString()) +
                       originDatabase->EscapeIdentifier(columns[size_t(keyColumns[k])].OriginName);
        }
        sql += u';';
        StepSQL(originItem, sql, [&](TToolsError &error) {
            if (originDatabase->RunSQL(rows.get(), sql))
                return true;
            DatabaseError(originConnection, error);
            return false;
        });
    }

    // An empty origin sends nothing and creates no file; control goes straight to the end of the
    // transaction.
    if (Success == daRetry && rows && rows->Active() && !rows->Eof()) {
        std::vector<TSynchroValue> values;
        for (size_t c = 0; c < columns.size(); ++c)
            values.push_back(TSynchroValue::Of(*rows->Fields()[c]));
        const bool useFile = LoadDataFile && targetConnection.DataFileAllowed();
        QString batch;
        qint64 batchBytes = 0;
        const unsigned codePage = targetConnection.CodePage();
        // ExecuteSQL removes the executed statements from the front of the batch, so when the step
        // repeats after an error only the remainder is sent again. Whatever is left once the step
        // is over is dropped by the clear.
        const auto sendBatch = [&] {
            if (batch.isEmpty())
                return;
            StepSQL(targetItem, batch, [&](TToolsError &error) {
                if (ExecuteSQL(target, *database, batch))
                    return true;
                DatabaseError(targetConnection, error);
                return false;
            });
            batch.clear();
            batchBytes = 0;
            // Progress is shown after each batch, and a false answer ends the run, which leads to
            // the rollback below.
            if (Success == daRetry && !DoUpdateGUI(true))
                Success = daAbort;
        };
        const auto addStatement = [&](const QString &statement) {
            // Sizes are counted in bytes of the connection's code page, as the limit concerns what
            // is sent, not the number of characters.
            const qint64 bytes = TCScriptCutter::EncodedSize(statement, codePage);
            // With a limit of 32768, a batch of 32000 bytes and a statement of 800 make 32800, so
            // the batch goes out first and the statement starts a new one. A statement longer than
            // the limit travels alone, and so does each statement when the connection takes no
            // multiple statements.
            if (!batch.isEmpty() && (!targetConnection.GetMultiStatements() || batchBytes + bytes >= packetSize))
                sendBatch();
            // Sending may have ended the direction; the statement must then not start a new batch.
            if (Success != daRetry)
                return;
            batch += statement;
            batchBytes += bytes;
        };

        // The file's column list: byte and bit values go through variables.
        QString fileColumns, fileSet;
        if (useFile) {
            for (size_t c = 0; c < columns.size(); ++c) {
                if (c)
                    fileColumns += u',';
                const QString name = database->EscapeIdentifier(columns[c].TargetName);
                // For a vkHex column b at position 2, the column list gets @vx2 and the SET part
                // gets b=UNHEX(@vx2). Using the position keeps the variable names distinct
                // whatever the columns are called.
                if (values[c].Kind == TSynchroValue::vkHex || values[c].Kind == TSynchroValue::vkBit) {
                    const QString variable = QStringLiteral("@vx%1").arg(c);
                    fileColumns += variable;
                    fileSet += (fileSet.isEmpty() ? QStringLiteral(" SET ") : QStringLiteral(",")) + name + u'=' +
                               (values[c].Kind == TSynchroValue::vkHex
                                    ? QStringLiteral("UNHEX(") + variable + u')'
                                    : QStringLiteral("CAST(") + variable + QStringLiteral(" AS UNSIGNED)"));
                } else {
                    fileColumns += name;
                }
            }
            file = std::make_unique<TLoadDataFile>();
            Step(targetItem, [&](TToolsError &error) {
                if (file->Open(error.ErrorMessage))
                    return true;
                error.ErrorType = teFile;
                return false;
            });
        }

        QByteArray tuple, others;
        std::vector<TSynchroMerge::TKey> mergeKeys(keyColumns.size());
        std::vector<QByteArrayView> mergeOthers;
        QString line;
        qint64 linesWritten = 0;
        for (; Success == daRetry && !rows->Eof(); rows->Next()) {
            ++rowsRead;
            const TRecordId record = rows->CurrentRecord();
            bool update = false;
            if (merge) {
                QString failure;
                // A NULL or a value that does not parse as an integer key has no place in the
                // order, so it stops the walk instead of being skipped.
                for (size_t k = 0; k < keyColumns.size() && failure.isEmpty(); ++k) {
                    QByteArrayView bytes;
                    if (!rows->GetFieldData(*values[size_t(keyColumns[k])].Field, record, bytes) ||
                        !TSynchroMerge::ParseKey(bytes, mergeKeys[k]))
                        failure = TSynchroMerge::BadKeyMessage();
                }
                mergeOthers.clear();
                if (UpdateData)
                    for (const int c : otherColumns) {
                        QByteArrayView bytes;
                        mergeOthers.push_back(rows->GetFieldData(*values[size_t(c)].Field, record, bytes)
                                                  ? bytes
                                                  : QByteArrayView());
                    }
                TSynchroMerge::TMatch match = TSynchroMerge::Missing;
                // Match can also fail without a text, when its own read was already reported
                // through the callback; the loop then ends with no second message.
                if (!failure.isEmpty() || !merge->Match(mergeKeys, mergeOthers, match, failure)) {
                    if (!failure.isEmpty()) {
                        TToolsError error;
                        MessageError(failure, error);
                        DoError(error, targetItem);
                        if (Success == daRetry)
                            Success = daFail; // the walk cannot go on
                    }
                    break;
                }
                if (match != TSynchroMerge::Missing) {
                    // Present on both sides: left alone unless asked to update, and then only
                    // when some other column differs.
                    if (!UpdateData || otherColumns.empty() || match == TSynchroMerge::Same)
                        continue;
                    update = true;
                }
            } else if (matching) {
                // Built with the same calls and in the same key order as the target's tuples; any
                // difference would make each present row look missing.
                tuple.clear();
                for (const int k : keyColumns) {
                    QByteArrayView bytes;
                    const bool notNull = rows->GetFieldData(*values[size_t(k)].Field, record, bytes);
                    TSynchroKeys::Append(tuple, !notNull, bytes);
                }
                if (const quint64 *found = present.Find(TSynchroKeys::PrintOf(tuple))) {
                    // Present on both sides: left alone unless asked to update, and then only
                    // when some other column differs.
                    if (!UpdateData || otherColumns.empty())
                        continue;
                    others.clear();
                    for (const int c : otherColumns) {
                        QByteArrayView bytes;
                        const bool notNull = rows->GetFieldData(*values[size_t(c)].Field, record, bytes);
                        TSynchroKeys::Append(others, !notNull, bytes);
                    }
                    // Equal digests count as equal rows, so the values themselves are not compared
                    // again.
                    if (TSynchroKeys::DigestOf(others) == *found)
                        continue;
                    update = true;
                }
            }

            // Missing and differing rows take the same path here: the update flag is not
            // consulted, and UpdateData goes to the file's statement at the end.
            if (useFile) {
                line.clear();
                for (size_t c = 0; c < columns.size(); ++c) {
                    if (c)
                        line += u',';
                    QByteArrayView bytes;
                    if (!rows->GetFieldData(*values[c].Field, record, bytes))
                        TLoadDataFile::AppendValue(line, std::nullopt);
                    else
                        TLoadDataFile::AppendValue(line, values[c].FileText(bytes, record));
                }
                TToolsError error;
                if (!file->WriteLine(line, error.ErrorMessage)) {
                    error.ErrorType = teFile;
                    DoError(error, targetItem);
                    // Rows already in the file cannot be taken back one by one.
                    Success = daAbort;
                    break;
                }
                ++linesWritten;
                ++target.RecordsDone;
                if (ForceDue() && !DoUpdateGUI(true))
                    Success = daAbort;
                continue;
            }

            // With a key id and a column name, the row 7, 'x' gives SET name='x' WHERE id=7. The
            // SET part cannot be empty, as a row is marked for update only when there are columns
            // outside the key.
            if (update) {
                QString statement;
                QString assignments, conditions;
                for (size_t c = 0; c < columns.size(); ++c) {
                    QByteArrayView bytes;
                    const QString value = rows->GetFieldData(*values[c].Field, record, bytes)
                                              ? values[c].Literal(bytes, record, targetConnection)
                                              : QStringLiteral("NULL");
                    QString &part = columns[c].Key ? conditions : assignments;
                    if (!part.isEmpty())
                        part += columns[c].Key ? QStringLiteral(" AND ") : QStringLiteral(",");
                    part += database->EscapeIdentifier(columns[c].TargetName) + u'=' + value;
                }
                statement = QStringLiteral("UPDATE ") + targetName + QStringLiteral(" SET ") + assignments +
                            QStringLiteral(" WHERE ") + conditions + u';' + CRLF;
                addStatement(statement);
                continue;
            }
            // One statement per row: a failing row is the only one a skip leaves out.
            QString list;
            for (size_t c = 0; c < columns.size(); ++c) {
                if (c)
                    list += u',';
                QByteArrayView bytes;
                list += rows->GetFieldData(*values[c].Field, record, bytes)
                            ? values[c].Literal(bytes, record, targetConnection)
                            : QStringLiteral("NULL");
            }
            // Named columns always: the two tables may order or name them differently, and
            // computed columns take no value.
            addStatement(InsertSQL(*table, UpdateData, targetList, list));
        }

        if (useFile && Success == daRetry) {
            TToolsError error;
            if (!file->Flush(error.ErrorMessage)) {
                error.ErrorType = teFile;
                DoError(error, targetItem);
                Success = daAbort;
            } else if (linesWritten > 0) {
                // One statement loads all lines, so it is sent only if at least one was written;
                // when every row was already present nothing is loaded.
                QString sql = file->SQL(*table, fileColumns, UpdateData);
                if (!fileSet.isEmpty()) {
                    // The SET part belongs between the closing parenthesis and the semicolon:
                    // (a,@vx1); becomes (a,@vx1) SET b=UNHEX(@vx1);. The last match is taken,
                    // since the same characters might occur earlier in the text.
                    const qsizetype end = sql.lastIndexOf(QStringLiteral(");"));
                    if (end >= 0)
                        sql.insert(end + 1, fileSet);
                }
                batch = sql;
                // ExecuteSQL counts the load as one more statement, while this side already
                // counted its lines, so the number is put back.
                const qint64 before = target.RecordsDone;
                StepSQL(targetItem, batch, [&](TToolsError &error) {
                    if (ExecuteSQL(target, *database, batch))
                        return true;
                    DatabaseError(targetConnection, error);
                    return false;
                });
                target.RecordsDone = before;
                batch.clear();
                if (Success == daRetry) {
                    // What the server says about the load is shown as a report and does not change
                    // the outcome of the step.
                    const QString report = TLoadDataFile::ServerReport(targetConnection);
                    if (!report.isEmpty()) {
                        TToolsError message;
                        MessageError(report, message);
                        DoReport(message, targetItem);
                    }
                }
            }
        } else if (Success == daRetry) {
            // The last batch has usually not reached the size limit, so nothing has sent it yet.
            sendBatch();
        }
    }

    // The merge reads through the target connection, so it goes before that connection is asked to
    // commit.
    merge.reset();
    // The end of the writes: commit or roll back while the locks still hold.
    if (transaction.Open()) {
        if (Success == daRetry)
            Step(targetItem, [&](TToolsError &error) {
                if (transaction.Commit())
                    return true;
                DatabaseError(targetConnection, error);
                return false;
            });
        if (transaction.Open())
            transaction.Rollback();
    }
    // Closes the origin's result before UNLOCK TABLES, because a connection that is still
    // streaming rows takes no other statement.
    rows.reset();
    file.reset();
    // Only after the transaction has ended, since ALTER TABLE would commit it implicitly, even
    // when a rollback was due.
    if (keysOff)
        RunOnce(*database, QStringLiteral("ALTER TABLE ") + targetName + QStringLiteral(" ENABLE KEYS;"), targetItem);
    // Table locks belong to a session, so with two connections each must release its own.
    if (locked) {
        originDatabase->ExecuteSQL(QStringLiteral("UNLOCK TABLES;"));
        if (!sameConnection)
            database->ExecuteSQL(QStringLiteral("UNLOCK TABLES;"));
    }
    // Replaces the running count of statements or lines. Rows that were found equal and left alone
    // are included.
    target.RecordsDone = rowsRead;
}

} // namespace vx
