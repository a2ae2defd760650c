#!/usr/bin/env bash
# Builds everything with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# (LeakSanitizer with them) into build-sanitize/ (or $SANITIZE_BUILD_DIR) and
# runs the whole suite there, fuzz targets included. Fails when a test fails or
# when any process, a test's child included, wrote a sanitizer report. Extra
# arguments go to ctest. With --rtsp first, builds and runs only the RTSP
# access's fuzz targets and its tests of hostile servers and names, under the
# same sanitizers.
set -euo pipefail
rtsp_only=false
if [ "${1:-}" = "--rtsp" ]; then
  rtsp_only=true
  shift
fi
rtsp_tests='^(fuzz_rtsp_reply|fuzz_sdp_rtp|media_rtsp_reply_tests|media_failure_tests|media_resolver_tests)$'
top=$(cd "$(dirname "$0")/.." && pwd)

# configure_clang BUILD COMPILE_FLAGS LINK_FLAGS: a clang build folder with a
# sanitizer. The libVLC plugin cache tool is not instrumented and cannot load
# our instrumented module; libVLC then scans the module folder itself.
configure_clang() {
  CC=clang CXX=clang++ cmake -S "$top" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="$2" -DCMAKE_CXX_FLAGS="$2" \
    -DCMAKE_EXE_LINKER_FLAGS="$3" -DCMAKE_SHARED_LINKER_FLAGS="$3" -DCMAKE_MODULE_LINKER_FLAGS="$3" \
    -DVLC_CACHE_GEN=OFF >/dev/null
}

# scripts/sanitize.sh --thread [ctest args]: ThreadSanitizer instead, into
# build-tsan/ (or $TSAN_BUILD_DIR), for the suites whose code runs on several
# threads: media, player, network (tests/server) and screens. Fails when a
# test fails or when any process wrote a report that tests/sanitize/tsan.supp
# does not name.
if [ "${1:-}" = "--thread" ]; then
  shift
  build=${TSAN_BUILD_DIR:-$top/build-tsan}
  "$top/scripts/setup.sh" packages.txt packages-sanitize.txt
  [ -f "$build/build.ninja" ] || configure_clang "$build" "-fsanitize=thread -fno-omit-frame-pointer" -fsanitize=thread
  # Everything runs several times slower under it: so do the suites' limits.
  cmake -S "$top" -B "$build" -DKELVORA_TEST_TIMEOUT_FACTOR=5 >/dev/null
  suites=(media player server screens)
  # The suites' programs (tests and the helpers they start), with what they depend on.
  targets=$(ninja -C "$build" -t targets all |
    sed -n -E "s#^tests/($(IFS='|'; echo "${suites[*]}"))/([A-Za-z0-9_]+): [A-Z]+_EXECUTABLE_LINKER.*#\2#p" | sort -u)
  cmake --build "$build" -j "${JOBS:-$(nproc)}" --target $targets
  logs="$build/sanitizer-logs"
  rm -rf "$logs"
  mkdir -p "$logs"
  export TSAN_OPTIONS="log_path=$logs/report:suppressions=$top/tests/sanitize/tsan.supp:print_suppressions=0:second_deadlock_stack=1:history_size=4"
  export QT_QPA_PLATFORM=offscreen
  # Checks that mean nothing under it: a memory peak (its shadow memory counts
  # in the process's size) and a picture rate (late pictures are dropped).
  export GTEST_FILTER='-HostileListTest.AListUpToTheMostIsReadWithinTheBound:Cameras/WatchedPlay.StallsOnlyWhenNoPictureIsShown/Playing'
  status=0
  for suite in "${suites[@]}"; do
    (cd "$build/tests/$suite" && ctest --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 1800 "$@") || status=1
  done
  reports=$(find "$logs" -type f | sort)
  for r in $reports; do
    echo "==== $r"
    cat "$r"
  done
  [ -z "$reports" ] || { echo "sanitize --thread: $(echo "$reports" | wc -l) report(s), see $logs" >&2; exit 1; }
  [ "$status" -eq 0 ] || { echo "sanitize --thread: tests failed" >&2; exit 1; }
  echo "sanitize --thread: clean"
  exit 0
fi
build=${SANITIZE_BUILD_DIR:-$top/build-sanitize}
"$top/scripts/setup.sh" packages.txt packages-sanitize.txt
[ -f "$build/build.ninja" ] ||
  configure_clang "$build" "-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
    -fsanitize=address,undefined
# The fuzz targets steer by the coverage of the code they feed (also in a
# build folder made before this option existed).
cmake -S "$top" -B "$build" -DKELVORA_FUZZ_COVERAGE=ON >/dev/null
if $rtsp_only; then
  cmake --build "$build" -j "${JOBS:-$(nproc)}" --target kelvora_rtsp_plugin fuzz_rtsp_reply fuzz_sdp_rtp \
    media_rtsp_reply_tests media_failure_tests media_resolver_tests
  set -- -R "$rtsp_tests" "$@"
else
  cmake --build "$build" -j "${JOBS:-$(nproc)}"
fi

# Every report goes to a file of its own, whichever process wrote it, so that a
# report of a child process or one behind a passing exit code is seen too.
logs="$build/sanitizer-logs"
rm -rf "$logs"
mkdir -p "$logs"
supp="$top/tests/sanitize"
common="log_path=$logs/report:print_suppressions=0:symbolize=1"
export ASAN_OPTIONS="$common:detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=0:malloc_context_size=${SANITIZE_LEAK_FRAMES:-6}"
export LSAN_OPTIONS="$common:suppressions=$supp/lsan.supp"
export UBSAN_OPTIONS="$common:halt_on_error=1:print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen

cd "$build"
status=0
ctest --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 1200 -E '^(media|player)_window_tests$' "$@" || status=$?
# Drawing into an X window loads the system's GL driver, which leaks and is
# unloaded before the leak check runs, so its leaks cannot be told from ours by
# library: that one test runs without the leak check (its other checks stay).
$rtsp_only || ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" \
  ctest --output-on-failure --timeout 1200 -R '^(media|player)_window_tests$' "$@" || status=$?

reports=$(find "$logs" -type f | sort)
if [ -n "$reports" ]; then
  for r in $reports; do
    echo "==== $r"
    cat "$r"
  done
  echo "sanitize: $(echo "$reports" | wc -l) sanitizer report(s), see $logs" >&2
  exit 1
fi
[ "$status" -eq 0 ] || { echo "sanitize: tests failed" >&2; exit "$status"; }
echo "sanitize: clean"
