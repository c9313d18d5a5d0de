#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the tests, everything of it under DIR: its data folder
# (DIR/data), its unix sockets (DIR/socket) and its log (DIR/server.log). The server listens on
# 127.0.0.1 only, on a free port of its own, and wants a password (scram-sha-256). PostgreSQL
# will not run as root, so when root starts it the server runs as BRINDLE_PG_USER (nobody).
# usage: pg_cluster.sh start DIR          a new cluster; one already in DIR, running or crashed,
#                                         is stopped and removed first
#        pg_cluster.sh stop DIR           stops it and removes all it put in DIR
#        pg_cluster.sh stop-server DIR    stops the server and keeps its data (a lost server)
#        pg_cluster.sh start-server DIR   starts that server again, on the same port
# After start, DIR holds url (postgresql://brindle:PASSWORD@127.0.0.1:PORT/brindle), port and
# password, one line each: the role brindle owns the database brindle.
set -euo pipefail

usage() {
    echo "usage: $0 start|stop|stop-server|start-server DIR" >&2
    exit 2
}
[ $# -eq 2 ] || usage
command=$1
case "$command" in start|stop|stop-server|start-server) ;; *) usage ;; esac
mkdir -p "$2"
dir=$(cd "$2" && pwd -P)
data=$dir/data sockets=$dir/socket log=$dir/server.log

# Debian keeps the server's programs out of PATH, one folder per major version.
bin=$(printf '%s\n' /usr/lib/postgresql/*/bin | sort -V | tail -1)
[ -x "$bin/pg_ctl" ] || bin=$(dirname "$(command -v pg_ctl || echo /nonexistent/pg_ctl)")
if [ ! -x "$bin/pg_ctl" ] || [ ! -x "$bin/initdb" ]; then
    echo "$0: no PostgreSQL server here (Debian: apt-get install postgresql)" >&2
    exit 1
fi

if [ "$(id -u)" -eq 0 ]; then
    owner=${BRINDLE_PG_USER:-nobody}
    as_owner() { (cd "$dir" && runuser -u "$owner" -- "$@"); }
else
    owner=$(id -un)
    as_owner() { (cd "$dir" && "$@"); }
fi

# Every process of this cluster, the postmaster's orphans included: they all work in its data folder.
cluster_processes() {
    local pid
    for pid in $(pgrep -x postgres || true); do
        [ "$(readlink "/proc/$pid/cwd" 2>/dev/null)" = "$data" ] && echo "$pid"
    done
    return 0
}

postmaster_running() {
    [ -f "$data/postmaster.pid" ] || return 1
    local pid
    pid=$(head -1 "$data/postmaster.pid")
    [ -n "$pid" ] && [ "$(readlink "/proc/$pid/cwd" 2>/dev/null)" = "$data" ]
}

# Stops the server: politely, then, after a crash or a hang, by force; its data stays.
stop_server() {
    if postmaster_running; then
        as_owner "$bin/pg_ctl" -D "$data" -m fast -w -t 30 stop >/dev/null 2>&1 || true
    fi
    local pids tries=0
    pids=$(cluster_processes)
    # shellcheck disable=SC2086
    [ -z "$pids" ] || kill -KILL $pids 2>/dev/null || true
    while [ -n "$(cluster_processes)" ]; do
        tries=$((tries + 1))
        if [ $tries -gt 100 ]; then
            echo "$0: processes of $data outlived SIGKILL for 10 s: $(cluster_processes)" >&2
            exit 1
        fi
        sleep 0.1
    done
    # A killed postmaster leaves its System V segment behind: line 7 of its pid file names it.
    if [ -f "$data/postmaster.pid" ]; then
        local shmid
        shmid=$(sed -n '7{s/^ *[0-9]* *//;p}' "$data/postmaster.pid")
        if [ -n "$shmid" ] && ipcs -m | awk -v id="$shmid" -v who="$owner" '$2 == id && $3 == who && $6 == 0 { found = 1 }
                                                                      END { exit !found }'; then
            ipcrm -m "$shmid" || true
        fi
        rm -f "$data/postmaster.pid"
    fi
}

remove_all() {
    rm -rf "$data" "$sockets" "$log" "$dir/url" "$dir/port" "$dir/password"
}

start_server() { # PORT: fails when the port is taken
    : >"$log"
    chown "$owner" "$log"
    as_owner "$bin/pg_ctl" -D "$data" -l "$log" -o "-p $1" -w -t 60 start >/dev/null 2>&1
}

case "$command" in
stop)
    stop_server
    remove_all
    rmdir "$dir" 2>/dev/null || true
    ;;
stop-server)
    stop_server
    ;;
start-server)
    if [ ! -f "$dir/port" ] || [ ! -d "$data" ]; then
        echo "$0: no cluster in $dir: run start first" >&2
        exit 1
    fi
    postmaster_running && exit 0
    stop_server
    if ! start_server "$(cat "$dir/port")"; then
        echo "$0: the server in $data did not start again:" >&2
        tail -20 "$log" >&2
        exit 1
    fi
    ;;
start)
    stop_server
    remove_all
    if ! as_owner test -x "$dir"; then
        echo "$0: $owner cannot reach $dir: a folder above it is closed to others" >&2
        exit 1
    fi
    mkdir -m 700 "$data"
    mkdir -m 755 "$sockets"
    chown "$owner" "$data" "$sockets"
    password=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
    if ! as_owner "$bin/initdb" -D "$data" --no-locale -E UTF8 --auth-local=peer --auth-host=scram-sha-256 \
            --no-sync --no-instructions >"$log" 2>&1; then
        echo "$0: initdb failed:" >&2
        cat "$log" >&2
        exit 1
    fi
    as_owner tee -a "$data/postgresql.conf" >/dev/null <<EOF
listen_addresses = '127.0.0.1'
unix_socket_directories = '$sockets'
password_encryption = 'scram-sha-256'
EOF
    # A port another program may take between the look and the start: try another then.
    port=
    for _ in $(seq 1 20); do
        candidate=$((20000 + RANDOM % 40000))
        [ -z "$(ss -Htln "sport = :$candidate")" ] || continue
        if start_server "$candidate"; then
            port=$candidate
            break
        fi
        grep -q 'could not bind\|Address already in use' "$log" || break
    done
    if [ -z "$port" ]; then
        echo "$0: the server did not start:" >&2
        tail -20 "$log" >&2
        exit 1
    fi
    as_owner "$bin/psql" -X -q -h "$sockets" -p "$port" -d postgres -v ON_ERROR_STOP=1 -v password="$password" <<'SQL'
CREATE ROLE brindle LOGIN PASSWORD :'password';
CREATE DATABASE brindle OWNER brindle;
SQL
    # The way the tests come in: over TCP, with the password.
    if ! PGPASSWORD=$password PGCONNECT_TIMEOUT=10 "$bin/psql" -X -q -A -t -h 127.0.0.1 -p "$port" -U brindle \
            -d brindle -c 'SELECT 1' | grep -qx 1; then
        echo "$0: brindle cannot log in to its database" >&2
        exit 1
    fi
    (
        umask 077
        echo "$password" >"$dir/password"
        echo "postgresql://brindle:$password@127.0.0.1:$port/brindle" >"$dir/url"
    )
    echo "$port" >"$dir/port"
    echo "$("$bin/postgres" -V) on 127.0.0.1:$port, data in $data, as $owner"
    ;;
esac
