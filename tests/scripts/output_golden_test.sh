#!/usr/bin/env bash
# The listing of dosdir and the bytes of tev against a recorded transcript:
# fixed trees (8.3 names, long names and their aliases, names that fight
# over an alias, stored and permission attributes, times on both sides of a
# summer-time change, sizes past 32 bits) listed with several patterns and
# zones, and tev run with many switch lines on every port. Any byte that
# differs from the transcript fails the test.
#
#   output_golden_test.sh BIN_DIR TRANSCRIPT          compare
#   output_golden_test.sh BIN_DIR TRANSCRIPT --write  record anew
set -euo pipefail
bin=$1
transcript=$2
mode=${3:-compare}
export LC_ALL=C
work=$(mktemp -d "${TMPDIR:-/tmp}/tev-golden.XXXXXX")
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
out="$work/transcript"

# touch -d with seconds since 1970, so that the zone of the test does not
# move the times.
stamp() { touch -h -d "@$1" "${@:2}"; }
# A value in quotes is stored as its text, one after 0s as base64.
xattr() { setfattr -n user.DOSATTRIB -v "$2" "$1"; }

tree="$work/tree"
mkdir "$tree"
cd "$tree"
# 8.3 names, two of them equal but for case.
printf 'hello world' > readme.txt
printf 'HELLO' > README.TXT
: > DATA.BIN
printf 'abc' > a.b
printf '12345678' > NOEXT
printf 'x' > x.y1
printf 'q' > '$dollar.{}'
# Names whose order turns on characters below and above the point.
printf '1' > 'A!.B'
printf '2' > 'A-'
printf '3' > 'A0.B'
printf '4' > 'AB'
printf '5' > 'a-.c'
printf '6' > 'A~B.C'
# Long names: blanks, several points, leading points, characters DOS
# refuses, UTF-8, long extensions.
printf '%01234d' 0 > 'a long name.text'
printf 'tar' > 'name with spaces.tar.gz'
printf 'doc' > 'UPPER and lower.Doc'
printf 'p' > 'a+b=c.txt'
printf 'u' > $'\xc3\xbcber.txt'
printf 't' > '~tilde.txt'
printf 'e' > 'x.verylongext'
printf 'd' > '..double'
printf 'c' > '.config.json'
printf 'h' > .hidden
printf 'n' > 'nodot name'
# Names that want the same familiar alias: the hashed form takes over.
for i in 1 2 3 4 5 6 7 8 9 10 11 12; do
  printf '%s' "$i" > "longfilename$i.txt"
done
# A name that looks like an alias of another.
printf 'a' > 'LONGFI~1.TXT'
# Directories, one of them long; files below them.
mkdir sub 'Long Directory Name' .hiddendir
printf '12345' > sub/inner.txt
printf 'deep' > 'Long Directory Name/Deep File Name.txt'
printf 'DEEP' > 'Long Directory Name/DEEP.TXT'
# Links: one to a file, one to a directory, one to nothing.
ln -s readme.txt link.txt
ln -s sub linkdir
ln -s nowhere dangling.lnk
# A file past 4 GiB, its size held in 32 bits.
truncate -s 5G huge.img
truncate -s 4294967295 edge.img
# Attributes: the owner's write bit, and user.DOSATTRIB in its text forms,
# without its NUL, with it, and in a form not understood.
chmod 0444 NOEXT x.y1
xattr a.b '"0x21"'
xattr DATA.BIN '"0x0"'
xattr 'nodot name' '"0x1"'
xattr '~tilde.txt' '"0x2"'
xattr 'a+b=c.txt' '"0x4"'
xattr 'name with spaces.tar.gz' '"0x20"'
xattr .hidden '"0x20"'
xattr '.config.json' '"0x0"'
xattr 'x.verylongext' 0sMHgyMgA=
xattr 'UPPER and lower.Doc' '"bogus"'
xattr sub/inner.txt '"0x3"'
# Times: before 1980, the epoch of DOS, odd seconds, the night of a change
# to and from summer time in Central Europe, the last of DOS, past it.
stamp 0 readme.txt
stamp 315532800 README.TXT
stamp 315532801 DATA.BIN
stamp 827934359 a.b 'a long name.text'
stamp 1711846799 NOEXT '$dollar.{}' 'A!.B' 'A-' 'A0.B' 'AB' 'a-.c' 'A~B.C'
stamp 1711846800 x.y1 'name with spaces.tar.gz'
stamp 1729990799 'UPPER and lower.Doc' 'a+b=c.txt'
stamp 1729994400 $'\xc3\xbcber.txt' '~tilde.txt' 'x.verylongext'
stamp 4354819198 '..double' '.config.json' .hidden 'nodot name'
stamp 4354819200 huge.img edge.img
stamp 9999999999 'LONGFI~1.TXT'
stamp 1234567890 longfilename*.txt sub/inner.txt \
  'Long Directory Name/Deep File Name.txt' 'Long Directory Name/DEEP.TXT'
stamp 1600000000 link.txt linkdir dangling.lnk

