# SPDX-License-Identifier: GPL-3.0-or-later
# Read by CTest before it runs the tests: every test of the run, and every
# process a test starts, inherits GESTAVO_TEST_RUN, by which
# tests/support/leftovers.py finds the processes that outlive their tests.
# A run token given from outside (.ci/run) is kept.
if(NOT DEFINED ENV{GESTAVO_TEST_RUN})
  string(RANDOM LENGTH 16 ALPHABET 0123456789abcdef gestavo_test_run)
  set(ENV{GESTAVO_TEST_RUN} "ctest-${gestavo_test_run}")
endif()
