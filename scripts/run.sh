#!/usr/bin/env bash
# Installs what is needed, builds the agent and runs it in the console on its
# built-in defaults (UDP port 4700, community from the build settings) until
# Ctrl+C. Extra arguments go to cmake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build -j "$(nproc)" --target hostprobe
exec build/src/agent_host/hostprobe
