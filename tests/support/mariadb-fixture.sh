#!/usr/bin/env bash
# Starts or stops the private MariaDB server the tests run against.
#   mariadb-fixture.sh start DIR   -> server on 127.0.0.1 with a free port; DIR/server.env
#                                     (TLS offered, not required: DIR/tls/ca.pem signs its certificate)
#   mariadb-fixture.sh stop DIR    -> stops the server of DIR by its own process id
set -euo pipefail

action=${1:?start or stop}
dir=$(realpath -m "${2:?state folder}")
pidfile="$dir/mariadbd.pid"
user=vxtest
password=${VX_TEST_SERVER_PASSWORD:-vxtest-pw}

stop_server() {
  [ -f "$pidfile" ] || return 0
  local pid
  pid=$(cat "$pidfile" 2>/dev/null || true)
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$pidfile"
}

port_free() {
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# A throw-away CA and a server certificate for 127.0.0.1 and localhost, valid for two days.
make_certificates() {
  local tls=$1
  mkdir -p "$tls"
  (
    cd "$tls"
    umask 077
    local ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
    openssl req -x509 "${ec[@]}" -keyout ca.key -out ca.pem -days 2 -subj "/CN=Vellomarix test CA" \
      -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
    openssl req "${ec[@]}" -keyout server.key -out server.csr -subj "/CN=localhost"
    printf '%s\n' "subjectAltName=DNS:localhost,IP:127.0.0.1" "basicConstraints=critical,CA:FALSE" \
      "keyUsage=critical,digitalSignature" "extendedKeyUsage=serverAuth" >server.ext
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
      -extfile server.ext -out server.pem
    chmod 600 ca.key server.key
    chmod 644 ca.pem server.pem
  ) >"$tls/openssl.log" 2>&1 || { cat "$tls/openssl.log" >&2; exit 1; }
}

case "$action" in
  stop)
    stop_server
    ;;
  start)
    stop_server
    rm -rf "$dir"
    mkdir -p "$dir"
    runas=$(id -un)
    make_certificates "$dir/tls"
    mkdir -p "$dir/tmp"
    mariadb-install-db --no-defaults --datadir="$dir/data" --user="$runas" --tmpdir="$dir/tmp" \
      --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 \
      || { cat "$dir/install.log" >&2; exit 1; }
    socket="$dir/mysqld.sock"
    # No automatic MyISAM repair: its .BAK files keep DROP DATABASE from emptying a folder.
    for attempt in $(seq 1 20); do
      port=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
      port_free "$port" || continue
      mariadbd --no-defaults --datadir="$dir/data" --user="$runas" --tmpdir="$dir/tmp" \
        --bind-address=127.0.0.1 --port="$port" --socket="$socket" --pid-file="$pidfile" \
        --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
        --skip-name-resolve --log-error="$dir/error.log" --innodb-buffer-pool-size=64M \
        --max-connections=500 --myisam-recover-options=OFF --ssl-ca="$dir/tls/ca.pem" --ssl-cert="$dir/tls/server.pem" \
        --ssl-key="$dir/tls/server.key" >/dev/null 2>&1 &
      echo $! >"$pidfile"
      for _ in $(seq 1 150); do
        if mariadb-admin --no-defaults -S "$socket" -u root ping >/dev/null 2>&1; then
          break 2
        fi
        kill -0 "$(cat "$pidfile")" 2>/dev/null || break
        sleep 0.1
      done
      stop_server
      port=
    done
    [ -n "${port:-}" ] || { echo "the test server did not start" >&2; cat "$dir/error.log" >&2 || true; exit 1; }
    mariadb --no-defaults -S "$socket" -u root <<SQL
DELETE FROM mysql.global_priv WHERE User = '';
FLUSH PRIVILEGES;
CREATE USER '$user'@'%' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO '$user'@'%' WITH GRANT OPTION;
SQL
    cat >"$dir/server.env" <<ENV
VX_TEST_HOST=127.0.0.1
VX_TEST_PORT=$port
VX_TEST_SOCKET=$socket
VX_TEST_USER=$user
VX_TEST_PASSWORD=$password
VX_TEST_CA=$dir/tls/ca.pem
ENV
    echo "test server on 127.0.0.1:$port (pid $(cat "$pidfile"))"
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
