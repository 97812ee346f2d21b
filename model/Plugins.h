#pragma once

// The server's plugins, sorted by name without regard to case; servers before 5.1.5 have none.

#include "model/ServerList.h"

#include <QString>

namespace vx {

class TCPlugins;

struct TCPlugin {
    QString Description;
    QString Name;
    TCPlugins *Plugins = nullptr;
};

class TCPlugins : public TCServerList<TCPlugin> {
public:
    using TCServerList::TCServerList;
    TCPlugin *GetPlugin(int index) const { return Item(index); }

protected:
    void Read() override;
};

} // namespace vx
