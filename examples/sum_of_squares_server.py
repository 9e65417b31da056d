#!/usr/bin/env python3
# A server for ./run --serve: one design per line on standard input, its value (here the sum of
# the squares of the values) as one line on standard output, flushed, until the input ends.
#
#   ./run --serve --command 'examples/sum_of_squares_server.py' --lower -1 --upper 1 --dimensions 3
import sys

for line in sys.stdin:
    design = [float(value) for value in line.split()]
    print(repr(sum(value * value for value in design)), flush=True)
