#pragma once

// The server's threads, as SHOW FULL PROCESSLIST lists them; found by their id.

#include "model/ServerList.h"

#include <QString>

namespace vx {

struct TCProcess {
    QString Command;
    QString DatabaseName;
    QString Host;
    quint64 Id = 0;
    QString UserName;
    qint64 Time = 0; // running time in whole seconds; a day and more fits
    QString State;
    QString SQL; // the statement the thread runs
};

class TCProcesses : public TCServerList<TCProcess> {
public:
    using TCServerList::TCServerList;
    TCProcess *GetProcess(int index) const { return Item(index); }
    // Reading first when needed.
    TCProcess *ById(quint64 id) { return ByName(QString::number(id)); }

protected:
    void Read() override;
    QString Key(const QString &name) const override { return name; }
    QString NameOf(const TCProcess &item) const override { return QString::number(item.Id); }
};

} // namespace vx
