#!/usr/bin/env bash
# A private PostgreSQL cluster for the tests: its own folder, its own port, listening on the
# loopback address only (and on a socket in its folder), every local login trusted. The server
# refuses to run as root, so under root the cluster belongs to an ordinary user ("postgres",
# which Debian's package makes, or one made here).
#   scripts/pg.sh start DIR   makes the cluster in DIR when it has none, starts it and prints
#                             the line to eval: export BO_TEST_POSTGRES='host=… port=… …'
#   scripts/pg.sh stop DIR    stops it (nothing to do when it is not running)
#   scripts/pg.sh env DIR     prints that line again for a cluster already started
set -euo pipefail

bin=${PG_BIN:-}
if [ -z "$bin" ]; then
  for d in /usr/lib/postgresql/15/bin /usr/lib/postgresql/*/bin; do
    [ -x "$d/pg_ctl" ] && { bin=$d; break; }
  done
fi
[ -n "$bin" ] && [ -x "$bin/pg_ctl" ] || { echo "pg.sh: PostgreSQL's pg_ctl not found (scripts/setup.sh installs it)" >&2; exit 1; }

action=${1:-}
dir=${2:-}
[ -n "$action" ] && [ -n "$dir" ] || { echo "usage: pg.sh start|stop|env DIR" >&2; exit 2; }
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

# Whoever runs the cluster: ourselves, unless we are root.
owner=$(id -un)
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  owner=postgres
  id -u "$owner" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$owner"
  as_owner=(runuser -u "$owner" --)
fi

# The cluster itself lives where its owner can reach it: the folder given, when every folder
# above it lets others through, else a folder of its own under the temporary folder, named in
# DIR/where so that stop and env find it.
cluster_dir() {
  if [ -f "$dir/where" ]; then cat "$dir/where"; return; fi
  local place="$dir/cluster"
  if [ ${#as_owner[@]} -gt 0 ]; then
    if "${as_owner[@]}" test -x "$dir" 2>/dev/null; then
      chown "$owner" "$dir"
    else
      place=$(mktemp -d /tmp/bo-pg.XXXXXX)
      chown "$owner" "$place"
      place="$place/cluster"
    fi
  fi
  echo "$place" >"$dir/where"
  echo "$place"
}

# The port the cluster serves on: a running server's own word (the fourth line of its pid
# file), else the last setting of it in its configuration, which ALTER SYSTEM writes quoted
# (port = '5433') where this script writes it bare.
port_of() {
  local port=""
  if [ -f "$1/postmaster.pid" ]; then
    port=$(sed -n '4p' "$1/postmaster.pid" 2>/dev/null | tr -dc '0-9')
  fi
  if [ -z "$port" ]; then
    port=$(cat "$1/postgresql.conf" "$1/postgresql.auto.conf" 2>/dev/null \
      | sed -n "s/^[[:space:]]*port[[:space:]]*=[[:space:]]*'\{0,1\}\([0-9][0-9]*\)'\{0,1\}.*/\1/p" | tail -n 1)
  fi
  [ -n "$port" ] || { echo "pg.sh: the port of the cluster in $1 cannot be read" >&2; return 1; }
  echo "$port"
}

conninfo() {
  local port
  port=$(port_of "$1") || exit 1
  echo "export BO_TEST_POSTGRES='host=127.0.0.1 port=$port dbname=postgres user=$owner'"
}

# A port nobody listens on, starting from one derived from the folder's name (and the try)
# so that two work trees on one machine rarely try the same one first. Below the range the
# system hands out to outgoing connections: the tests' own clients use that up quickly, and a
# port one of them holds is taken without anybody listening on it.
free_port() {
  local low=32768
  read -r low _ < /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || low=32768
  [ "$low" -gt 21000 ] || low=32768
  local span=$(( low - 20000 ))
  local port=$(( 20000 + ($(printf '%s' "$dir" | cksum | cut -d' ' -f1) + ${1:-0} * 997) % span ))
  local tries=0
  while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
    port=$(( 20000 + (port - 20000 + 1) % span )); tries=$(( tries + 1 ))
    [ "$tries" -lt 200 ] || { echo "pg.sh: no free port found" >&2; exit 1; }
  done
  echo "$port"
}

running() { "${as_owner[@]}" "$bin/pg_ctl" -D "$1" status >/dev/null 2>&1; }

case "$action" in
  start)
    cdir=$(cluster_dir)
    if [ ! -f "$cdir/PG_VERSION" ]; then
      rm -rf "$cdir"
      "${as_owner[@]}" mkdir -p "$cdir"
      "${as_owner[@]}" "$bin/initdb" -D "$cdir" -U "$owner" --auth=trust --encoding=UTF8 --locale=C \
        >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    fi
    attempt=0
    while ! running "$cdir"; do
      port=$(free_port "$attempt")
      # The socket beside the cluster, unless its path is too long for one.
      sockets="$cdir"
      [ ${#cdir} -lt 90 ] || sockets=""
      "${as_owner[@]}" tee "$cdir/postgresql.auto.conf" >/dev/null <<EOF
port = $port
listen_addresses = '127.0.0.1'
unix_socket_directories = '$sockets'
max_connections = 300
fsync = off
synchronous_commit = off
full_page_writes = off
EOF
      "${as_owner[@]}" "$bin/pg_ctl" -D "$cdir" -l "$cdir/server.log" -w -t 60 start >/dev/null && break
      # Taken between the look and the start: another port, a few times.
      attempt=$(( attempt + 1 ))
      if [ "$attempt" -ge 5 ] || ! tail -n 20 "$cdir/server.log" | grep -q "already in use"; then
        tail -n 20 "$cdir/server.log" >&2; exit 1
      fi
    done
    conninfo "$cdir"
    ;;
  stop)
    [ -f "$dir/where" ] || exit 0
    cdir=$(cat "$dir/where")
    if [ -f "$cdir/PG_VERSION" ] && running "$cdir"; then
      "${as_owner[@]}" "$bin/pg_ctl" -D "$cdir" -m fast -w -t 60 stop >/dev/null
    fi
    ;;
  env)
    cdir=$(cluster_dir)
    running "$cdir" || { echo "pg.sh: the cluster in $cdir is not running" >&2; exit 1; }
    conninfo "$cdir"
    ;;
  *)
    echo "usage: pg.sh start|stop|env DIR" >&2; exit 2 ;;
esac
