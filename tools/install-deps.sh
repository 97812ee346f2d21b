#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, when missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache lld pkg-config python3
  qt6-base-dev libqscintilla2-qt6-dev qt6-charts-dev libqt6opengl6-dev
  xvfb tango-icon-theme poppler-utils
  libmariadb3 libmariadb-dev libssl-dev zlib1g-dev libcurl4-openssl-dev
  unixodbc-dev odbc-mariadb
  libsqliteodbc sqlite3 odbc-mdbtools locales
  php-cli php-mysql
  mariadb-server mariadb-client
  googletest libgtest-dev libbenchmark-dev
  libxml2-utils
  libfreexl-dev libminizip-dev python3-xlwt python3-openpyxl python3-xlrd
  libxlsxwriter-dev libpcre2-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
