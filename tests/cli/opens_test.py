#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The image a command reads is opened once: strace counts the opens of
the image's file while --info, the description, a write (with its verify)
and a compare run on a virtual floppy, and each run does what it should
(the disk written holds the image; the compare finds them equal).

    DISKWRIGHT_PROGRAM=build/bin/diskwright tests/cli/opens_test.py [-v]
"""
import bz2
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from userruns import DEADLINE, PROGRAM, disk_bytes, drive_env, get, put, trailer  # noqa: E402

OPEN = re.compile(r'\b(?:openat|open)\((?:AT_FDCWD, )?"((?:[^"\\]|\\.)*)"')

ROWS = (
    # command                     image      status
    (["--info", "x.imz"],          "x.imz",   0),
    (["--info", "--json", "x.img"], "x.img",  0),
    (["x.imz"],                    "x.imz",   0),
    (["-w", "x.imz", "-f"],        "x.imz",   0),
    (["-w", "x.img", "-f"],        "x.img",   0),
    (["--compare", "x.imz"],       "x.imz",   0),
)


class Opens(unittest.TestCase):
    def test_each_command_opens_its_image_once(self):
        for args, image, status in ROWS:
            with self.subTest(" ".join(args)):
                d = tempfile.mkdtemp(prefix="dw-opens-")
                self.addCleanup(shutil.rmtree, d, True)
                area = disk_bytes(61)
                put(os.path.join(d, "x.imz"), bz2.compress(area, 9) + trailer(b"once"))
                put(os.path.join(d, "x.img"), area + trailer(b"once"))
                # The compare's disk holds the image; the writes' disk is blank.
                put(os.path.join(d, "driveA.img"), area if args[0] == "--compare" else bytes(len(area)))
                log = os.path.join(d, "strace.log")
                p = subprocess.run(["strace", "-f", "-e", "trace=openat,open", "-o", log, PROGRAM] + args, cwd=d,
                                   env=drive_env(d), stdin=subprocess.DEVNULL, capture_output=True, timeout=DEADLINE)
                self.assertEqual(p.returncode, status, p.stderr)
                target = os.path.realpath(os.path.join(d, image))
                opened = [m.group(1) for m in OPEN.finditer(get(log).decode("latin-1"))]
                of_image = [name for name in opened if os.path.realpath(os.path.join(d, name)) == target]
                self.assertEqual(len(of_image), 1, "\n".join(opened))
                if args[0] == "-w":
                    self.assertEqual(get(os.path.join(d, "driveA.img")), area)


if __name__ == "__main__":
    unittest.main()
