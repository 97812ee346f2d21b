#pragma once

// The window of one open session. For now it only holds the session's connection: it takes
// the connection's change events and gives the connection back when it closes.

#include "settings/forms/Forms_Ext.h"

namespace vx {

class TCConnection;
struct TCClientEvent;

class TWClient : public TForm_Ext {
    Q_OBJECT
public:
    // param: an address or SQL file name to open once the window shows (kept for later).
    TWClient(QWidget *parent, int imageIndex, const QString &param, TCConnection *connection);
    ~TWClient() override;

    TCConnection *Connection() const { return connection_; }
    QString Param() const { return param_; }
    int ImageIndex() const { return imageIndex_; }

private:
    void ClientEvent(const TCClientEvent &event);
    void Release();

    TCConnection *connection_;
    QString param_;
    int imageIndex_;
};

} // namespace vx
