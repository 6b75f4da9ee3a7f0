#!/usr/bin/env bash
# Builds everything and runs the whole test suite: once in a normal build, once under
# AddressSanitizer + UndefinedBehaviorSanitizer; then replays the fuzz targets' corpora and regression
# inputs in a clang build. Installs its Debian packages first (root).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)
# Compiles are cached across runs when ccache is there.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "$@"
  cmake --build "$dir" -j "$jobs"
  # GUI tests need a display; xvfb-run gives every run its own, 24-bit so that colours compare
  # exactly. Classic scroll bars keep the windows' geometry fixed.
  GTK_OVERLAY_SCROLLING=0 xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 300
}

run_suite build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo

# The threaded session core and its neighbours once more under ThreadSanitizer.
cmake -S . -B build/tsan -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_TSAN=ON \
  -DKORVANE_BUILD_BENCH=OFF -DKORVANE_BUILD_GUI=OFF
cmake --build build/tsan -j "$jobs" --target client_session_tests client_lists_tests client_players_tests client_net_tests client_spy_tests client_script_tests client_app_tests
for t in client_session_tests client_lists_tests client_players_tests client_net_tests client_spy_tests client_script_tests client_app_tests; do
  TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/bin/$t --gtest_brief=1
done

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DKORVANE_SANITIZE=ON -DKORVANE_BUILD_BENCH=OFF

# The libFuzzer targets (clang): every seed and every past crash input, run once each.
JOBS=$jobs bash tools/fuzz.sh --replay
