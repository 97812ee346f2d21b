#pragma once

// The program's process-wide hooks, installed for one scope: whatever the test does, a failed
// assertion included, the hook before comes back when the guard goes.

#include "settings/Preferences.h"
#include "settings/forms/ImageList.h"
#include "settings/forms/UIFunctions.h"

#include <functional>
#include <utility>

namespace vx::test {

// A hook that its setter swaps in, answering the one it replaced.
template <class Hook, Hook (*Set)(Hook)> class HookGuard {
public:
    explicit HookGuard(Hook hook) : previous_(Set(std::move(hook))) {}
    ~HookGuard() { Set(std::move(previous_)); }
    HookGuard(const HookGuard &) = delete;
    HookGuard &operator=(const HookGuard &) = delete;

private:
    Hook previous_;
};

using MsgBoxHookGuard = HookGuard<TMsgBoxHook, &SetMsgBoxHook>;
using BeepHookGuard = HookGuard<TBeepHook, &SetBeepHook>;
using SoundHookGuard = HookGuard<TSoundHook, &SetSoundHook>;

// A handler run after every skin reload of the shared image list.
class SkinReloadHandlerGuard {
public:
    explicit SkinReloadHandlerGuard(std::function<void()> handler) : id_(AddSkinReloadHandler(std::move(handler))) {}
    ~SkinReloadHandlerGuard() { RemoveSkinReloadHandler(id_); }
    SkinReloadHandlerGuard(const SkinReloadHandlerGuard &) = delete;
    SkinReloadHandlerGuard &operator=(const SkinReloadHandlerGuard &) = delete;

private:
    int id_;
};

// The shared image list follows the skin of these preferences while the guard lives.
class SkinReloadGuard {
public:
    explicit SkinReloadGuard(TPPreferences &preferences) : preferences_(preferences) { InstallSkinReload(preferences); }
    ~SkinReloadGuard() { preferences_.SkinReloaded = nullptr; }
    SkinReloadGuard(const SkinReloadGuard &) = delete;
    SkinReloadGuard &operator=(const SkinReloadGuard &) = delete;

private:
    TPPreferences &preferences_;
};

} // namespace vx::test
