#!/usr/bin/env bash
# Installs what is missing, builds a release build in build/run and starts the program.
#   ./run.sh           beside a private MariaDB with the sample database (tools/sample.sql) and
#                      the stored session "Sample database"; the server's files stay in
#                      build/run/sample-server/, and the server stops when the program ends
#   ./run.sh ADDRESS   passes the address (mysql://...) on to the program; no server is started
#   VX_JOBS=N          build jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
build=$root/build/run
state=$build/sample-server
program=$build/bin/vellomarix

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display (\$DISPLAY and \$WAYLAND_DISPLAY are empty): run it in a desktop session, or under xvfb-run" >&2
  exit 1
fi

./tools/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" ${VX_JOBS:+-j "$VX_JOBS"} --target vellomarix vellomarix-sample-session vx_skin

if [ $# -gt 0 ]; then
  exec "$program" "$@"
fi

mkdir -p "$state"
chmod 700 "$state"
datadir=$state/data
socket=$state/mysqld.sock
pidfile=$state/mariadbd.pid
portfile=$state/port
passwordfile=$state/password
admin=$(id -un)

# One run.sh serves the server at a time; a second one only starts the program, which hands
# its start over to the running one.
exec 9>"$state/lock"
if ! flock -n 9; then
  echo "run.sh: another run.sh serves the sample server; starting the program only"
  exec 9>&-
  exec "$program"
fi

server_pid=
app_pid=
stop_server() {
  local pid=$1
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  echo "run.sh: the server (pid $pid) did not stop; killing it" >&2
  kill -9 "$pid" 2>/dev/null || true
}
cleanup() {
  trap - EXIT INT TERM HUP
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
    kill "$app_pid" 2>/dev/null || true
  fi
  if [ -n "$server_pid" ]; then
    stop_server "$server_pid"
    echo "run.sh: sample server stopped"
  fi
  rm -f "$pidfile"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# A server left running by a run.sh that was killed: ours when its command line names our data.
if [ -f "$pidfile" ]; then
  old=$(cat "$pidfile" 2>/dev/null || true)
  if [ -n "$old" ] && [ -r "/proc/$old/cmdline" ] && tr '\0' '\n' <"/proc/$old/cmdline" | grep -qxF -- "--datadir=$datadir"; then
    echo "run.sh: stopping the sample server left by an earlier run (pid $old)"
    stop_server "$old"
  fi
  rm -f "$pidfile"
fi

port_free() {
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Initialised once; root logs in only through the socket in this private folder.
if [ ! -d "$datadir/mysql" ]; then
  echo "run.sh: initialising the sample server in $state"
  rm -rf "$datadir.new" "$state/sample-loaded"
  mkdir -p "$state/tmp"
  mariadb-install-db --no-defaults --datadir="$datadir.new" --user="$admin" --tmpdir="$state/tmp" \
    --auth-root-authentication-method=socket --auth-root-socket-user="$admin" --skip-test-db \
    >"$state/install.log" 2>&1 || { cat "$state/install.log" >&2; exit 1; }
  mv "$datadir.new" "$datadir"
fi

# The port is chosen once and kept, so the stored session stays valid.
if [ ! -s "$portfile" ]; then
  for _ in $(seq 1 50); do
    port=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
    if port_free "$port"; then
      echo "$port" >"$portfile"
      break
    fi
  done
  [ -s "$portfile" ] || { echo "run.sh: found no free port" >&2; exit 1; }
fi
port=$(cat "$portfile")
if ! port_free "$port"; then
  echo "run.sh: port $port (kept in $portfile) is taken by another program; delete that file to choose another" >&2
  exit 1
fi

mkdir -p "$state/tmp"
setsid mariadbd --no-defaults --datadir="$datadir" --user="$admin" --tmpdir="$state/tmp" \
  --bind-address=127.0.0.1 --port="$port" --socket="$socket" --pid-file="$pidfile" \
  --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci --skip-name-resolve \
  --event-scheduler=ON --log-error="$state/error.log" --innodb-buffer-pool-size=64M \
  </dev/null >/dev/null 2>&1 9>&- &
server_pid=$!
for _ in $(seq 1 300); do
  mariadb-admin --no-defaults -S "$socket" -u "$admin" ping >/dev/null 2>&1 && break
  if ! kill -0 "$server_pid" 2>/dev/null; then
    server_pid=
    echo "run.sh: the sample server did not start; its log:" >&2
    tail -n 20 "$state/error.log" >&2 || true
    exit 1
  fi
  sleep 0.1
done
mariadb-admin --no-defaults -S "$socket" -u "$admin" ping >/dev/null 2>&1 \
  || { echo "run.sh: the sample server does not answer; see $state/error.log" >&2; exit 1; }
echo "run.sh: sample server on 127.0.0.1:$port (pid $server_pid)"

sql() { mariadb --no-defaults -S "$socket" -u "$admin" "$@"; }

# The account's password: random, made once, readable by this user only.
if [ ! -s "$passwordfile" ]; then
  (umask 077; head -c 18 /dev/urandom | base64 | tr '+/' '-_' >"$passwordfile")
fi
chmod 600 "$passwordfile"
password=$(cat "$passwordfile")
[[ $password =~ ^[A-Za-z0-9_-]+$ ]] || { echo "run.sh: $passwordfile holds no password made by run.sh" >&2; exit 1; }
sql <<SQL
CREATE USER IF NOT EXISTS 'sample'@'127.0.0.1';
CREATE USER IF NOT EXISTS 'sample'@'localhost';
ALTER USER 'sample'@'127.0.0.1' IDENTIFIED BY '$password';
ALTER USER 'sample'@'localhost' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO 'sample'@'127.0.0.1' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON *.* TO 'sample'@'localhost' WITH GRANT OPTION;
SQL

# The sample loads once; an interrupted load starts over.
if [ ! -f "$state/sample-loaded" ]; then
  echo "run.sh: loading tools/sample.sql"
  sql -e 'DROP DATABASE IF EXISTS sample'
  sql <"$root/tools/sample.sql"
  touch "$state/sample-loaded"
fi

"$build/bin/vellomarix-sample-session" --host 127.0.0.1 --port "$port" --user sample \
  --password-file "$passwordfile" --program "$program"

"$program" 9>&- &
app_pid=$!
status=0
wait "$app_pid" || status=$?
app_pid=
exit "$status"
