#pragma once

#include "app/WMain.h"

namespace vx::bench {

// The main window of a bench: the windows are opened by the bench alone, the start opens no
// session.
class BenchMain : public TWMain {
public:
    using TWMain::TWMain;
    bool OpenSessionWindow(TSSession *session, const QString &param) override
    {
        return session ? TWMain::OpenSessionWindow(session, param) : false;
    }
};

} // namespace vx::bench
