#!/usr/bin/env bash
# A throw-away PostgreSQL server for the tests: "start FOLDER" makes a new cluster in FOLDER (which must be
# empty or missing) and starts it listening only on a Unix socket in that folder; "restart FOLDER" restarts
# it; "stop FOLDER" stops it and removes the folder. Started as root, the server runs as the unprivileged
# user "nobody" (PostgreSQL refuses to run as root). "start" prints the address the tests take in SMSVEXLOR_TEST_POSTGRESQL.
set -euo pipefail

bin=/usr/lib/postgresql/15/bin
role=vexlortest
dbname=vexlortest

usage() {
    echo "usage: $0 start|restart|stop FOLDER" >&2
    exit 2
}

[ $# -eq 2 ] || usage
action=$1
folder=$2

as_server_user() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u nobody -- "$@"
    else
        "$@"
    fi
}

case "$action" in
start)
    [ -x "$bin/initdb" ] || {
        echo "PostgreSQL 15 is not installed (scripts/install-deps.sh installs it)" >&2
        exit 1
    }
    mkdir -p "$folder"
    folder=$(cd "$folder" && pwd)
    # The socket path must stay under the 107 bytes a Unix socket name may have.
    if [ ${#folder} -gt 80 ]; then
        echo "folder path too long for a Unix socket: $folder" >&2
        exit 1
    fi
    [ "$(id -u)" -eq 0 ] && chown nobody "$folder"
    chmod 700 "$folder"
    as_server_user "$bin/initdb" -D "$folder/data" -U "$role" --auth=trust -E UTF8 --locale=C.UTF-8 \
        >"$folder/initdb.log" 2>&1 || {
        cat "$folder/initdb.log" >&2
        exit 1
    }
    # No TCP port at all; durability is not needed for a server that lives as long as one test run.
    as_server_user "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -s \
        -o "-c listen_addresses='' -k $folder -c max_connections=300 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
        start || {
        cat "$folder/server.log" >&2
        exit 1
    }
    as_server_user "$bin/createdb" -h "$folder" -U "$role" "$dbname"
    echo "postgresql://$role@/$dbname?host=$folder"
    ;;
restart)
    # As a server restart under running programs: their sessions end, the options of "start" are kept.
    as_server_user "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -s -m fast restart
    ;;
stop)
    if [ -d "$folder/data" ]; then
        as_server_user "$bin/pg_ctl" -D "$folder/data" -w -s -m fast stop || true
    fi
    rm -rf "$folder"
    ;;
*)
    usage
    ;;
esac
