#!/bin/bash
# A stand-in for systemctl, for tests on hosts without systemd. It keeps its
# state beside itself: it appends the arguments of every call to "calls.log"
# and answers as the file "scenario" there says, one key=value a line:
#   state=<ActiveState>           what "show" prints before any stop (inactive)
#   stop=accept|refuse            "stop --no-block"
#   after_stop=inactive|deactivating-forever|inactive-after:N
#                                 what "show" prints once a stop was accepted;
#                                 inactive-after:N: deactivating N times first
#   show|enable|disable|daemon-reload|reset-failed=ok|fail|hang
here=$(dirname "$0")
echo "$*" >>"$here/calls.log"

setting() { sed -n "s/^$1=//p" "$here/scenario" 2>/dev/null | tail -n 1; }

# Ends the call as the scenario says for this command, unless it says ok.
outcome() {
  case "$(setting "$1")" in
    fail) echo "systemctl stand-in: $1 fails" >&2; exit 1 ;;
    hang) echo $$ >"$here/hung.pid"; exec sleep 600 ;;
  esac
}

shown_after_stop() {
  local count
  count=$(( $(cat "$here/shows_after_stop" 2>/dev/null || echo 0) + 1 ))
  echo "$count" >"$here/shows_after_stop"
  echo "$count"
}

case "$1" in
  show)
    outcome show
    if [ ! -f "$here/stop_accepted" ]; then
      state=$(setting state)
      echo "${state:-inactive}"
      exit 0
    fi
    after=$(setting after_stop)
    case "$after" in
      deactivating-forever) echo deactivating ;;
      inactive-after:*)
        if [ "$(shown_after_stop)" -le "${after#inactive-after:}" ]; then
          echo deactivating
        else
          echo inactive
        fi ;;
      *) echo inactive ;;
    esac ;;
  stop)
    [ "$(setting stop)" = refuse ] && { echo "systemctl stand-in: stop refused" >&2; exit 1; }
    touch "$here/stop_accepted" ;;
  enable|disable|daemon-reload|reset-failed)
    outcome "$1" ;;
  *)
    echo "systemctl stand-in: unknown command $1" >&2
    exit 1 ;;
esac
exit 0
