/*
 * Presents an account's global rights as a list of hosts and writes host edits back to the rights.
 * GetCount builds the list when Built is false, and the other readers go through it. Deleting or
 * updating changes the rights and then drops the list, while adding extends both. Rights changed
 * elsewhere show up only after Clear. Moves outlives these rebuilds because the rights alone
 * cannot tell which name a host had when it was read.
 */
#include "model/UserHosts.h"

#include "model/UserRights.h"

#include <algorithm>

namespace vx {

namespace {

bool SameHost(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

void TCUserHosts::Assign(const TCUserHosts &source)
{
    if (&source == this)
        return;
    hosts_.clear();
    for (const auto &host : source.hosts_)
        hosts_.push_back(std::make_unique<TCUserHost>(*host));
    // Rights is left alone: this list keeps pointing at its own account's rights.
    Built = source.Built;
    Moves = source.Moves;
}

// Frees the entries, so pointers from GetHost are invalid afterwards.
void TCUserHosts::Clear()
{
    hosts_.clear();
    Built = false;
}

int TCUserHosts::GetCount()
{
    if (!Built) {
        hosts_.clear();
        if (Rights)
            for (int i = 0; i < Rights->GetCount(); ++i)
                if (const TCUserRight *right = Rights->GetRight(i); right->Database.isEmpty())
                    hosts_.push_back(std::make_unique<TCUserHost>(TCUserHost::FromRight(*right)));
        Built = true;
    }
    return int(hosts_.size());
}

TCUserHost *TCUserHosts::GetHost(int index)
{
    // Builds the list before indexing. An index outside it, negative ones included, makes at()
    // throw.
    GetCount();
    return hosts_.at(size_t(index)).get();
}

bool TCUserHosts::AddHost(const TCUserHost &host)
{
    // Built first, so that the check below sees the derived hosts and a later build does not wipe
    // the new entry.
    GetCount();
    for (const auto &existing : hosts_)
        if (SameHost(existing->Host, host.Host))
            return false;
    hosts_.push_back(std::make_unique<TCUserHost>(host));
    if (Rights && Rights->GetCount() > 0) {
        TCUserRight right;
        // An empty database sorts first, so index 0 is a global right whenever there is one.
        // Assign leaves out passwords and authentication, which are set below.
        right.Assign(*Rights->GetRight(0));
        // The host's own password and limits, so that a rebuild gives the entry back.
        right.Host = host.Host;
        right.PasswordHash = host.PasswordHash;
        right.NewPassword = host.NewPassword;
        right.MaxQueries = host.MaxQueries;
        right.MaxUpdates = host.MaxUpdates;
        right.MaxConnections = host.MaxConnections;
        right.MaxUserConnections = host.MaxUserConnections;
        right.Plugin = host.Plugin;
        right.AuthString = host.AuthString;
        // Further ways to authenticate belong to the first right's own authentication.
        const TCUserRight &first = *Rights->GetRight(0);
        // If the first right has plugin ed25519 and the option "OR mysql_native_password", a host
        // with another plugin must not inherit that alternative.
        if (first.Plugin != host.Plugin || first.AuthString != host.AuthString)
            right.OtherOptions.removeIf(
                [](const QString &option) { return option.startsWith(u"OR ", Qt::CaseInsensitive); });
        Rights->AddRight(right);
    }
    Built = true;
    return true;
}

void TCUserHosts::DeleteHost(const TCUserHost &host)
{
    const QString name = host.Host; // the host may be one of the entries freed below
    // A host read as "a", moved to "b" and then deleted needs no rename any more; it counts as the
    // removed host "a".
    std::erase_if(Moves, [&](const auto &move) { return SameHost(move.second, name); });
    if (Rights)
        for (int i = Rights->GetCount() - 1; i >= 0; --i)
            if (SameHost(Rights->GetRight(i)->Host, name))
                Rights->DeleteRight(Rights->GetRight(i));
    Clear();
}

void TCUserHosts::UpdateHost(const TCUserHost *oldHost, const TCUserHost &newHost)
{
    if (oldHost && Rights) {
        const QString oldName = oldHost->Host;
        const TCUserHost values = newHost; // either may be one of the entries
        std::vector<TCUserRight *> moved;
        for (int i = 0; i < Rights->GetCount(); ++i)
            if (SameHost(Rights->GetRight(i)->Host, oldName))
                moved.push_back(Rights->GetRight(i));
        // Moves keeps one step per host. Read as "a" and renamed to "b", it gives a to b; renamed
        // again to "c", the entry becomes a to c; back to "a", it is removed. A change of letter
        // case alone records nothing.
        if (!SameHost(oldName, values.Host)) {
            const auto chained = std::find_if(Moves.begin(), Moves.end(),
                                              [&](const auto &move) { return SameHost(move.second, oldName); });
            if (chained == Moves.end())
                Moves.emplace_back(oldName, values.Host);
            else if (SameHost(chained->first, values.Host))
                Moves.erase(chained);
            else
                chained->second = values.Host;
        }
        for (TCUserRight *right : moved) {
            right->Host = values.Host;
            if (right->Database.isEmpty()) {
                right->NewPassword = values.NewPassword;
                right->MaxQueries = values.MaxQueries;
                right->MaxUpdates = values.MaxUpdates;
                right->MaxConnections = values.MaxConnections;
                right->MaxUserConnections = values.MaxUserConnections;
                right->Plugin = values.Plugin;
                right->AuthString = values.AuthString;
            }
        }
        // The host is the last sort key, so a new name can change a right's place.
        Rights->Sort();
    }
    // Also runs without an old host. Both arguments may point into the list and must not be used
    // by the caller after this if they do.
    Clear();
}

} // namespace vx
