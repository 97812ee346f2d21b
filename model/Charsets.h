#pragma once

// The server's character sets, sorted by name.

#include "model/ServerList.h"

#include <QString>

namespace vx {

struct TCCharset {
    QString Name;
    QString Description;
    QString DefaultCollation;
    int MaxLength = -1; // bytes per character; -1 unknown
};

class TCCharsets : public TCServerList<TCCharset> {
public:
    using TCServerList::TCServerList;
    TCCharset *GetCharset(int index) const { return Item(index); }

protected:
    void Read() override;
};

} // namespace vx
