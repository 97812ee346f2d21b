#!/bin/sh
# Installs the build into a temporary prefix and checks that the program, reached through its
# link in bin/, lies beside its help page and its default skin.
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
link="$prefix/bin/vellomarix"
[ -L "$link" ] || { echo "no link $link"; exit 1; }
program=$(readlink -f "$link")
dir=$(dirname "$program")
[ -x "$program" ] || { echo "the link does not reach the program: $program"; exit 1; }
for file in vellomarix.html Skins/Smoothie.ini; do
  [ -f "$dir/$file" ] || { echo "missing beside the program: $file"; exit 1; }
done
# Installing twice replaces the link.
cmake --install "$build" --prefix "$prefix" >/dev/null
[ "$(readlink -f "$link")" = "$program" ]
echo "installed into $dir"
