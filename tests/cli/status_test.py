#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The exit statuses of the Linux diskwright, as a literal table: each row a
command run as a user runs it, on the disk its setting names, and the status
a script sees. After every row the disk and the files hold exactly what the
status promises: nothing changed for 2 and 4, the written image for 0, no
new image after a failed or cancelled read.

    DISKWRIGHT_PROGRAM=build/bin/diskwright tests/cli/status_test.py [-v]
"""
import bz2
import fcntl
import os
import resource
import shlex
import shutil
import signal
import subprocess
import tempfile
import unittest

from userruns import DEADLINE, FaultyFolder, PROGRAM, disk_bytes, drive_env, fuse_available, get, put, trailer

# setting: what is in drive A: (default: a 1440 kB disk of its own)
#   busy       another program holds the drive
#   protected  a write-protected virtual floppy
#   odd size   a medium of no known kind
#   720        a 720 kB disk
#   bad sector a disk whose sector 100 cannot be read
#   losing     a disk that loses what is written to sector 100
#   no flush   a disk whose final flush fails
#   fsize      the run has a file size limit of 1 MiB (ulimit -f)
#   SIGINT, SIGTERM, SIGHUP: sent while the job is busy with the disk
ROWS = (
    # what                                 setting       command                          status
    ("a read done",                        "",           "/r x.img /f",                   0),
    ("a write done",                       "",           "/w disk.img /f",                0),
    ("a write verified",                   "",           "/w disk.img /f /v",             0),
    ("the description of an image",        "",           "old.img",                       0),
    ("help",                               "",           "--help",                        0),
    ("the version",                        "",           "--version",                     0),
    ("the files of a disk of no file system", "",        "--list disk.img",               0),
    ("an emergency read with losses",      "bad sector", "/r x.img /e /f",                3),
    ("no arguments",                       "",           "",                              2),
    ("no job",                             "",           "/s",                            2),
    ("a job switch without its file",      "",           "/w",                            2),
    ("a description switch without text",  "",           "/r x.img /d",                   2),
    ("a stray argument before the job",    "",           "x /w disk.img",                 2),
    ("a stray argument after the job",     "",           "/r x.img extra /d text",        2),
    ("--drive before the job, no device",  "",           "--drive /r x.img",              2),
    ("an abbreviation of two options",     "",           "--dr driveA.img /r x.img",      2),
    ("a drive named twice",                "",           "/r x.img --drive=a --drive=b",  2),
    ("--drive beside --drive-b",           "",           "/r x.img --drive driveA.img -b", 2),
    ("--wait without a job",               "",           "--wait",                        2),
    ("a read through --drive",             "",           "/r x.img /f --drive driveA.img", 0),
    ("--wait with the disk in the drive",  "",           "/r x.img /f --wait",            0),
    ("the list of drives",                 "",           "--list-drives --json",          0),
    ("--drive naming nothing",             "",           "/r x.img /f --drive none.img",  4),
    ("an extraction without its folder",   "",           "--extract disk.img",            2),
    ("an image of another kind",           "",           "/w a.txt",                      4),
    ("an extraction of no file system",    "",           "--extract disk.img --to out",   4),
    ("the files of a damaged image",       "",           "--list damaged.imz",            4),
    ("reading into another kind",          "",           "/r a.txt",                      4),
    ("an image that cannot be opened",     "",           "/w missing.img",                4),
    ("the replace question, no terminal",  "",           "/r old.img /f",                 4),
    ("the write question, no terminal",    "",           "/w disk.img",                   4),
    ("the compatible question, no terminal", "",         "/r x.img /c",                   4),
    ("a read-only image",                  "",           "/r ro.img /f",                  4),
    ("a folder of that name",              "",           "/r folder.img /f",              4),
    ("reading onto the floppy",            "",           "/r a:x.img",                    4),
    ("emergency into a compressed image",  "",           "/r x.imz /e",                   4),
    ("a busy drive",                       "busy",       "/r x.img /f",                   4),
    ("no disk in drive B:",                "",           "/r x.img /b /f",                4),
    ("a medium of no known kind",          "odd size",   "/r x.img /f",                   4),
    ("a density mismatch",                 "720",        "/w disk.img /f",                4),
    ("an image of another size",           "",           "/w short.img /f",               4),
    ("a damaged image",                    "",           "/w damaged.imz /f",             4),
    ("a write-protected disk",             "protected",  "/w disk.img /f",                4),
    ("an unreadable sector",               "bad sector", "/r x.img /f",                   1),
    ("a file size limit during a read",    "fsize",      "/r x.img /f",                   1),
    ("a file size limit during a write",   "fsize",      "/w disk.img /f",                1),
    ("a failing final flush of the disk",  "no flush",   "/w disk.img /f",                1),
    ("a verify that finds a difference",   "losing",     "/w disk.img /f /v",             1),
    ("Ctrl-C during a read",               "SIGINT",     "/r x.img /f",                   130),
    ("SIGTERM during a write",             "SIGTERM",    "/w disk.img /f",                143),
    ("SIGHUP during a read",               "SIGHUP",     "/r x.img /f",                   129),
)

DISK = 1474560
SECTOR_100 = 100 * 512


def limit_file_size():
    resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, 1 << 20))


def foreground_signals():
    for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(s, signal.SIG_DFL)


class StatusTable(unittest.TestCase):
    def folder_with_images(self):
        d = tempfile.mkdtemp(prefix="dw-status-")
        self.addCleanup(shutil.rmtree, d, True)
        self.disk, self.image = disk_bytes(41), disk_bytes(42)
        put(os.path.join(d, "driveA.img"), self.disk)
        put(os.path.join(d, "disk.img"), self.image)
        put(os.path.join(d, "old.img"), disk_bytes(43, 737280) + trailer(b"old", 9))
        put(os.path.join(d, "ro.img"), b"read only", 0o444)
        put(os.path.join(d, "a.txt"), b"text")
        put(os.path.join(d, "short.img"), self.image[:DISK - 10240])
        stream = bz2.compress(self.image, 9)
        put(os.path.join(d, "damaged.imz"), stream[:len(stream) // 2] + trailer(b"damaged"))
        os.mkdir(os.path.join(d, "folder.img"))
        return d

    def drive_for(self, d, setting):
        """Drive A: for the setting, and the FUSE folder behind it if any."""
        drive = os.path.join(d, "driveA.img")
        rules = {
            "bad sector": [{"path": "/driveA.img", "op": "read", "action": "eio", "offset": SECTOR_100,
                            "end": SECTOR_100 + 512}],
            "losing": [{"path": "/driveA.img", "op": "write", "action": "drop", "offset": SECTOR_100,
                        "end": SECTOR_100 + 512}],
            "no flush": [{"path": "/driveA.img", "op": "fsync", "action": "eio"}],
            "SIGINT": [{"path": "/driveA.img", "op": op, "action": "hold", "offset": 100 * 1024}
                       for op in ("read", "write")],
        }
        rules["SIGTERM"] = rules["SIGHUP"] = rules["SIGINT"]
        if setting == "protected":
            os.chmod(drive, 0o444)
        elif setting == "odd size":
            put(drive, self.disk[:1228800])
        elif setting == "720":
            put(drive, self.disk[:737280])
            put(os.path.join(d, "disk.img"), self.image + trailer(b"high density"))
        self.drive_before = get(drive)
        if setting not in rules:
            return drive, None
        if not fuse_available():
            self.skipTest("no FUSE on this machine")
        f = FaultyFolder(rules[setting])
        self.addCleanup(f.close)
        put(os.path.join(f.backing, "driveA.img"), self.disk)
        os.unlink(drive)
        return os.path.join(f.path, "driveA.img"), f

    def run_row(self, d, setting, command, drive, faulty):
        env = drive_env(d, drive)
        preexec = limit_file_size if setting == "fsize" else foreground_signals
        holder = None
        if setting == "busy":
            holder = open(drive, "rb")
            fcntl.flock(holder, fcntl.LOCK_EX)
        p = subprocess.Popen([PROGRAM] + shlex.split(command), cwd=d, env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, preexec_fn=preexec)
        if setting.startswith("SIG"):
            self.assertTrue(faulty.wait_held())
            p.send_signal(getattr(signal, setting))
            faulty.release()
        out, _ = p.communicate(timeout=DEADLINE)
        if holder:
            holder.close()
        disk = get(os.path.join(faulty.backing, "driveA.img")) if faulty else get(drive)
        return p.returncode, out.decode("latin-1"), disk

    def test_each_row_ends_with_its_status(self):
        for what, setting, command, status in ROWS:
            with self.subTest(what, command=command):
                d = self.folder_with_images()
                drive, faulty = self.drive_for(d, setting)
                before = {name: get(os.path.join(d, name)) for name in os.listdir(d)
                          if os.path.isfile(os.path.join(d, name))}
                got, out, disk = self.run_row(d, setting, command, drive, faulty)
                self.assertEqual(got, status, out)
                after = {name: get(os.path.join(d, name)) for name in os.listdir(d)
                         if os.path.isfile(os.path.join(d, name))}
                new = sorted(set(after) - set(before))
                if command.startswith("/r") and status in (0, 3):
                    # An emergency read writes its map beside the image.
                    self.assertEqual(new, ["x.img", "x.img.map"] if "/e" in command else ["x.img"], out)
                    self.assertEqual(after["x.img"][:DISK], self.disk[:SECTOR_100] + bytes(512) +
                                     self.disk[SECTOR_100 + 512:] if status == 3 else self.disk)
                else:
                    self.assertEqual(new, [], out)
                for name in before:
                    if name != "driveA.img":
                        self.assertEqual(after.get(name), before[name], name + "\n" + out)
                if status in (2, 4) or not command.startswith("/w"):
                    self.assertEqual(disk, self.drive_before, out)
                if status == 0 and command.startswith("/w"):
                    self.assertEqual(disk, self.image, out)


class DriveOption(unittest.TestCase):
    def test_the_drive_option_goes_before_the_variable_and_is_named(self):
        d = tempfile.mkdtemp(prefix="dw-drive-")
        self.addCleanup(shutil.rmtree, d, True)
        put(os.path.join(d, "driveA.img"), disk_bytes(51))
        other = disk_bytes(52)
        put(os.path.join(d, "other.img"), other)
        run = subprocess.run([PROGRAM, "-r", "x.img", "-c", "-f", "--drive", "other.img"], cwd=d, env=drive_env(d),
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=DEADLINE)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(get(os.path.join(d, "x.img")), other)
        self.assertIn(b"diskwright: done: 1440 kB read from A: (other.img) into x.img, sha256 ", run.stderr)


if __name__ == "__main__":
    unittest.main()
