#!/usr/bin/env bash
# The libFuzzer targets of fuzz/, in a clang build of their own (build/fuzz).
#   tools/fuzz.sh --replay                 builds every target and replays its seed corpus and its
#                                          regression inputs once (what tools/test-all.sh runs)
#   tools/fuzz.sh TARGET MINUTES [OPT...]  a campaign of one target (datagrams, replies, settings,
#                                          class_config, favs, compile, image, import, players_import) under nice;
#                                          OPT are further libFuzzer options
# A campaign's corpus grows in build/fuzz/work/TARGET and its crash inputs land in
# build/fuzz/findings/TARGET; once a finding is fixed, its input belongs in fuzz/regressions/TARGET.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/fuzz
jobs=${JOBS:-4}

configure() {
  local launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
    -DKORVANE_FUZZ=ON -DKORVANE_BUILD_TESTS=OFF -DKORVANE_BUILD_BENCH=OFF -DKORVANE_BUILD_GUI=OFF >/dev/null
}

if [[ ${1:-} == --replay ]]; then
  configure
  cmake --build "$build" -j "$jobs" --target fuzz_targets
  ctest --test-dir "$build" -j "$jobs" --output-on-failure
  exit
fi

if (($# < 2)); then
  sed -n '2,10p' "$0" >&2
  exit 2
fi
name=${1#fuzz_}
minutes=$2
shift 2
[[ -d fuzz/corpus/$name ]] || { echo "unknown target: $name" >&2; exit 2; }
configure
cmake --build "$build" -j "$jobs" --target "fuzz_$name"
mkdir -p "$build/work/$name" "$build/findings/$name"
corpora=("$build/work/$name" "fuzz/corpus/$name")
[[ -d fuzz/regressions/$name ]] && corpora+=("fuzz/regressions/$name")
options=(-max_total_time=$((minutes * 60)) -timeout=20 -print_final_stats=1
         "-artifact_prefix=$build/findings/$name/")
[[ -f fuzz/dict/$name.dict ]] && options+=("-dict=fuzz/dict/$name.dict")
exec nice -n 10 "$build/fuzz/fuzz_$name" "${options[@]}" "$@" "${corpora[@]}"
