#!/usr/bin/env bash
# Pictures of the program's screens, taken under a virtual display (Xvfb), in build/screenshots/.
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
# X's own libraries leak on exit; that is not ours to report here.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 960x640x24" \
  "$build/tests/app/vx_screenshot_driver" "$out" "$PWD/$build/bin/vellomarix"
