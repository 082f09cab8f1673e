#!/usr/bin/env bash
# Benchmarks hostprobe against Net-SNMP's snmpd, both running side by side in
# one run and reached on 127.0.0.1 only:
#   - SNMPv2c GET of sysDescr.0 and sysUpTime.0 with 1 and 16 requests outstanding,
#   - SNMPv3 authPriv GET (HMAC-SHA, DES) of the same with 16 outstanding,
#   - snmpbulkwalk -Cr25 of a 2,000-row table: the framework's table agent
#     (table_walk_agent) next to snmpd's hrSWRunTable, with the host topped up
#     to 2,000 processes by sleepers; and, for the process table's own target,
#     hostprobe's process table (1.3.6.1.4.1.60000.6.7) over the same processes.
# Prints requests per second, p50/p99 latency and the agent's CPU time per
# request (or per walk) for both agents, with the ratio hostprobe/snmpd, and
# hostprobe's idle CPU share and resident memory with the host topped up.
# Agent CPU is the sum of the agent's threads' CPU time (/proc/<pid>/task/*/
# schedstat, nanoseconds) before and after each generator run or walk.
#   - a manager that polls one GET at a time with pauses of 1 ms and 5 ms (median
#     latency and agent CPU per request, the refresh tick's work included), and
#     series of back-to-back runs with one request outstanding (GET, and GETBULK
#     x25 of the table agent and of the process table), each run's rate over snmpd's.
# Targets: v2c >= 3x snmpd at 16 outstanding and >= 2x at 1; v3 authPriv >= 2x at 16;
# paced: median latency <= 1.2x snmpd's and CPU per request <= 1.1x; every run
# of a series >= 2x snmpd's rate;
# CPU per request at most half of snmpd's at 16 outstanding and at most snmpd's at 1;
# the process table walk at most half of snmpd's CPU and 0.7x its time;
# idle at most 0.1 % of one core, resident memory at most 16 MB.
#
# Usage: bench/snmp_load/run.sh [build-dir]     (default build/bench-snmp-load)
# Environment:
#   RUN_SECONDS    measured seconds per generator run (default 5)
#   ROUNDS         runs per agent and case, alternating agents; medians shown (default 3)
#   GEN_PROCESSES  generator processes sharing 16 outstanding requests (default 4)
#   WALKS          timed walks per agent; the median is shown (default 5)
#   ROWS           table rows and processes for the walk (default 2000)
#   SPIN           1: the SNMPv2c generator polls without sleeping, so that neither
#                  agent's sends pay for waking it (default 0: it sleeps like a manager);
#                  then at most one generator process per generator CPU
#   PIN            1 (default): agents on the first half of the CPUs, generator and
#                  snmpbulkwalk on the other half (the SNMPv3 generator needs more than
#                  one CPU at 16 outstanding); 0: anywhere
#   AGENT_CPUS, CLIENT_CPUS  taskset CPU lists that replace PIN's halves
#   CASES          which parts run (default "load paced series walk bulk idle")
#   SERIES         runs per series (default 8); PAUSES pauses in us (default "1000 5000")
#   QUIET_WAIT     longest wait, in seconds, for an idle machine before each measurement (60)
#   PERF           1: record hostprobe with perf during its v2c 16-outstanding runs
# Everything started here is ended by its pid when the script exits.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build/bench-snmp-load}
run_seconds=${RUN_SECONDS:-5}
rounds=${ROUNDS:-3}
gen_processes=${GEN_PROCESSES:-4}
walks=${WALKS:-5}
rows=${ROWS:-2000}
max_requests=20000000

bash "$here/setup.sh"
command -v perf >/dev/null || [ "${PERF:-0}" != 1 ] || { echo "PERF=1 needs perf (linux-perf)" >&2; exit 1; }

echo "== build ($build)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHOSTPROBE_TESTS=OFF >/dev/null
cmake --build "$build" --target hostprobe snmp_load_gen table_walk_agent -j "$(nproc)" >/dev/null
generator="$build/bench/snmp_load/snmp_load_gen"
table_agent="$build/bench/snmp_load/table_walk_agent"

