#include "model/Connection.h"
#include "model/Database.h"
#include "model/Host.h"

namespace vx {

TCHost *TCConnection::HostByName(const QString &) { return nullptr; }
TCHost *TCConnection::HostByCaption(const QString &) { return nullptr; }
bool TCConnection::AddDatabase(TCDatabase &) { return false; }
bool TCConnection::UpdateDatabase(TCDatabase *, TCDatabase &) { return false; }
bool TCConnection::RenameDatabase(TCDatabase &, const QString &) { return false; }
bool TCConnection::CloneDatabase(TCDatabase &, const QString &) { return false; }
bool TCConnection::DeleteDatabase(TCDatabase *) { return false; }
bool TCConnection::DeleteDatabases(const QStringList &) { return false; }
bool TCConnection::AddHost(TCHost &) { return false; }
bool TCConnection::UpdateHost(TCHost *, TCHost &) { return false; }
bool TCConnection::CloneHost(TCHost &, const QString &) { return false; }
bool TCConnection::DeleteHost(TCHost *) { return false; }
bool TCConnection::DeleteHosts(const std::vector<TCHost *> &) { return false; }
bool TCConnection::DeletePlugin(TCPlugin *) { return false; }
bool TCConnection::DeleteProcess(TCProcess *) { return false; }
bool TCConnection::DeleteProcesses(const QStringList &) { return false; }
bool TCConnection::UpdateVariable(const TCVariable &, const TCVariable &, int) { return false; }
void TCConnection::SetDefaultCharset(const QString &) {}
void TCConnection::SetDefaultCollation(const QString &) {}
void TCConnection::SetInitConnect(const QString &) {}

} // namespace vx
