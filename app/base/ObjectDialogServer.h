#pragma once

// The server dialog as the windows see it ("DServer"): it runs its own operations.

namespace vx {

class TCConnection;
class TWClient;

class TServerDialog {
public:
    virtual ~TServerDialog();

    TCConnection *Connection = nullptr;
    TWClient *ClientWindow = nullptr;

    virtual bool Execute() = 0;
};

} // namespace vx