# Managers and agents run on separate CPUs, as they would on separate hosts:
# otherwise the scheduler now and then puts a single-threaded agent on its
# manager's CPU, where a response wakes the manager without an
# inter-processor wake-up, and figures at 1 outstanding jump between modes.
cpus=$(nproc)
on_agent_cpus=()
on_client_cpus=()
if [ "${PIN:-1}" = 1 ] && [ "$cpus" -ge 4 ]; then
  client_count=$((cpus / 2))
  on_agent_cpus=(taskset -c "0-$((cpus - client_count - 1))")
  on_client_cpus=(taskset -c "$((cpus - client_count))-$((cpus - 1))")
fi
if [ -n "${AGENT_CPUS:-}" ] && [ -n "${CLIENT_CPUS:-}" ]; then
  on_agent_cpus=(taskset -c "$AGENT_CPUS")
  on_client_cpus=(taskset -c "$CLIENT_CPUS")
  client_count=$(taskset -c "$CLIENT_CPUS" nproc)
fi
cases=" ${CASES:-load paced series walk bulk idle} "
wants() { [[ "$cases" == *" $1 "* ]]; }
# A spinning generator process needs a CPU of its own.
if [ "${SPIN:-0}" = 1 ] && [ "${#on_client_cpus[@]}" -gt 0 ] && [ "$gen_processes" -gt "$client_count" ]; then
  gen_processes=$client_count
fi

source "$root/bench/agents.sh"
bench_scratch

random_text() { od -An -tx1 -N"$1" /dev/urandom | tr -d ' \n'; }

community="b$(random_text 6)"
auth_pass="a$(random_text 8)"
priv_pass="p$(random_text 8)"
v3_user=admin
tool_env=(env HOME="$work" SNMPCONFPATH="$work" MIBS= MIBDIRS=/dev/null)
v2c_tool=(-v2c -c "$community" -On -m '' -M /dev/null)
v3_tool=(-v3 -l authPriv -u "$v3_user" -a SHA -A "$auth_pass" -x DES -X "$priv_pass" -On -m '' -M /dev/null)

# Waits until the agent on port answers a v2c get of sysDescr.0.
wait_for_agent() {  # name port
  for _ in $(seq 100); do
    "${tool_env[@]}" snmpget "${v2c_tool[@]}" -t 1 -r 0 "127.0.0.1:$2" 1.3.6.1.2.1.1.1.0 >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "$1 on port $2 does not answer" >&2
  return 1
}

start_hostprobe() {
  hostprobe_port=$(free_udp_port)
  mkdir -p "$work/hostprobe"
  cp "$build/src/agent_host/hostprobe" "$work/hostprobe/"
  write_hostprobe_config "$work/hostprobe" "$hostprobe_port" "$community" "$auth_pass" "$priv_pass" 0
  (cd "$work/hostprobe" && exec "${on_agent_cpus[@]}" ./hostprobe) >"$work/hostprobe.out" 2>&1 &
  hostprobe_pid=$!
  started+=("$hostprobe_pid")
  wait_for_agent hostprobe "$hostprobe_port"
}

start_snmpd() {
  snmpd_port=$(free_udp_port)
  mkdir -p "$work/snmpd-state"
  write_snmpd_conf "$work/snmpd.conf" "$community" "$v3_user" "$auth_pass" "$priv_pass"
  SNMP_PERSISTENT_DIR="$work/snmpd-state" MIBS= MIBDIRS=/dev/null \
    "${on_agent_cpus[@]}" snmpd -f -Lo -C -c "$work/snmpd.conf" -I -smux "udp:127.0.0.1:$snmpd_port" >"$work/snmpd.out" 2>&1 &
  snmpd_pid=$!
  started+=("$snmpd_pid")
  wait_for_agent snmpd "$snmpd_port"
}

start_table_agent() {
  "${on_agent_cpus[@]}" "$table_agent" --rows "$rows" --community "$community" --seconds 3600 >"$work/table_agent.out" 2>&1 &
  table_agent_pid=$!
  started+=("$table_agent_pid")
  for _ in $(seq 100); do
    table_agent_port=$(awk '/^port /{print $2}' "$work/table_agent.out")
    [ -n "$table_agent_port" ] && break
    sleep 0.1
  done
  wait_for_agent table_walk_agent "$table_agent_port"
}

