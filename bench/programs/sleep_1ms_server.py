#!/usr/bin/env python3
# A server whose objective takes 1 ms (a sleep, so that the ranks and threads do not compete for
# cores): the sum of squares of each design, a line per design.
import sys
import time

for line in sys.stdin:
    time.sleep(0.001)
    print(repr(sum(float(value) ** 2 for value in line.split())), flush=True)
