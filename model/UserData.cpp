/*
 * Pairs an account's rights with the host list derived from them and looks up entries in both.
 * Hosts keeps a plain pointer to Rights, so Rights has to be created first and must stay the same
 * object for as long as Hosts lives.
 */
#include "model/UserData.h"

namespace vx {

TCUserData::TCUserData() : Rights(std::make_unique<TCUserRights>()), Hosts(std::make_unique<TCUserHosts>(Rights.get()))
{
    // With no database and no host this is a global right for any host, so a fresh object already
    // yields one host.
    Rights->AddRight(TCUserRight());
}

TCUserData::~TCUserData() = default;

void TCUserData::Assign(const TCUserData &source)
{
    if (&source == this)
        return;
    Name = source.Name;
    PasswordHash = source.PasswordHash;
    NewPassword = source.NewPassword;
    // Contents are copied into the existing lists; taking over the source's objects would leave
    // Hosts pointing at foreign rights.
    Rights->Assign(*source.Rights);
    Hosts->Assign(*source.Hosts);
    Source = source.Source;
    OtherGrants = source.OtherGrants;
}

TCUserHost *TCUserData::HostByCaption(const QString &caption)
{
    return HostByName(caption == TCUserHost::AnyHostCaption() ? QString() : caption);
}

TCUserHost *TCUserData::HostByName(const QString &name)
{
    const int count = Hosts->GetCount();
    if (count == 1 && name.isEmpty())
        return Hosts->GetHost(0);
    for (int i = count - 1; i >= 0; --i)
        if (Hosts->GetHost(i)->Host.compare(name, Qt::CaseInsensitive) == 0)
            return Hosts->GetHost(i);
    return nullptr;
}

TCUserRight *TCUserData::RightByCaption(const QString &caption) const
{
    for (int i = Rights->GetCount() - 1; i >= 0; --i)
        if (Rights->GetRight(i)->GetCaption() == caption)
            return Rights->GetRight(i);
    return nullptr;
}

} // namespace vx