# Share of the machine's CPU time spent busy over half a second.
cpu_busy_percent() {
  local a b
  a=($(head -1 /proc/stat))
  sleep 0.5
  b=($(head -1 /proc/stat))
  local busy=$(((b[1] + b[2] + b[3] + b[6] + b[7]) - (a[1] + a[2] + a[3] + a[6] + a[7])))
  local idle=$(((b[4] + b[5]) - (a[4] + a[5])))
  echo $((100 * busy / (busy + idle + 1)))
}

# Other work on the machine skews every figure: waits (at most QUIET_WAIT
# seconds, default 60) until the CPUs are mostly idle before a measurement.
quiet_waits=0
wait_for_quiet() {
  [ "${QUIET_WAIT:-60}" = 0 ] && return 0
  local give_up=$((SECONDS + ${QUIET_WAIT:-60}))
  while [ "$(cpu_busy_percent)" -gt 20 ]; do
    if [ "$SECONDS" -ge "$give_up" ]; then
      quiet_waits=$((quiet_waits + 1))
      return 0
    fi
  done
}

# CPU time of every thread of a process so far, in nanoseconds.
agent_cpu_ns() {  # pid
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ns += $1} END {printf "%.0f", ns}'
}

median() { sort -g | awk '{v[NR] = $1} END {if (NR) print v[int((NR + 1) / 2)]; else print 0}'; }

# "rps p50 p99 cpu" of one generator line, cpu being the agent's CPU
# microseconds per request answered (warm-up requests included); zeros
# when nothing was answered.
run_figures() {  # line cpu-ns warmup
  awk -v cpu="$2" -v warmup="$3" '{
    for (i = 1; i <= NF; i++) { split($i, kv, "="); f[kv[1]] = kv[2] }
    n = f["answered"] + warmup
    if (f["rps"] == "" || f["answered"] == 0) print "0 0 0 0"
    else printf "%s %s %s %.1f\n", f["rps"], f["p50_us"], f["p99_us"], cpu / 1000 / n
  }' <<<"$1"
}

# One generator run on a quiet machine with the agent's CPU read around it;
# prints "rps p50 p99 cpu-us-per-request".
generator_run() {  # agent-pid warmup generator-args...
  local pid=$1 warmup=$2 line before
  shift 2
  wait_for_quiet
  before=$(agent_cpu_ns "$pid")
  line=$("${on_client_cpus[@]}" "$generator" "$@" 2>>"$work/generator.err" || true)
  echo "$line" >>"$work/generator.log"
  run_figures "$line" $(($(agent_cpu_ns "$pid") - before)) "$warmup"
}

# One GET load run; prints as generator_run.
load_run() {  # pid port version outstanding processes
  local pid=$1
  shift
  local args=(--target "127.0.0.1:$1" --outstanding "$3" --processes "$4" --seconds "$run_seconds"
              --requests "$max_requests" --warmup 2000)
  if [ "$2" = 3 ]; then
    args+=(--version 3 --user "$v3_user" --auth-pass "$auth_pass" --priv-pass "$priv_pass")
  else
    args+=(--version 2c --community "$community" --spin "${SPIN:-0}")
  fi
  generator_run "$pid" 2000 "${args[@]}"
}

# One v2c GET at a time with a pause after each answer; prints as generator_run.
paced_run() {  # pid port pause-us
  generator_run "$1" 100 --target "127.0.0.1:$2" --community "$community" --pause-us "$3" \
    --seconds "$run_seconds" --requests "$max_requests" --warmup 100
}

bulk_run() {  # pid port oid
  generator_run "$1" 200 --target "127.0.0.1:$2" --community "$community" --bulk "$3" --max-repetitions 25 \
    --seconds "$run_seconds" --requests "$max_requests" --warmup 200 --spin "${SPIN:-0}"
}

perf_pids=()
perf_during() {  # pid seconds label
  [ "${PERF:-0}" = 1 ] || return 0
  perf record -q -p "$1" -o "$work/perf-$3.data" -- sleep "$2" >/dev/null 2>&1 &
  started+=("$!")
  perf_pids+=("$!")
}

