#!/usr/bin/env python3
"""Tests of the Debian package: CPack makes it from the build tree into a scratch
folder; its control fields, files and modes are read with dpkg-deb, lintian
judges it, and the launchers of the unpacked package are run by a new player.

Usage: package_test.py CASE --build-dir DIR --cpack PATH --version V --app-id ID
       package_test.py --list    (its cases, one a line)
"""

import argparse
import glob
import gzip
import hashlib
import os
import re
import shutil
import sys
import tempfile

from harness.core import Closing, cases_of, check, run_case
from harness.installed import ICON_SIZES, Installed, check_entry, desktop_entry, first_run, run
from harness.programs import RUNTIME_FILES
from harness.x11 import WINDOW_TOOLS

TOOLS = WINDOW_TOOLS + ("xprop", "dpkg-deb", "dpkg-query", "dpkg-shlibdeps", "file", "ldd",
                        "objdump", "lintian", "desktop-file-validate")
PROGRAMS_DIR = "usr/lib/games/turtles"
LAUNCHERS = ("turtles", "turtles-setup")
HERSHEY_CREDIT = [
    "The Hershey Fonts were originally created by Dr. A. V. Hershey while working at the "
    "U. S. National Bureau of Standards.",
    "The format of the Font data in this distribution was originally created by James Hurt "
    "Cognition, Inc. 900 Technology Park Drive Billerica, MA 01821 "
    "(mit-eddie!ci-dandelion!hurt)",
]


class Package(Closing):
    """The package, made by CPack from the build tree into a scratch folder."""

    def __init__(self, args):
        self.dir = tempfile.mkdtemp(prefix="package-")
        code, out, err = run([args.cpack, "-G", "DEB", "--config",
                              os.path.join(args.build_dir, "CPackConfig.cmake"), "-B", self.dir],
                             timeout=300)
        check(code == 0, f"cpack failed: {out}{err}")
        debs = glob.glob(os.path.join(self.dir, "*.deb"))
        check(len(debs) == 1, f"cpack made {debs}")
        self.deb = debs[0]

    def dpkg_deb(self, *options):
        code, out, err = run(["dpkg-deb", *options, self.deb])
        check(code == 0, f"dpkg-deb {' '.join(options)}: {err}")
        return out

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


class Unpacked(Installed):
    """The package's files unpacked with dpkg-deb -x into a scratch folder, as the
    launchers and the programs lie once it is installed, but moved."""

    launchers, data = "games", "lib/games/turtles"

    def __init__(self, package):
        self.destdir = tempfile.mkdtemp(prefix="unpacked-")
        self.root = os.path.join(self.destdir, "usr")
        code, _, err = run(["dpkg-deb", "-x", package.deb, self.destdir])
        check(code == 0, f"dpkg-deb -x: {err}")


def control_fields(text):
    """The fields of a control file: {name: value}, continuation lines kept."""
    fields, name = {}, None
    for line in text.splitlines():
        if line.startswith(" ") and name:
            fields[name] += "\n" + line[1:]
        else:
            name, _, value = line.partition(":")
            fields[name] = value.strip()
    return fields


def expected_files(app):
    """Every file of the package, with its mode."""
    files = {f"usr/games/{name}": 0o755 for name in LAUNCHERS}
    files.update({f"{PROGRAMS_DIR}/{name}": 0o755 for name in ("turtles", "setup")})
    files.update({f"{PROGRAMS_DIR}/{name}": 0o644 for name in RUNTIME_FILES})
    plain = [f"usr/share/applications/{app}.desktop", f"usr/share/applications/{app}.Setup.desktop",
             f"usr/share/metainfo/{app}.metainfo.xml",
             f"usr/share/icons/hicolor/scalable/apps/{app}.svg",
             *(f"usr/share/icons/hicolor/{n}x{n}/apps/{app}.png" for n in ICON_SIZES),
             *(f"usr/share/man/man6/{name}.6.gz" for name in LAUNCHERS),
             "usr/share/doc/turtles/copyright", "usr/share/doc/turtles/changelog.gz"]
    files.update({f: 0o644 for f in plain})
    return files


