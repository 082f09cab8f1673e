#!/usr/bin/env bash
# Installs what the SNMP load benchmark needs beyond the project's own
# packages: Net-SNMP's agent (snmpd), its tools and its library headers.
# On some machines installing snmpd starts a system agent on UDP port 161;
# the one this script caused to start is stopped again, by its pid.
set -euo pipefail

packages=(snmpd snmp libsnmp-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ "${#missing[@]}" -eq 0 ] && exit 0

sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"

# pids of snmpd processes listening on UDP port 161.
system_agent_pids() {
  ss -H -ulnp 'sport = :161' 2>/dev/null | grep -o 'pid=[0-9]*' | cut -d= -f2 | sort -u |
    while read -r pid; do
      [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = snmpd ] && echo "$pid"
    done
}

before=$(system_agent_pids || true)
export DEBIAN_FRONTEND=noninteractive
$sudo_cmd apt-get update -qq
$sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
for pid in $(system_agent_pids || true); do
  if ! grep -qx "$pid" <<<"$before"; then
    echo "stopping the system snmpd (pid $pid) that the installation started"
    $sudo_cmd kill "$pid"
  fi
done
