#!/bin/sh
# usage: failing-program.sh X1 X2: prints x1^2 + x2^2, but fails where x1 < -3 (exit 3, a line on
# standard error) and hangs where x2 > 4.5 (for --eval-timeout to end).
awk -v x1="$1" -v x2="$2" 'BEGIN {
    if (x1 < -3) { print "solver diverged at x1=" x1 > "/dev/stderr"; exit 3 }
    if (x2 > 4.5) exit 4
    printf "%.17g\n", x1 * x1 + x2 * x2 }'
status=$?
[ "$status" -eq 4 ] && exec sleep 600
exit "$status"
