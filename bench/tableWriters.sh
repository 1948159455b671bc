#!/usr/bin/env bash
# What the writers of the lattice table (cp, truncate, dd, rsync --inplace, install) do to processes
# that map it, and what the processes do to the writers:
#
#   bench/tableWriters.sh [-r rounds] [-p processes] FOLDER [TABLE_FOLDER]
#
# FOLDER is a program folder (build/bench/run/bin, a copy of it, or a view of it: a FUSE mount such
# as bindfs, an overlay, a folder on tmpfs), from which standardStates runs; TABLE_FOLDER is where the
# writers write latticeMap.table (FOLDER unless given: for a view, the folder it shows, whose writers
# the view's processes do not see through their own mount). Each round (3 unless given) and writer,
# `processes` fresh processes (4 unless given) run crude Monte Carlo on the first standard state with
# 2 000 000 samples (one thread, some 0.2 s with the table), each in a working folder of its own;
# once they run, the writer writes the table, and its wall time is taken; then the table is put back
# as it was by a rename (install), which no process sees. Every process must end normally with the
# bits of the same run made before with the table intact, and say of the table at most one warning
# (given up: "Lattice table ..."). The writers: cp of the same table, cp of another build's table,
# truncate to nothing and to half (within a page), dd of another build's table in place and of zeros
# in the middle, rsync --inplace of another build's table (where rsync is there) and install of
# another build's table. Another build's table is this one with every entry one unit in the last
# place off, with its digest at the head and the end (python3 writes it, some 15 s). Then a process
# stopped (SIGSTOP) while it maps the table: cp of the same table over it, timed, and the process let
# go on. Per writer: its wall time (the most of the rounds), the processes that ended by a signal,
# whose bits differ, and those that gave the table up (warnings).
set -uo pipefail
rounds=3
processes=4
while getopts "r:p:" option; do
  case "$option" in
    r) rounds="$OPTARG" ;;
    p) processes="$OPTARG" ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  sed -n '2,/^set -uo/{/^set -uo/!p}' "$0" >&2
  exit 2
fi
folder="$(cd "$1" && pwd -P)" || exit 2
tableAt="$(cd "${2:-$1}" && pwd -P)" || exit 2
table="$tableAt/latticeMap.table"
work="$(mktemp -d "${TMPDIR:-/tmp}/tableWriters.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cp "$table" "$work/intact.table" || exit 1
python3 - "$work/intact.table" "$work/other.table" <<'EOF' || exit 1
# Another build's table: every entry's lowest bit turned, its digest (latticeMap.h) at head and end.
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
head, count = 4096, (1 << 23) + 1
mask = (1 << 64) - 1
def mix(x):
    x = (x * 0x9E3779B97F4A7C15) & mask
    return x ^ (x >> 31)
for c in range(count):
    data[head + 8 * c] ^= 1
words = struct.unpack_from('<%dQ' % count, data, head)
lanes = [mix(j + 1) for j in range(8)]
for i, w in enumerate(words):
    lanes[i % 8] = mix(lanes[i % 8] ^ w)
digest = mix(count)
for lane in lanes:
    digest = mix(digest ^ lane)
struct.pack_into('<Q', data, 32, digest)
struct.pack_into('<Q', data, len(data) - 8, digest)
open(sys.argv[2], 'wb').write(data)
EOF

run=(CMC 1 1 1 2000000)
mkdir -p "$work/reference"
reference="$(cd "$work/reference" && "$folder/standardStates" "${run[@]}" | awk '{ print $5 }')" || exit 1
echo "tableWriters: $folder (table written at $table), reference bits $reference; load: $(uptime)"

restore() { install -m 644 "$work/intact.table" "$table"; }
writers=(
  "cp of the same table|cp $work/intact.table $table"
  "cp of another build's table|cp $work/other.table $table"
  "truncate to nothing|truncate -s 0 $table"
  "truncate to half|truncate -s 33558540 $table"
  "dd of another build's table in place|dd if=$work/other.table of=$table bs=1M conv=notrunc status=none"
  "dd of zeros in the middle|dd if=/dev/zero of=$table bs=4096 seek=4000 count=16 conv=notrunc status=none"
  "install of another build's table|install -m 644 $work/other.table $table"
)
command -v rsync > /dev/null &&
  writers+=("rsync --inplace of another build's table|rsync --inplace --no-whole-file --ignore-times $work/other.table $table")

# One writer among running processes: "<seconds> <signalled> <differing> <warnings>".
oneWriter() {  # command
  local pids=() i status signalled=0 differing=0 warnings=0 start end
  for ((i = 1; i <= processes; i++)); do
    rm -rf "$work/p$i" && mkdir -p "$work/p$i"
    (cd "$work/p$i" && exec "$folder/standardStates" "${run[@]}" > out.txt 2> err.txt) &
    pids+=($!)
  done
  sleep 0.05
  start=$(date +%s.%N)
  sh -c "$1"
  end=$(date +%s.%N)
  for ((i = 1; i <= processes; i++)); do
    wait "${pids[$((i - 1))]}"
    status=$?
    [ "$status" -gt 128 ] && signalled=$((signalled + 1))
    [ "$(awk '{ print $5 }' "$work/p$i/out.txt")" = "$reference" ] || differing=$((differing + 1))
    warnings=$((warnings + $(cat "$work/p$i"/*.log "$work/p$i/out.txt" "$work/p$i/err.txt" 2> /dev/null | grep -c "Lattice table")))
  done
  restore
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }') $signalled $differing $warnings"
}

for entry in "${writers[@]}"; do
  name="${entry%%|*}"
  for ((round = 1; round <= rounds; round++)); do
    echo "$name|$(oneWriter "${entry#*|}")"
  done
done | awk -F'|' -v n="$processes" -v r="$rounds" '
  { split($2, f, " "); k = $1; if (!(k in seen)) { seen[k] = 1; order[++m] = k }
    if (f[1] > most[k]) most[k] = f[1]; sig[k] += f[2]; dif[k] += f[3]; warn[k] += f[4] }
  END {
    printf "%-40s %12s %10s %10s %10s   (of %d processes a writer)\n", "writer", "most s", "signalled", "differing", "warnings", n * r
    for (i = 1; i <= m; i++) { k = order[i]; printf "%-40s %12.3f %10d %10d %10d\n", k, most[k], sig[k], dif[k], warn[k] }
  }'

# A process stopped while it maps the table does not hold a writer.
rm -rf "$work/stopped" && mkdir -p "$work/stopped"
(cd "$work/stopped" && exec "$folder/standardStates" "${run[@]}" > out.txt 2> err.txt) &
pid=$!
sleep 0.05
kill -STOP "$pid"
start=$(date +%s.%N)
cp "$work/intact.table" "$table"
end=$(date +%s.%N)
kill -CONT "$pid"
wait "$pid"
status=$?
same=$([ "$(awk '{ print $5 }' "$work/stopped/out.txt")" = "$reference" ] && echo "the same bits" || echo "OTHER BITS")
printf "cp over the table of a stopped process: %.3f s; the process ended with status %d, %s\n" \
  "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" "$status" "$same"
restore
