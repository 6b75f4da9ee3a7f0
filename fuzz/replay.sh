#!/usr/bin/env bash
# Runs a fuzz target once on every file of the given folders (missing folders are skipped): a
# deterministic replay that writes nothing. Fails on the first input that crashes or leaks.
set -euo pipefail
target=$1; shift
files=()
for dir in "$@"; do
  [[ -d $dir ]] || continue
  while IFS= read -r -d '' f; do files+=("$f"); done < <(find "$dir" -type f -print0 | sort -z)
done
if ((${#files[@]} == 0)); then
  echo "no inputs" >&2
  exit 1
fi
exec "$target" -timeout=20 -rss_limit_mb=4096 "${files[@]}"
