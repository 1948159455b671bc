#!/usr/bin/env bash
# Runs a command beside N processes that keep a core busy each (a machine shared with other work,
# as CI machines and laptops often are), and stops those processes afterwards.
#   bench/withBusyCores.sh N command [arguments...]
# The busy processes are plain shell loops; they inherit the affinity of this script, so
#   taskset -c 0,1 bench/withBusyCores.sh 8 <command>
# puts eight of them on the two cores the command runs on.
set -uo pipefail
if [ $# -lt 2 ]; then
  echo "usage: withBusyCores.sh N command [arguments...]" >&2
  exit 2
fi
count="$1"; shift
pids=()
stop() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done; }
trap stop EXIT
for ((i = 0; i < count; i++)); do
  bash -c 'while :; do :; done' &
  pids+=("$!")
done
"$@"
