#!/usr/bin/env bash
# bench/run.sh NAME: builds a release build, starts a private test server and runs benchmark
# NAME beside its peer. The last line is "NAME ratio R" (ours divided by the peer's).
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:?usage: bench/run.sh NAME}
build=${VX_BENCH_BUILD_DIR:-build/release}

./tools/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_SANITIZE=none \
  -DVX_BUILD_TESTS=OFF -DVX_BUILD_BENCH=ON >/dev/null
target=$name
[ "$name" = sort ] && target=cache # one program serves both
cmake --build "$build" --target "bench_$target" -j "$(nproc)" >"$build/bench-build.log" 2>&1 \
  || { cat "$build/bench-build.log" >&2; exit 1; }

server_dir="$build/benchserver"
trap 'tests/support/mariadb-fixture.sh stop "$server_dir" >/dev/null 2>&1 || true' EXIT
tests/support/mariadb-fixture.sh start "$server_dir" >/dev/null
set -a
. "$server_dir/server.env"
set +a

if [ "$name" = sort ]; then
  "$build/bench/bench_cache" sort
elif [ "$name" = startup ]; then
  # Both programs under one virtual X server; the screen of a small desktop.
  xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$build/bench/bench_startup" "$build/bin/vellomarix" "$build/bench/bench_bare_window"
elif [ "$name" = objlist ] || [ "$name" = designer ] || [ "$name" = grid ] || [ "$name" = paste ] || [ "$name" = sqlopen ] || [ "$name" = sqlrun ] || [ "$name" = processes ] || [ "$name" = update ] || [ "$name" = wizexport ] || [ "$name" = wizimport ] || [ "$name" = wiztransfer ] || [ "$name" = hexview ] || [ "$name" = picture ]; then
  # Windows without a display.
  QT_QPA_PLATFORM=offscreen "$build/bench/bench_$name"
else
  "$build/bench/bench_$name"
fi
