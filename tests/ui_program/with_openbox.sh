#!/bin/sh
# Runs a command on this display under the openbox window manager, started before it and ended after.
set -u
ready=$(mktemp -u "${TMPDIR:-/tmp}/korvane-openbox-XXXXXX")
openbox --sm-disable --startup "touch $ready" >/dev/null 2>&1 &
wm=$!
tries=0
while [ ! -e "$ready" ] && [ "$tries" -lt 100 ]; do
  sleep 0.1
  tries=$((tries + 1))
done
rm -f "$ready"
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit "$status"