# Sets hp_rps hp_p50 hp_p99 hp_cpu sd_rps sd_p50 sd_p99 sd_cpu to the medians
# of the runs in which requests were answered.
answered_medians() {  # case-file
  grep -v '^0 ' "$1" >"$1.answered" || true
  for c in 1 2 3 4; do cut -d' ' -f$c "$1.answered" | median; done | xargs
}
read_case_medians() {
  read -r hp_rps hp_p50 hp_p99 hp_cpu <<<"$(answered_medians "$work/case.hostprobe")"
  read -r sd_rps sd_p50 sd_p99 sd_cpu <<<"$(answered_medians "$work/case.snmpd")"
}

# Runs one case on both agents, alternating who goes first; sets
# hp_rps hp_p50 hp_p99 sd_rps sd_p50 sd_p99 to the medians.
measure_case() {  # label version outstanding processes
  : >"$work/case.hostprobe"
  : >"$work/case.snmpd"
  local round agent
  for round in $(seq "$rounds"); do
    local order=(hostprobe snmpd)
    [ $((round % 2)) -eq 0 ] && order=(snmpd hostprobe)
    for agent in "${order[@]}"; do
      if [ "$agent" = hostprobe ]; then
        [ "$1" = "v2c-16" ] && perf_during "$hostprobe_pid" "$run_seconds" "$1-$round"
        load_run "$hostprobe_pid" "$hostprobe_port" "$2" "$3" "$4" >>"$work/case.hostprobe"
      else
        load_run "$snmpd_pid" "$snmpd_port" "$2" "$3" "$4" >>"$work/case.snmpd"
      fi
    done
  done
  read_case_medians
}

# The tables' GETBULK (max-repetitions 25) at 1 outstanding: table agent
# against snmpd, alternating; sets the same medians as measure_case.
measure_bulk() {
  : >"$work/case.hostprobe"
  : >"$work/case.snmpd"
  local round
  for round in $(seq "$rounds"); do
    bulk_run "$table_agent_pid" "$table_agent_port" "$table_oid.1" >>"$work/case.hostprobe"
    bulk_run "$snmpd_pid" "$snmpd_port" "$hrswrun_oid.1.1" >>"$work/case.snmpd"
  done
  read_case_medians
}

# Runs one paced case on both agents, alternating who goes first; sets the
# same medians as measure_case.
measure_paced() {  # pause-us
  : >"$work/case.hostprobe"
  : >"$work/case.snmpd"
  local round
  for round in $(seq "$rounds"); do
    if [ $((round % 2)) -eq 1 ]; then
      paced_run "$hostprobe_pid" "$hostprobe_port" "$1" >>"$work/case.hostprobe"
      paced_run "$snmpd_pid" "$snmpd_port" "$1" >>"$work/case.snmpd"
    else
      paced_run "$snmpd_pid" "$snmpd_port" "$1" >>"$work/case.snmpd"
      paced_run "$hostprobe_pid" "$hostprobe_port" "$1" >>"$work/case.hostprobe"
    fi
  done
  read_case_medians
}

# Back-to-back runs with one request outstanding, ours and snmpd's in turn;
# prints each run's rate ratio, then the smallest.
run_series() {  # label our-pid our-port our-warmup-and-args snmpd-args
  local label=$1 pid=$2 port=$3 ours=$4 theirs=$5 run hp sd ratios=()
  for run in $(seq "${SERIES:-8}"); do
    read -r hp _ <<<"$(generator_run "$pid" 200 --target "127.0.0.1:$port" $ours)"
    read -r sd _ <<<"$(generator_run "$snmpd_pid" 200 --target "127.0.0.1:$snmpd_port" $theirs)"
    ratios+=("$(ratio "$hp" "$sd")")
    echo "$label run $run: hostprobe $hp/s, snmpd $sd/s, ratio ${ratios[-1]}"
    sleep 1
  done
  local lowest
  lowest=$(printf '%s\n' "${ratios[@]}" | sort -g | head -1)
  add_row "$label" "" "" "" "" "" "" "" "" "$lowest" "" \
    "lowest of ${#ratios[@]} runs; every run >=2x $(verdict "$lowest" 2) (${ratios[*]})"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "n/a"}'; }
verdict() { awk -v r="$1" -v t="$2" 'BEGIN {if (r == "n/a") print "n/a"; else if (r + 0 >= t) print "met"; else print "MISSED"}'; }

