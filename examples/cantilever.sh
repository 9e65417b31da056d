#!/bin/sh
# Stands in for a simulator: the mass of a rectangular cantilever beam of steel, 2 m long with
# 10 kN at its tip, plus a penalty where the bending stress exceeds 250 MPa or the tip deflects
# more than 10 mm. Its design arrives as the arguments width and height, in millimetres; like a
# simulator it logs to standard error and prints its result as the last line of standard output.
#
#   ./run --command 'examples/cantilever.sh {width} {height}' --variables examples/cantilever.csv
set -eu
[ $# -eq 2 ] || { echo "usage: $0 WIDTH_MM HEIGHT_MM" >&2; exit 2; }
echo "cantilever: width $1 mm, height $2 mm" >&2
awk -v b="$1" -v h="$2" 'BEGIN {
  L = 2000; F = 10000; E = 210000; rho = 7.85e-6        # mm, N, N/mm^2, kg/mm^3
  mass = rho * b * h * L
  stress = 6 * F * L / (b * h * h)                      # N/mm^2
  deflection = 4 * F * L ^ 3 / (E * b * h ^ 3)          # mm
  penalty = 0
  if (stress > 250) penalty += 1000 * (stress / 250 - 1)
  if (deflection > 10) penalty += 1000 * (deflection / 10 - 1)
  printf "stress %.1f MPa, deflection %.2f mm\n", stress, deflection
  printf "%.17g\n", mass + penalty
}'
