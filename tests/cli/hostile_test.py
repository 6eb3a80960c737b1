#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The Linux diskwright under hostile conditions, run as a user would.

One row per case: real processes on virtual floppies, a terminal (pty)
where a question is asked, a second user (setpriv) for the permission rows,
loop devices, and a fault-injecting FUSE file system (faultfs.py) for
failing flushes and for drives that hold a job at a chosen place. Every row
compares the bytes of the disk and of the files with what they must be.

    DISKWRIGHT_PROGRAM=build/bin/diskwright tests/cli/hostile_test.py [-v] [NAME...]
"""
import fcntl
import grp
import hashlib
import os
import re
import resource
import shutil
import signal
import stat
import struct
import subprocess
import tempfile
import termios
import time
import unittest

from userruns import (DEADLINE, DISK, IS_ROOT, NOBODY_GID, NOBODY_UID, PROGRAM, FaultyFolder, Terminal,
                      can_switch_user, disk_bytes, drive_env, fuse_available, get, hold_reads, put, run, trailer)

# Exit statuses of the program.
DONE, FAILED, DONE_WITH_LOSSES, REFUSED = 0, 1, 3, 4


class Hostile(unittest.TestCase):
    def folder(self, mode=0o755):
        d = tempfile.mkdtemp(prefix="dw-hostile-")
        os.chmod(d, mode)
        self.addCleanup(shutil.rmtree, d, True)
        return d

    def faulty(self, rules=()):
        if not fuse_available():
            self.skipTest("no FUSE on this machine")
        f = FaultyFolder(rules)
        self.addCleanup(f.close)
        return f

    def loop_device(self, backing, read_only=False):
        if not IS_ROOT or shutil.which("losetup") is None:
            self.skipTest("loop devices need root")
        p = subprocess.run(["losetup", "-f", "--show"] + (["-r"] if read_only else []) + [backing],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if p.returncode != 0:
            self.skipTest("losetup: " + p.stderr.strip())
        device = p.stdout.strip()
        self.addCleanup(subprocess.run, ["losetup", "-d", device], check=False)
        return device

    def need_second_user(self):
        if not can_switch_user():
            self.skipTest("switching users needs root and setpriv")

    def assertFiles(self, folder, names):
        self.assertEqual(sorted(os.listdir(folder)), sorted(names))

    # 1. Closed standard descriptors: nothing of the program's text reaches
    # the drive or the image.
    def test_01_closed_standard_descriptors(self):
        d = self.folder()
        disk = disk_bytes(1)
        put(os.path.join(d, "driveA.img"), disk)
        r = run(d, ["/r", "x.img", "/d", "cron", "/f"], close_standard=True)
        self.assertEqual(r.status, DONE)
        self.assertEqual(get(os.path.join(d, "x.img")), disk + trailer(b"cron"))
        self.assertEqual(get(os.path.join(d, "driveA.img")), disk)
        image = disk_bytes(2)
        put(os.path.join(d, "in.img"), image)
        r = run(d, ["/w", "in.img", "/f"], close_standard=True)
        self.assertEqual(r.status, DONE)
        self.assertEqual(get(os.path.join(d, "driveA.img")), image)
        self.assertEqual(get(os.path.join(d, "in.img")), image)

    # 2. An image the user cannot read exists all the same: the replace
    # question; one the user cannot write is read only to them.
    def test_02_other_users_files(self):
        self.need_second_user()
        d = self.folder(0o777)
        put(os.path.join(d, "driveA.img"), disk_bytes(3), 0o644)
        old = b"private backup"
        for name, mode, message in (
                ("unreadable.img", 0o622, "unreadable.img already exists.\nDo you want to replace it? [y/N] no"),
                ("unwritable.img", 0o644, "unwritable.img is read only")):
            with self.subTest(name):
                put(os.path.join(d, name), old, mode)
                r = run(d, ["/r", name, "/f"], as_nobody=True)
                self.assertEqual(r.status, REFUSED, r)
                self.assertIn(message, r.errors)
                self.assertEqual(get(os.path.join(d, name)), old)
                st = os.stat(os.path.join(d, name))
                self.assertEqual((st.st_uid, stat.S_IMODE(st.st_mode)), (0, mode))
        self.assertFiles(d, ["driveA.img", "unreadable.img", "unwritable.img"])

    # 3. An image file one job uses as its drive is busy for every other job:
    # as the image to write, as the drive, as the file to read into.
    def test_03_an_image_in_use_as_a_drive(self):
        d = self.folder()
        shared = os.path.join(d, "shared.img")
        other = os.path.join(d, "other.img")
        put(shared, disk_bytes(4))
        put(other, disk_bytes(5))
        first = disk_bytes(6)
        put(os.path.join(d, "first.img"), first)
        # The first job holds shared.img as its drive while it asks.
        t = Terminal(d, ["/w", "first.img"], drive_a=shared)
        self.assertTrue(t.wait_for(b"Are you sure you want to do this? [y/N]"), t.text())
        busy = "The image file shared.img is busy: another job is using it as its floppy drive"
        r = run(d, ["/w", "shared.img", "/f"], drive_a=other)
        self.assertEqual(r.status, REFUSED, r)
        self.assertIn(busy, r.errors)
        r = run(d, ["/r", "shared.img", "/f"], drive_a=other)
        self.assertEqual(r.status, REFUSED, r)
        self.assertIn(busy, r.errors)
        t.send(b"y\n")
        self.assertEqual(t.finish(), DONE, t.text())
        self.assertEqual(get(shared), first)
        self.assertEqual(get(other), disk_bytes(5))
        # The other way round: a job writing shared.img holds it while it
        # asks; it cannot be another job's drive meanwhile.
        t = Terminal(d, ["/w", "shared.img"], drive_a=other)
        self.assertTrue(t.wait_for(b"Are you sure you want to do this? [y/N]"), t.text())
        r = run(d, ["/w", "first.img", "/f"], drive_a=shared)
        self.assertEqual(r.status, REFUSED, r)
        self.assertIn("The floppy drive A: (%s) is busy" % shared, r.errors)
        t.send(b"n\n")
        self.assertEqual(t.finish(), REFUSED, t.text())
        self.assertEqual(get(shared), first)
        self.assertEqual(get(other), disk_bytes(5))
        self.assertFiles(d, ["first.img", "other.img", "shared.img"])

    # 4. The final flush and the close of the drive and of the new image
    # are checked: a medium that did not take everything fails the job.
    def test_04_failing_flush_and_close(self):
        d = self.folder()
        image = disk_bytes(7)
        put(os.path.join(d, "in.img"), image)
        for op in ("fsync", "flush"):
            with self.subTest("drive " + op):
                f = self.faulty([{"path": "/driveA.img", "op": op, "action": "eio"}])
                put(os.path.join(f.backing, "driveA.img"), disk_bytes(8))
                r = run(d, ["/w", "in.img", "/f"], drive_a=os.path.join(f.path, "driveA.img"))
                self.assertEqual(r.status, FAILED, r)
                self.assertIn("diskwright: error: Failed to write sector on floppy disk A: (%s/driveA.img): "
                              "Input/output error (error: 5)." % f.path, r.errors)
                self.assertNotIn("done:", r.errors)
            with self.subTest("image " + op):
                f = self.faulty([{"path": "/.diskwright-*", "op": op, "action": "eio"}])
                disk = disk_bytes(9)
                put(os.path.join(d, "driveA.img"), disk)
                put(os.path.join(f.backing, "old.img"), b"old image")
                r = run(f.path, ["/r", "new.img", "/f"], drive_a=os.path.join(d, "driveA.img"))
                self.assertEqual(r.status, FAILED, r)
                self.assertIn("Failed to write image file", r.errors)
                self.assertFiles(f.backing, ["old.img"])
                self.assertEqual(get(os.path.join(d, "driveA.img")), disk)

    # 5. A virtual floppy that backs a loop device (losetup, mount -o loop)
    # is busy.
    def test_05_loop_device_backing_file_is_busy(self):
        d = self.folder()
        disk = disk_bytes(10)
        drive = os.path.join(d, "driveA.img")
        put(drive, disk)
        put(os.path.join(d, "in.img"), disk_bytes(11))
        self.loop_device(drive)
        for args in (["/w", "in.img", "/f"], ["/r", "x.img", "/f"]):
            with self.subTest(args[0]):
                r = run(d, args)
                self.assertEqual(r.status, REFUSED, r)
                self.assertIn("The floppy drive A: (%s) is busy" % drive, r.errors)
                self.assertEqual(get(drive), disk)
        # The same file by other names: the file itself is busy, not its path.
        os.link(drive, os.path.join(d, "hard.img"))
        os.symlink("driveA.img", os.path.join(d, "soft.img"))
        for name in ("hard.img", "soft.img"):
            with self.subTest(name):
                other = os.path.join(d, name)
                r = run(d, ["/r", "x.img", "/f"], drive_a=other)
                self.assertEqual(r.status, REFUSED, r)
                self.assertIn("The floppy drive A: (%s) is busy" % other, r.errors)
        self.assertFiles(d, ["driveA.img", "hard.img", "in.img", "soft.img"])

    # 6. Two reads into one new name: the later one does not silently
    # discard the other's image; asked, it keeps it.
    def test_06_two_reads_into_one_new_name(self):
        d = self.folder()
        f = self.faulty([hold_reads("/driveA.img")])
        first, second = disk_bytes(12), disk_bytes(13)
        put(os.path.join(f.backing, "driveA.img"), first)
        put(os.path.join(d, "driveB.img"), second)
        env = drive_env(d, os.path.join(f.path, "driveA.img"))
        one = subprocess.Popen([PROGRAM, "/r", "new.img", "/d", "first", "/f"], cwd=d, env=env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.assertTrue(f.wait_held())
        r = run(d, ["/r", "new.img", "/d", "second", "/f", "/b"])
        self.assertEqual(r.status, DONE, r)
        f.release()
        out, _ = one.communicate(timeout=DEADLINE)
        self.assertEqual(one.returncode, FAILED, out)
        self.assertIn(b"new.img was created by another program while the disk was read.\n"
                      b"Do you want to replace it? [y/N] no", out)
        self.assertEqual(get(os.path.join(d, "new.img")), second + trailer(b"second"))
        self.assertFiles(d, ["driveB.img", "new.img"])

    def replace_on_terminal(self, folder, name, description=b"new"):
        t = Terminal(folder, ["/r", name, "/d", description.decode(), "/f"])
        self.assertTrue(t.wait_for(b"Do you want to replace it? [y/N]"), t.text())
        t.send(b"y\n")
        self.assertEqual(t.finish(), DONE, t.text())

    # 7. A replaced image keeps its permissions, owner and ACL; a link's
    # target is replaced, not the link; a file with other hard links is
    # refused before the disk is read.
    def test_07_replacing_keeps_the_file_what_it_was(self):
        d = self.folder()
        disk = disk_bytes(14)
        put(os.path.join(d, "driveA.img"), disk)
        new = disk + trailer(b"new")
        old = os.path.join(d, "old.img")
        with self.subTest("mode and ACL"):
            put(old, b"old", 0o640)
            if shutil.which("setfacl") is None:
                self.skipTest("setfacl is missing")
            subprocess.run(["setfacl", "-m", "u:%d:rw" % NOBODY_UID, old], check=True)
            acl = subprocess.run(["getfacl", "-cnp", old], stdout=subprocess.PIPE, check=True).stdout
            self.assertIn(b"user:%d:rw-" % NOBODY_UID, acl)
            mode = os.stat(old).st_mode
            self.replace_on_terminal(d, "old.img")
            self.assertEqual(get(old), new)
            self.assertEqual(os.stat(old).st_mode, mode)
            self.assertEqual(subprocess.run(["getfacl", "-cnp", old], stdout=subprocess.PIPE).stdout, acl)
        with self.subTest("owner"):
            if not IS_ROOT:
                self.skipTest("giving a file away needs root")
            put(old, b"old", 0o604)
            os.chown(old, NOBODY_UID, NOBODY_GID)
            self.replace_on_terminal(d, "old.img")
            st = os.stat(old)
            self.assertEqual((st.st_uid, st.st_gid, stat.S_IMODE(st.st_mode)), (NOBODY_UID, NOBODY_GID, 0o604))
            self.assertEqual(get(old), new)
        with self.subTest("owner, as a user who cannot keep it"):
            # Unprivileged (where fchown to another owner fails, as it never
            # does for root): the new file is the user's, and so it must not
            # keep the set-user-ID and set-group-ID bits of another's file.
            if not can_switch_user():
                self.skipTest("needs root and setpriv to run as another user")
            shared = self.folder(0o777)
            put(os.path.join(shared, "driveA.img"), disk, 0o644)
            theirs = os.path.join(shared, "theirs.img")
            put(theirs, b"old")
            os.chmod(theirs, 0o6666)
            t = Terminal(shared, ["/r", "theirs.img", "/d", "new", "/f"], as_nobody=True)
            self.assertTrue(t.wait_for(b"Do you want to replace it? [y/N]"), t.text())
            t.send(b"y\n")
            self.assertEqual(t.finish(), DONE, t.text())
            st = os.stat(theirs)
            self.assertEqual((st.st_uid, stat.S_IMODE(st.st_mode)), (NOBODY_UID, 0o666))
            self.assertEqual(get(theirs), new)
        with self.subTest("symbolic link"):
            os.mkdir(os.path.join(d, "real"))
            target = os.path.join(d, "real", "target.img")
            put(target, b"old")
            os.symlink("real/target.img", os.path.join(d, "link.img"))
            self.replace_on_terminal(d, "link.img")
            self.assertEqual(os.readlink(os.path.join(d, "link.img")), "real/target.img")
            self.assertEqual(get(target), new)
            self.assertEqual(os.listdir(os.path.join(d, "real")), ["target.img"])
        with self.subTest("hard link"):
            put(os.path.join(d, "hard1.img"), b"old")
            os.link(os.path.join(d, "hard1.img"), os.path.join(d, "hard2.img"))
            r = run(d, ["/r", "hard1.img", "/f"])
            self.assertEqual(r.status, REFUSED, r)
            self.assertIn("hard1.img has other names (hard links), which a new image would leave holding the old "
                          "one.\nRead the disk into a name of its own.", r.errors)
            self.assertNotIn("replace it?", r.errors)
            self.assertEqual(get(os.path.join(d, "hard1.img")), b"old")
            self.assertEqual(os.stat(os.path.join(d, "hard2.img")).st_nlink, 2)
        self.assertFiles(d, ["driveA.img", "hard1.img", "hard2.img", "link.img", "old.img", "real"])

    # 8. A hangup the program inherited as ignored (nohup) stays ignored.
    def test_08_nohup_keeps_sighup_ignored(self):
        d = self.folder()
        put(os.path.join(d, "driveA.img"), disk_bytes(15))
        image = disk_bytes(16)
        put(os.path.join(d, "in.img"), image)
        t = Terminal(d, ["/w", "in.img"], preexec=lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
        self.assertTrue(t.wait_for(b"Are you sure you want to do this? [y/N]"), t.text())
        os.kill(t.pid, signal.SIGHUP)
        t.send(b"y\n")
        self.assertEqual(t.finish(), DONE, t.text())
        self.assertEqual(get(os.path.join(d, "driveA.img")), image)

    # 9. A read-only block device is a write-protected disk.
    def test_09_read_only_block_device_is_write_protected(self):
        d = self.folder()
        disk = disk_bytes(17)
        backing = os.path.join(d, "disk.bin")
        put(backing, disk)
        put(os.path.join(d, "in.img"), disk_bytes(18))
        device = self.loop_device(backing, read_only=True)
        r = run(d, ["/w", "in.img", "/f"], drive_a=device)
        self.assertEqual(r.status, REFUSED, r)
        self.assertIn("The floppy disk is write protected\n", r.errors)
        self.assertNotIn("Failed to write sector", r.errors)
        self.assertEqual(get(backing), disk)

    # A block device named with --drive is read as a floppy drive; one whose
    # medium is of no floppy's size (sysfs through libudev says so) is refused
    # with its size before anything is read.
    def test_block_devices_named_with_drive(self):
        d = self.folder()
        disk = disk_bytes(28)
        put(os.path.join(d, "disk.bin"), disk)
        device = self.loop_device(os.path.join(d, "disk.bin"))
        r = run(d, ["-r", "x.img", "-c", "-f", "--drive", device])
        self.assertEqual(r.status, DONE, r)
        self.assertEqual(get(os.path.join(d, "x.img")), disk)
        with open(os.path.join(d, "stick.bin"), "wb") as stick:
            stick.truncate(64 << 20)
        device = self.loop_device(os.path.join(d, "stick.bin"))
        r = run(d, ["-r", "y.img", "-f", "--drive", device])
        self.assertEqual(r.status, REFUSED, r)
        self.assertEqual(r.errors,
                         "diskwright: error: The medium in A: (%s) holds 67,108,864 bytes, which is the size of no "
                         "floppy disk (720, 1440 or 1680 kB): it is not a floppy drive.\n"
                         "Name the floppy drive with --drive DEVICE.\n" % device)
        self.assertFalse(os.path.exists(os.path.join(d, "y.img")))

    # --wait on a block device without a medium (a loop device of an empty
    # file, as a USB floppy drive without a disk): the job waits, says so,
    # and reads the disk once the device has one; a signal ends the wait.
    def test_wait_for_a_medium(self):
        d = self.folder()
        backing = os.path.join(d, "medium.bin")
        put(backing, b"")
        device = self.loop_device(backing)

        def waiting(name):
            p = subprocess.Popen([PROGRAM, "-r", name, "-c", "-f", "--drive", device, "--wait"], cwd=d,
                                 env=drive_env(d), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
            note = p.stderr.readline()
            self.assertEqual(note, ("diskwright: note: Waiting for a disk in A: (%s) (Ctrl-C cancels)\n"
                                    % device).encode())
            return p

        p = waiting("cancelled.img")
        p.send_signal(signal.SIGINT)
        _, errors = p.communicate(timeout=DEADLINE)
        self.assertEqual(p.returncode, 130, errors)
        self.assertFalse(os.path.exists(os.path.join(d, "cancelled.img")))
        p = waiting("x.img")
        disk = disk_bytes(29)
        put(backing, disk)
        subprocess.run(["losetup", "-c", device], check=True)
        _, errors = p.communicate(timeout=DEADLINE)
        self.assertEqual(p.returncode, DONE, errors)
        self.assertEqual(get(os.path.join(d, "x.img")), disk)

    # 12. A file size limit is a write error like any other; no temporary
    # file is left behind, even by a killed run; long names work.
    def test_12_file_size_limit_kills_and_long_names(self):
        d = self.folder()
        disk = disk_bytes(19)
        put(os.path.join(d, "driveA.img"), disk)

        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, 1 << 20))

        with self.subTest("ulimit -f on a read"):
            r = run(d, ["/r", "x.img", "/f"], preexec=limit)
            self.assertEqual(r.status, FAILED, r)
            self.assertIn("Failed to write image file\n", r.errors)
            self.assertFiles(d, ["driveA.img"])
        with self.subTest("ulimit -f on a write"):
            put(os.path.join(d, "in.img"), disk_bytes(20))
            r = run(d, ["/w", "in.img", "/f"], preexec=limit)
            os.unlink(os.path.join(d, "in.img"))
            put(os.path.join(d, "driveA.img"), disk)
            self.assertEqual(r.status, FAILED, r)
            self.assertIn("Failed to write sector on floppy disk A: (%s/driveA.img): File too large (error: 27)." % d,
                          r.errors)
        for where in ("anonymous", "named"):
            with self.subTest("names of 251 bytes, " + where):
                folder = d if where == "anonymous" else self.faulty().path
                name = "n" * 247 + ".img"
                r = run(folder, ["/r", name, "/d", "long", "/f"], drive_a=os.path.join(d, "driveA.img"))
                self.assertEqual(r.status, DONE, r)
                self.assertEqual(get(os.path.join(folder, name)), disk + trailer(b"long"))
                os.unlink(os.path.join(folder, name))

    def test_12_killed_runs_leave_no_temporary_file(self):
        d = self.folder()
        f = self.faulty([hold_reads("/driveA.img", 100 * 1024)])
        disk = disk_bytes(21)
        put(os.path.join(f.backing, "driveA.img"), disk)
        drive = os.path.join(f.path, "driveA.img")
        # On a file system with anonymous files nothing is left; on one
        # without, the next read in that folder removes what a killed run
        # left.
        for folder, left in ((d, []), (f.path, ["driveA.img", "x.img"])):
            with self.subTest(folder):
                one = subprocess.Popen([PROGRAM, "/r", "x.img", "/f"], cwd=folder, env=drive_env(folder, drive),
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
                self.assertTrue(f.wait_held())
                one.kill()
                f.release()  # the killed process ends once its read is answered
                one.wait(timeout=DEADLINE)
                f.rearm()
                names = os.listdir(folder)
                if folder == d:
                    self.assertEqual(names, [])
                    continue
                self.assertEqual(len([n for n in names if n.startswith(".diskwright-")]), 1, names)
                f.set_rules([])
                r = run(folder, ["/r", "x.img", "/f"], drive_a=drive)
                self.assertEqual(r.status, DONE, r)
                self.assertFiles(folder, left)
                self.assertEqual(get(os.path.join(folder, "x.img"))[:DISK], disk)

    # 13. Targets no image could take are refused before the first sector
    # is read, even by a user who would answer Yes.
    def test_13_hopeless_targets_before_the_first_sector(self):
        self.need_second_user()
        f = self.faulty([{"path": "/driveA.img", "op": "read", "action": "log"}])
        put(os.path.join(f.backing, "driveA.img"), disk_bytes(22), 0o644)
        drive = os.path.join(f.path, "driveA.img")
        d = self.folder(0o777)
        os.mkdir(os.path.join(d, "folder.img"))
        os.mkdir(os.path.join(d, "sticky"), 0o777)
        os.chmod(os.path.join(d, "sticky"), 0o1777)
        put(os.path.join(d, "sticky", "theirs.img"), b"theirs", 0o666)
        os.mkdir(os.path.join(d, "closed"), 0o755)
        cases = (
            ("folder.img", False, "Unable to create folder.img: Is a directory"),
            ("sticky/theirs.img", True,
             "sticky/theirs.img belongs to another user, in a folder where only a file's owner may replace it"),
            ("closed/x.img", True, "Unable to create closed/x.img: Permission denied"),
        )
        for name, as_nobody, message in cases:
            with self.subTest(name):
                t = Terminal(d, ["/r", name, "/f"], drive_a=drive, as_nobody=as_nobody)
                if t.wait_for(b"[y/N]", 10):
                    t.send(b"y\n")
                status = t.finish()
                self.assertEqual(status, REFUSED, t.text())
                self.assertIn(message, t.text().replace("\r\n", "\n"))
                self.assertEqual(f.log(), [])
        self.assertEqual(get(os.path.join(d, "sticky", "theirs.img")), b"theirs")
        self.assertEqual(os.listdir(os.path.join(d, "closed")), [])
        self.assertEqual(os.listdir(os.path.join(d, "folder.img")), [])

    # A final rename that fails (a folder took the name during the read,
    # and the user still says Yes) fails with its message and leaves no
    # temporary file.
    def test_failing_final_rename(self):
        f = self.faulty([hold_reads("/driveA.img", 100 * 1024)])
        disk = disk_bytes(24)
        put(os.path.join(f.backing, "driveA.img"), disk)
        drive = os.path.join(f.path, "driveA.img")
        for where in ("anonymous", "named"):
            with self.subTest(where):
                f.rearm()
                folder = self.folder() if where == "anonymous" else os.path.join(f.path, "out")
                if where == "named":
                    os.mkdir(folder)
                put(os.path.join(folder, "old.img"), b"old")
                t = Terminal(folder, ["/r", "old.img", "/f"], drive_a=drive)
                self.assertTrue(t.wait_for(b"Do you want to replace it? [y/N]"), t.text())
                t.send(b"y\n")
                self.assertTrue(f.wait_held())
                os.unlink(os.path.join(folder, "old.img"))
                os.mkdir(os.path.join(folder, "old.img"))
                f.release()
                self.assertTrue(t.wait_for(b"old.img was created by another program while the disk was read.\r\n"
                                           b"Do you want to replace it? [y/N]"), t.text())
                t.send(b"y\n")
                self.assertEqual(t.finish(), FAILED, t.text())
                self.assertIn("Unable to create old.img: Is a directory", t.text())
                self.assertEqual(os.listdir(folder), ["old.img"])
                self.assertEqual(os.listdir(os.path.join(folder, "old.img")), [])

    # An emergency read with more than 100 unreadable sectors lists the
    # first 100 and counts the rest.
    def test_many_unreadable_sectors(self):
        f = self.faulty([{"path": "/driveA.img", "op": "read", "action": "eio", "offset": 1000 * 512,
                          "end": 1150 * 512}])
        disk = disk_bytes(25)
        put(os.path.join(f.backing, "driveA.img"), disk)
        d = self.folder()
        r = run(d, ["/r", "rescue.img", "/e", "/c", "/f"], drive_a=os.path.join(f.path, "driveA.img"))
        self.assertEqual(r.status, DONE_WITH_LOSSES, r)

        def chs(s):
            return "%d/%d/%d" % (s // 36, s // 18 % 2, s % 18 + 1)
        listed = ", ".join(chs(s) for s in range(1000, 1100))
        self.assertIn("Unreadable sectors saved as zeros: 150 (cylinder/head/sector: %s and 50 more)\n" % listed,
                      r.errors)
        self.assertEqual(get(os.path.join(d, "rescue.img")),
                         disk[:1000 * 512] + bytes(150 * 512) + disk[1150 * 512:])

    # Device failures name the device and the system's reason; a refused
    # permission says which group may use the drive.
    def test_device_failures_name_device_and_reason(self):
        self.need_second_user()
        d = self.folder(0o777)
        drive = os.path.join(d, "driveA.img")
        put(drive, disk_bytes(26), 0o660)
        try:
            floppy = grp.getgrnam("floppy").gr_gid
        except KeyError:
            self.skipTest("no group floppy on this machine")
        os.chown(drive, 0, floppy)
        missing = os.path.join(d, "driveB.img")
        r = run(d, ["-r", "never.img", "-f"], as_nobody=True)
        self.assertEqual(r.status, REFUSED, r)
        self.assertEqual(r.errors,
                         "diskwright: error: Unable to open A: (%s): Permission denied\n"
                         "diskwright: note: %s may be used by the members of the group floppy: join it "
                         "(adduser nobody floppy) and log in again, or run diskwright as root\n" % (drive, drive))
        r = run(d, ["-r", "never.img", "-f", "-b"], as_nobody=True)
        self.assertEqual(r.status, REFUSED, r)
        self.assertEqual(r.errors, "diskwright: error: Unable to open B: (%s): No such file or directory\n" % missing)
        # A drive named with --drive, of the group a USB drive has.
        usb = os.path.join(d, "usb.img")
        put(usb, disk_bytes(27), 0o660)
        os.chown(usb, 0, grp.getgrnam("disk").gr_gid)
        r = run(d, ["-r", "never.img", "-f", "--drive", usb], as_nobody=True)
        self.assertEqual(r.status, REFUSED, r)
        self.assertEqual(r.errors,
                         "diskwright: error: Unable to open A: (%s): Permission denied\n"
                         "diskwright: note: %s may be used by the members of the group disk: join it "
                         "(adduser nobody disk) and log in again, or run diskwright as root\n" % (usb, usb))
        self.assertFalse(os.path.exists(os.path.join(d, "never.img")))

    # 10. A file system that is full exactly where the description trailer
    # begins: the image stays, without any part of a trailer, and never in
    # place of an older image.
    def test_10_full_disk_at_the_trailer(self):
        f = self.faulty([{"path": "/.diskwright-*", "op": "write", "action": "full", "offset": DISK + 512}])
        d = self.folder()
        disk = disk_bytes(30)
        put(os.path.join(d, "driveA.img"), disk)
        r = run(f.path, ["/r", "x.img", "/d", "trailer", "/f"], drive_a=os.path.join(d, "driveA.img"))
        self.assertEqual(r.status, FAILED, r)
        self.assertEqual(get(os.path.join(f.backing, "x.img")), disk)
        self.assertFiles(f.backing, ["x.img"])
        old = disk_bytes(31, 737280) + trailer(b"old", 9)
        put(os.path.join(f.backing, "x.img"), old)
        r = run(f.path, ["/r", "x.img", "/d", "trailer", "--replace"], drive_a=os.path.join(d, "driveA.img"))
        self.assertEqual(r.status, FAILED, r)
        self.assertEqual(get(os.path.join(f.backing, "x.img")), old)
        self.assertFiles(f.backing, ["x.img"])

    # 10b. A file system that fills up during the read: the message names the
    # full disk, and nothing is left behind.
    def test_10b_full_disk_during_the_read_is_named(self):
        f = self.faulty([{"path": "/.diskwright-*", "op": "write", "action": "full", "offset": 100000}])
        d = self.folder()
        put(os.path.join(d, "driveA.img"), disk_bytes(32))
        r = run(f.path, ["/r", "x.img", "/f"], drive_a=os.path.join(d, "driveA.img"))
        self.assertEqual(r.status, FAILED, r)
        self.assertIn("diskwright: error: Failed to write image file: the disk it is on is full.\n"
                      "Make room for it, or save it on another disk.\n", r.errors)
        self.assertFiles(f.backing, [])

    # 11. The verify compares the disk with the image that was written, not
    # with another file that took its name during the job.
    def test_11_verify_reads_the_image_it_wrote(self):
        f = self.faulty([{"path": "/driveA.img", "op": "write", "action": "hold", "offset": 700 * 1024}])
        put(os.path.join(f.backing, "driveA.img"), disk_bytes(27))
        d = self.folder()
        image = disk_bytes(28)
        put(os.path.join(d, "in.img"), image)
        one = subprocess.Popen([PROGRAM, "/w", "in.img", "/f", "/v"], cwd=d,
                               env=drive_env(d, os.path.join(f.path, "driveA.img")), stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.assertTrue(f.wait_held())
        put(os.path.join(d, "other.img"), disk_bytes(29))
        os.replace(os.path.join(d, "other.img"), os.path.join(d, "in.img"))
        f.release()
        out, _ = one.communicate(timeout=DEADLINE)
        self.assertEqual(one.returncode, DONE, out)
        self.assertIn(b"diskwright: done: 1440 kB written to A: (%s/driveA.img) from in.img and verified, sha256 %s\n"
                      % (f.path.encode(), hashlib.sha256(image).hexdigest().encode()), out)
        self.assertEqual(get(os.path.join(f.backing, "driveA.img")), image)

    # 14. An image's description cannot act on the terminal.
    def test_14_descriptions_escaped_on_a_terminal(self):
        d = self.folder()
        put(os.path.join(d, "driveA.img"), disk_bytes(23))
        hostile = b"\x1b[2J\x1b]0;owned\x07\xc2\x9b31mfake\\x"
        p = subprocess.run([PROGRAM.encode(), b"/r", b"d.img", b"/d", hostile, b"/f"], cwd=d,
                           env=drive_env(d), stdin=subprocess.DEVNULL, capture_output=True)
        self.assertEqual(p.returncode, DONE, p)
        t = Terminal(d, ["d.img"])
        self.assertEqual(t.finish(), DONE, t.text())
        self.assertIn(b"d.img: \\x1b[2J\\x1b]0;owned\\x07\\u009b31mfake\\\\x\r\n", t.seen)
        self.assertNotIn(b"\x1b", t.seen)
        self.assertNotIn(b"\xc2\x9b", t.seen)
        # In a pipe a script gets the text as it is, on standard output.
        p = subprocess.run([PROGRAM, "d.img"], cwd=d, env=drive_env(d), stdin=subprocess.DEVNULL,
                           capture_output=True)
        self.assertEqual((p.returncode, p.stdout, p.stderr), (DONE, b"d.img: " + hostile + b"\n", b""))



class Progress(unittest.TestCase):
    """Progress: one rewritten line on a terminal, never wider than it, with
    the time left once the pace is known; plain lines in a pipe; none with
    --quiet."""

    def test_progress_on_a_terminal_and_in_a_pipe(self):
        if not fuse_available():
            self.skipTest("no FUSE on this machine")
        d = tempfile.mkdtemp(prefix="dw-progress-")
        self.addCleanup(shutil.rmtree, d, True)
        f = FaultyFolder([hold_reads("/driveA.img", DISK // 2)])
        self.addCleanup(f.close)
        disk = disk_bytes(51)
        put(os.path.join(f.backing, "driveA.img"), disk)
        drive = os.path.join(f.path, "driveA.img")

        def narrow():
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 40, 0, 0))

        t = Terminal(d, ["-r", "x.img", "-f"], drive_a=drive, preexec=narrow)
        self.assertTrue(f.wait_held())
        # The pace is known after a second of the transfer.
        deadline = time.monotonic() + 1.2
        while time.monotonic() < deadline:
            time.sleep(0.05)
        f.release()
        self.assertEqual(t.finish(), DONE, t.text())
        shown = t.text().replace("\r\n", "\n")
        lines = [part for line in shown.split("\n") for part in line.split("\r\x1b[K")
                 if part and not part.startswith("diskwright: ")]
        self.assertTrue(lines)
        self.assertTrue(all(len(part) <= 39 for part in lines), lines)
        self.assertTrue(any(re.search(r"left$", part) for part in lines), lines)
        self.assertIn("diskwright: done: 1440 kB read from A: (%s) into x.img, sha256 %s\n"
                      % (drive, hashlib.sha256(disk).hexdigest()), shown)
        # The last state stays on its line, the closing line below it.
        self.assertIn("\r\x1b[KProgress [100%]\ndiskwright: done: ", shown)
        self.assertEqual(get(os.path.join(d, "x.img"))[:DISK], disk)
        # In a pipe: whole lines, no terminal control.
        f.set_rules([])
        r = run(d, ["-r", "y.img", "-f"], drive_a=drive)
        self.assertEqual(r.status, DONE, r)
        self.assertNotIn("\r", r.errors)
        self.assertNotIn("\x1b", r.errors)
        self.assertIn("Reading floppy (1440 kB)  Progress [100%]  1440 kB copied", r.errors)
        r = run(d, ["-r", "z.img", "-f", "--quiet"], drive_a=drive)
        self.assertEqual(r.status, DONE, r)
        self.assertEqual(r.errors, "diskwright: done: 1440 kB read from A: (%s) into z.img, sha256 %s\n"
                         % (drive, hashlib.sha256(disk).hexdigest()))


    def test_a_dumb_terminal_gets_no_control_sequences_and_a_pipe_no_bell(self):
        d = tempfile.mkdtemp(prefix="dw-dumb-")
        self.addCleanup(shutil.rmtree, d, True)
        disk = disk_bytes(52)
        put(os.path.join(d, "driveA.img"), disk)
        # TERM=dumb: the progress line is rewritten with blanks, never erased
        # with ESC [ K; the bell still sounds on a terminal.
        t = Terminal(d, ["-r", "x.img", "-f", "-s"], term="dumb")
        self.assertEqual(t.finish(), DONE, t.text())
        shown = t.text()
        self.assertNotIn("\x1b", shown)
        self.assertIn("\r", shown)
        self.assertIn("Progress [100%]", shown)
        self.assertIn("\a", shown)
        # A capable terminal erases the line.
        t = Terminal(d, ["-r", "y.img", "-f"], term="xterm")
        self.assertEqual(t.finish(), DONE, t.text())
        self.assertIn("\r\x1b[K", t.text())
        # In a pipe or a file -s writes no BEL: it is no sound there, only a byte in the log.
        r = run(d, ["-r", "z.img", "-f", "-s"])
        self.assertEqual(r.status, DONE, r)
        self.assertNotIn("\a", r.errors)
        self.assertIn("diskwright: done: 1440 kB read from A:", r.errors)


class OptionForms(unittest.TestCase):
    """Each GNU option and its slash switch give the same result: status,
    image bytes and disk bytes."""

    ROWS = (
        ("/r x.imz /d text /f", "--read x.imz --description text --force"),
        ("/r x.imz /d text /f", "-r x.imz -d text -f"),
        ("/r x.imz /d text /f", "-fdtext -rx.imz"),
        ("/r x.imz /d text /f", "--read=x.imz --description=text --force"),
        ("/r x.img /c /f", "-r x.img --compatible -f"),
        ("/r x.img /e /f", "-r x.img --emergency -f"),
        ("/r x.img /b /f", "-r x.img --drive-b -f"),
        ("/R x.img /F /S", "-r x.img -f --bell"),
        ("/w in.img /f", "--write in.img --force"),
        ("/w in.img /f /v", "-w in.img -f --verify"),
        ("/w in.img /b /f", "-w in.img -b -f"),
        ("/w in.img", "-w in.img"),  # asked, no terminal: refused
    )

    def outcome(self, command):
        d = tempfile.mkdtemp(prefix="dw-forms-")
        self.addCleanup(shutil.rmtree, d, True)
        put(os.path.join(d, "driveA.img"), disk_bytes(61))
        put(os.path.join(d, "driveB.img"), disk_bytes(62))
        put(os.path.join(d, "in.img"), disk_bytes(63))
        r = run(d, command.split())
        files = {name: get(os.path.join(d, name)) for name in sorted(os.listdir(d))}
        return r.status, files

    def test_each_option_does_what_its_switch_does(self):
        for slash, gnu in self.ROWS:
            with self.subTest(slash=slash, gnu=gnu):
                status, files = self.outcome(slash)
                self.assertEqual(status, REFUSED if slash == "/w in.img" else DONE)
                # A read adds its image; an emergency read its map too.
                made = (1 if slash.startswith("/r") or slash.startswith("/R") else 0) + (1 if "/e" in slash else 0)
                self.assertEqual(len(files), 3 + made)
                self.assertEqual(self.outcome(gnu), (status, files))


class Questions(unittest.TestCase):
    """Both questions on a terminal: only y or yes says Yes; every other
    answer leaves the disk and the files as they were."""

    ANSWERS = (("Enter", b"\n"), ("n", b"n\n"), ("no", b"no\n"), ("N", b"N\n"), ("Ctrl-D", b"\x04"),
               ("junk", b"junk\n"), ("yess", b"yess\n"), ("y after a blank", b" y\n"))
    QUESTIONS = (
        ("replace", ["/r", "old.img", "/d", "x", "/f"], b"old.img already exists.\r\nDo you want to replace it? [y/N] "),
        ("write", ["/w", "in.img"], b"This will overwrite the content of the floppy disk that is currently in the "
                                    b"drive.\r\nAre you sure you want to do this? [y/N] "),
    )

    def setUp(self):
        self.d = tempfile.mkdtemp(prefix="dw-questions-")
        self.addCleanup(shutil.rmtree, self.d, True)
        self.disk, self.image = disk_bytes(31), disk_bytes(32)
        put(os.path.join(self.d, "driveA.img"), self.disk)
        put(os.path.join(self.d, "in.img"), self.image)
        put(os.path.join(self.d, "old.img"), b"old image")

    def assertUnchanged(self, why):
        self.assertEqual(get(os.path.join(self.d, "driveA.img")), self.disk, why)
        self.assertEqual(get(os.path.join(self.d, "in.img")), self.image, why)
        self.assertEqual(get(os.path.join(self.d, "old.img")), b"old image", why)
        self.assertEqual(sorted(os.listdir(self.d)), ["driveA.img", "in.img", "old.img"], why)

    def test_every_answer_but_yes_changes_nothing(self):
        for question, args, prompt in self.QUESTIONS:
            for name, answer in self.ANSWERS:
                with self.subTest(question=question, answer=name):
                    t = Terminal(self.d, args)
                    self.assertTrue(t.wait_for(prompt), t.text())
                    t.send(answer)
                    self.assertEqual(t.finish(), REFUSED, t.text())
                    self.assertNotIn(b"done:", t.seen)
                    self.assertUnchanged(question + " " + name)

    def test_yes_and_y_say_yes(self):
        for question, args, prompt in self.QUESTIONS:
            for answer in (b"y\n", b"yes\n", b"Y\n", b"Yes\n"):
                with self.subTest(question=question, answer=answer):
                    put(os.path.join(self.d, "driveA.img"), self.disk)
                    put(os.path.join(self.d, "old.img"), b"old image")
                    t = Terminal(self.d, args)
                    self.assertTrue(t.wait_for(prompt), t.text())
                    t.send(answer)
                    self.assertEqual(t.finish(), DONE, t.text())
                    if question == "replace":
                        self.assertEqual(get(os.path.join(self.d, "old.img")), self.disk + trailer(b"x"))
                    else:
                        self.assertEqual(get(os.path.join(self.d, "driveA.img")), self.image)

    def test_replace_option_answers_the_replace_question_for_scripts(self):
        # /f keeps asking, as the Windows program does; without a terminal
        # the answer is No.
        r = run(self.d, ["/r", "old.img", "/f"])
        self.assertEqual(r.status, REFUSED, r)
        self.assertIn("Do you want to replace it? [y/N] no (standard input is not a terminal)", r.errors)
        self.assertUnchanged("/f")
        r = run(self.d, ["/r", "old.img", "/d", "script", "--replace"])
        self.assertEqual(r.status, DONE, r)
        self.assertIn("old.img already exists.\nDo you want to replace it? [y/N] yes (--replace)\n", r.errors)
        self.assertEqual(get(os.path.join(self.d, "old.img")), self.disk + trailer(b"script"))
        # A read-only image stays refused.
        os.chmod(os.path.join(self.d, "old.img"), 0o444)
        r = run(self.d, ["/r", "old.img", "--replace"])
        self.assertEqual(r.status, REFUSED, r)
        self.assertIn("old.img is read only", r.errors)
        self.assertEqual(get(os.path.join(self.d, "old.img")), self.disk + trailer(b"script"))
        # It answers no other question.
        r = run(self.d, ["/w", "in.img", "--replace"])
        self.assertEqual(r.status, REFUSED, r)
        self.assertIn("Are you sure you want to do this? [y/N] no", r.errors)
        self.assertEqual(get(os.path.join(self.d, "driveA.img")), self.disk)


if __name__ == "__main__":
    unittest.main()