def library_packages(programs):
    """The packages of the shared libraries the programs name, found with dpkg: what
    Depends is to be made of."""
    packages = set()
    for program in programs:
        needed = re.findall(r"NEEDED\s+(\S+)", run(["objdump", "-p", program])[1])
        found = dict(re.findall(r"^\s*(\S+) => (\S+)", run(["ldd", program])[1], re.M))
        for soname in needed:
            check(soname in found, f"ldd does not find {soname} of {program}")
            path = found[soname]
            # With /usr merged, dpkg may know the library by the other of its two paths.
            other = path[4:] if path.startswith("/usr/") else "/usr" + path
            owners = [run(["dpkg-query", "-S", p])[1] for p in (path, other)]
            owner = next((o.split(":")[0] for o in owners if o), None)
            check(owner, f"no package has {path}")
            packages.add(owner)
    return packages


# ---------------------------------------------------------------------------


def case_contents(args):
    """The package's name, control fields and Depends worked out from the programs'
    libraries; its exact files with their modes, owned by root; stripped programs; the
    md5sums of every file; the copyright with the fonts' credits; the manual pages
    and the entries that start the launchers in /usr/games."""
    arch = run(["dpkg", "--print-architecture"])[1].strip()
    with Package(args) as pkg, Unpacked(pkg) as unpacked:
        name = os.path.basename(pkg.deb)
        check(name == f"turtles_{args.version}_{arch}.deb", f"the package is named {name}")

        fields = control_fields(pkg.dpkg_deb("-f"))
        for field, value in [("Package", "turtles"), ("Version", args.version),
                             ("Architecture", arch), ("Section", "games"),
                             ("Priority", "optional")]:
            check(fields.get(field) == value, f"{field}: {fields.get(field)}, not {value}")
        check(re.fullmatch(r"[^<>]+ <[^@<>\s]+@[^@<>\s]+>", fields.get("Maintainer", "")),
              f"Maintainer: {fields.get('Maintainer')}")
        summary = fields.get("Description", "").split("\n")[0]
        check(summary == "hot-seat time-trial turtle race for one to four players",
              f"Description: {summary}")
        depends = {}
        for item in fields.get("Depends", "").split(","):
            m = re.fullmatch(r"\s*([a-z0-9.+-]+)(?: \((>= [^)]+)\))?\s*", item)
            check(m, f"Depends: an item {item!r}")
            depends[m.group(1)] = m.group(2)
        programs = [unpacked.path("lib", "games", "turtles", p) for p in ("turtles", "setup")]
        libraries = library_packages(programs)
        check(set(depends) == libraries and "libsdl2-2.0-0" in libraries,
              f"Depends names {sorted(depends)}, the programs' libraries are in "
              f"{sorted(libraries)}")
        # dpkg-shlibdeps gives the lowest version from each library's symbols.
        check(depends["libsdl2-2.0-0"], f"Depends: {depends}")

        listed = {}
        for line in pkg.dpkg_deb("-c").splitlines():
            mode, owner, _, _, _, path = line.split(None, 5)
            path = path[2:] if path.startswith("./") else path
            check(owner == "root/root", f"{path} is owned by {owner}")
            listed[path.rstrip("/")] = mode
        dirs = {p for p, mode in listed.items() if mode.startswith("d")}
        files = {p: mode for p, mode in listed.items() if p not in dirs}
        expected = expected_files(args.app_id)
        check(set(files) == set(expected), f"files: extra {sorted(set(files) - set(expected))}, "
                                           f"missing {sorted(set(expected) - set(files))}")
        for path, mode in files.items():
            want = "-rwxr-xr-x" if expected[path] == 0o755 else "-rw-r--r--"
            check(mode == want, f"{path} is {mode}, not {want}")
        parents = {os.path.dirname(p) for p in listed} - {""}
        check(dirs == parents, f"folders without files: {sorted(dirs - parents)}")
        check(all(listed[d] == "drwxr-xr-x" for d in dirs),
              f"folders not 0755: {sorted(d for d in dirs if listed[d] != 'drwxr-xr-x')}")

        for program in programs:
            described = run(["file", "-b", program])[1]
            check("ELF" in described and ", stripped" in described,
                  f"{program}: {described.strip()}")

        control = tempfile.mkdtemp(prefix="control-", dir=unpacked.destdir)
        run(["dpkg-deb", "-e", pkg.deb, control])
        with open(os.path.join(control, "md5sums")) as f:
            sums = {path: digest for digest, path in (line.split(None, 1) for line in
                                                      f.read().splitlines())}
        check(set(sums) == set(expected), f"md5sums lists {sorted(sums)}")
        for path, digest in sums.items():
            with open(os.path.join(unpacked.destdir, path), "rb") as f:
                check(hashlib.md5(f.read()).hexdigest() == digest, f"md5sums is wrong for {path}")

        with open(unpacked.path("share", "doc", "turtles", "copyright")) as f:
            copyright_text = f.read()
        check(copyright_text.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"),
            "the copyright file is not in the machine-readable format")
        flat = " ".join(copyright_text.replace("-\n", "-").split())
        for credit in HERSHEY_CREDIT:
            check(credit in flat, f"the copyright file lacks the credit {credit!r}")
        check("All console fonts are public domain by nature." in flat,
              "the copyright file lacks the console font's public-domain note")
        for path in ("lcom.chr", "trip.chr", "turtles", "setup"):
            check(re.search(rf"^Files:.* {PROGRAMS_DIR}/{path}\b", copyright_text, re.M),
                  f"the copyright file has no Files entry for {path}")

        with gzip.open(unpacked.path("share", "doc", "turtles", "changelog.gz"), "rt") as f:
            first = f.readline()
        check(first.startswith(f"turtles ({args.version}) "), f"changelog begins {first!r}")
        for name in LAUNCHERS:
            with gzip.open(unpacked.path("share", "man", "man6", f"{name}.6.gz"), "rt") as f:
                page = f.read()
            roff = name.replace("-", "\\-")
            check(page.startswith(f".TH {roff.upper()} 6 ") and f".SH NAME\n{roff} \\- " in page,
                  f"the manual page of {name} begins {page[:60]!r}")
            check_page_options(name, page, unpacked.launcher(name))

        for entry, launcher in [(args.app_id, "turtles"), (args.app_id + ".Setup",
                                                           "turtles-setup")]:
            path = unpacked.path("share", "applications", entry + ".desktop")
            check_entry(path, args.app_id)
            exec_line = desktop_entry(path)["Exec"]
            check(exec_line == f"/usr/games/{launcher} --keep-text-screen",
                  f"{entry}: Exec={exec_line}")


def check_page_options(name, page, launcher):
    """The manual page's SYNOPSIS names, and its OPTIONS describe, the options that the
    launcher's own --help lists."""
    code, out, err = run([launcher, "--help"])
    check(code == 0 and err == "", f"{name} --help: {(code, out, err)}")
    listed = re.findall(r"^  (--[a-z-]+) ", out, re.M)
    check(listed, f"{name} --help lists no option: {out!r}")
    sections = dict(re.findall(r"^\.SH (.+)\n((?:(?!\.SH ).*\n)*)", page, re.M))
    plain = {title: text.replace("\\-", "-") for title, text in sections.items()}
    # An option's tag: the option alone in bold, or in bold with its argument.
    described = re.findall(r"^\.TP\n\.BI? (\S+)(?:$| )", plain.get("OPTIONS", ""), re.M)
    check(described == listed, f"the manual page of {name} describes the options {described}, "
                               f"its --help lists {listed}")
    missing = [o for o in listed if not re.search(rf"^\.R?B .*{re.escape(o)}\b", plain["SYNOPSIS"], re.M)]
    check(not missing, f"the manual page of {name} has no {missing} in its SYNOPSIS")


def case_lintian(args):
    """lintian finds neither errors nor warnings."""
    with Package(args) as pkg:
        command = ["lintian", "--fail-on", "error,warning"]
        if os.geteuid() == 0:
            command.append("--allow-root")  # the tests may run as root, as in a container
        code, out, err = run([*command, pkg.deb], timeout=300)
        check(code == 0, f"lintian, exit code {code}:\n{out}{err}")


def case_first_run(args):
    """The launchers of the unpacked package, run by a new player: setup first, then
    the game, then Exit; then straight to the game."""
    with Package(args) as pkg, Unpacked(pkg) as unpacked:
        first_run(unpacked)


CASES = cases_of(globals())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--app-id", required=True)
    return run_case(CASES, parser, lambda args: setattr(args, "build_dir",
                                                         os.path.abspath(args.build_dir)),
                    TOOLS)


if __name__ == "__main__":
    sys.exit(main())
