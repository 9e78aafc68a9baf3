#!/usr/bin/env bash
# What reading a network printer's state over SNMP adds to a run of
# `tev /RESET` on a socket:// port, against the same run with ?snmp=off:
#   - a printer whose agent answers (snmpsimd);
#   - a printer whose agent never answers (another community; goal: at most
#     1 s added);
#   - a host that answers neither TCP nor SNMP: the run still ends at the
#     10-s connect bound, not 1 s later, since the query runs alongside the
#     connection.
# Everything runs in a network namespace of its own (needs root or user
# namespaces; snmpsimd then needs the user nobody to exist); every process
# started is stopped by its id.
#
#   bench/tev_snmp.sh [RUNS] [BUILD_DIR]     (defaults: 20, build/default)
set -euo pipefail
runs=${1:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build/default}
if [ -z "${TEV_BENCH_INSIDE:-}" ]; then
  if [ ! -x "$build/bin/tev" ] || [ ! -x "$build/libexec/tev/tev-net" ]; then
    cmake --preset default -S "$root" >/dev/null
    cmake --build "$build" --target tev tev-net >/dev/null
  fi
  export TEV_BENCH_INSIDE=1
  if [ "$(id -u)" -eq 0 ]; then
    exec unshare -n "$0" "$runs" "$build"
  fi
  exec unshare -n -r "$0" "$runs" "$build"
fi
ip link set lo up
work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 755 "$work/data"
mkdir -m 777 "$work/cache"
cat >"$work/data/public.snmprec" <<'REC'
1.3.6.1.2.1.25.3.2.1.2.1|6|1.3.6.1.2.1.25.3.1.5
1.3.6.1.2.1.25.3.2.1.3.1|4|Bench printer
1.3.6.1.2.1.25.3.2.1.5.1|2|2
1.3.6.1.2.1.25.3.5.1.1.1|2|3
1.3.6.1.2.1.25.3.5.1.2.1|4x|0000
REC
chmod 644 "$work/data/public.snmprec"
user=(--process-user=nobody --process-group=nogroup)
snmpsimd --data-dir="$work/data" --cache-dir="$work/cache" \
  --agent-udpv4-endpoint=127.0.0.1:161 "${user[@]}" \
  --logging-method=null >"$work/agent.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do
  snmpget -v2c -c public -t 0.2 -r 0 127.0.0.1 1.3.6.1.2.1.25.3.5.1.1.1 \
    >/dev/null 2>&1 && break
  sleep 0.05
done
# A printer that reads each job to its end and closes, and a host whose
# full backlog leaves every connection unanswered.
python3 - >"$work/printer.log" 2>&1 <<'PY' &
import socket
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 9100)); s.listen(16)
silent = socket.socket(); silent.bind(("127.0.0.1", 9101)); silent.listen(0)
filler = socket.socket(); filler.connect(("127.0.0.1", 9101))
while True:
    c, _ = s.accept()
    while c.recv(65536):
        pass
    c.close()
PY
pids+=($!)
sleep 0.3

# The median wall time of RUNS runs of tev on LOCATION, in ms.
median_ms() {
  local location=$1 count=$2 times=()
  for _ in $(seq "$count"); do
    local start end
    start=$(date +%s%N)
    TEV_LPT1=$location "$build/bin/tev" /RESET </dev/null >/dev/null 2>&1 || true
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

off=$(median_ms 'socket://127.0.0.1?snmp=off' "$runs")
answering=$(median_ms 'socket://127.0.0.1' "$runs")
silent=$(median_ms 'socket://127.0.0.1?community=silent' "$runs")
echo "median of $runs runs: snmp=off ${off} ms, answering agent ${answering} ms, silent agent ${silent} ms"
echo "added by SNMP: answering agent $((answering - off)) ms, silent agent $((silent - off)) ms (goal: at most 1000 ms)"
dead_off=$(median_ms 'socket://127.0.0.1:9101?snmp=off' 1)
dead=$(median_ms 'socket://127.0.0.1:9101?community=silent' 1)
echo "host that never answers: snmp=off ${dead_off} ms, with SNMP ${dead} ms (the query runs alongside the 10-s connect)"
