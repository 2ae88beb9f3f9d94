#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Where the instructions of one key go: the callgrind dumps of a short and
# a long burst of the same keys (bench/typing/run.sh with PROFILES=DIR
# keeps them, and DIR/bursts says which dump is which), function by
# function, the difference divided by the number of keys between them.
# What the bursts' start and end cost cancels out, as in the table.
#
# Usage: bench/typing/per_key_profile.sh SHORT LONG KEYS [LINES]
#   SHORT, LONG  callgrind dumps, e.g. DIR/callgrind.gestavo.6 and .7
#   KEYS         keys of the long burst less those of the short (100 by
#                default in run.sh: 120 and 20)
#   LINES        how many functions to print (default 40)
# Prints instructions per key of each function with all it calls
# (callgrind_annotate --inclusive=yes), the most first. Its figures of a
# function's own instructions (--inclusive=no) are not usable for dumps
# taken while the program runs: they give main() nearly all.
set -euo pipefail
[ $# -ge 3 ] || { sed -n '3,18p' "$0" >&2; exit 2; }
short=$(realpath "$1") long=$(realpath "$2") keys=$3 lines=${4:-40}
# callgrind_annotate prints "1,234,567 (12.34%)  file:function [object]"
# per function and source file (a function with inlined code of headers
# has several); with threshold 100 every one is listed. Summed here per
# function, without the file and object. Run from / : in the source tree
# callgrind_annotate lists the functions of the sources it finds twice.
listing() {
  (cd / && callgrind_annotate --inclusive=yes --auto=no --threshold=100 "$1" 2>/dev/null) |
    awk '/^ *[0-9][0-9,]* \( *[0-9.]+%\) / {
      n = $1; gsub(",", "", n)
      sub(/^ *[0-9,]+ +\( *[0-9.]+%\) +/, ""); sub(/ \[[^]]*\]$/, "")
      if ($0 != "PROGRAM TOTALS") sub(/^[^:]*:/, "")
      cost[$0] += n
    } END { for (f in cost) print cost[f] "\t" f }'
}
awk -F'\t' -v keys="$keys" '
  FNR == NR { short[$2] = $1; next }
  { cost[$2] = $1 - short[$2]; seen[$2] = 1 }
  END {
    for (f in short) if (!(f in seen)) cost[f] = -short[f]
    for (f in cost) printf "%.0f\t%s\n", cost[f] / keys, f
  }' <(listing "$short") <(listing "$long") | sort -t$'\t' -k1,1nr | head -n "$lines" |
  awk -F'\t' '{ printf "%10.1f k  %s\n", $1 / 1000, $2 }'
