#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Mutation testing of engine/: do the engine tests notice a small fault?

Each mutant of tests/mutation/mutants.txt replaces one unique piece of text
of an engine source. This script applies them one at a time, builds the
engine tests in build/mutation (tests on, benchmarks off), runs them, puts
the source back, and sorts every mutant as

  killed      a test failed, crashed or timed out, or a static_assert or
              constant expression refused the mutant at build time
  equivalent  it survived and the list says why it changes no result
  survived    it survived with no reason given: a test is missing

With --asan, the mutants that survive are run once more in
build/mutation-asan, built with AddressSanitizer and UBSan, which kill those
that only read or write past an array.

Usage: tests/mutation/mutate.py [--asan] [--only TEXT]... [--list]
It refuses to start while an engine source differs from git's index, and it
restores every source it touched, also when interrupted.
"""

import argparse
import os
import re
import signal
import subprocess
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
LIST = Path(__file__).resolve().parent / "mutants.txt"
TEST_TIMEOUT = 120  # seconds; a mutant that loops forever is killed by it
SHARDS = 4

# Build directories: the plain one, and one with the sanitizers of the asan
# preset for the survivors.
BUILDS = {
    "plain": (ROOT / "build" / "mutation", ["-DCMAKE_BUILD_TYPE=RelWithDebInfo"]),
    "asan": (ROOT / "build" / "mutation-asan", [
        "-DCMAKE_BUILD_TYPE=Debug",
        "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-sanitize-recover=all "
        "-fno-omit-frame-pointer",
        "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined",
    ]),
}


@dataclass
class Mutant:
    path: str
    name: str
    find: str
    put: str
    line: int  # of the list, for messages
    reason: str = ""  # why it is equivalent, if it is
    verdict: str = ""
    detail: str = ""
    seconds: float = 0.0


class ListError(Exception):
    pass


# Pattern generation: "~" after a "-" line makes one mutant for every
# comparison, logical operator and decimal constant in the found text.
OPERATOR_SWAPS = {
    "<=": ["<", ">"],
    ">=": [">", "<"],
    "<": ["<=", ">="],
    ">": [">=", "<="],
    "==": ["!="],
    "!=": ["=="],
    "&&": ["||"],
    "||": ["&&"],
}
# An operator counts only with a space on each side, which keeps out the
# angle brackets of templates and shifts.
TOKEN = re.compile(r"(?<= )(?:<=|>=|==|!=|&&|\|\||<|>)(?= )|(?<![\w.])\d+(?![\w.])")


def generated(find):
    """(replacement, description) for each operator and constant in find."""
    out = []
    for match in TOKEN.finditer(find):
        token = match.group()
        if token.isdigit():
            value = int(token)
            swaps = [str(value + 1)] + ([str(value - 1)] if value > 0 else [])
        else:
            swaps = OPERATOR_SWAPS[token]
        for swap in swaps:
            text = find[: match.start()] + swap + find[match.end():]
            out.append((text, f"{token} -> {swap} (column {match.start() + 1})"))
    return out


def read_list(path):
    """Parses the mutation list (its format is described at its top)."""
    mutants = []
    source = None
    name = None
    find = None
    last = None
    previous = ""  # "-" or "+" while a '|' line may go on with that line
    for number, raw in enumerate(path.read_text().splitlines(), 1):
        line = raw.rstrip("\n")
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        if line.startswith("@ "):
            source = line[2:].strip()
            if not (ROOT / source).is_file():
                raise ListError(f"{path.name}:{number}: no file {source}")
            name = find = last = None
            continue
        if not line.startswith("  "):
            if source is None:
                raise ListError(f"{path.name}:{number}: a mutant before any '@ file' line")
            name = line.strip()
            find = last = None
            continue
        body = line[2:]
        kind, text = body[:1], body[2:]
        if name is None:
            raise ListError(f"{path.name}:{number}: '{kind}' line outside a mutant")
        if kind != "|":
            previous = kind if kind in "-+" else ""
        if kind == "-":
            find = text
            last = None
        elif kind == "+":
            if find is None:
                raise ListError(f"{path.name}:{number}: '+' before '-'")
            last = Mutant(source, name, find, text, number)
            mutants.append(last)
        elif kind == "~":
            if find is None:
                raise ListError(f"{path.name}:{number}: '~' before '-'")
            for text, what in generated(find):
                mutants.append(Mutant(source, f"{name}: {what}", find, text, number))
            last = None
        elif kind == "|":
            # The found text, or its replacement, goes on over another line.
            if previous == "+":
                last.put += "\n" + text
            elif previous == "-":
                find += "\n" + text
            else:
                raise ListError(f"{path.name}:{number}: '|' must follow a '-' or '+' line")
            continue
        elif kind == "=":
            if last is None:
                raise ListError(f"{path.name}:{number}: '=' must follow a '+' line")
            last.reason = text.strip()
        else:
            raise ListError(f"{path.name}:{number}: unknown line '{line}'")
    # An explicit mutant wins over a generated one with the same text, so
    # that an equivalent generated mutant can be given its reason.
    seen = {}
    for mutant in mutants:
        key = (mutant.path, mutant.find, mutant.put)
        if key in seen and not mutant.reason and seen[key].reason:
            continue
        seen[key] = mutant
    unique = list(seen.values())
    for mutant in unique:
        text = (ROOT / mutant.path).read_text()
        count = text.count(mutant.find)
        if count != 1:
            raise ListError(f"{path.name}:{mutant.line}: '{mutant.find}' occurs {count} times "
                            f"in {mutant.path}, not once")
        if mutant.find == mutant.put:
            raise ListError(f"{path.name}:{mutant.line}: the mutant changes nothing")
    return unique


def run(command, timeout=None, env=None):
    return subprocess.run(command, cwd=ROOT, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, errors="replace", timeout=timeout, env=env)


def configure(kind):
    build, options = BUILDS[kind]
    if not (build / "build.ninja").exists():
        result = run(["cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja",
                      "-DGESTAVO_BUILD_TESTS=ON", "-DGESTAVO_BUILD_BENCH=OFF", *options])
        if result.returncode != 0:
            sys.exit(f"configuring {build} failed:\n{result.stdout}")


def build_tests(kind):
    build, _ = BUILDS[kind]
    return run(["cmake", "--build", str(build), "--target", "engine_tests"])


def test_binary(kind):
    return BUILDS[kind][0] / "tests" / "engine" / "engine_tests"


def run_tests(kind):
    """None when every test passed, else what failed first."""
    env = dict(os.environ, LC_ALL="C.UTF-8", GTEST_TOTAL_SHARDS=str(SHARDS),
               ASAN_OPTIONS="halt_on_error=1:detect_leaks=0",
               UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1")
    shards = []
    for index in range(SHARDS):
        shard_env = dict(env, GTEST_SHARD_INDEX=str(index))
        shards.append(subprocess.Popen(
            [str(test_binary(kind)), "--gtest_brief=1", "--gtest_fail_fast"], cwd=ROOT,
            env=shard_env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
            errors="replace", start_new_session=True))
    failure = None
    deadline = time.monotonic() + TEST_TIMEOUT
    for shard in shards:
        try:
            output, _ = shard.communicate(timeout=max(1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            os.killpg(shard.pid, signal.SIGKILL)
            shard.communicate()
            failure = failure or f"timed out after {TEST_TIMEOUT} s"
            continue
        if shard.returncode != 0 and failure is None:
            lines = [l for l in output.splitlines()
                     if "Failure" in l or "FAILED" in l or "ERROR" in l or "runtime error" in l]
            failure = (lines[0].strip() if lines else f"exit code {shard.returncode}")[:160]
    return failure


def refused_by_compiler(output):
    return bool(re.search(r"static assertion failed|static_assert|constant expression|"
                          r"constexpr|narrowing|out of bound", output))


def dirty_sources(paths):
    result = run(["git", "status", "--porcelain", "--", *paths])
    return result.stdout.strip()


def try_mutant(mutant, kind, originals):
    path = ROOT / mutant.path
    original = originals[mutant.path]
    path.write_text(original.replace(mutant.find, mutant.put, 1))
    try:
        built = build_tests(kind)
        if built.returncode != 0:
            if refused_by_compiler(built.stdout):
                return "killed", "refused at build time"
            return "broken", "does not build: " + next(
                (l for l in built.stdout.splitlines() if "error" in l), "?")[:160]
        failure = run_tests(kind)
        return ("killed", failure) if failure else ("lived", "")
    finally:
        path.write_text(original)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--asan", action="store_true",
                        help="run the survivors again with the sanitizers")
    parser.add_argument("--only", metavar="TEXT", action="append",
                        help="only the mutants whose name, file or texts contain TEXT "
                             "(may be given more than once)")
    parser.add_argument("--list", action="store_true", help="list the mutants and stop")
    args = parser.parse_args()

    try:
        mutants = read_list(LIST)
    except ListError as error:
        sys.exit(str(error))
    if args.only:
        mutants = [m for m in mutants if any(only in text for only in args.only
                                             for text in (m.name, m.path, m.find, m.put))]
    if not mutants:
        sys.exit("no mutant to try")
    if args.list:
        for m in mutants:
            print(f"{m.path}: {m.name}\n    - {m.find}\n    + {m.put}")
        print(f"{len(mutants)} mutants")
        return 0

    paths = sorted({m.path for m in mutants})
    dirty = dirty_sources(["engine"])
    if dirty:
        sys.exit("refusing to mutate sources with changes of their own:\n" + dirty)
    originals = {p: (ROOT / p).read_text() for p in paths}

    # A signal ends the run through the finally below, which restores the
    # sources; try_mutant restores its own as well.
    def stop(signum, _frame):
        raise KeyboardInterrupt(f"signal {signum}")
    for signum in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(signum, stop)

    started = time.monotonic()
    try:
        kinds = ["plain"] + (["asan"] if args.asan else [])
        for kind in kinds:
            configure(kind)
            built = build_tests(kind)
            if built.returncode != 0:
                sys.exit(f"the unmutated engine tests do not build ({kind}):\n{built.stdout}")
            failure = run_tests(kind)
            if failure:
                sys.exit(f"the unmutated engine tests fail ({kind}): {failure}")

        for number, mutant in enumerate(mutants, 1):
            begun = time.monotonic()
            mutant.verdict, mutant.detail = try_mutant(mutant, "plain", originals)
            if mutant.verdict == "lived" and args.asan:
                verdict, detail = try_mutant(mutant, "asan", originals)
                if verdict == "killed":
                    mutant.verdict, mutant.detail = "killed", "by the sanitizers: " + detail
            if mutant.verdict == "lived":
                mutant.verdict = "equivalent" if mutant.reason else "survived"
            mutant.seconds = time.monotonic() - begun
            print(f"[{number}/{len(mutants)}] {mutant.verdict:10} {mutant.seconds:5.1f}s  "
                  f"{LIST.name}:{mutant.line} {mutant.path}: {mutant.name}", flush=True)
    finally:
        for path, text in originals.items():
            if (ROOT / path).read_text() != text:
                (ROOT / path).write_text(text)
        # Leave the build matching the restored sources.
        for kind in BUILDS:
            if (BUILDS[kind][0] / "build.ninja").exists():
                build_tests(kind)
        if dirty_sources(["engine"]):
            print("warning: an engine source still differs from git", file=sys.stderr)

    elapsed = time.monotonic() - started
    counts = {v: sum(m.verdict == v for m in mutants)
              for v in ("killed", "equivalent", "survived", "broken")}
    for verdict, heading in (("survived", "Survivors (a test is missing):"),
                             ("broken", "Mutants that do not build (fix the list):")):
        chosen = [m for m in mutants if m.verdict == verdict]
        if chosen:
            print("\n" + heading)
            for m in chosen:
                print(f"  {m.path}:{m.line}: {m.name}\n      - {m.find}\n      + {m.put}"
                      + (f"\n      {m.detail}" if m.detail else ""))
    by_sanitizers = [m for m in mutants if m.detail.startswith("by the sanitizers")]
    if by_sanitizers:
        print("\nKilled only by the sanitizers:")
        for m in by_sanitizers:
            print(f"  {m.path}:{m.line}: {m.name}\n      + {m.put}\n      {m.detail}")
    # An equivalent mutant that a test kills needs no reason.
    killed_equivalent = [m for m in mutants if m.verdict == "killed" and m.reason]
    for m in killed_equivalent:
        print(f"note: {m.path}:{m.line} '{m.name}' is listed as equivalent but was killed "
              f"({m.detail})")
    print(f"\n{len(mutants)} mutants: {counts['killed']} killed, {counts['equivalent']} "
          f"equivalent, {counts['survived']} survived, {counts['broken']} do not build; "
          f"{elapsed:.0f} s")
    return 1 if counts["survived"] or counts["broken"] else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except KeyboardInterrupt as stopped:
        sys.exit(f"stopped ({stopped}); the sources are restored")
