#pragma once

#include <utility>

namespace vx {

// Calls Fn when the scope ends, also by an exception.
template <typename Fn> class ScopeExit {
public:
    explicit ScopeExit(Fn fn) : fn_(std::move(fn)) {}
    ~ScopeExit() { fn_(); }
    ScopeExit(const ScopeExit &) = delete;
    ScopeExit &operator=(const ScopeExit &) = delete;

private:
    Fn fn_;
};

} // namespace vx
