#pragma once

// The private settings of the benchmarks that use stored sessions: preferences under a folder
// of their own, and one stored session named "bench" on the benchmark's server.

#include "bench/BenchSupport.h"
#include "settings/Preferences.h"
#include "settings/Sessions.h"

#include <QTemporaryDir>

#include <memory>

namespace vx::bench {

// Points the XDG folders into dir and names a program folder there; dir must outlive them.
TPPreferencesSetup PrivateSetup(const QTemporaryDir &dir);

// A session's fields for the server through the client library, the password saved.
void SetServer(TSSession &draft, const Server &server);

struct PrivateSessions {
    std::unique_ptr<TPPreferences> Preferences;
    std::unique_ptr<TSSessions> Sessions;
    TSSession *Session = nullptr;
};
// Preferences, sessions and the stored session "bench" (utf8mb4, compression as asked); raises
// when the session cannot be stored.
PrivateSessions MakeSessions(const QTemporaryDir &dir, const Server &server, bool compression = false);

} // namespace vx::bench
