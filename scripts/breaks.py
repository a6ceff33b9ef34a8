#!/usr/bin/env python3
"""Applies each deliberate break of tests/breaks.json and checks that a test catches it.

Usage (anywhere in the checkout):
  scripts/breaks.py [--list FILE] [--work DIR] [--jobs N] [ID ...]

Each entry {"id", "file", "old", "new", "tests"} replaces `old`, which must
occur exactly once in `file`, by `new`. The entries run one at a time on a
scratch copy of the committed HEAD (the checkout itself is never touched),
in one build folder kept across entries and runs, so that ninja rebuilds
only what depends on the broken file. For each entry:

  1. the test programs the entry names in "tests" are built and run whole,
     one after the other, until one fails;
  2. when none of them fails, every other test program that can see the
     change runs: those ninja relinked, and those that load a module file it
     relinked.

A break counts as caught when the build fails, a program fails or a program
runs past the time-out. The script exits with 1 and names every break no
test caught, and every break caught only by a program its "tests" do not
name (the list is then stale); with 2 when the unbroken project does not
build or one of the named programs fails on it.

The scratch copy and the build live in --work (default: $BREAK_WORK, else
the system's temporary folder); a later run updates the copy to the new HEAD
and rebuilds only what changed.
"""
import argparse
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

PROGRAM_TIMEOUT_S = 900


def run(cmd, cwd=None, timeout=None):
    return subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, timeout=timeout)


def git(*args, cwd):
    return run(["git", *args], cwd=cwd)


