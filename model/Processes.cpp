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
    // By name: servers add columns of their own (MariaDB's Progress).
    const auto text = [&query](const char *name) {
        TField *field = query.FindField(QString::fromLatin1(name));
        return field ? field->AsString() : QString();
    };
    for (; !query.Eof(); query.Next()) {
        auto process = std::make_unique<TCProcess>();
        process->Id = text("Id").toULongLong();
        process->UserName = text("User");
        process->Host = text("Host");
        process->DatabaseName = text("db");
        process->Command = text("Command");
        process->Time = text("Time").toLongLong();
        process->State = text("State");
        process->SQL = text("Info");
        items_.push_back(std::move(process));
    }
    SetLoaded();
}

} // namespace vx
