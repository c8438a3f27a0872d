#!/usr/bin/env python3
"""The web build's check of the scripts' calls (page/check_calls.py), run as the
build runs it: the site's scripts pass against the site's module; a copy of one
with a call planted of a function only the tests' module exports fails, in every
form a script calls the module, with one line that names the copy, the line and
the function; and the same copy passes against the tests' module.

Usage: check_calls_test.py CASE --check PATH --module PATH --tests-module PATH
                           --scripts SCRIPT...
       check_calls_test.py --list    (its cases, one a line)

--module is the site's programs.js, --tests-module the tests' site's; the
scripts are those the build checks.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

from harness.core import cases_of, check, run_case

# A call of NAME (without its underscore) in each form a script calls the module,
# and the kind of script that calls so: a page script, or one of the host's
# libraries linked into the module.
PLANTS = (("page", "Module._{name}();"), ("page", "Module['_{name}']();"),
          ("page", "Module.ccall('{name}', 'number', [], []);"),
          ("page", "const f = Module.cwrap('{name}', 'number', []);"),
          ("library", "_{name}();"))


def exports(module):
    with open(module) as f:
        return set(re.findall(r'Module\["_(\w+)"\]\s*=', f.read()))


def run_check(args, module, scripts):
    got = subprocess.run([sys.executable, args.check, module, *scripts], capture_output=True,
                         text=True, timeout=60)
    return got.returncode, got.stdout, got.stderr


def case_site_scripts(args):
    """The scripts the build checks call only what the site's module exports."""
    code, out, err = run_check(args, args.module, args.scripts)
    check((code, out, err) == (0, "", ""), f"the check of the site's scripts: exit code {code}, "
          f"said {out + err!r}")


def case_planted_call(args):
    """A call of each function that only the tests' module exports, planted in a copy
    of a page script and of a host library in each form: the check of the site's
    module fails on it alone; the tests' module's passes it."""
    only_tests = sorted(exports(args.tests_module) - exports(args.module))
    check(only_tests, "the tests' module exports nothing the site's does not")
    kinds = {"page": next(s for s in args.scripts if os.sep + "page" + os.sep in s),
             "library": next(s for s in args.scripts
                             if os.path.join("platform", "web") + os.sep in s)}
    for name in only_tests:
        for kind, plant in PLANTS:
            call = plant.format(name=name)
            with tempfile.TemporaryDirectory(prefix="check-calls-") as folder:
                copy = os.path.join(folder, os.path.basename(kinds[kind]))
                shutil.copy(kinds[kind], copy)
                with open(copy) as f:
                    lines = f.read().count("\n")
                with open(copy, "a") as f:
                    f.write(call + "\n")
                scripts = [copy if s == kinds[kind] else s for s in args.scripts]
                # The site's scripts as they are may fail on their own: only the
                # copy's line is this plant's.
                code, _, err = run_check(args, args.module, scripts)
                said = [line for line in err.splitlines() if line.startswith(copy + ":")]
                check(code == 1 and len(said) == 1 and
                      said[0].startswith(f"{copy}:{lines + 1}: ") and f"_{name}" in said[0],
                      f"{call} in a copy of {kinds[kind]}: exit code {code}, said {err!r}")
                code, out, err = run_check(args, args.tests_module, scripts)
                check((code, out, err) == (0, "", ""), f"{call} against the tests' module: "
                      f"exit code {code}, said {out + err!r}")


CASES = cases_of(globals())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", required=True)
    parser.add_argument("--module", required=True)
    parser.add_argument("--tests-module", required=True)
    parser.add_argument("--scripts", nargs="+", required=True)
    return run_case(CASES, parser)


if __name__ == "__main__":
    sys.exit(main())
