#!/usr/bin/env bash
# Runs scripts/demo and scripts/install-deps with the package tools (dpkg,
# dpkg-query, apt-get, apt-cache, sudo), id and cmake replaced by recorders
# on PATH, on pretend machines of each architecture with chosen packages
# missing, and checks what they asked for: the demo only the build set,
# and the lab no amd64 kernel and no foreign architecture on ARM. The demo
# runs in a copy of the scripts with the built tev and pcldump where its
# build would put them.
# Usage: demo_test.sh SOURCE_DIR TEV PCLDUMP
set -uo pipefail
source=$1 tev=$2 pcldump=$3

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*"
  [[ -f $tmp/log ]] && { echo "-- recorded:"; cat "$tmp/log"; }
  exit 1
}

tree=$tmp/tree fake=$tmp/bin
mkdir -p "$tree/scripts" "$tree/build/programs/bin" "$fake"
cp "$source/scripts/demo" "$source/scripts/install-deps" "$tree/scripts/"
cp "$tev" "$pcldump" "$tree/build/programs/bin/"

# Each recorder appends its command line to $LOG.
recorder() {
  printf '#!/usr/bin/env bash\necho "%s $*" >>"$LOG"\n%s\n' "$1" "$2" >"$fake/$1"
  chmod +x "$fake/$1"
}
recorder apt-get 'exit 0'
recorder apt-cache 'exit 0'
recorder cmake 'exit 0'
recorder sudo 'exec "$@"'
# dpkg answers its architecture queries from FAKE_ARCH without a record.
cat >"$fake/dpkg" <<'EOF'
#!/usr/bin/env bash
case $1 in
  --print-architecture) echo "$FAKE_ARCH" ;;
  --print-foreign-architectures) ;;
  *) echo "dpkg $*" >>"$LOG" ;;
esac
EOF
# dpkg-query -W -f='${Status}' NAME: not installed when NAME is one of
# FAKE_MISSING (or FAKE_MISSING is "*").
cat >"$fake/dpkg-query" <<'EOF'
#!/usr/bin/env bash
name=${*: -1}
if [[ $FAKE_MISSING == "*" || " $FAKE_MISSING " == *" $name "* ]]; then
  echo "dpkg-query: no packages found matching $name" >&2
  exit 1
fi
printf 'install ok installed'
EOF
cat >"$fake/id" <<'EOF'
#!/usr/bin/env bash
[[ $1 == -u ]] && { echo "$FAKE_UID"; exit 0; }
exec /usr/bin/id "$@"
EOF
chmod +x "$fake/dpkg" "$fake/dpkg-query" "$fake/id"

# run ARCH UID MISSING PROGRAM [ARG...]: the program's output in $tmp/out,
# its status in $status, the recorded calls in $tmp/log.
run() {
  local arch=$1 uid=$2 missing=$3
  shift 3
  rm -f "$tmp/log"
  touch "$tmp/log"
  LOG=$tmp/log FAKE_ARCH=$arch FAKE_UID=$uid FAKE_MISSING=$missing \
    PATH="$fake:$PATH" "$@" </dev/null >"$tmp/out" 2>&1
  status=$?
}
expect_log() {
  diff <(printf '%s\n' "$@") "$tmp/log" >"$tmp/diff" \
    || { cat "$tmp/diff"; fail "$case: the calls differ (- wanted, + recorded)"; }
}
install='install -y -qq -o DPkg::Lock::Timeout=900'
build_install="$install --no-install-recommends"
configure=("cmake --preset programs"
           "cmake --build --preset programs --target tev pcldump")

case="demo on amd64 as a user, build and lab packages missing"
run amd64 1000 "cmake g++ libsnmp-dev lld libgtest-dev samba linux-image-amd64" \
  "$tree/scripts/demo"
[[ $status == 0 ]] || { cat "$tmp/out"; fail "$case: status $status"; }
expect_log "sudo apt-get update -qq" "apt-get update -qq" \
  "sudo apt-get $build_install cmake g++ libsnmp-dev lld" \
  "apt-get $build_install cmake g++ libsnmp-dev lld" "${configure[@]}"
