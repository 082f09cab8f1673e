#!/usr/bin/env bash
# Walks the process table of hostprobe (1.3.6.1.4.1.60000.6.7) and Net-SNMP
# snmpd's hrSWRunTable (1.3.6.1.2.1.25.4.2) with snmpbulkwalk -Cr25, side by
# side on this machine, after topping the host up with sleeping processes.
# Target: our walk takes at most half of snmpd's time.
#
# Usage: bench/process_table/walk_compare.sh [path/to/hostprobe]
#   PROCESSES  processes the host should run during the walks (default 2000)
#   RUNS       timed walks per agent; the median is reported (default 5)
# Both agents listen on free loopback ports only; everything started here is
# ended by its pid on exit.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
agent=${1:-$root/build/src/agent_host/hostprobe}
processes=${PROCESSES:-2000}
runs=${RUNS:-5}
community=bench

for tool in snmpd snmpbulkwalk snmpget python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install snmpd snmp python3)" >&2; exit 1; }
done
[ -x "$agent" ] || { echo "no agent binary at $agent: build the hostprobe target first" >&2; exit 1; }

source "$root/bench/agents.sh"
bench_scratch

snmp_opts=(-v2c -c "$community" -On -m '' -M /dev/null -t 10 -r 0)

# Waits until a get of oid answers a number, and prints it.
wait_for_number() {  # port oid
  local value
  for _ in $(seq 1 100); do
    value=$(snmpget "${snmp_opts[@]}" -Oqvt -t 1 "127.0.0.1:$1" "$2" 2>/dev/null || true)
    if [[ "$value" =~ ^[0-9]+$ ]]; then echo "$value"; return 0; fi
    sleep 0.2
  done
  echo "no answer for $2 on port $1" >&2
  return 1
}

now_ms() { date +%s%3N; }

# CPU time a process has used so far, in milliseconds (utime + stime of /proc/<pid>/stat).
cpu_ms() {  # pid
  awk -v hz="$(getconf CLK_TCK)" '{ sub(/.*\) /, ""); printf "%d", ($12 + $13) * 1000 / hz }' "/proc/$1/stat"
}

walk_ms() {  # name port oid: one walk into $work/<name>.walk
  local start
  start=$(now_ms)
  snmpbulkwalk "${snmp_opts[@]}" -Cr25 "127.0.0.1:$2" "$3" >"$work/$1.walk"
  echo $(($(now_ms) - start))
}

# "first median cpu": the first walk (snmpd fills its process cache on it),
# the median of RUNS more, and the agent's own CPU time per walk over those.
time_walks() {  # name port oid pid
  local first times=() cpu_before
  first=$(walk_ms "$1" "$2" "$3")
  cpu_before=$(cpu_ms "$4")
  for _ in $(seq 1 "$runs"); do times+=("$(walk_ms "$1" "$2" "$3")"); done
  echo "$first $(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")" \
    $(( ($(cpu_ms "$4") - cpu_before) / runs ))
}

echo "== topping the host up to $processes processes"
spawn_sleepers "$processes"
echo "host runs $(ps -e --no-headers | wc -l) processes"

echo "== starting hostprobe and snmpd on loopback"
our_port=$(free_udp_port)
cp "$agent" "$work/hostprobe"
write_hostprobe_config "$work" "$our_port" "$community" benchauthpass benchprivpass 1
(cd "$work" && exec ./hostprobe >"$work/hostprobe.out" 2>&1) &
our_pid=$!
started+=("$our_pid")

snmpd_port=$(free_udp_port)
write_snmpd_conf "$work/snmpd.conf" "$community"
snmpd -f -Lo -C -c "$work/snmpd.conf" -I -smux "udp:127.0.0.1:$snmpd_port" >"$work/snmpd.out" 2>&1 &
snmpd_pid=$!
started+=("$snmpd_pid")

# sysUpTime: anything of the host-resources MIB would fill snmpd's process cache early.
wait_for_number "$snmpd_port" 1.3.6.1.2.1.1.3.0 >/dev/null
# The refresh tick rebuilds our table every 2.5 s; wait until it has seen the sleepers.
for _ in $(seq 1 50); do
  total=$(wait_for_number "$our_port" 1.3.6.1.4.1.60000.6.1)
  [ "$total" -ge $((processes * 95 / 100)) ] && break
  sleep 0.5
done

echo "== the first walk and the median of $runs more, each agent (snmpbulkwalk -Cr25)"
read -r our_first our_ms our_cpu < <(time_walks hostprobe "$our_port" 1.3.6.1.4.1.60000.6.7 "$our_pid")
our_rows=$(grep -c '^\.1\.3\.6\.1\.4\.1\.60000\.6\.7\.1\.' "$work/hostprobe.walk" || true)
our_vbs=$(wc -l <"$work/hostprobe.walk")
read -r snmpd_first snmpd_ms snmpd_cpu < <(time_walks snmpd "$snmpd_port" 1.3.6.1.2.1.25.4.2 "$snmpd_pid")
snmpd_rows=$(grep -c '^\.1\.3\.6\.1\.2\.1\.25\.4\.2\.1\.1\.' "$work/snmpd.walk" || true)
snmpd_vbs=$(wc -l <"$work/snmpd.walk")

# The client's own share: one more walk of ours, timed in CPU seconds of snmpbulkwalk.
client_cpu=$( { TIMEFORMAT='%U %S'; time snmpbulkwalk "${snmp_opts[@]}" -Cr25 "127.0.0.1:$our_port" \
  1.3.6.1.4.1.60000.6.7 >/dev/null; } 2>&1 | awk '{printf "%d", ($1 + $2) * 1000}')

# Our agent's CPU time includes the refresh tick's scans that fell into the walks.
printf '%-10s %8s %8s %14s %16s %18s\n' agent rows values "first walk ms" "median walk ms" "agent CPU ms/walk"
printf '%-10s %8s %8s %14s %16s %18s\n' hostprobe "$our_rows" "$our_vbs" "$our_first" "$our_ms" "$our_cpu"
printf '%-10s %8s %8s %14s %16s %18s\n' snmpd "$snmpd_rows" "$snmpd_vbs" "$snmpd_first" "$snmpd_ms" "$snmpd_cpu"
echo "snmpbulkwalk's own CPU time for one walk of ours: $client_cpu ms"
python3 - "$our_first" "$our_ms" "$snmpd_first" "$snmpd_ms" <<'PY'
import sys
our_first, ours, their_first, theirs = (float(v) for v in sys.argv[1:5])
for label, a, b in (("first walk", our_first, their_first), ("median walk", ours, theirs)):
    ratio = a / b if b else float("inf")
    print(f"{label}: hostprobe / snmpd = {ratio:.2f} (target <= 0.50): {'met' if ratio <= 0.5 else 'NOT met'}")
PY
