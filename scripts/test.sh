#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the unit and end-to-end
# tests, the unit tests again under AddressSanitizer + UndefinedBehaviorSanitizer,
# the threaded tests under ThreadSanitizer, the Windows build under Wine, and
# the fuzz targets.
# Usage: scripts/test.sh [--quick]   (--quick: the plain build and its tests only)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

bash scripts/setup.sh

run_ctest() {  # build dir, extra ctest arguments
  local dir=$1; shift
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600 "$@")
}

echo "== build and test (RelWithDebInfo)"
# Test hooks: the agents under test take the service manager's paths from the
# environment, so that "-r" and "-u" can run against a stand-in systemctl.
hooks=-DHOSTPROBE_TEST_HOOKS=ON
cmake -S "$root" -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$hooks" >/dev/null
cmake --build build -j "$jobs"
run_ctest build

[ "${1:-}" = "--quick" ] && exit 0

echo "== unit tests under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S "$root" -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHOSTPROBE_SANITIZE=address \
  -DHOSTPROBE_BENCH=OFF "$hooks" >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_ctest build-asan -E '^e2e_tests\.'

echo "== threaded tests under ThreadSanitizer"
cmake -S "$root" -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHOSTPROBE_SANITIZE=thread \
  -DHOSTPROBE_BENCH=OFF "$hooks" >/dev/null
# The systemd dispatcher's tests fork and start threads in the child, which
# ThreadSanitizer does not support (its own thread makes every process
# multi-threaded); they run in the other two builds.
cmake --build build-tsan -j "$jobs" --target agent_framework_tests host_mib_tests agent_host_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  run_ctest build-tsan -R '^(agent_framework_tests|host_mib_tests)\.|^agent_host_tests\.ServiceRun\.'

echo "== Windows build, tests under Wine"
bash scripts/windows_test.sh build

echo "== fuzzing"
bash fuzz/run.sh "${HOSTPROBE_FUZZ_SECONDS:-60}"
