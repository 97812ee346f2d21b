#pragma once

// The server's status values, as SHOW STATUS lists them.

#include "model/ServerList.h"

#include <QString>

namespace vx {

struct TCStatus {
    QString Name;
    QString Value;
};

class TCStati : public TCServerList<TCStatus> {
public:
    using TCServerList::TCServerList;
    TCStatus *GetStatus(int index) const { return Item(index); }

protected:
    void Read() override;
};

} // namespace vx
