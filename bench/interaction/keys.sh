#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What one key costs the program on the real X server, in CPU time per key
# beside the one-label window: the keys part of the typing benchmark,
# bench/typing/run.sh, which types them as a person does (40 ms apart,
# each key its own repaint, checked with X DAMAGE). Keys sent a few ms
# apart share repaints and cost about half as much per key as typed ones.
#
# Usage: bench/interaction/keys.sh [ROUNDS] [KEYS]  (default 3 rounds of
#        bursts of 20 and of 120 keys of each kind; KEYS the long burst)
# bench/typing/run.sh measures start-up and the instructions per key too.
set -euo pipefail
cd "$(dirname "$0")/../.."
CPU_ROUNDS=${1:-3} KEYS=${2:-120} PARTS=keys exec bench/typing/run.sh
