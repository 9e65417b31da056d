#!/bin/sh
# Batch mode's program for the benchmark, quick to start: the sum of squares of each row of the
# designs file $1, a line each, into the values file $2.
exec awk -F, 'NR > 1 { s = 0; for (i = 1; i <= NF; i++) s += $i * $i; printf "%.17g\n", s }' "$1" > "$2"
