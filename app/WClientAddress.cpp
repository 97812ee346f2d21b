// The client window's address history: back and forward through the addresses visited.

#include "app/WClient.h"

#include "app/WMain.h"
#include "settings/Messages.h"
#include "settings/Session.h"
#include "settings/URI.h"

#include <QFileInfo>
#include <QMdiSubWindow>

namespace vx {

using namespace Qt::StringLiterals;

void TWClient::HistoryStep(int steps)
{
    const int index = addressHistoryIndex_ + steps;
    if (steps == 0 || index < 0 || index >= addressHistory_.size())
        return;
    addressHistoryIndex_ = index;
    // The visit is no new entry: the entries ahead stay for the way back.
    movingInHistory_ = true;
    try {
        SetAddress(addressHistory_[index]);
    } catch (...) {
        movingInHistory_ = false;
        throw;
    }
    movingInHistory_ = false;
    AddressChanged(this);
}

void TWClient::OpenInNewWindow(const QString &database, const QString &table, const QString &fileName)
{
    TSSession *session = Session();
    TWMain *main = MainWindow();
    if (!session || !session->Connection || !main)
        return;
    if (QMdiSubWindow *frame = SubWindow(); frame && frame->isMaximized())
        frame->showNormal();
    TUURI address;
    address.Scheme = u"mysql"_s;
    address.Host = session->Connection->Host;
    if (session->Connection->Port != 3306)
        address.Port = quint16(session->Connection->Port);
    // The user picks the session; its password stays with it.
    address.Username = session->Connection->User;
    if (!fileName.isEmpty()) {
        address.SetView(u"editor"_s);
        address.SetDatabase(database);
        address.SetParam(u"file"_s, FilenameToURL(QFileInfo(fileName).absoluteFilePath()));
    } else {
        static const char *const views[] = {"objects", "browser", "editor"};
        address.SetView(QString::fromLatin1(views[qMin<int>(GetView(), 2)]));
        address.SetDatabase(database);
        address.SetTable(table);
    }
    PostMessage(main, CM_OPENADDRESS, address.GetAddress());
}

} // namespace vx