row_format='%-30s %10s %8s %8s %9s %10s %8s %8s %9s %6s %6s  %s'
results=()
add_row() {
  results+=("$(printf "$row_format" "$@")")
  echo "${results[-1]}"
}

# Whether ratio is at most limit.
verdict_at_most() { awk -v r="$1" -v t="$2" 'BEGIN {if (r == "n/a") print "n/a"; else if (r + 0 <= t) print "met"; else print "MISSED"}'; }

# A row of the last measured case; targets: the rate ratio to reach and the
# CPU ratio (ours over snmpd's) not to exceed, or a note.
add_load_row() {  # label rate-target-or-note [cpu-target]
  local r c note=$2
  r=$(ratio "$hp_rps" "$sd_rps")
  c=$(ratio "$hp_cpu" "$sd_cpu")
  [[ "$2" =~ ^[0-9.]+$ ]] && note=">=${2}x $(verdict "$r" "$2")"
  [ -n "${3:-}" ] && note="$note; cpu <=${3}x $(verdict_at_most "$c" "$3")"
  add_row "$1" "$(printf %.0f "$hp_rps")" "$hp_p50" "$hp_p99" "$hp_cpu us" "$(printf %.0f "$sd_rps")" "$sd_p50" "$sd_p99" \
    "$sd_cpu us" "$r" "$c" "$note"
}

# A row of the last measured paced case: the ratios are of median latency and
# CPU per request, ours over snmpd's.
add_paced_row() {  # label
  local l c
  l=$(ratio "$hp_p50" "$sd_p50")
  c=$(ratio "$hp_cpu" "$sd_cpu")
  add_row "$1" "$(printf %.0f "$hp_rps")" "$hp_p50" "$hp_p99" "$hp_cpu us" "$(printf %.0f "$sd_rps")" "$sd_p50" "$sd_p99" \
    "$sd_cpu us" "$l" "$c" "p50 <=1.2x $(verdict_at_most "$l" 1.2); cpu <=1.1x $(verdict_at_most "$c" 1.1) (rate column: p50 ratio)"
}

# A row of walk times and CPU: the time ratio is snmpd's time over ours, the
# CPU ratio ours over snmpd's.
add_walk_row() {  # label ours-ms ours-cpu-ms ours-rows snmpd-ms snmpd-cpu-ms snmpd-rows [time-target cpu-target]
  local r c note="${8:-}"
  r=$(ratio "$5" "$2")
  c=$(ratio "$3" "$6")
  [ -n "${9:-}" ] && note="time <=$8x snmpd's $(verdict_at_most "$(ratio "$2" "$5")" "$8"); cpu <=${9}x $(verdict_at_most "$c" "$9")"
  add_row "$1" "$2 ms" "$4 rows" "" "$3 ms" "$5 ms" "$7 rows" "" "$6 ms" "$r" "$c" "$note"
}

# Tops the host up to $rows processes with sleepers (ended by pid on exit).
# Waits until hostprobe's process count (refreshed every tick) reaches $rows.
wait_for_process_count() {
  local count
  for _ in $(seq 100); do
    count=$("${tool_env[@]}" snmpget "${v2c_tool[@]}" -Oqv -t 1 -r 0 "127.0.0.1:$hostprobe_port" \
      1.3.6.1.4.1.60000.6.1 2>/dev/null || true)
    [[ "$count" =~ ^[0-9]+$ ]] && [ "$count" -ge "$rows" ] && return 0
    sleep 0.2
  done
  echo "hostprobe's process count did not reach $rows (last: ${count:-none})"
}

# One timed walk of a subtree, its output kept in $work/walk-<name>.out;
# appends the microseconds it took to $work/walk-<name>.times and the
# agent's CPU microseconds to $work/walk-<name>.cpu.
time_walk() {  # name pid port subtree
  local start end cpu
  cpu=$(agent_cpu_ns "$2")
  start=$(date +%s%N)
  "${tool_env[@]}" timeout 120 "${on_client_cpus[@]}" snmpbulkwalk "${v2c_tool[@]}" -Cr25 -t 5 -r 0 "127.0.0.1:$3" "$4" \
    >"$work/walk-$1.out" 2>&1 || true
  end=$(date +%s%N)
  echo $(((end - start) / 1000)) >>"$work/walk-$1.times"
  echo $((($(agent_cpu_ns "$2") - cpu) / 1000)) >>"$work/walk-$1.cpu"
}

