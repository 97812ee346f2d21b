/*
 * Loads the server's accounts into one entry per user name, each gathering the hosts of its rows.
 * Read runs the account query and groups the rows; if that query fails it falls back to a single
 * entry for the connection's own user. After a successful query on a new enough server,
 * ReadUserInfo adds the descriptive texts to the entries already built, so it has to run last.
 * Both steps share hasUserInfo_, which first holds the outcome of the account query and then that
 * of the user_info query.
 */
#include "model/Users.h"

#include "access/MySQLQuery.h"
#include "model/Connection.h"
#include "model/ServerList.h"
#include "settings/Language.h"
#include "settings/Preferences.h"
#include "settings/Sessions.h"

namespace vx {

TCUsers::TCUsers(TCConnection *connection) : TCServerList(connection, cnAlways) {}

TCUsers::~TCUsers()
{
    Silence();
    Clear();
}

QString TCUsers::AnonymousCaption(TCConnection *connection)
{
    TSSession *session = connection ? connection->Session() : nullptr;
    // Without a connection, a session or a session owner, the text comes from LoadStr with a null
    // first argument.
    const QString text =
        session && session->Owner() ? session->Owner()->Preferences().LoadStr(287) : LoadStr(nullptr, 287);
    return u'<' + text + u'>';
}

bool TCUsers::HasUserInfo()
{
    // The flag starts out true and gets its real value in Read, so the list must be loaded before
    // it is returned.
    GetCount();
    return hasUserInfo_;
}

int TCUsers::IndexByName(const QString &name) const
{
    // Account names that differ in case are different accounts: never one for the other.
    for (int i = int(items_.size()) - 1; i >= 0; --i)
        if (items_[size_t(i)]->Name == name)
            return i;
    return -1;
}

TCUser *TCUsers::Append(const QString &name)
{
    items_.push_back(std::make_unique<TCUser>(this));
    items_.back()->Name = name;
    // The list holds unique_ptrs, so this pointer stays valid when later appends make the vector
    // grow.
    return items_.back().get();
}

void TCUsers::Read()
{
    if (!Connection())
        return;
    TCConnection &connection = *Connection();
    TReadAnyway loaded(*this);
    // Missing rights give the fallback below, never a message.
    TCSilentSection silent(connection, false);
    TCUnicodeSection unicode(connection);

    const QString user = connection.EscapeIdentifier(QStringLiteral("User"));
    const QString host = connection.EscapeIdentifier(QStringLiteral("Host"));
    QString sql = QStringLiteral("SELECT ") + user + QStringLiteral(", ") + host + QStringLiteral(" FROM ") +
                  connection.EscapeIdentifier(QStringLiteral("mysql")) + u'.' +
                  connection.EscapeIdentifier(QStringLiteral("user"));
    // Roles share the table with the accounts where the server has them.
    if (connection.IsMariaDB() && connection.ServerVersion >= 100005)
        sql += QStringLiteral(" WHERE ") + connection.EscapeIdentifier(QStringLiteral("is_role")) +
               QStringLiteral("<>'Y'");
    sql += QStringLiteral(" ORDER BY ") + user + u',' + host + u';';

    TMySQLQuery query;
    // The check for two fields protects the access to Fields()[0] and Fields()[1] below.
    hasUserInfo_ = connection.RunSQL(&query, sql) && query.Fields().size() >= 2;
    if (!hasUserInfo_) {
        // The session's own account, at the host the server took it for when it tells.
        TCUser *own = Append(connection.UserName());
        QString ownHost = QStringLiteral("%");
        TMySQLQuery current;
        if (connection.RunSQL(&current, QStringLiteral("SELECT CURRENT_USER();")) && !current.Fields().empty() &&
            !current.Eof()) {
            const QString account = current.Fields().front()->AsString();
            // A user name may itself contain @, so the split is at the last one: a@b@localhost
            // gives user a@b and host localhost.
            const qsizetype at = account.lastIndexOf(u'@');
            // If the server matched the session to an account of another name, its host is not
            // taken over and % stays.
            if (at >= 0 && account.left(at) == own->Name)
                ownHost = account.mid(at + 1);
        }
        // The host % is stored as an empty string, here and for the rows below; localhost stays
        // localhost.
        own->Hosts.append(ownHost == u"%" ? QString() : ownHost);
        return;
    }

    TField *userField = query.Fields()[0].get();
    TField *hostField = query.Fields()[1].get();
    for (; !query.Eof(); query.Next()) {
        const QString name = userField->IsNull() ? QString() : userField->AsString();
        // The same name in another case is another account.
        TCUser *account = nullptr;
        // Rows arrive sorted by user, so a match is normally the entry appended last and the
        // backward search ends early.
        for (auto it = items_.rbegin(); it != items_.rend() && !account; ++it)
            if ((*it)->Name == name)
                account = it->get();
        if (!account)
            account = Append(name);
        const QString rowHost = hostField->AsString();
        account->Hosts.append(rowHost == u"%" ? QString() : rowHost);
    }

    // The flag is still true from the account query here, so servers below 50000 must reset it
    // explicitly.
    if (connection.ServerVersion >= 50000)
        ReadUserInfo();
    else
        hasUserInfo_ = false;
}

void TCUsers::ReadUserInfo()
{
    TCConnection &connection = *Connection();
    TMySQLQuery query;
    hasUserInfo_ = connection.RunSQL(&query, QStringLiteral("SELECT * FROM ") +
                                                 connection.EscapeIdentifier(QStringLiteral("mysql")) + u'.' +
                                                 connection.EscapeIdentifier(QStringLiteral("user_info")) + u';');
    TField *user = hasUserInfo_ ? query.FindField(QStringLiteral("User")) : nullptr;
    if (!user)
        return;
    // A missing column and a NULL value both give an empty text, so tables lacking some of these
    // columns can still be read.
    const auto text = [&](const char *column) {
        const TField *field = query.FindField(QString::fromLatin1(column));
        return field && !field->IsNull() ? field->AsString() : QString();
    };
    for (; !query.Eof(); query.Next()) {
        const QString name = user->IsNull() ? QString() : user->AsString();
        // Rows whose user has no entry in the list are ignored; if a name came up twice, the later
        // row would win.
        for (const auto &account : items_)
            if (account->Name == name) {
                account->FullName = text("Full_name");
                account->Description = text("Description");
                account->Email = text("Email");
                account->ContactInformation = text("Contact_information");
            }
    }
}

} // namespace vx
