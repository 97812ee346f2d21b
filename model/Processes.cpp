/*
 * Fills the thread list from one SHOW FULL PROCESSLIST, in the order the server sends the rows.
 * The old entries go before the statement is sent, so a failure leaves an empty list that is not
 * marked as loaded.
 */
#include "model/Processes.h"

#include "access/MySQLQuery.h"
#include "model/Connection.h"

namespace vx {

void TCProcesses::Read()
{
    TCConnection &connection = *connection_;
    items_.clear();
    connection.ResetCharset();
    TCSilentSection silent(connection, false);
    TMySQLQuery query;
    if (!connection.RunSQL(&query, QStringLiteral("SHOW FULL PROCESSLIST;"))) {
        Reindex();
        return;
    }
    // By name, found once: servers add columns of their own (MariaDB's Progress).
    const auto field = [&query](const char *name) { return query.FindField(QString::fromLatin1(name)); };
    TField *const id = field("Id"), *const user = field("User"), *const host = field("Host"),
                  *const db = field("db"), *const command = field("Command"), *const time = field("Time"),
                  *const state = field("State"), *const info = field("Info");
    // A column the server does not send gives an empty text, which the number conversions below
    // turn into 0.
    const auto text = [](const TField *f) { return f ? f->AsString() : QString(); };
    // The field pointers stay the same over all rows; after each Next they give the values of the
    // new row.
    for (; !query.Eof(); query.Next()) {
        auto process = std::make_unique<TCProcess>();
        process->Id = text(id).toULongLong();
        process->UserName = text(user);
        process->Host = text(host);
        process->DatabaseName = text(db);
        process->Command = text(command);
        process->Time = text(time).toLongLong();
        process->State = text(state);
        process->SQL = text(info);
        items_.push_back(std::move(process));
    }
    SetLoaded();
}

} // namespace vx
