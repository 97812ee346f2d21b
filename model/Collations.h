#pragma once

// The server's collations, as the server lists them.

#include "model/ServerList.h"

#include <QString>

namespace vx {

struct TCCharset;

struct TCCollation {
    TCCharset *Charset = nullptr; // an entry of the connection's character sets
    bool Compiled = false;
    bool Default = false;
    quint16 Id = 0;
    QString Name;
    quint8 SortLength = 0;
};

class TCCollations : public TCServerList<TCCollation> {
public:
    using TCServerList::TCServerList;
    TCCollation *GetCollation(int index) const { return Item(index); }

protected:
    void Read() override;
};

} // namespace vx
