#!/usr/bin/env bash
# Pictures of the program's screens, taken under a virtual display (Xvfb), in build/screenshots/;
# the client window's pictures come from a private server holding tools/sample.sql.
#   VX_BUILD_DIR=...  the build folder to build the driver in (default: build/address)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${VX_BUILD_DIR:-build/address}
out=build/screenshots
jobs=${VX_JOBS:-3}

if [ ! -f "$build/CMakeCache.txt" ]; then
  ./tools/install-deps.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVX_SANITIZE=address -DVX_WERROR=ON >/dev/null
fi
cmake --build "$build" -j "$jobs" --target vx_screenshot_driver vellomarix

mkdir -p "$out"

# A private server with the sample database; it stops however the script ends.
server=$PWD/build/screenshots-server
trap 'tests/support/mariadb-fixture.sh stop "$server"' EXIT
tests/support/mariadb-fixture.sh start "$server" >/dev/null
# shellcheck disable=SC1091
. "$server/server.env"
mariadb --no-defaults -S "$VX_TEST_SOCKET" -u root <tools/sample.sql

# X's own libraries leak on exit; that is not ours to report here.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 960x640x24" \
  "$build/tests/app/vx_screenshot_driver" "$out" "$PWD/$build/bin/vellomarix" "$server/server.env"