# "median_ms median_cpu_ms rows varbinds" of the walks of one agent.
walk_figures() {  # name subtree index-column-oid
  local ms cpu
  ms=$(median <"$work/walk-$1.times" | awk '{printf "%.1f", $1 / 1000}')
  cpu=$(median <"$work/walk-$1.cpu" | awk '{printf "%.1f", $1 / 1000}')
  echo "$ms $cpu $(grep -c "^\.$3\." "$work/walk-$1.out" || true) $(grep -c "^\.$2\." "$work/walk-$1.out" || true)"
}

# Walks each table once untimed, then $walks times in turn.
walk_tables() {
  local round
  for round in 0 $(seq "$walks"); do
    wait_for_quiet
    time_walk table "$table_agent_pid" "$table_agent_port" "$table_oid"
    time_walk snmpd "$snmpd_pid" "$snmpd_port" "$hrswrun_oid"
    time_walk process "$hostprobe_pid" "$hostprobe_port" "$process_oid"
    if [ "$round" = 0 ]; then rm -f "$work"/walk-*.times "$work"/walk-*.cpu; fi
  done
}

echo "== agents"
start_hostprobe
start_snmpd
echo "hostprobe pid $hostprobe_pid port $hostprobe_port; snmpd pid $snmpd_pid port $snmpd_port"
echo "agents on CPUs: ${on_agent_cpus[*]:-any}; generator and walks on CPUs: ${on_client_cpus[*]:-any}"
v3_ok=1
"${tool_env[@]}" snmpget "${v3_tool[@]}" -t 2 -r 1 "127.0.0.1:$hostprobe_port" 1.3.6.1.2.1.1.1.0 >/dev/null 2>&1 ||
  { v3_ok=0; echo "hostprobe does not answer SNMPv3 authPriv: v3 case skipped"; }
"${tool_env[@]}" snmpget "${v3_tool[@]}" -t 2 -r 1 "127.0.0.1:$snmpd_port" 1.3.6.1.2.1.1.1.0 >/dev/null 2>&1 ||
  { v3_ok=0; echo "snmpd does not answer SNMPv3 authPriv: v3 case skipped"; }

if wants load; then
  echo "== GET load ($rounds x ${run_seconds}s per agent and case, spin ${SPIN:-0}; load average $(cut -d' ' -f1-3 /proc/loadavg))"
  measure_case v2c-1 2c 1 1
  add_load_row "v2c GET, 1 outstanding" 2 1
  measure_case v2c-16 2c 16 "$gen_processes"
  add_load_row "v2c GET, 16 outstanding" 3 0.5
  if [ "$v3_ok" = 1 ]; then
    measure_case v3-16 3 16 "$gen_processes"
    add_load_row "v3 authPriv GET, 16 outstanding" 2
  fi
fi

# Before the host is topped up with sleepers: the tick's work per request is
# the host's own, as a manager polling a real host would see it.
if wants paced; then
  echo "== one GET at a time with pauses ($rounds x ${run_seconds}s per agent and pause)"
  for pause in ${PAUSES:-1000 5000}; do
    measure_paced "$pause"
    add_paced_row "v2c GET, ${pause} us pauses"
  done
fi

get_series="--community $community --seconds $run_seconds --requests $max_requests --warmup 200"
if wants series; then
  echo "== back-to-back GETs, 1 outstanding, ${SERIES:-8} runs of ${run_seconds}s each"
  run_series "v2c GET series" "$hostprobe_pid" "$hostprobe_port" "$get_series" "$get_series"
fi

table_oid=1.3.6.1.4.1.60000.99.1
hrswrun_oid=1.3.6.1.2.1.25.4.2
process_oid=1.3.6.1.4.1.60000.6.7
if wants walk || wants bulk || wants series || wants idle; then
  start_table_agent
  spawn_sleepers "$rows"
  wait_for_process_count
