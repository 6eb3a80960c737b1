#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The image's file through stdio's buffer, as strace counts it: --info,
--compare and a write of an .exe (its stub scanned byte by byte for the
stream) and of an .imz make a few read and lseek calls each, never one per
byte of the stub."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from userruns import DEADLINE, PROGRAM, disk_bytes, drive_env, put, run  # noqa: E402

# A 4096-byte stdio buffer takes an .exe of 66 kB in 17 reads; bzip2 asks
# for 5000 bytes at a time.
MAX_READS = 60
MAX_SEEKS = 12


def counts(folder, args, image):
    """read and lseek calls of one run on the image's file: {name: calls},
    and its status. Only calls on the image count (strace -y names each
    descriptor's file), not the dynamic loader's reads of the libraries."""
    trace = os.path.join(folder, "strace.out")
    p = subprocess.run(["strace", "-f", "-y", "-o", trace, "-e", "trace=read,lseek", PROGRAM] + args, cwd=folder,
                       env=drive_env(folder), stdin=subprocess.DEVNULL, capture_output=True, timeout=DEADLINE)
    calls = {}
    on_image = re.compile(r"\b(read|lseek)\(\d+<[^>]*/" + re.escape(image) + r">")
    with open(trace) as f:
        for line in f:
            m = on_image.search(line)
            if m:
                calls[m.group(1)] = calls.get(m.group(1), 0) + 1
    return calls, p.returncode


@unittest.skipUnless(shutil.which("strace"), "strace missing (scripts/setup)")
class StubScan(unittest.TestCase):
    def test_exe_and_imz_jobs_make_a_bounded_number_of_calls(self):
        d = tempfile.mkdtemp(prefix="dw-calls-")
        self.addCleanup(shutil.rmtree, d)
        disk = bytes(1474560)
        put(os.path.join(d, "driveA.img"), disk)
        forms = ["x.imz"]
        if run(d, ["-r", "x.exe", "-f"]).status == 0:  # a build without the stub makes none
            forms.append("x.exe")
        self.assertEqual(run(d, ["-r", "x.imz", "-f"]).status, 0)
        for image in forms:
            put(os.path.join(d, "driveA.img"), disk_bytes(33))
            for args, status in ((["--info", image], 0), (["--compare", image], 1), (["-w", image, "-f"], 0)):
                with self.subTest(args=args):
                    calls, got = counts(d, args, image)
                    self.assertEqual(got, status)
                    self.assertLessEqual(calls.get("read", 0), MAX_READS, calls)
                    self.assertLessEqual(calls.get("lseek", 0), MAX_SEEKS, calls)
                    self.assertGreater(calls.get("read", 0), 0, calls)
            with open(os.path.join(d, "driveA.img"), "rb") as f:
                self.assertEqual(f.read(), disk, image)


if __name__ == "__main__":
    unittest.main()
