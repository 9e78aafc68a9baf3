# Wine prefixes for the Windows build's tests, sourced by wine_run.sh and the
# end-to-end scripts. A prefix is a hard-linked copy of one template made
# once per build directory (a new prefix takes some 700 MB and seconds of
# wineboot), with its registry files copied so that each keeps its own.
#
# Wine points dosdevices/com1 at /dev/ttyS0 whenever a new wineserver
# starts, and on these machines that is the system console: every prefix
# runs one persistent server, its com and lpt links are replaced after that
# server has made its own and before any program of ours runs, and nothing
# runs once that server has gone.

wine_loader=/usr/lib/wine/wine64
wine_server=/usr/lib/wine/wineserver
wine_server64=/usr/lib/wine/wineserver64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine's DLLs are its own; nothing of the host's display is wanted.
unset DISPLAY WAYLAND_DISPLAY

# wine_template DIR: the template prefix DIR/template, made under a lock.
wine_template() {
  local dir=$1
  mkdir -p "$dir"
  (
    flock 8
    if [ ! -f "$dir/template/.made" ]; then
      rm -rf "$dir/template"
      mkdir -p "$dir/template"
      WINEPREFIX=$dir/template $wine_loader wineboot -i >"$dir/template.log" 2>&1
      WINEPREFIX=$dir/template $wine_server -w
      rm -f "$dir"/template/dosdevices/com* "$dir"/template/dosdevices/lpt*
      touch "$dir/template/.made"
    fi
  ) 8>"$dir/template.lock"
}

# wine_prefix_make PREFIX: PREFIX as a copy of the template beside it.
wine_prefix_make() {
  local prefix=$1 dir
  dir=$(dirname "$prefix")
  wine_template "$dir"
  [ -f "$prefix/.made" ] && return 0
  rm -rf "$prefix"
  cp -al "$dir/template" "$prefix"
  local reg
  for reg in "$prefix"/*.reg; do
    cp --remove-destination "$dir/template/$(basename "$reg")" "$reg"
  done
}

# wine_server_alive PREFIX: whether the server wine_prefix_start started for
# PREFIX still runs.
wine_server_alive() {
  local pid
  pid=$(cat "$1/.server-pid" 2>/dev/null) || return 1
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null \
    && grep -q wineserver "/proc/$pid/cmdline" 2>/dev/null
}

# wine_links PREFIX [NAME=TARGET...]: every com1-com4 and lpt1-lpt3 link of
# PREFIX removed, then the named ones made (lpt1=/path/file, com2=/dev/pts/N).
wine_links() {
  local prefix=$1 pair
  shift
  rm -f "$prefix"/dosdevices/com[1-9]* "$prefix"/dosdevices/lpt[1-9]*
  for pair in "$@"; do
    ln -s "${pair#*=}" "$prefix/dosdevices/${pair%%=*}"
  done
}

# wine_prefix_start PREFIX [NAME=TARGET...]: PREFIX made if need be, its
# persistent server started (once: a running one is kept), Wine's own device
# links made and then replaced by the given ones.
wine_prefix_start() {
  local prefix=$1
  shift
  wine_prefix_make "$prefix"
  if ! wine_server_alive "$prefix"; then
    # A server of this prefix that we did not record (one a killed run
    # left, or one still ending) would refuse the new one: it is ended and
    # waited for first.
    WINEPREFIX=$prefix $wine_server -k 2>/dev/null || true
    WINEPREFIX=$prefix $wine_server -w 2>/dev/null || true
    # The server keeps no descriptor of ours: not a lock, not a pipe.
    WINEPREFIX=$prefix setsid $wine_server64 -f -p </dev/null >/dev/null 2>&1 8>&- 9>&- &
    # setsid runs the server in place (no fork): the pid is the server's.
    echo $! >"$prefix/.server-pid"
    local tries=0
    until wine_server_alive "$prefix" || [ $tries -ge 50 ]; do
      sleep 0.1
      tries=$((tries + 1))
    done
    # A first program makes Wine start its device manager, which writes its
    # links; ours replace them below.
    WINEPREFIX=$prefix $wine_loader cmd.exe /c exit </dev/null >/dev/null 2>&1 \
      8>&- 9>&-
  fi
  wine_links "$prefix" "$@"
  wine_server_alive "$prefix" || {
    echo "wine: the server of $prefix has gone" >&2
    return 1
  }
}

# wine_prefix_stop PREFIX: the prefix's server and its programs ended.
wine_prefix_stop() {
  WINEPREFIX=$1 $wine_server -k 2>/dev/null || true
  rm -f "$1/.server-pid"
}

# wine_run_in PREFIX PROGRAM ARGS...: PROGRAM run in PREFIX, whose server must
# still be the one started for it.
wine_run_in() {
  local prefix=$1
  shift
  wine_server_alive "$prefix" || {
    echo "wine: the server of $prefix has gone; nothing run" >&2
    return 125
  }
  WINEPREFIX=$prefix $wine_loader "$@"
}
