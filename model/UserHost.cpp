/*
 * Extracts the sign-in and limit fields of a right into a separate value, which can then be
 * compared and captioned.
 */
#include "model/UserHost.h"

#include "model/UserRight.h"
#include "settings/Language.h"

namespace vx {

// Letter case counts here, also in the host: "LOCALHOST" and "localhost" differ, though the host
// list treats them as one host.
bool TCUserHost::Equal(const TCUserHost &other) const
{
    return Host == other.Host && PasswordHash == other.PasswordHash && NewPassword == other.NewPassword &&
           MaxQueries == other.MaxQueries && MaxUpdates == other.MaxUpdates && MaxConnections == other.MaxConnections &&
           MaxUserConnections == other.MaxUserConnections && Plugin == other.Plugin && AuthString == other.AuthString;
}

QString TCUserHost::AnyHostCaption() { return u'<' + LoadStr(nullptr, 327) + u'>'; }

QString TCUserHost::GetCaption() const { return Host.isEmpty() ? AnyHostCaption() : Host; }

// Does not check that the right is global; TCUserHosts::GetCount picks out those with an empty
// database before calling.
TCUserHost TCUserHost::FromRight(const TCUserRight &right)
{
    TCUserHost host;
    host.Host = right.Host;
    host.PasswordHash = right.PasswordHash;
    host.NewPassword = right.NewPassword;
    host.MaxQueries = right.MaxQueries;
    host.MaxUpdates = right.MaxUpdates;
    host.MaxConnections = right.MaxConnections;
    host.MaxUserConnections = right.MaxUserConnections;
    host.Plugin = right.Plugin;
    host.AuthString = right.AuthString;
    return host;
}

} // namespace vx
