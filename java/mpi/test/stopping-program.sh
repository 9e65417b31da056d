#!/bin/sh
# usage: stopping-program.sh WORK X...: prints the design's sum of squares. Each call adds a line
# to WORK/calls; while WORK/armed exists, the first call from the 30th on stops and waits to be
# killed, after writing the pid of the rank that started it and its own to WORK/point.
work=$1
shift
echo >> "$work/calls"
if [ -e "$work/armed" ] && [ "$(wc -l < "$work/calls")" -ge 30 ] && mkdir "$work/point.d" 2> /dev/null; then
    echo "$PPID $$" > "$work/point.partial"
    mv "$work/point.partial" "$work/point"
    exec sleep 600
fi
awk 'BEGIN { s = 0; for (i = 1; i < ARGC; i++) s += ARGV[i] * ARGV[i]; printf "%.17g\n", s }' "$@"
