#include "model/Connection.h"
#include "model/Users.h"

namespace vx {

TCUser *TCConnection::UserByName(const QString &name)
{
    if (Users->GetCount() == 0)
        return nullptr;
    const int index = Users->IndexByName(name);
    return index >= 0 ? Users->GetUser(index) : nullptr;
}

TCUser *TCConnection::UserByCaption(const QString &caption)
{
    // An account really named like the anonymous user's caption is that account: a caption
    // never turns a name into another account.
    if (caption.isEmpty())
        return nullptr;
    if (TCUser *user = UserByName(caption))
        return user;
    return caption == TCUsers::AnonymousCaption(this) ? UserByName(QString()) : nullptr;
}

TCUser *TCConnection::GetCurrentUser() { return UserByName(UserName()); }

bool TCConnection::CanShutdown() const
{
    if (!TMySQLConnection::CanShutdown())
        return false;
    // Reading the account and its grants fills caches only.
    TCUser *user = const_cast<TCConnection *>(this)->GetCurrentUser();
    if (!user)
        return false;
    const TCUserRights &rights = *user->GetUserData()->Rights;
    // The first right is the global one; a database right with ALL PRIVILEGES does not count.
    return rights.GetCount() > 0 && rights.GetRight(0)->Database.isEmpty() && rights.GetRight(0)->Has(prShutdown);
}

} // namespace vx