class Build:
    def __init__(self, src, folder, jobs):
        self.src, self.folder, self.jobs = src, folder, jobs

    def configure(self):
        # The project's optimisation without debug information: each break
        # relinks many programs, and the links are most of its time.
        return run(["cmake", "-S", self.src, "-B", self.folder, "-G", "Ninja",
                    "-DBUILD_TESTING=ON", "-DSNOOZLE_BENCH=OFF", "-DSNOOZLE_FUZZ=OFF",
                    "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG",
                    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"])

    def build(self, targets=()):
        return run(["ninja", "-C", self.folder, "-j", str(self.jobs), *targets])

    def programs(self):
        """Test programs by target name: path and labels (tests/test_programs.txt)."""
        result = {}
        with open(os.path.join(self.folder, "tests", "test_programs.txt")) as listing:
            for line in listing:
                fields = line.split()
                if len(fields) >= 2:
                    result[fields[0]] = fields[1]
        return result

    def outputs(self):
        """Modification times of the test programs and of the files they run or
        load at run time (the module files, fxhost)."""
        times = {}
        for sub in ("tests", os.path.join("tests", "modules"), "bin"):
            folder = os.path.join(self.folder, sub)
            for name in os.listdir(folder) if os.path.isdir(folder) else []:
                path = os.path.join(folder, name)
                if os.path.isfile(path):
                    times[path] = os.stat(path).st_mtime_ns
        return times

    def runtime_inputs(self, programs):
        """For each program, the files of the build it names by full path (a
        module file it loads, a command it runs), as the tests compile them in."""
        files = [path for path in self.outputs() if os.path.dirname(path) != os.path.join(
            self.folder, "tests")]
        named = {}
        for name, program in programs.items():
            with open(program, "rb") as binary:
                content = binary.read()
            named[name] = {path for path in files if path.encode() in content}
        return named


def run_program(path):
    """Runs a test program whole; None when it passed, else why it failed."""
    try:
        result = run([path, "--gtest_brief=1"], cwd=os.path.dirname(path),
                     timeout=PROGRAM_TIMEOUT_S)
    except subprocess.TimeoutExpired:
        return f"ran past {PROGRAM_TIMEOUT_S} s"
    if result.returncode == 0:
        return None
    failed = [line.split("]", 1)[1].split()[0].rstrip(",")
              for line in result.stdout.splitlines() if line.startswith("[  FAILED  ]")]
    failed = list(dict.fromkeys(name for name in failed if "." in name))
    if not failed:
        return f"exit {result.returncode}"
    return ", ".join(failed[:3]) + (f" and {len(failed) - 3} more" if len(failed) > 3 else "")


def check(entry, build, programs, inputs):
    """Applies one break; returns (verdict, caught, named_caught)."""
    path = os.path.join(build.src, entry["file"])
    with open(path) as source:
        text = source.read()
    if text.count(entry["old"]) != 1:
        return f"`old` occurs {text.count(entry['old'])} times in {entry['file']}", False, False
    named = [name for name in entry.get("tests", []) if name in programs]
    unknown = [name for name in entry.get("tests", []) if name not in programs]
    if unknown:
        return f"names no test program: {', '.join(unknown)}", False, False
    before = build.outputs()
    with open(path, "w") as source:
        source.write(text.replace(entry["old"], entry["new"]))
    try:
        # The named programs, and the module files every program may load.
        made = build.build([*named, "RurozeraSnoozle", "RurozeraSnoozleTest"])
        if made.returncode:
            return "caught by the build", True, True
        for name in named:
            why = run_program(programs[name])
            if why:
                return f"caught by {name} ({why})", True, True
        made = build.build()
        if made.returncode:
            return "caught by the build of the other programs", True, False
        after = build.outputs()
        changed = [p for p, t in after.items() if before.get(p) != t]
        others = [name for name, program in programs.items()
                  if name not in named and (program in changed or inputs[name] & set(changed))]
        for name in others:
            why = run_program(programs[name])
            if why:
                return f"caught only by {name} ({why}), which its \"tests\" do not name", True, False
        ran = len(named) + len(others)
        return f"NOT CAUGHT by the {ran} programs that see the change", False, False
    finally:
        with open(path, "w") as source:
            source.write(text)


def prepare(root, work, jobs):
    """The scratch copy at HEAD, configured and built; None when it does not build."""
    src, folder = os.path.join(work, "src"), os.path.join(work, "build")
    head = git("rev-parse", "HEAD", cwd=root).stdout.strip()
    if not os.path.isdir(os.path.join(src, ".git")):
        shutil.rmtree(src, ignore_errors=True)
        os.makedirs(work, exist_ok=True)
        if git("clone", "-q", "--no-checkout", root, src, cwd=work).returncode:
            return None
    if git("fetch", "-q", root, "HEAD", cwd=src).returncode or \
            git("checkout", "-q", "--force", "FETCH_HEAD", cwd=src).returncode or \
            git("rev-parse", "HEAD", cwd=src).stdout.strip() != head:
        return None
    git("clean", "-qfdx", cwd=src)
    build = Build(src, folder, jobs)
    for step in (build.configure, build.build):
        result = step()
        if result.returncode:
            print((result.stdout + result.stderr)[-3000:])
            return None
    return build


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("ids", nargs="*", help="only these entries")
    parser.add_argument("--list", default="tests/breaks.json", help="the breaks, from the root")
    parser.add_argument("--work", default=os.environ.get("BREAK_WORK") or
                        os.path.join(tempfile.gettempdir(), "snoozle-breaks"))
    parser.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 2))
    args = parser.parse_args()

    root = git("rev-parse", "--show-toplevel", cwd=os.getcwd()).stdout.strip()
    if not root:
        print("run it inside the project's checkout")
        return 2
    with open(os.path.join(root, args.list)) as listing:
        entries = json.load(listing)
    if args.ids:
        unknown = set(args.ids) - {entry["id"] for entry in entries}
        if unknown:
            print(f"no such break: {', '.join(sorted(unknown))}")
            return 2
        entries = [entry for entry in entries if entry["id"] in args.ids]

    started = time.time()
    build = prepare(root, os.path.abspath(args.work), args.jobs)
    if build is None:
        print("the unbroken project does not build")
        return 2
    programs = build.programs()
    inputs = build.runtime_inputs(programs)
    # A program that fails unbroken would take every break for caught.
    named = sorted({name for entry in entries for name in entry.get("tests", [])} & set(programs))
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs // 2)) as pool:
        for name, why in zip(named, pool.map(lambda n: run_program(programs[n]), named)):
            if why:
                print(f"{name} fails on the unbroken project: {why}")
                return 2
    print(f"ready in {time.time() - started:.0f} s", flush=True)

    missed = []
    for entry in entries:
        entry_started = time.time()
        verdict, caught, named_caught = check(entry, build, programs, inputs)
        print(f"{entry['id']}: {verdict} ({time.time() - entry_started:.0f} s)", flush=True)
        if not (caught and named_caught):
            missed.append(entry["id"])
    build.build()
    print(f"{len(entries) - len(missed)} of {len(entries)} breaks caught by the tests they name "
          f"in {time.time() - started:.0f} s")
    if missed:
        print("not caught as listed: " + ", ".join(missed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
