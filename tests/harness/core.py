"""Failures, waiting, the tools a script needs and its command line."""

import argparse
import shutil
import subprocess
import sys
import time
import traceback

CONVERT = "/usr/bin/convert"  # ImageMagick itself, whatever else is on the PATH
# The outside programs the test scripts run, each with the Debian package that has
# it (scripts/deps.sh installs them all). ImageMagick reads SVG through rsvg-convert.
TOOL_PACKAGES = {
    "Xvfb": "xvfb", "xdotool": "xdotool", "xwd": "x11-apps", "xwininfo": "x11-utils",
    "xprop": "x11-utils", CONVERT: "imagemagick", "rsvg-convert": "librsvg2-bin",
    "desktop-file-validate": "desktop-file-utils", "appstreamcli": "appstream",
    "dpkg-deb": "dpkg", "dpkg-query": "dpkg", "dpkg-shlibdeps": "dpkg-dev", "file": "file",
    "ldd": "libc-bin", "objdump": "binutils", "lintian": "lintian", "setpriv": "util-linux",
}


class Failure(Exception):
    pass


# The exit code of a case that could not run here (CTest's SKIP_RETURN_CODE).
SKIP_CODE = 77


class Skipped(Exception):
    """A case that cannot run here, with the reason: reported as skipped."""


class Closing:
    """What a test holds and must give back however it ends: a process, a server, a
    scratch folder. close() gives it back; a with block closes it at the block's end,
    and a failure of the close after the block failed is dropped, so that the block's
    own is the one reported."""

    def close(self):
        raise NotImplementedError

    def __enter__(self):
        return self

    def __exit__(self, kind, *exc):
        try:
            self.close()
        except Failure:
            if kind is None:
                raise


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(predicate, timeout, what):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.02)
    raise Failure(f"timed out after {timeout} s waiting for {what}")


def stop(proc):
    """Ends a process started for a test: SIGTERM, then SIGKILL after 10 s."""
    proc.terminate()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def close_browser(proc, ask):
    """Ends a browser started for a test. Asked to close first (ask(): its protocol's
    close command), a browser writes what it keeps in its profile before it ends;
    ended by a signal, it can still be writing there while the profile is removed,
    and the profile would stay behind. One that does not end within 10 s is stopped."""
    if ask is not None and proc.poll() is None:
        try:
            ask()
        except Failure:
            pass  # it may close its channel before it answers
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass
    stop(proc)


def require_tools(tools):
    """Ends the script with exit code 1 and one line naming the Debian packages to
    install when any of the tools is not there, before a case trips over it."""
    missing = [t for t in tools if shutil.which(t) is None]
    if not missing:
        return
    packages = sorted({TOOL_PACKAGES[t] for t in missing})
    print(f"missing tool{'s' if len(missing) > 1 else ''} {', '.join(missing)}: install the "
          f"Debian package{'s' if len(packages) > 1 else ''} {' '.join(packages)}",
          file=sys.stderr)
    sys.exit(1)


def cases_of(namespace):
    """The case_NAME functions of a script's globals, by NAME, in the order the
    script defines them."""
    return {name[5:]: fn for name, fn in namespace.items() if name.startswith("case_")}


class _ListCases(argparse.Action):
    """--list: the script's case names, one a line. CMake registers one test a
    case from it, so it answers before any other argument is looked at and
    needs none of the tools."""

    def __init__(self, option_strings, dest, cases, **kwargs):
        super().__init__(option_strings, dest, nargs=0, default=argparse.SUPPRESS, **kwargs)
        self.cases = cases

    def __call__(self, parser, namespace, values, option_string=None):
        print("\n".join(self.cases))
        parser.exit()


def run_case(cases, parser, prepare=None, tools=(), trace=False):
    """The entry of a test script: the case named first on the command line, run with
    the parsed arguments once the tools are there; 0 when it passes, 1 with the
    failure on standard error (after its traceback, with trace)."""
    parser.add_argument("--list", action=_ListCases, cases=list(cases),
                        help="print the names of the cases, one a line, and end")
    parser.add_argument("case", choices=sorted(cases))
    args = parser.parse_args()
    require_tools(tools)
    if prepare:
        prepare(args)
    try:
        cases[args.case](args)
    except Skipped as reason:
        print(f"SKIP {args.case}: {reason}")
        return SKIP_CODE
    except Failure as failure:
        if trace:
            traceback.print_exc()
        print(f"FAIL {args.case}: {failure}", file=sys.stderr)
        return 1
    print(f"ok {args.case}")
    return 0
