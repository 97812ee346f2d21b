/*
 * Ties a client window to its connection: the constructor registers for the connection's events,
 * and the destructor calls Release() to unregister and give the connection back.
 */
#include "app/WClient.h"
#include "app/WMain.h"
#include "model/Connections.h"
#include "settings/Session.h"

#include <QApplication>

namespace vx {

TWClient::TWClient(QWidget *parent, int imageIndex, const QString &param, TCConnection *connection)
    : TForm_Ext(parent), connection_(connection), param_(param), imageIndex_(imageIndex)
{
    setObjectName(QStringLiteral("WClient"));
    // Closing deletes the window, which is what brings Release() about.
    setAttribute(Qt::WA_DeleteOnClose);
    if (connection_) {
        // The callback captures this window, so the registration must end before the window is
        // gone.
        connection_->RegisterEventClient(
            this, [this](const TCClientEvent &event) { ClientEvent(event); }, [](std::type_index) {});
        if (const TSSession *session = connection_->Session())
            setWindowTitle(session->Name);
    }
    resize(480, 320);
}

TWClient::~TWClient()
{
    Release();
}

void TWClient::ClientEvent(const TCClientEvent &)
{
    // Nothing shows the objects yet.
}

void TWClient::Release()
{
    if (!connection_)
        return;
    TCConnection *connection = connection_;
    // Cleared before the calls below, so that a repeated Release() returns at once.
    connection_ = nullptr;
    // Unregistered first: the list frees a connection only when no client is left.
    connection->UnRegisterEventClient(this);
    // Without a main window there is no connection list to give it back to.
    if (TWMain *main = MainWindow()) {
        main->Connections().Release(connection);
        PostMessage(main, CM_CLIENTCLOSED);
    }
}

} // namespace vx