fi
if wants walk; then
  echo "== bulk walk"
  walk_tables
  read -r ours_ms ours_cpu ours_rows _ <<<"$(walk_figures table "$table_oid" "$table_oid.1")"
  read -r snmpd_ms snmpd_cpu snmpd_rows _ <<<"$(walk_figures snmpd "$hrswrun_oid" "$hrswrun_oid.1.1")"
  read -r proc_ms proc_cpu proc_rows _ <<<"$(walk_figures process "$process_oid" "$process_oid.1")"
  add_walk_row "walk -Cr25, table agent" "$ours_ms" "$ours_cpu" "$ours_rows" "$snmpd_ms" "$snmpd_cpu" "$snmpd_rows" \
    "snmpd: hrSWRunTable"
  add_walk_row "walk -Cr25, process table" "$proc_ms" "$proc_cpu" "$proc_rows" "$snmpd_ms" "$snmpd_cpu" "$snmpd_rows" 0.7 0.5
fi
if wants bulk; then
  echo "== GETBULK x25 from the tables' first column, 1 outstanding"
  measure_bulk
  add_load_row "GETBULK x25, table agent" "snmpd: hrSWRunTable"
fi
if wants series; then
  echo "== back-to-back GETBULK x25, 1 outstanding, ${SERIES:-8} runs of ${run_seconds}s each"
  bulk_args="--community $community --max-repetitions 25 --seconds $run_seconds --requests $max_requests --warmup 200"
  run_series "GETBULK x25 series, table agent" "$table_agent_pid" "$table_agent_port" \
    "--bulk $table_oid.1 $bulk_args" "--bulk $hrswrun_oid.1.1 $bulk_args"
  run_series "GETBULK x25 series, processes" "$hostprobe_pid" "$hostprobe_port" \
    "--bulk $process_oid.1 $bulk_args" "--bulk $hrswrun_oid.1.1 $bulk_args"
fi

idle_percent=n/a
if wants idle; then
  echo "== hostprobe idle (${IDLE_SECONDS:-30} s, host topped up to $rows processes)"
  idle_cpu=$(agent_cpu_ns "$hostprobe_pid")
  sleep "${IDLE_SECONDS:-30}"
  idle_percent=$(awk -v ns=$(($(agent_cpu_ns "$hostprobe_pid") - idle_cpu)) -v s="${IDLE_SECONDS:-30}" \
    'BEGIN {printf "%.3f", ns / 1e7 / s}')
fi
rss_mb=$(awk '/^VmRSS/ {printf "%.1f", $2 / 1024}' /proc/"$hostprobe_pid"/status)
process_count_after_idle=$("${tool_env[@]}" snmpget "${v2c_tool[@]}" -Oqv -t 2 -r 1 "127.0.0.1:$hostprobe_port" \
  1.3.6.1.4.1.60000.6.1 2>&1 || true)

echo
printf "$row_format\n" "case" "hostprobe" "p50 us" "p99 us" "cpu/req" "snmpd" "p50 us" "p99 us" "cpu/req" \
  "rate" "cpu" "target"
printf '%s\n' "${results[@]}"
echo "(load rows: requests/s, latency, agent CPU per request; walk rows: median time, rows walked, median" \
  "agent CPU per walk; rate: hostprobe's rate over snmpd's, or snmpd's walk time over ours; cpu: hostprobe's" \
  "CPU over snmpd's)"
echo "hostprobe idle: $idle_percent % of one core (target <= 0.1 $(verdict_at_most "$idle_percent" 0.1));" \
  "resident memory $rss_mb MB (target <= 16 $(verdict_at_most "$rss_mb" 16));" \
  "process count after it: $process_count_after_idle"
echo "generator runs: $(wc -l <"$work/generator.log"), $(grep -vc 'lost=0' "$work/generator.log" || true) with losses;" \
  "measurements started on a busy machine: $quiet_waits"
cp "$work/generator.log" "$build/snmp_load_runs.log"
echo "every generator run: $build/snmp_load_runs.log"
[ -s "$work/generator.err" ] && sed 's/^/generator: /' "$work/generator.err" | sort | uniq -c | head -5
if [ "${PERF:-0}" = 1 ]; then
  for pid in "${perf_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  for data in "$work"/perf-*.data; do
    [ -s "$data" ] || continue
    perf report -i "$data" --stdio --no-children -g none --sort dso,sym --percent-limit 0.5 2>/dev/null | grep -v "^#" | grep . \
      >"$build/$(basename "$data" .data).txt" || true
    echo "perf profile: $build/$(basename "$data" .data).txt"
  done
fi
