#!/usr/bin/env bash
# A PostgreSQL server of the tests' own, on a free loopback port:
#   postgres_server.sh start DIR   initdb into a temporary folder, pg_ctl start; the URL of
#                                  the server goes into DIR/url
#   postgres_server.sh stop DIR    pg_ctl stop, the folder removed
# Debian keeps the server programs in /usr/lib/postgresql/VERSION/bin, outside PATH, and
# initdb refuses to run as root: as root the server runs as the user nobody, in a folder
# nobody owns. Without the server programs, start says so, writes no url and succeeds; the
# tests that need the server then skip.
set -euo pipefail
action=$1
dir=$2
mkdir -p "$dir"

find_bindir() {
  local candidate
  for candidate in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r) \
    "$(pg_config --bindir 2>/dev/null || true)" "$(dirname "$(command -v initdb 2>/dev/null || echo /nonexistent/x)")"; do
    if [ -x "$candidate/initdb" ] && [ -x "$candidate/pg_ctl" ]; then
      echo "$candidate"
      return 0
    fi
  done
  return 1
}

as_server_user() {
  if [ "$(id -u)" = 0 ]; then
    runuser -u nobody -- "$@"
  else
    "$@"
  fi
}

case $action in
start)
  # A server that the folder still names (a start repeated, as ctest --repeat does, or a run
  # that never reached its stop) is stopped first, so that none is left running.
  if [ -f "$dir/data" ]; then
    bash "$0" stop "$dir"
  fi
  rm -f "$dir/url"
  if ! bindir=$(find_bindir); then
    echo "PostgreSQL server programs not found (Debian package postgresql): the tests that need a server are skipped"
    exit 0
  fi
  data=$(mktemp -d /tmp/atsms-postgres.XXXXXX)
  echo "$data" >"$dir/data"
  [ "$(id -u)" = 0 ] && chown nobody "$data"
  as_server_user "$bindir/initdb" -D "$data/db" -U atsms --auth=trust -E UTF8 --locale=C \
    --no-sync >"$data/initdb.log" 2>&1 || { cat "$data/initdb.log"; exit 1; }
  for attempt in 1 2 3 4 5; do
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    if as_server_user "$bindir/pg_ctl" -D "$data/db" -l "$data/server.log" -w -t 30 \
      -o "-c listen_addresses=127.0.0.1 -p $port -k $data -c fsync=off -c max_connections=200" \
      start >/dev/null; then
      echo "postgresql://atsms@127.0.0.1:$port/postgres" >"$dir/url"
      echo "PostgreSQL $("$bindir/postgres" --version | awk '{print $3}') on 127.0.0.1:$port"
      exit 0
    fi
    echo "port $port taken (attempt $attempt)"
  done
  cat "$data/server.log"
  exit 1
  ;;
stop)
  [ -f "$dir/data" ] || exit 0
  data=$(cat "$dir/data")
  if bindir=$(find_bindir) && [ -d "$data/db" ]; then
    as_server_user "$bindir/pg_ctl" -D "$data/db" -m fast -w stop >/dev/null || true
  fi
  rm -rf "$data" "$dir/data" "$dir/url"
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac
