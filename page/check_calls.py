#!/usr/bin/env python3
"""The site's scripts call only what the site's own module exports.

Usage: check_calls.py MODULE SCRIPT...

MODULE is the module's script as the build made it (the site's programs.js);
each SCRIPT one the site runs beside it or that is linked into it. The tests'
module exports more than the site's, for the tests' own looks at a program
(tests/web/composed.h): a page script that called one of those would pass every
browser test on the tests' site, and fail in the site. So each call of the
module in a script must name a function the module exports (Module["_NAME"]= in
it): Module._NAME or Module['_NAME'], Module.ccall or cwrap of 'NAME', and a
bare _web_NAME, which the host's libraries call so and which may also be one of
their own functions that the module holds (function _web_NAME). Comments call
nothing.

Prints FILE:LINE: CALL for each call of anything else, and ends with 1; with 0
when there is none.
"""

import re
import sys

EXPORT = re.compile(r"""Module\["(_\w+)"\]\s*=""")
LIBRARY_FUNCTION = re.compile(r"\bfunction\s+(_\w+)\s*\(")
# (pattern, whether a library function of the module answers it too)
CALLS = ((re.compile(r"\bModule\s*\.\s*(_\w+)"), False),
         (re.compile(r"""\bModule\s*\[\s*['"](_\w+)['"]\s*\]"""), False),
         (re.compile(r"""\b(?:ccall|cwrap)\s*\(\s*['"](\w+)['"]"""), False),
         (re.compile(r"""(?<![\w.$'"])(_web_\w+)"""), True))
# A block comment, or a line comment from the start of a line or after a blank
# (not the // of an address in a string).
COMMENT = re.compile(r"/\*.*?\*/|(?:^|(?<=\s))//[^\n]*", re.S | re.M)


def uncommented(text):
    """The text with its comments blanked, each line where it was."""
    return COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), text)


def wrong_calls(module_text, script, text):
    """The lines "SCRIPT:LINE: CALL" of the script's calls that the module does not
    answer."""
    exports = set(EXPORT.findall(module_text))
    library = exports | set(LIBRARY_FUNCTION.findall(module_text))
    wrong = []
    for number, line in enumerate(uncommented(text).split("\n"), 1):
        for pattern, own_too in CALLS:
            for found in pattern.finditer(line):
                name = found.group(1) if found.group(1).startswith("_") else "_" + found.group(1)
                if name not in (library if own_too else exports):
                    wrong.append(f"{script}:{number}: {found.group(0)}: the module "
                                 f"exports no {name}")
    return wrong


def main(argv):
    if len(argv) < 2:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    with open(argv[0]) as f:
        module_text = f.read()
    wrong = []
    for script in argv[1:]:
        with open(script) as f:
            wrong += wrong_calls(module_text, script, f.read())
    for line in wrong:
        print(line, file=sys.stderr)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
