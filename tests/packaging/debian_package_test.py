"""The Debian packages as `cpack -G DEB` makes them from the build: their names, their files
(deb_contents.txt), their fields and dependencies, stripped binaries, the copyright, and
lintian: no error, no hardening tag even among the pedantic and informational ones, and no
warning but those docs/packaging.md lists with their reasons (and each one listed still
occurs, so the list stays true).

debian_package_test.py BUILD_DIR SOURCE_DIR WORK_DIR"""

import fnmatch
import gzip
import pathlib
import re
import shutil
import subprocess
import sys
import unittest

BUILD, SOURCE, WORK = (pathlib.Path(argument) for argument in sys.argv[1:4])
VERSION = "2.0.0"
PACKAGES = ["clausemill", "libclausemill-dev", "python3-clausemill"]


def run(*command, **options):
    return subprocess.run(command, capture_output=True, text=True, check=True, **options).stdout


def expected_contents():
    """{package: [patterns]} from deb_contents.txt."""
    contents, package = {}, None
    for line in (SOURCE / "tests/packaging/deb_contents.txt").read_text().splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        if line.startswith("["):
            package = line.strip("[]")
            contents[package] = []
        else:
            contents[package].append(line)
    return contents


def accepted_warnings():
    """The lintian tags docs/packaging.md accepts: `tag` in the first cell of its table rows
    under the heading that names lintian's warnings."""
    text = (SOURCE / "docs/packaging.md").read_text()
    section = re.search(r"^#+ Lintian warnings that stay\n(.*?)(?=^#|\Z)", text, re.M | re.S)
    if section is None:
        raise AssertionError("docs/packaging.md has no 'Lintian warnings that stay' section")
    return set(re.findall(r"^\|\s*`([a-z0-9.+-]+)`", section.group(1), re.M))


class DebianPackages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(WORK, ignore_errors=True)
        WORK.mkdir(parents=True)
        run("cpack", "-G", "DEB", "-B", str(WORK), "--config", str(BUILD / "CPackConfig.cmake"),
            cwd=BUILD)
        arch = run("dpkg", "--print-architecture").strip()
        cls.debs = {name: WORK / f"{name}_{VERSION}_{arch}.deb" for name in PACKAGES}
        cls.unpacked = {}
        for name, deb in cls.debs.items():
            if deb.exists():
                folder = WORK / "unpacked" / name
                folder.mkdir(parents=True)
                run("dpkg-deb", "-x", str(deb), str(folder))
                cls.unpacked[name] = folder

    def field(self, name, field):
        return run("dpkg-deb", "-f", str(self.debs[name]), field).strip()

    def files(self, name):
        listing = run("dpkg-deb", "-c", str(self.debs[name]))
        paths = [line.split()[-1] for line in listing.splitlines()]
        return sorted(path.removeprefix("./") for path in paths if not path.endswith("/"))

    def test_package_files_are_named_as_debian_names_them(self):
        made = sorted(path.name for path in WORK.glob("*.deb"))
        self.assertEqual(made, sorted(deb.name for deb in self.debs.values()))

    def test_contents(self):
        for name, patterns in expected_contents().items():
            with self.subTest(name):
                files = self.files(name)
                unmatched = [p for p in patterns if not fnmatch.filter(files, p)]
                unexpected = [f for f in files if not any(fnmatch.fnmatch(f, p) for p in patterns)]
                self.assertEqual((unmatched, unexpected), ([], []))

    def test_fields(self):
        for name in PACKAGES:
            with self.subTest(name):
                self.assertEqual(self.field(name, "Version"), VERSION)
                self.assertEqual(self.field(name, "Maintainer"),
                                 "The Clausemill developers <developers@clausemill.example.org>")
                self.assertTrue(self.field(name, "Homepage").startswith("https://"))
                synopsis = self.field(name, "Description").splitlines()[0]
                self.assertNotIn("built using CMake", synopsis)

    def test_dependencies_come_from_the_binaries(self):
        window = self.field("clausemill", "Depends")
        for library in ("libc6", "libstdc++6", "libqt6widgets6"):
            self.assertIn(library, window)
        python = self.field("python3-clausemill", "Depends")
        self.assertIn("libstdc++6", python)
        self.assertRegex(python, r"python3 \(>= 3\.\d+~\), python3 \(<< 3\.\d+\)")
        # The library package holds only static archives: no run-time dependency.
        self.assertEqual(self.field("libclausemill-dev", "Depends"), "")

    def test_binaries_stripped(self):
        for name, folder in self.unpacked.items():
            for path in folder.rglob("*"):
                if not path.is_file() or path.read_bytes()[:4] not in (b"\x7fELF", b"!<ar"):
                    continue
                with self.subTest(str(path.relative_to(folder))):
                    sections = run("objdump", "-h", str(path))
                    self.assertNotIn(".debug_info", sections)
                    if path.suffix != ".a":
                        self.assertNotIn(".symtab", run("readelf", "-S", str(path)))

    def test_copyright_names_the_licence(self):
        licence = (SOURCE / "LICENSE").read_text()
        for name, folder in self.unpacked.items():
            with self.subTest(name):
                copyright_file = (folder / "usr/share/doc" / name / "copyright").read_text()
                self.assertIn("License: MIT", copyright_file)
                # Every line of the licence's terms, as Debian indents them.
                for line in licence.splitlines()[4:]:
                    self.assertIn(" " + line if line else " .", copyright_file)
                changelog = gzip.decompress((folder / "usr/share/doc" / name / "changelog.gz")
                                            .read_bytes()).decode()
                self.assertTrue(changelog.startswith(f"{name} ({VERSION}) "))

    def test_lintian(self):
        # With the pedantic and informational tags too: no hardening tag of any kind (the
        # binaries and the module are built with full RELRO and the checked functions).
        output = subprocess.run(["lintian", "--pedantic", "--display-info", "--tag-display-limit",
                                 "0", *map(str, self.debs.values())],
                                capture_output=True, text=True, check=False)
        said = output.stdout + output.stderr
        tags = re.findall(r"^([EWIP]): [^:]+: ([a-z0-9.+-]+)", said, re.M)
        self.assertEqual([tag for kind, tag in tags if kind == "E"], [], said)
        self.assertEqual([tag for kind, tag in tags if tag.startswith("hardening-")], [], said)
        # The package's overrides (cmake/clausemill.lintian-overrides) are each still needed.
        self.assertNotIn("unused-override", [tag for kind, tag in tags], said)
        warnings = {tag for kind, tag in tags if kind == "W"}
        accepted = accepted_warnings()
        self.assertEqual(warnings - accepted, set(), "warnings docs/packaging.md does not list")
        self.assertEqual(accepted - warnings, set(), "docs/packaging.md lists warnings gone")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
