#!/usr/bin/env bash
# The layer check on a small tree holding one of each fault: it must fail and name exactly
# those includes, and leave alone what the layers allow (widgets in settings/forms, QtXml in
# settings and the model, the lower layers from the model, the window's header outside a pane,
# a pane's own header in its parts, a room's includes of the rooms below it).
set -u
check=$1 layers=$2 qt=$3 tree=$4
out=$("$check" --source "$tree" --layers "$layers" --qt-include "$qt")
status=$?
printf '%s\n' "$out"
expected='access/UsesSettings.h:2
access/native/Widget.cpp:2
app/base/ReachesTheWindow.h:2
app/client/ClientReachesUp.h:2
app/editor/MemoReachesUp.h:2
app/editor/MemoReachesUp.h:3
app/navigator/SiteReachesPane.h:2
app/panes/FramePane.h:3
app/panes/FramePane.h:4
model/Window.h:3
model/Window.h:4
model/Window.h:5
resources/Icons.h:1
settings/Colour.h:3'
got=$(printf '%s\n' "$out" | sed -n 's/^\([^ :]*:[0-9]*\): .*/\1/p' | sort)
if [ "$status" -ne 1 ]; then
    echo "expected exit status 1, got $status"
    exit 1
fi
if [ "$got" != "$expected" ]; then
    printf 'expected:\n%s\ngot:\n%s\n' "$expected" "$got"
    exit 1
fi
