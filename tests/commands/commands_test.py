#!/usr/bin/env python3
"""Tests of the two commands, ./run and ./test, as a user without root meets them.

Usage: commands_test.py CASE --source-dir DIR
       commands_test.py --list    (its cases, one a line)

The commands run from a scratch copy of the source tree (without its build trees),
as nobody when the tests run as root (setpriv), as the user who runs the tests
otherwise. A user without root cannot install packages, so a package is made to
look missing by a dpkg-query in front of the real one that says so of it, on a
PATH that has every other program of the tests' PATH but sudo. The case up_to_date
runs ./run in the source tree itself, whose release build the tests come from.
"""

import argparse
import os
import pwd
import shutil
import socket
import subprocess
import sys
import tempfile
import urllib.request

from harness.core import Closing, cases_of, check, run_case
from harness.programs import no_display_env
from harness.screens import SETUP_MOUSE_MISSING

NOBODY = 65534  # Debian's nobody, and its group nogroup
TOOLS = ("setpriv",)
# What a fresh copy leaves out of the source tree: what the commands make and git's own.
NOT_COPIED = ("build", ".git", ".cache")
# Two of the packages ./run needs, which the stand-in dpkg-query says are not
# installed; the commands name them in the order they list them.
MISSING = ("libpng-dev", "hershey-fonts-data")
FAKE_DPKG_QUERY = """#!/bin/sh
# dpkg-query, but for {missing}, of which it says what it says of a package it
# does not know.
for arg; do
  case $arg in
    {patterns}) echo "dpkg-query: no packages found matching $arg" >&2; exit 1 ;;
  esac
done
exec {real} "$@"
"""


