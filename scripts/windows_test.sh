#!/usr/bin/env bash
# The Windows stage: cross-compiles every library, test program and the test
# agent for 64-bit Windows (MinGW-w64), runs the tests under Wine through
# CTest, then queries the Windows test agent from this side with Net-SNMP's
# tools (the outcome tables, a second agent on its port, 20,000 hostile
# datagrams), and the agent hostprobe.exe (every group, the versions the
# prefix can pose as, the console stop, the service commands). The driving
# end-to-end tests come from the Linux build.
# Usage: scripts/windows_test.sh [Linux build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
linux_build=$root/${1:-build}
win_build=$root/build-windows
logs=$win_build/stage-logs

# The Windows build exactly as README.md gives it, so CI checks its commands.
# The stage adds only its job count and that a warning fails the build.
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
cmake -S . -B build-windows -DCMAKE_CXX_FLAGS=-Werror >/dev/null
cmake --build build-windows
cmake --build "$linux_build" -j "$jobs" --target e2e_tests windows_e2e_tests

# A private, headless prefix in the build folder. The persistent server keeps
# Wine's services up for the whole stage, so a program starts in a fraction
# of a second and no service holds a test's output pipe open.
export WINEPREFIX=$win_build/wine-prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
stop_wine() { wineserver -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT
stop_wine
# A new prefix every run, as on a clean machine: the service tests register
# and remove a service, which must not outlive a failed run.
rm -rf "$WINEPREFIX"
mkdir -p "$logs" "$WINEPREFIX"
wineserver -p </dev/null >"$logs/wineserver.log" 2>&1 || { cat "$logs/wineserver.log"; exit 1; }
"$win_build/wine_run.sh" wineboot -i >"$logs/wineboot.log" 2>&1 || { cat "$logs/wineboot.log"; exit 1; }
# The service manager that made the prefix keeps its start-up lock while a
# start of Wine's own RpcSs hangs, which refuses every later service start
# (1055). A new server starts a new manager with its first program, which
# is run here so that no test waits for Wine's services to come up.
stop_wine
wineserver -p </dev/null >>"$logs/wineserver.log" 2>&1 || { cat "$logs/wineserver.log"; exit 1; }
"$win_build/wine_run.sh" cmd /c exit >>"$logs/wineboot.log" 2>&1 || { cat "$logs/wineboot.log"; exit 1; }

# A test program that Wine itself ends with a page fault is run once more: once
# in several stage runs, with many programs starting at once in a new prefix,
# one died inside Wine's ntdll while its threads ended (it passed 87 runs
# alone and in parallel). A test that fails twice still fails the stage.
(cd "$win_build" && ctest --output-on-failure -j "$jobs" --timeout 600 --repeat until-pass:2)

HOSTPROBE_TEST_AGENT="$win_build/wine_run.sh $win_build/tests/agent_framework/test_agent.exe" \
  "$linux_build/tests/e2e/e2e_tests" --gtest_filter='TestAgentProgramE2e.*' </dev/null >"$logs/agent_e2e.log" 2>&1 ||
  { cat "$logs/agent_e2e.log"; exit 1; }
tail -n 1 "$logs/agent_e2e.log"

# The agent itself, hostprobe.exe, on the host-information backend of Windows.
HOSTPROBE_WINDOWS_BUILD="$win_build" \
  "$linux_build/tests/e2e/windows_e2e_tests" </dev/null >"$logs/windows_agent_e2e.log" 2>&1 ||
  { cat "$logs/windows_agent_e2e.log"; exit 1; }
tail -n 1 "$logs/windows_agent_e2e.log"
