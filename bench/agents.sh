# Shared by the benchmark scripts (sourced, not run): a scratch folder with
# every started process ended by its pid on exit, free loopback ports, and the
# configurations that start hostprobe and Net-SNMP's snmpd on loopback only.

# Makes $work and the list $started; on exit each listed pid is ended (after
# 5 s without effect, killed) and the folder removed.
bench_scratch() {
  work=$(mktemp -d)
  started=()
  trap bench_cleanup EXIT
  trap 'exit 130' INT TERM
}

bench_cleanup() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${started[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}

free_udp_port() {
  python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# hostprobe's configuration beside its binary in dir.
write_hostprobe_config() {  # dir port community auth-pass priv-pass user-filter
  cat >"$1/snmp_agent_cfg.xml" <<XML
<root>
  <general port="$2"/>
  <log file="/hostprobe.log" error_filter="15" warning_filter="4" event_filter="0"
       info_filter="0" debug_filter="0" user_filter="$6"/>
  <snmp_v1_v2 community_name="$3"/>
  <snmp_v3 admin_auth_passwd="$4" admin_priv_passwd="$5"/>
  <proc_white_list/>
</root>
XML
}

# snmpd's configuration: the community read-only from loopback, and, when
# given, an SNMPv3 user with SHA/DES.
write_snmpd_conf() {  # file community [user auth-pass priv-pass]
  {
    echo "dontLogTCPWrappersConnects yes"
    echo "rocommunity $2 127.0.0.1"
    if [ $# -ge 5 ]; then
      echo "createUser $3 SHA \"$4\" DES \"$5\""
      echo "rouser $3 priv"
    fi
  } >"$1"
}

# Tops the host up to the given number of processes with sleepers.
spawn_sleepers() {  # processes
  local have need i
  have=$(find /proc -maxdepth 1 -name '[0-9]*' | wc -l)
  need=$(($1 - have))
  for ((i = 0; i < need; i++)); do
    sleep 1800 &
    started+=("$!")
  done
  echo "processes: $have before, $((have + (need > 0 ? need : 0))) with sleepers"
}