def user():
    """(the command prefix that runs a command as the user without root, that user's name)."""
    if os.geteuid() != 0:
        return [], pwd.getpwuid(os.geteuid()).pw_name
    return ([shutil.which("setpriv"), f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"],
            pwd.getpwuid(NOBODY).pw_name)


class Copy(Closing):
    """A scratch copy of the source tree, the user's own, in a folder the user can
    enter; a bin folder beside it for the PATH."""

    def __init__(self, source):
        self.base = tempfile.mkdtemp(prefix="commands-")
        os.chmod(self.base, 0o755)
        self.root = os.path.join(self.base, "turtles")
        top = os.path.realpath(source)
        shutil.copytree(top, self.root, symlinks=True, ignore=lambda folder, names: [
            n for n in names if (os.path.realpath(folder) == top and n in NOT_COPIED) or
            n == "__pycache__"])
        self.bin = os.path.join(self.base, "bin")
        os.mkdir(self.bin)
        if os.geteuid() == 0:
            for folder, dirs, files in os.walk(self.root):
                for name in [folder] + [os.path.join(folder, n) for n in dirs + files]:
                    os.lchown(name, NOBODY, NOBODY)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def make(self, *parts, file=False):
        """Makes what is missing of the path at parts, the user's own as the rest."""
        for n in range(1, len(parts) + 1):
            path = self.path(*parts[:n])
            if not os.path.exists(path):
                if file and n == len(parts):
                    open(path, "w").close()
                else:
                    os.mkdir(path)
                if os.geteuid() == 0:
                    os.chown(path, NOBODY, NOBODY)
        return self.path(*parts)

    def tools_without_sudo(self):
        """The bin folder made to stand for the tests' PATH, but without sudo, with the
        dpkg-query that says MISSING are not installed; returns the PATH."""
        for folder in os.environ["PATH"].split(os.pathsep):
            if not os.path.isdir(folder):
                continue
            for name in os.listdir(folder):
                program, link = os.path.join(folder, name), os.path.join(self.bin, name)
                if name != "sudo" and os.access(program, os.X_OK) and \
                        os.path.isfile(program) and not os.path.lexists(link):
                    os.symlink(program, link)
        dpkg_query = os.path.join(self.bin, "dpkg-query")
        real = os.path.realpath(dpkg_query)
        os.remove(dpkg_query)
        with open(dpkg_query, "w") as f:
            f.write(FAKE_DPKG_QUERY.format(missing=" and ".join(MISSING),
                                           patterns="|".join(MISSING), real=real))
        os.chmod(dpkg_query, 0o755)
        check(shutil.which("sudo", path=self.bin) is None, "sudo is still on the PATH")
        return self.bin

    def run(self, command, path=None):
        """One of the commands, by the user without root: (exit code, stdout, stderr)."""
        prefix, _ = user()
        env = {"PATH": path or os.environ["PATH"], "HOME": "/nonexistent", "LANG": "C.UTF-8"}
        result = subprocess.run([*prefix, *command], cwd=self.root, env=env,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=300)
        return result.returncode, result.stdout, result.stderr

    def configured(self):
        """The build trees the commands configured in the copy."""
        build = self.path("build")
        return sorted(p for p in os.listdir(build) if
                      os.path.exists(os.path.join(build, p, "CMakeCache.txt"))
                      ) if os.path.isdir(build) else []

    def close(self):
        for folder, dirs, _ in os.walk(self.base):
            for name in dirs:
                os.chmod(os.path.join(folder, name), 0o755)
        shutil.rmtree(self.base, ignore_errors=True)


# ---------------------------------------------------------------------------


def case_missing_packages(args):
    """Without root and without sudo, each command that finds packages missing ends
    with one line naming them and the command for root to run, before it builds."""
    names = " ".join(MISSING)
    for command in (["./run"], ["./run", "build"], ["./run", "web"], ["./test"]):
        with Copy(args.source_dir) as copy:
            got = copy.run(command, path=copy.tools_without_sudo())
            line = (f"{command[0]}: missing Debian packages {names}; install them as root "
                    f"with: apt-get install {names}\n")
            check(got == (1, "", line), f"{' '.join(command)} with {names} missing: (exit code, "
                                        f"stdout, stderr) {got}")
            check(copy.configured() == [], f"{' '.join(command)} configured {copy.configured()}")


TEST_USAGE = "usage: ./test [fast] [window] [web] [fuzz]   (no group: all of them)\n"

# ./test's arguments: (arguments, exit code, stdout, stderr, the build trees it
# made before it stopped at the missing packages, or None where it stops before).
TEST_ARGUMENTS = [
    (["--help"], 0, TEST_USAGE, "", None),
    (["-h"], 0, TEST_USAGE, "", None),
    (["bogus"], 2, "", "./test: unknown group 'bogus'\n" + TEST_USAGE, None),
    (["--fast"], 2, "", "./test: unknown group '--fast'\n" + TEST_USAGE, None),
    (["fast", "bogus"], 2, "", "./test: unknown group 'bogus'\n" + TEST_USAGE, None),
    ([], 1, "", "missing", ["checked", "fuzz", "release", "web"]),
    (["fast"], 1, "", "missing", ["checked", "release"]),
    (["window"], 1, "", "missing", ["checked", "release"]),
    (["web"], 1, "", "missing", ["web"]),
    (["fuzz"], 1, "", "missing", ["fuzz"]),
    (["fuzz", "web"], 1, "", "missing", ["fuzz", "web"]),
]


def case_test_arguments(args):
    """./test answers --help with its usage line, refuses an unknown group with exit
    code 2 before it sets anything up, and sets up the build trees of the groups it
    is given (all of them with none), as far as the missing packages let it."""
    names = " ".join(MISSING)
    missing = (f"./test: missing Debian packages {names}; install them as root with: "
               f"apt-get install {names}\n")
    for arguments, code, out, err, trees in TEST_ARGUMENTS:
        with Copy(args.source_dir) as copy:
            got = copy.run(["./test", *arguments], path=copy.tools_without_sudo())
            want = (code, out, missing if err == "missing" else err)
            check(got == want, f"./test {' '.join(arguments)}: (exit code, stdout, stderr) {got}")
            build = copy.path("build")
            made = sorted(os.listdir(build)) if os.path.isdir(build) else None
            check(made == trees, f"./test {' '.join(arguments)} made the build trees {made}")


def read_only(*parts):
    """Makes the folder or file at parts of the copy read-only, every folder under it
    too; what is not there is made first, as an earlier build would have left it.
    The user's own, read-only, stops them as someone else's would."""
    def apply(copy):
        if parts and parts[-1] == "CMakeCache.txt":
            os.chmod(copy.make(*parts, file=True), 0o444)
            return
        for folder, _, _ in sorted(os.walk(copy.make(*parts)), reverse=True):
            os.chmod(folder, 0o555)
    return apply


# (what, how the copy is made unwritable, the command, the build tree it names).
READ_ONLY_CASES = [
    ("a clone of someone else's", read_only(), ["./run"], "release"),
    ("a clone of someone else's", read_only(), ["./run", "build"], "release"),
    ("a clone of someone else's", read_only(), ["./run", "web"], "web"),
    ("a clone of someone else's", read_only(), ["./test"], "release"),
    ("build/ made by someone else", read_only("build"), ["./run"], "release"),
    ("build/release made by someone else", read_only("build", "release"), ["./run"], "release"),
    ("build/web made by someone else", read_only("build", "web"), ["./run", "web"], "web"),
    ("build/checked made by someone else", read_only("build", "checked"), ["./test"], "checked"),
    ("a build tree configured by someone else",
     read_only("build", "release", "CMakeCache.txt"), ["./run", "setup"], "release"),
]


def case_read_only(args):
    """Where the user cannot write build/ (or the build tree a command uses), the
    command ends with one line that says so, before it installs or builds anything."""
    _, name = user()
    for what, make_read_only, command, tree in READ_ONLY_CASES:
        with Copy(args.source_dir) as copy:
            make_read_only(copy)
            got = copy.run(command)
            line = (f"{command[0]}: build/ cannot be written here ({copy.path('build', tree)} "
                    f"is not writable for {name}); build in a copy of your own\n")
            check(got == (1, "", line), f"{' '.join(command)} in {what}: (exit code, stdout, "
                                        f"stderr) {got}")


NO_SESSION = ("No graphical session: neither DISPLAY nor WAYLAND_DISPLAY is set, and the game "
              "needs one for its window and mouse.\n")


CMAKE_LOGGED = """#!/bin/sh
# cmake, each call written to {log} first.
echo "cmake $*" >> {log}
exec {real} "$@"
"""


def case_up_to_date(args):
    """Once built, ./run prints nothing of the build: ./run build its one line, and
    ./run setup without a session only its line about that before setup's message.
    Nothing changed, it neither configures nor builds: it calls no cmake at all."""
    stand_ins = tempfile.mkdtemp(prefix="commands-cmake-")
    log = os.path.join(stand_ins, "calls")
    with open(os.path.join(stand_ins, "cmake"), "w") as f:
        f.write(CMAKE_LOGGED.format(log=log, real=shutil.which("cmake")))
    os.chmod(os.path.join(stand_ins, "cmake"), 0o755)
    env = no_display_env()
    env["PATH"] = stand_ins + os.pathsep + env["PATH"]
    try:
        for command, code, output in [(["./run", "build"], 0, "Built: build/release/game\n"),
                                      (["./run", "setup"], 1, NO_SESSION + SETUP_MOUSE_MISSING)]:
            for attempt in ("first", "again"):
                open(log, "w").close()
                # The first may have something to build; what it prints is not judged.
                result = subprocess.run(command, cwd=args.source_dir, env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True, timeout=600)
                got = (result.returncode, result.stdout)
                check(attempt == "first" and got[0] == code or got == (code, output),
                      f"{' '.join(command)}, {attempt}: (exit code, output) {got}")
                with open(log) as f:
                    calls = f.read().splitlines()
                check(attempt == "first" or not calls,
                      f"{' '.join(command)}, {attempt}, with nothing changed: {calls}")
    finally:
        shutil.rmtree(stand_ins, ignore_errors=True)


def served_at(port_args, folder):
    """The address scripts/serve.py prints, given port_args; the server is stopped
    once it has answered a request there."""
    serve = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "serve.py")
    proc = subprocess.Popen([sys.executable, serve, *port_args, folder], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    try:
        url = proc.stdout.readline().strip()
        with urllib.request.urlopen(url + "here.txt", timeout=10) as answer:
            check(answer.read() == b"served", f"{url}: not the folder's file")
        return url
    finally:
        proc.terminate()
        proc.wait(timeout=10)


def case_web_server_port(args):
    """./run web's server: at the port asked for; at another, which it prints, where
    that one is taken; at 8000 unless it is given one (the desktop's --link points
    there by default)."""
    folder = tempfile.mkdtemp(prefix="commands-served-")
    with open(os.path.join(folder, "here.txt"), "w") as f:
        f.write("served")
    taken = socket.socket()
    try:
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        port = taken.getsockname()[1]
        got = served_at(["--port", str(port)], folder)
        check(got.startswith("http://127.0.0.1:") and got != f"http://127.0.0.1:{port}/",
              f"with port {port} taken, serve.py prints {got!r}")
        taken.close()
        got = served_at(["--port", str(port)], folder)
        check(got == f"http://127.0.0.1:{port}/", f"with port {port} free: {got!r}")
        with open(os.path.join(args.source_dir, "run")) as f:
            check("scripts/serve.py build/web/site\n" in f.read(),
                  "./run web gives serve.py a port of its own")
        free = socket.socket()
        try:
            free.bind(("127.0.0.1", 8000))
            free.close()
        except OSError:
            return  # someone else's server has 8000; what is left was shown above
        got = served_at([], folder)
        check(got == "http://127.0.0.1:8000/", f"serve.py with no port prints {got!r}")
    finally:
        taken.close()
        shutil.rmtree(folder, ignore_errors=True)


def install_hint(deb):
    """The line with which ./run package says how to install the package, for the
    user the tests run as."""
    if os.geteuid() == 0:
        return f"Install it with: apt install ./{deb}"
    if shutil.which("sudo"):
        return f"Install it with: sudo apt install ./{deb}"
    return f"Install it as root with: apt install {os.path.abspath(deb)}"


def case_package_only(args):
    """After ./run build, ./run package builds what the package holds and no test or
    benchmark target: an object of a test target taken away stays away, and no file
    of the build tree's tests/ and bench/ is written, while the package is new. It
    ends with the package's name and the install command for this user."""
    env = no_display_env()
    tree = os.path.join(args.source_dir, "build", "release")
    result = subprocess.run(["./run", "build"], cwd=args.source_dir, env=env,
                            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=600)
    check(result.returncode == 0, f"./run build: {result.returncode} {result.stdout}{result.stderr}")
    watched = [os.path.join(tree, d) for d in ("tests", "bench")]
    objects = sorted(os.path.join(folder, name) for top in watched for folder, _, names in
                     os.walk(top) for name in names if name.endswith(".o"))
    check(objects, f"no object of a test or benchmark target under {watched}")
    taken, saved = objects[0], tempfile.mktemp(prefix="commands-object-")
    shutil.copy2(taken, saved)
    try:
        os.remove(taken)
        before = {os.path.join(folder, name): os.stat(os.path.join(folder, name)).st_mtime_ns
                  for top in watched for folder, _, names in os.walk(top) for name in names}
        result = subprocess.run(["./run", "package"], cwd=args.source_dir, env=env,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=600)
        check(result.returncode == 0, f"./run package: {result.returncode} "
                                      f"{result.stdout}{result.stderr}")
        check(not os.path.exists(taken), f"./run package built {taken} of a test target")
        written = sorted(f for f in before if not os.path.exists(f) or
                         os.stat(f).st_mtime_ns != before[f])
        added = sorted(os.path.join(folder, name) for top in watched
                       for folder, _, names in os.walk(top) for name in names
                       if os.path.join(folder, name) not in before)
        check(not written and not added, f"./run package wrote {(written + added)[:5]}")
        lines = result.stdout.splitlines()
        check(len(lines) >= 2 and lines[-2].startswith("Built: build/release/turtles_") and
              lines[-2].endswith(".deb"), f"./run package printed {lines[-3:]}")
        deb = lines[-2][len("Built: "):]
        check(lines[-1] == install_hint(deb), f"./run package's install line: {lines[-1]!r}")
        check(os.stat(os.path.join(args.source_dir, deb)).st_mtime_ns > max(before.values()),
              f"{deb} is older than the build")
    finally:
        shutil.move(saved, taken)


CASES = cases_of(globals())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source-dir", required=True)
    return run_case(CASES, parser, tools=TOOLS)


if __name__ == "__main__":
    sys.exit(main())
