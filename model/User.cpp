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
    if (!Users)
        Users = source->Users;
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
    return Name.isEmpty() ? TCUsers::AnonymousCaption(Users ? Users->Connection : nullptr) : Name;
}

QString TCUser::GetSource()
{
    if (!Source.isEmpty() || !Users || !Users->Connection)
        return Source;
    TCConnection &connection = *Users->Connection;
    // A host whose grants cannot be read is left out, without a message.
    TCSilentSection silent(connection, false);
    connection.ResetCharset();
    for (const QString &host : Hosts) {
        TMySQLQuery query;
        if (!connection.RunSQL(&query, QStringLiteral("SHOW GRANTS FOR ") + connection.EscapeValue(Name) + u'@' +
                                           connection.EscapeValue(host.isEmpty() ? QStringLiteral("%") : host) +
                                           u';') ||
            query.Fields().empty())
            continue;
        for (; !query.Eof(); query.Next())
            Source += query.Fields().front()->AsString() + QStringLiteral(";\r\n");
    }
    return Source;
}

TCUserData *TCUser::GetUserData()
{
    if (!UserData) {
        // Kept only once parsed: a limit the parser refuses raises again on the next call.
        auto data = std::make_unique<TCUserData>();
        const QString text = GetSource();
        ParseGrants(text, Users && Users->Connection ? Users->Connection->ServerVersion : 0, *data);
        UserData = std::move(data);
    }
    return UserData.get();
}

} // namespace vx
