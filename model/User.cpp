/*
 * Loads an account's grants on demand and keeps them. GetSource collects the SHOW GRANTS rows host
 * by host into Source; GetUserData parses that text, adds what SHOW CREATE USER tells about lock
 * and expiry, and stores the result in UserData. Clear drops both, so the next call starts again
 * from Name and Hosts, which have to be set before.
 */
#include "model/User.h"

#include "access/MySQLQuery.h"
#include "model/Connection.h"
#include "model/GrantsParser.h"
#include "model/Users.h"

namespace vx {

TCUser::TCUser(TCUsers *users) : Users(users) {}
TCUser::~TCUser() = default;

void TCUser::Assign(TCUser *source)
{
    if (!source) {
        Clear();
        return;
    }
    if (source == this)
        return;
    Name = source->Name;
    FullName = source->FullName;
    Description = source->Description;
    Email = source->Email;
    ContactInformation = source->ContactInformation;
    Hosts = source->Hosts;
    // A user that already belongs to a list stays in it; only one without a list joins the
    // source's.
    if (!Users)
        Users = source->Users;
    // Filled before it replaces UserData: if parsing the source's grants raises, the earlier
    // parsed data stays. Afterwards GetUserData answers from this copy without asking the server.
    auto data = std::make_unique<TCUserData>();
    data->Assign(*source->GetUserData());
    UserData = std::move(data);
}

void TCUser::Clear()
{
    UserData.reset();
    Source.clear();
    Hosts.clear();
    ContactInformation.clear();
    Description.clear();
    Email.clear();
    FullName.clear();
    Name.clear();
}

QString TCUser::GetCaption() const
{
    return Name.isEmpty() ? TCUsers::AnonymousCaption(Users ? Users->Connection() : nullptr) : Name;
}

QString TCUser::GetSource()
{
    // An empty Source counts as not read, so an account whose hosts all fail is asked again on
    // each call.
    if (!Source.isEmpty() || !Users || !Users->Connection())
        return Source;
    TCConnection &connection = *Users->Connection();
    // A host whose grants cannot be read is left out, without a message.
    TCSilentSection silent(connection, false);
    TCUnicodeSection unicode(connection);
    for (const QString &host : Hosts) {
        TMySQLQuery query;
        if (!connection.RunSQL(&query, QStringLiteral("SHOW GRANTS FOR ") + connection.EscapeValue(Name) + u'@' +
                                           connection.EscapeValue(host.isEmpty() ? QStringLiteral("%") : host) +
                                           u';') ||
            query.Fields().empty())
            continue;
        // Each row holds one statement in its first column; the ending added here separates the
        // statements for the parser.
        for (; !query.Eof(); query.Next())
            Source += query.Fields().front()->AsString() + QStringLiteral(";\r\n");
    }
    return Source;
}

void TCUser::ReadAccountOptions(TCUserData &data)
{
    if (!Users || !Users->Connection())
        return;
    // Versions are packed as major, minor and patch: 100402 is 10.4.2 and 50706 is 5.7.6.
    TCConnection &connection = *Users->Connection();
    // Servers that lock accounts and expire passwords; SHOW GRANTS tells neither.
    if (connection.IsMariaDB() ? connection.ServerVersion < 100402 : connection.ServerVersion < 50706)
        return;
    TCSilentSection silent(connection, false);
    TCUnicodeSection unicode(connection);
    for (int i = 0; i < data.Rights->GetCount(); ++i) {
        TCUserRight &right = *data.Rights->GetRight(i);
        // Only the global right carries account options. Skipping the others also avoids asking
        // once per object for the same host.
        if (!right.Database.isEmpty())
            continue;
        TMySQLQuery query;
        if (!connection.RunSQL(
                &query, QStringLiteral("SHOW CREATE USER ") + connection.EscapeValue(data.Name) + u'@' +
                            connection.EscapeValue(right.Host.isEmpty() ? QStringLiteral("%") : right.Host) + u';') ||
            query.Fields().empty())
            continue;
        // A lifetime comes in an ALTER USER row of its own.
        for (; !query.Eof(); query.Next())
            right.OtherOptions += AccountOptions(query.Fields().front()->AsString());
    }
}

// The result is owned by this user and stays valid until Clear or Assign replaces it.
TCUserData *TCUser::GetUserData()
{
    if (!UserData) {
        // Kept only once parsed: a limit the parser refuses raises again on the next call.
        auto data = std::make_unique<TCUserData>();
        const QString text = GetSource();
        // Without a connection the parser gets version 0.
        ParseGrants(text, Users && Users->Connection() ? Users->Connection()->ServerVersion : 0, *data);
        // Empty text means that no host's grants could be read, so no further statements are sent.
        if (!text.isEmpty())
            ReadAccountOptions(*data);
        UserData = std::move(data);
    }
    return UserData.get();
}

} // namespace vx
