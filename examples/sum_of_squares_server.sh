#!/bin/sh
# The server of sum_of_squares_server.py in shell: a design per line in, its value per line out,
# until the input ends. awk prints 17 significant digits, so the value reads back exactly.
#
#   ./run --serve --command 'examples/sum_of_squares_server.sh' --lower -1 --upper 1 --dimensions 3
while read -r design; do
  echo "$design" | awk '{ s = 0; for (i = 1; i <= NF; i++) s += $i * $i; printf "%.17g\n", s }'
done
