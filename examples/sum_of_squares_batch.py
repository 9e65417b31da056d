#!/usr/bin/env python3
# A program for ./run --batch-command: the designs of a batch in the CSV file of its first
# argument (a header of the names, a row per design), one value per line, in the same order,
# into the file of its second.
#
#   ./run --batch-command 'examples/sum_of_squares_batch.py {designs} {values}' --lower -1 --upper 1 --dimensions 3
import csv
import sys

with open(sys.argv[1], newline="") as designs, open(sys.argv[2], "w") as values:
    rows = csv.reader(designs)
    next(rows)
    for row in rows:
        values.write(repr(sum(float(value) ** 2 for value in row)) + "\n")