# A bigger directory whose names fight over familiar and hashed aliases.
big="$work/big"
mkdir "$big"
(
  cd "$big"
  names=()
  for ((i = 0; i < 4000; i++)); do
    case $((i % 4)) in
      0) names+=("Quarterly Report $i.xlsx") ;;
      1) names+=("F$i.TXT") ;;
      2) names+=("mixed$((i % 97)).c$i") ;;
      3) names+=("f$((i - 2)).txt") ;;
    esac
  done
  touch "${names[@]}"
  for ((i = 0; i < 4000; i += 7)); do
    printf '%*s' $((i % 500)) '' > "${names[i]}"
  done
  stamp 1300000000 "${names[@]}"
  stamp 1400000000 Quarterly*
)

exec 3>&1 > "$out"
run_dosdir() {  # run_dosdir ZONE DIRECTORY ARGS...
  local zone=$1 dir=$2 status=0
  shift 2
  local shown="$*"
  echo "== dosdir ${shown//"$work"/WORK} (TZ=$zone, in ${dir#"$work"/})"
  (cd "$dir" && TZ=$zone "$bin/dosdir" "$@" > "$work/o" 2> "$work/e") || status=$?
  cat "$work/o"
  echo "-- stderr"
  cat "$work/e"
  echo "-- exit $status"
}

central='CET-1CEST,M3.5.0,M10.5.0/3'
for zone in UTC0 "$central" 'EST5EDT,M3.2.0,M11.1.0'; do
  run_dosdir "$zone" "$tree" '*.*'
done
for pattern in '*' '*.' '*.TXT' '?????.TXT' 'readme.txt' 'README.TXT' \
  'LONGFI~1.TXT' 'longfi~2.txt' 'ALONGN~3.TEX' 'a long name.text' \
  'sub\*.*' 'SUB/*.*' 'c:sub\INNER.TXT' 'Long Directory Name/*.*' 'linkdir\*.*' 'link.txt' 'dangling.lnk' \
  '*.IMG' 'NOMATCH.X' 'nodir\*.*' 'bad|name' \
  "$tree/*.B*" "$tree/sub/*.*" '.hidden' '/?' '--help' ''; do
  run_dosdir "$central" "$tree" "$pattern"
done
run_dosdir UTC0 "$tree"
run_dosdir UTC0 "$tree" '*.*' 'extra'
# The big listing by its digest and its count: every line of it shows in
# the digest.
for pattern in '*.*' 'QUAR*.*' '*.TXT' 'MIXED*.*'; do
  echo "== dosdir $pattern (TZ=$central, in big)"
  (cd "$big" && TZ=$central "$bin/dosdir" "$pattern") > "$work/o"
  echo "lines $(wc -l < "$work/o") sha256 $(sha256sum < "$work/o" | cut -c1-64)"
done

# tev: every port variable at a file of the port's name, the output shown
# as hex.
ports="$work/ports"
# A VARIABLE=VALUE before the arguments sets one port elsewhere.
run_tev() {  # run_tev [TEV_PORT=PATH] ARGS...
  local status=0 port setting=
  case ${1-} in TEV_*=*) setting=$1; shift ;; esac
  rm -rf "$ports"
  mkdir "$ports"
  echo "== tev $* ${setting}"
  (
    cd "$ports"
    for port in LPT1 LPT2 LPT3 COM1 COM2 COM3 COM4; do
      export "TEV_$port=$ports/$port"
    done
    [ -z "$setting" ] || export "${setting//@PORTS@/$ports}"
    exec "$bin/tev" "$@" < /dev/null > "$work/o" 2> "$work/e"
  ) || status=$?
  echo "-- stdout"
  od -An -tx1 -v "$work/o"
  echo "-- stderr"
  # Messages name the port's path: the test's directory shows as WORK.
  sed "s|$work|WORK|g" "$work/e" | od -An -tx1 -v
  echo "-- exit $status"
  for port in "$ports"/*; do
    [ -e "$port" ] || continue
    echo "-- port ${port##*/}"
    od -An -tx1 -v "$port"
  done
}
run_tev
run_tev /?
run_tev /RESET /LANDSCAPE /CPI:17
run_tev /TEST /FF /FEED:ENVELOPE /LQ /CPI:20 /LANDSCAPE /RESET
for port in LPT1 LPT2 LPT3 COM1 COM2 COM3 COM4; do
  run_tev /PORT:$port /RESET /PORTRAIT /CPI:10 /DRAFT /FEED:TRAY
done
run_tev /reset /cpi:17 /port:com2
run_tev /RESET/LANDSCAPE/FF
run_tev /RESET /RESET /FF /FF
run_tev /CPI:12
run_tev /CPI
run_tev /FEED:BOX
run_tev /PORT:LPT4
run_tev /PORT:COM0 /RESET
run_tev /BOGUS
run_tev RESET
run_tev /RESET /? /FF
run_tev /FF /FF /FF /FF /FF /FF /FF /FF /FF /FF /FF /FF
run_tev /DRAFT /LQ /PORTRAIT /LANDSCAPE
run_tev -RESET
run_tev TEV_LPT1=/dev/full /RESET /FF
run_tev TEV_COM1=@PORTS@/none/COM1 /PORT:COM1 /RESET
run_tev TEV_LPT2=@PORTS@ /PORT:LPT2 /TEST
exec >&3

if [ "$mode" = --write ]; then
  cp "$out" "$transcript"
  exit 0
fi
if ! diff -u --label recorded --label now "$transcript" "$out"; then
  echo "the output differs from the recorded transcript" >&2
  exit 1
fi