grep -qx "00000000  1B 45                    ESC E - printer reset" "$tmp/out" \
  || { cat "$tmp/out"; fail "$case: no decoded reset"; }
grep -q "^bytes sent to LPT1" "$tmp/out" || fail "$case: no bytes shown"

case="demo on arm64 as root, every package missing"
run arm64 0 "*" "$tree/scripts/demo" /FF
[[ $status == 0 ]] || { cat "$tmp/out"; fail "$case: status $status"; }
expect_log "apt-get update -qq" \
  "apt-get $build_install cmake ninja-build g++ pkg-config libcups2-dev libsnmp-dev" \
  "${configure[@]}"

case="demo /? with every package installed"
run amd64 0 "" "$tree/scripts/demo" '/?'
[[ $status == 0 ]] || { cat "$tmp/out"; fail "$case: status $status"; }
expect_log "${configure[@]}"
grep -q "^TEV v1.46 - " "$tmp/out" || { cat "$tmp/out"; fail "$case: no help screen"; }
grep -qx "nothing was sent to LPT1 (build/programs/demo-job.prn); tev ended with status 0" \
  "$tmp/out" || { cat "$tmp/out"; fail "$case: not said that nothing was sent"; }
grep -q "od:" "$tmp/out" && { cat "$tmp/out"; fail "$case: od ran"; }

case="demo with a refused switch"
run amd64 0 "" "$tree/scripts/demo" /CPI:12
[[ $status == 104 ]] || { cat "$tmp/out"; fail "$case: status $status"; }
grep -qx "nothing was sent to LPT1 (build/programs/demo-job.prn); tev ended with status 104" \
  "$tmp/out" || { cat "$tmp/out"; fail "$case: not said that nothing was sent"; }

# The lab on ARM: no amd64 kernel, no package of another architecture, no
# cross compilers, and dpkg's architectures left alone.
for arch in arm64 armhf; do
  case="lab list on $arch"
  lab=$(FAKE_ARCH=$arch PATH="$fake:$PATH" "$tree/scripts/install-deps" --list lab) \
    || fail "$case: status $?"
  grep -qx libgtest-dev <<<"$lab" || fail "$case: no libgtest-dev"
  grep -qx cmake <<<"$lab" || fail "$case: not the build set too"
  grep -E '^linux-image|:|^crossbuild|^lld$' <<<"$lab" && fail "$case: asks for the above"
done
grep -qx qemu-system-arm <<<"$(FAKE_ARCH=arm64 PATH="$fake:$PATH" \
  "$tree/scripts/install-deps" --list lab)" || fail "arm64 lab: no guest machine"
lab=$(FAKE_ARCH=amd64 PATH="$fake:$PATH" "$tree/scripts/install-deps" --list lab)
for p in linux-image-amd64 libcups2-dev:arm64 crossbuild-essential-armhf; do
  grep -qx "$p" <<<"$lab" || fail "amd64 lab: no $p"
done

# The README's apt-get line for building names the amd64 build set.
readme=$(sed -n 's/^    sudo apt-get install //p' "$source/README.md")
build_set=$(FAKE_ARCH=amd64 PATH="$fake:$PATH" "$tree/scripts/install-deps" --list build)
[[ $(tr ' ' '\n' <<<"$readme" | sort) == $(sort <<<"$build_set") ]] \
  || fail "the README's build packages ($readme) are not the build set: $build_set"

case="lab on armhf as root, every package missing"
run armhf 0 "*" "$tree/scripts/install-deps" lab
[[ $status == 0 ]] || { cat "$tmp/out"; fail "$case: status $status"; }
expect_log "apt-get update -qq" \
  "apt-get $install $(FAKE_ARCH=armhf PATH="$fake:$PATH" \
    "$tree/scripts/install-deps" --list lab | tr '\n' ' ' | sed 's/ $//')"
echo "ok"
