#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test against a private MariaDB server.
#   VX_SANITIZE=address (default: AddressSanitizer + UndefinedBehaviorSanitizer), thread or none
#   VX_BUILD_DIR=...    build folder (default: build/<sanitizer>)
#   extra arguments go to ctest (for example -R Connect)
set -euo pipefail
cd "$(dirname "$0")"

sanitize=${VX_SANITIZE:-address}
build=${VX_BUILD_DIR:-build/$sanitize}

./tools/install-deps.sh

jobs=$(nproc)
# Line tables only (-g1): the sanitizers' stacks keep their files and lines, and the test
# programs build and link faster.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVX_SANITIZE="$sanitize" -DVX_WERROR=ON \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 >/dev/null
cmake --build "$build" -j "$jobs"

# Full stacks on every allocation, so the leak suppressions can match frames inside the
# system libraries (built without frame pointers).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:fast_unwind_on_malloc=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/support/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/support/tsan.supp}

# ctest starts and stops the server itself; this only stops a server left by an aborted run.
trap 'tests/support/mariadb-fixture.sh stop "$build/testserver" >/dev/null 2>&1 || true' EXIT
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
