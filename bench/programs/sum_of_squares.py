#!/usr/bin/env python3
# Per-design mode's program for the benchmark: one design on standard input, its sum of squares out.
import sys

print(repr(sum(float(value) ** 2 for value in sys.stdin.readline().split())))
