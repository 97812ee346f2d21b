/*
 * Loads the rows of mysql.host into a server list and remembers separately whether the server
 * offers that table at all. Available asks for the count first, so that Read has settled the flag
 * before it is returned, and Clear takes back both the rows and the flag.
 */
#include "model/Hosts.h"

#include "access/MySQLQuery.h"
#include "model/Connection.h"

#include <typeindex>

namespace vx {

namespace {

// The one query error that Read takes to mean the table is missing; after another failure the list
// is empty but still available.
constexpr int NoSuchTable = 1146;

} // namespace

TCHosts::TCHosts(TCConnection *connection) : TCServerList(connection, cnWhenLoaded) {}

TCHosts::~TCHosts()
{
    Silence();
    Clear();
}

bool TCHosts::ServerUsesHostTable(int serverVersion, bool isMariaDB)
{
    // Versions are compared as major * 10000 + minor * 100 + patch: MySQL 5.6.6 is 50606 and
    // passes, 5.6.7 is 50607 and does not.
    return isMariaDB ? serverVersion < 100400 : serverVersion < 50607;
}

void TCHosts::Clear()
{
    available_ = false;
    TCServerList::Clear();
}

bool TCHosts::Available()
{
    GetCount();
    return available_;
}

void TCHosts::Read()
{
    items_.clear();
    available_ = false;
    TReadAnyway loaded(*this);
    TCConnection *owner = Connection();
    if (!owner || !ServerUsesHostTable(owner->ServerVersion, owner->IsMariaDB()))
        return;
    TCConnection &connection = *owner;
    TCSilentSection silent(connection, false);
    connection.ResetCharset();
    TMySQLQuery query;
    const bool read = connection.RunSQL(&query, QStringLiteral("SELECT * FROM ") +
                                                    connection.EscapeIdentifier(QStringLiteral("mysql")) + u'.' +
                                                    connection.EscapeIdentifier(QStringLiteral("host")) +
                                                    QStringLiteral(" ORDER BY ") +
                                                    connection.EscapeIdentifier(QStringLiteral("Host")) + u';');
    // Without rights the table may well be there: an empty list then, not a missing feature.
    available_ = read || connection.LastError != NoSuchTable;
    if (!read)
        return;
    // Columns are looked up once, before the rows. One the result lacks stays null and then reads
    // as empty text, or as a privilege not granted.
    const TField *host = query.FindField(QStringLiteral("Host"));
    const TField *db = query.FindField(QStringLiteral("Db"));
    std::array<const TField *, hpCount> privileges{};
    for (int i = 0; i < hpCount; ++i)
        privileges[size_t(i)] = query.FindField(TCHost::PrivilegeColumn(TCHostPrivilege(i)));
    for (; !query.Eof(); query.Next()) {
        auto row = std::make_unique<TCHost>(this);
        row->Host = host ? host->AsString() : QString();
        row->Db = db ? db->AsString() : QString();
        for (int i = 0; i < hpCount; ++i)
            row->Privileges[size_t(i)] = privileges[size_t(i)] && privileges[size_t(i)]->AsString() == u"Y";
        items_.push_back(std::move(row));
    }
}

} // namespace vx
