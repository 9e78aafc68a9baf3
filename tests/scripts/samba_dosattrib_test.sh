#!/usr/bin/env bash
# dosattrib and a real Samba server on the same files: smbd on loopback with
# "store dos attributes", a guest share in a temporary directory. What Samba
# sets (hidden, system, read-only) shows here, what dosattrib sets shows in
# smbclient's allinfo and in python3-samba's decoding, and a Samba value
# changed here keeps its version, creation time and every byte but the
# attribute.
# Usage: samba_dosattrib_test.sh DOSATTRIB
set -euo pipefail
dosattrib=$1
python=/usr/bin/python3  # python3-samba is importable from this one only

work=$(mktemp -d)
smbd_pid=
stop_smbd() {
  if [[ -n $smbd_pid ]]; then
    kill "$smbd_pid" 2>/dev/null || true
    for _ in $(seq 100); do
      kill -0 "$smbd_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$smbd_pid" 2>/dev/null || true
    wait "$smbd_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop_smbd EXIT

port=$("$python" -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])')
mkdir -p "$work"/{share,private,lock,state,cache,pid,ncalrpc,log}
cat >"$work/smb.conf" <<EOF
[global]
  smb ports = $port
  interfaces = lo
  bind interfaces only = yes
  server role = standalone server
  map to guest = Bad User
  private dir = $work/private
  lock directory = $work/lock
  state directory = $work/state
  cache directory = $work/cache
  pid directory = $work/pid
  ncalrpc dir = $work/ncalrpc
  log file = $work/log/smbd.log
  load printers = no
  disable spoolss = yes
  store dos attributes = yes
[share]
  path = $work/share
  guest ok = yes
  read only = no
  force user = root
EOF

# A session of its own: smbd signals its whole process group when it stops.
setsid smbd --foreground --no-process-group -s "$work/smb.conf" \
  </dev/null >"$work/log/stdout" 2>&1 &
smbd_pid=$!

smb() {
  smbclient "//127.0.0.1/share" -p "$port" -N -c "$1" 2>&1
}
for _ in $(seq 300); do
  smb 'ls' >/dev/null && break
  kill -0 "$smbd_pid" || { cat "$work/log/stdout"; exit 1; }
  sleep 0.1
done
smb 'ls' >/dev/null || { echo "smbd did not answer"; exit 1; }

failures=0
check() {  # what, expected, got
  if [[ $2 == "$3" ]]; then
    echo "ok: $1"
  else
    echo "FAILED: $1: expected '$2', got '$3'"
    failures=$((failures + 1))
  fi
}
samba_attributes() {  # FILE: the attribute line of allinfo
  smb "allinfo $1" | sed -n 's/^attributes: *//p'
}
samba_created() {
  smb "allinfo $1" | sed -n 's/^create_time: *//p'
}
decode() {  # FILE: version, attribute (hex) and creation time as Samba reads them
  "$python" -c 'import os, sys
from samba.ndr import ndr_unpack
from samba.dcerpc import xattr
v = ndr_unpack(xattr.DOSATTRIB, os.getxattr(sys.argv[1], "user.DOSATTRIB"))
print(v.version, hex(v.info.attrib), getattr(v.info, "create_time", "-"))' \
    "$work/share/$1"
}
raw() {
  "$python" -c 'import os, sys
print(os.getxattr(sys.argv[1], "user.DOSATTRIB").hex())' "$work/share/$1"
}

cd "$work/share"

# Samba's attributes seen here.
echo samba >samba.txt
smb 'setmode samba.txt +hs' >/dev/null
check "Samba's value is binary" "5 0x6" "$(decode samba.txt | cut -d' ' -f1-2)"
check "Samba's hidden and system" "-HS- samba.txt" "$("$dosattrib" samba.txt)"
smb 'setmode samba.txt +r' >/dev/null
check "Samba's read-only" "RHS- samba.txt" "$("$dosattrib" samba.txt)"
check "Samba leaves the mode" "644" "$(stat -c %a samba.txt)"

# A Samba value changed here: only the attribute changes.
before=$(raw samba.txt)
created=$(samba_created samba.txt)
"$dosattrib" -S +A samba.txt
after=$(raw samba.txt)
check "only the attribute field changed" \
  "${before:0:24}23000000${before:32}" "$after"
check "Samba decodes the change" \
  "5 0x23 $(decode samba.txt | cut -d' ' -f3)" "$(decode samba.txt)"
check "Samba sees it" "RHA (23)" "$(samba_attributes samba.txt)"
check "Samba keeps the creation time" "$created" "$(samba_created samba.txt)"
check "read-only here too" "444" "$(stat -c %a samba.txt)"
"$dosattrib" -R samba.txt
check "-R here is -R for Samba" "HA (22)" "$(samba_attributes samba.txt)"
check "and writable here" "-H-A samba.txt:644" \
  "$("$dosattrib" samba.txt):$(stat -c %a samba.txt)"

# Attributes set here seen by Samba.
echo here >here.txt
"$dosattrib" +H +S here.txt
check "a new value is text" "30783236" "$(raw here.txt)"
check "Samba decodes the text" "65535 0x26 -" "$(decode here.txt)"
check "Samba sees hidden and system" "HSA (26)" "$(samba_attributes here.txt)"
"$dosattrib" +R here.txt
check "Samba sees read-only" "RHSA (27)" "$(samba_attributes here.txt)"
check "and the mode is read-only" "444" "$(stat -c %a here.txt)"
smb 'setmode here.txt -hs' >/dev/null
check "Samba's change of our value" "R--A here.txt" "$("$dosattrib" here.txt)"

if [[ $failures -ne 0 ]]; then
  echo "$failures checks failed; smbd's log:"
  tail -20 "$work/log/smbd.log" 2>/dev/null || true
  exit 1
fi
