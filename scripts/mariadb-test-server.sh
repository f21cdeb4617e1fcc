#!/usr/bin/env bash
# Starts or stops a private MariaDB server for the tests, on loopback only.
#   mariadb-test-server.sh start <dir> [fixture.sql ...]
#   mariadb-test-server.sh stop <dir>
# start makes a fresh data folder in <dir>, runs the server as the current user with its own unix
# socket and a free TCP port on 127.0.0.1, waits until it answers, loads the fixture files through
# the socket, and writes "port=..." and "socket=..." to <dir>/server.env. stop ends that server (also
# one left over by an earlier run) and removes the data folder; it succeeds when nothing runs.
set -euo pipefail

usage() { echo "usage: $0 start|stop <dir> [fixture.sql ...]" >&2; exit 2; }
[[ $# -ge 2 ]] || usage
action=$1
dir=$2
shift 2

find_program() {
  local name
  for name in "$@"; do
    if command -v "$name" >/dev/null 2>&1; then command -v "$name"; return 0; fi
    for prefix in /usr/sbin /usr/bin /sbin; do
      if [[ -x "$prefix/$name" ]]; then echo "$prefix/$name"; return 0; fi
    done
  done
  return 1
}

stop_server() {
  local pid_file=$dir/server.pid pid socket_dir
  if [[ -f $pid_file ]]; then
    pid=$(cat "$pid_file" 2>/dev/null || true)
    if [[ $pid =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null || true
      for _ in $(seq 1 300); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
      if kill -0 "$pid" 2>/dev/null; then
        echo "MariaDB test server (pid $pid) did not stop in 30 s; killing it" >&2
        kill -KILL "$pid" 2>/dev/null || true
      fi
    fi
  fi
  if [[ -f $dir/server.env ]]; then
    socket_dir=$(sed -n 's/^socket_dir=//p' "$dir/server.env")
    [[ -n $socket_dir && $socket_dir == /tmp/qb-mariadb.* ]] && rm -rf -- "$socket_dir"
  fi
  rm -rf -- "$dir/data" "$dir/server.pid" "$dir/server.env"
}

port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

start_server() {
  local mariadbd install_db client admin user socket_dir socket port log pid attempt
  mariadbd=$(find_program mariadbd mysqld) || { echo "mariadbd not found (install mariadb-server)" >&2; exit 1; }
  install_db=$(find_program mariadb-install-db mysql_install_db) || { echo "mariadb-install-db not found" >&2; exit 1; }
  client=$(find_program mariadb mysql) || { echo "mariadb client not found" >&2; exit 1; }
  admin=$(find_program mariadb-admin mysqladmin) || { echo "mariadb-admin not found" >&2; exit 1; }
  user=$(id -un)

  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  stop_server
  log=$dir/server.log
  : >"$log"
  : >"$dir/fixture.log"

  if ! "$install_db" --no-defaults --datadir="$dir/data" --user="$user" \
      --auth-root-authentication-method=socket --auth-root-socket-user="$user" \
      --skip-test-db >"$dir/install.log" 2>&1; then
    echo "mariadb-install-db failed; see $dir/install.log" >&2
    exit 1
  fi

  # A unix socket path must stay short, so the socket lives in a folder of its own under /tmp.
  socket_dir=$(mktemp -d /tmp/qb-mariadb.XXXXXX)
  socket=$socket_dir/mysqld.sock

  for attempt in 1 2 3 4 5; do
    port=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
    port_in_use "$port" && continue
    "$mariadbd" --no-defaults --datadir="$dir/data" --user="$user" \
      --bind-address=127.0.0.1 --port="$port" --socket="$socket" \
      --pid-file="$dir/server.pid" --log-error="$log" \
      --skip-name-resolve --innodb-buffer-pool-size=32M --max-connections=50 \
      >/dev/null 2>&1 &
    pid=$!
    printf 'port=%s\nsocket=%s\nsocket_dir=%s\n' "$port" "$socket" "$socket_dir" >"$dir/server.env"
    echo "$pid" >"$dir/server.pid"
    for _ in $(seq 1 600); do
      if ! kill -0 "$pid" 2>/dev/null; then break; fi
      if "$admin" --no-defaults --socket="$socket" -u root ping >/dev/null 2>&1 \
          && port_in_use "$port"; then
        load_fixtures "$client" "$socket" "$@"
        echo "MariaDB test server ready on 127.0.0.1:$port (pid $pid)"
        return 0
      fi
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
      echo "MariaDB test server did not answer within 60 s; see $log" >&2
      stop_server
      exit 1
    fi
    # The server died, most likely because another program took the port first: try another one.
    wait "$pid" 2>/dev/null || true
  done
  echo "MariaDB test server did not start; see $log" >&2
  stop_server
  exit 1
}

load_fixtures() {
  local client=$1 socket=$2 file
  shift 2
  for file in "$@"; do
    if ! "$client" --no-defaults --socket="$socket" -u root <"$file" >>"$dir/fixture.log" 2>&1; then
      echo "loading $file failed; see $dir/fixture.log" >&2
      stop_server
      exit 1
    fi
  done
}

case $action in
  start) start_server "$@" ;;
  stop) mkdir -p "$dir"; dir=$(cd "$dir" && pwd); stop_server; echo "MariaDB test server stopped" ;;
  *) usage ;;
esac
