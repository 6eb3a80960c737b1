#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Emergency reads and their maps, as a user runs them beside GNU ddrescue.

Real processes on virtual floppies served by faultfs.py (FUSE) with bad and
weak sectors, SIGKILL at each step of image and map placement (strace's
fault injection), answers typed on a terminal (pty). Every row checks the
bytes of the image and of the map (ddrescuelog reads it) against the disk.

    DISKWRIGHT_PROGRAM=build/bin/diskwright tests/cli/rescue_test.py [-v] [NAME...]
"""
import hashlib
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from userruns import (DEADLINE, PROGRAM, FaultyFolder, Terminal, disk_bytes, drive_env, fuse_available, get, put,
                      trailer)

DONE, FAILED, DONE_WITH_LOSSES, REFUSED = 0, 1, 3, 4
DISK = 737280  # 720 kB disks: half the reads of a 1440 kB one
SECTOR = 512


def bad(sector, path="/drive.img"):
    return {"path": path, "op": "read", "action": "eio", "offset": sector * SECTOR, "end": (sector + 1) * SECTOR}


def weak(sector, count, path="/drive.img"):
    return {"path": path, "op": "read", "action": "weak", "count": count, "offset": sector * SECTOR,
            "end": (sector + 1) * SECTOR}


def listed(map_path, kinds):
    """The sectors ddrescuelog lists in `map_path` with one of the statuses `kinds`."""
    p = subprocess.run(["ddrescuelog", "-b512", "-l" + kinds, map_path], stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, text=True)
    if p.returncode != 0:
        raise AssertionError("ddrescuelog refuses %s: %s" % (map_path, p.stderr))
    return [int(n) for n in p.stdout.split()]


def sector(data, n):
    return data[n * SECTOR:(n + 1) * SECTOR]


class Rescue(unittest.TestCase):
    def setUp(self):
        if not fuse_available():
            self.skipTest("no FUSE on this machine")
        if shutil.which("ddrescuelog") is None:
            self.skipTest("ddrescuelog missing (scripts/setup: gddrescue)")
        self.fs = FaultyFolder()
        self.addCleanup(self.fs.close)
        self.dir = tempfile.mkdtemp(prefix="dw-rescue-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.drive = os.path.join(self.fs.path, "drive.img")
        self.image = os.path.join(self.dir, "x.img")
        self.map = self.image + ".map"

    def insert(self, data, rules=()):
        """A disk in the drive, with bad or weak sectors."""
        put(os.path.join(self.fs.backing, "drive.img"), data)
        self.fs.set_rules(list(rules))

    def run_program(self, args, command_prefix=()):
        env = drive_env(self.dir, drive_a=self.drive)
        p = subprocess.run(list(command_prefix) + [PROGRAM] + args, cwd=self.dir, env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=DEADLINE)
        status = p.returncode if p.returncode >= 0 else 128 - p.returncode
        return status, p.stdout.decode("latin-1")

    def first_read(self, disk, lost):
        """An emergency read that loses the sectors `lost`: the image and its map."""
        self.insert(disk, [bad(s) for s in lost])
        status, out = self.run_program(["-r", "x.img", "-e", "-t", "0", "-q"])
        self.assertEqual(status, DONE_WITH_LOSSES, out)
        self.assertEqual(listed(self.map, "-?*/"), sorted(lost))
        return get(self.image), get(self.map)

    # A resume with another disk in the drive merges nothing: refused, the
    # image and the map as they were.
    def test_a_resume_with_another_disk_is_refused(self):
        disk = disk_bytes(1, DISK)
        image, old_map = self.first_read(disk, [5, 700])
        for name, other in (("another disk", disk_bytes(2, DISK)),
                            ("the same disk with another boot sector", b"\x55" * SECTOR + disk[SECTOR:])):
            with self.subTest(name):
                self.insert(other)
                status, out = self.run_program(["-r", "x.img", "-e", "--resume", "-q"])
                self.assertEqual(status, REFUSED, out)
                self.assertIn("diskwright: error: The floppy disk in A: is not the disk x.img was read from: "
                              "cylinder ", out)
                self.assertIn("Nothing was changed.", out)
                self.assertEqual(get(self.image), image)
                self.assertEqual(get(self.map), old_map)
                self.assertEqual(sorted(os.listdir(self.dir)), ["x.img", "x.img.map"])

    # The map names its image by the SHA-256 of its sector area: ddrescuelog
    # reads it all the same, and a map whose image was replaced is not used.
    def test_a_map_of_a_replaced_image_is_not_used(self):
        disk = disk_bytes(3, DISK)
        self.first_read(disk, [9])
        text = get(self.map).decode()
        self.assertIn("# sha256 of image: %s\n" % hashlib.sha256(get(self.image)[:DISK]).hexdigest(), text)
        other = disk_bytes(4, DISK)
        put(self.image, other)
        self.insert(disk)
        status, out = self.run_program(["-r", "x.img", "-e", "--resume", "-q"])
        self.assertEqual(status, REFUSED, out)
        self.assertIn("diskwright: note: x.img.map is not the map of x.img as the image is now (the image changed "
                      "after the map was written): it is not used\n", out)
        self.assertNotIn("Read only those sectors now?", out)
        self.assertEqual(get(self.image), other)

    # SIGKILL at each step of image and map placement (before each rename,
    # link, unlink and sync) never leaves an image beside a map of another
    # read: a resume afterwards either ends with the whole disk or refuses.
    def test_sigkill_at_each_step_leaves_no_image_beside_another_reads_map(self):
        if shutil.which("strace") is None:
            self.skipTest("strace missing")
        disk = disk_bytes(5, DISK)
        steps = 0
        # The earlier map as this program writes it, and as ddrescue does
        # (no line naming its image).
        for named, call in [(n, c) for n in (True, False)
                            for c in ("rename", "renameat", "renameat2", "link", "linkat", "unlink", "unlinkat",
                                      "fsync")]:
            for when in range(1, 12):
                with self.subTest(named=named, call=call, when=when):
                    for name in os.listdir(self.dir):
                        os.unlink(os.path.join(self.dir, name))
                    self.first_read(disk, [20])
                    if not named:
                        text = get(self.map).decode()
                        put(self.map, re.sub(r"# sha256 of image: .*\n", "", text).encode())
                    # The disk has aged: sector 20 reads now, 600 no longer does.
                    self.insert(disk, [bad(600)])
                    status, out = self.run_program(
                        ["-r", "x.img", "-e", "-t", "0", "--replace", "-q"],
                        ["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call,
                         "-e", "inject=%s:signal=SIGKILL:when=%d" % (call, when)])
                    if status != 128 + 9:
                        self.assertEqual(status, DONE_WITH_LOSSES, out)
                        break
                    steps += 1
                    self.insert(disk)
                    status, out = self.run_program(["-r", "x.img", "-e", "--resume", "-q"])
                    self.assertIn(status, (DONE, REFUSED), out)
                    if status == DONE:
                        self.assertEqual(get(self.image)[:DISK], disk, out)
                        self.assertEqual(listed(self.map, "-?*/"), [])
        self.assertGreaterEqual(steps, 8)

    # The map's target is checked, and given its room, before the disk is
    # read: one no map can take refuses the read with nothing changed.
    def test_a_map_target_no_map_can_take_is_refused_before_the_read(self):
        self.insert(disk_bytes(6, DISK), [bad(3)])
        long_name = "L" * 251 + ".img"  # 255 characters; the map's name would be 259
        cases = [
            ("a folder", "x.img", lambda: os.mkdir(self.map), "Unable to create x.img.map: Is a directory"),
            ("a link to nothing", "x.img", lambda: os.symlink("nowhere", self.map),
             "x.img.map is a symbolic link to a file that does not exist"),
            ("a hard-linked file", "x.img", lambda: (put(self.map, b"m"), os.link(self.map, self.map + ".other")),
             "x.img.map has other names (hard links), which a new map would leave holding the old one"),
            ("a FIFO", "x.img", lambda: os.mkfifo(self.map), "x.img.map is not a regular file, and a map cannot take its place"),
            ("a link to /dev/null", "x.img", lambda: os.symlink("/dev/null", self.map),
             "x.img.map is not a regular file, and a map cannot take its place"),
            ("a name too long", long_name, lambda: None, "Unable to create %s.map: File name too long" % long_name),
        ]
        for name, target, make, message in cases:
            with self.subTest(name):
                for entry in os.listdir(self.dir):
                    path = os.path.join(self.dir, entry)
                    shutil.rmtree(path) if os.path.isdir(path) and not os.path.islink(path) else os.unlink(path)
                make()
                before = sorted(os.listdir(self.dir))
                self.fs.set_rules([bad(3), {"path": "/drive.img", "op": "read", "action": "log"}])
                if os.path.exists(os.path.join(self.fs.control, "log")):
                    os.unlink(os.path.join(self.fs.control, "log"))
                status, out = self.run_program(["-r", target, "-e", "-q"])
                self.assertEqual(status, REFUSED, out)
                self.assertIn(message, out)
                self.assertEqual(sorted(os.listdir(self.dir)), before)
                self.assertEqual(self.fs.log(), [])

    # No room for the map: found when the map is created, before the first
    # sector is read.
    def test_no_room_for_the_map_is_found_before_the_read(self):
        disk = disk_bytes(7, DISK)
        folder = os.path.join(self.fs.path, "images")
        os.mkdir(folder)
        self.insert(disk, [bad(3), {"path": "/drive.img", "op": "read", "action": "log"},
                           # The map's file (the second new file) is full after 100 bytes.
                           {"path": "/images/.diskwright-*-1.tmp", "op": "write", "action": "full", "offset": 100}])
        env = drive_env(folder, drive_a=self.drive)
        p = subprocess.run([PROGRAM, "-r", "x.img", "-e", "-q"], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=DEADLINE)
        out = p.stdout.decode()
        self.assertEqual(p.returncode, REFUSED, out)
        self.assertIn("diskwright: error: Unable to create x.img.map: No space left on device\n", out)
        self.assertEqual(os.listdir(folder), [])
        # The drive was opened and its medium detected, nothing more.
        self.assertLessEqual(len(self.fs.log()), 2, self.fs.log())

    # A map another program created while the disk was read is never
    # removed: No keeps it, the image is kept, and the status says so.
    def test_a_map_another_program_created_is_kept(self):
        disk = disk_bytes(8, DISK)
        self.insert(disk, [bad(3), {"path": "/drive.img", "op": "read", "action": "hold", "offset": 400 * SECTOR}])
        t = Terminal(self.dir, ["-r", "x.img", "-e", "-t", "0"], drive_a=self.drive)
        self.assertTrue(self.fs.wait_held(), t.text())
        put(self.map, b"another program's file\n")
        self.fs.set_rules([bad(3)])
        self.fs.release()
        self.assertTrue(t.wait_for(b"x.img.map was created by another program while the disk was read.\r\n"
                                   b"Do you want to replace it? [y/N] "), t.text())
        t.send(b"n\n")
        status = t.finish()
        self.assertEqual(status, DONE_WITH_LOSSES, t.text())
        self.assertEqual(get(self.map), b"another program's file\n")
        image = get(self.image)
        self.assertEqual(image[:3 * SECTOR] + image[4 * SECTOR:DISK], disk[:3 * SECTOR] + disk[4 * SECTOR:])
        self.assertIn("warning: x.img is complete, but its map x.img.map could not be written", t.text())
        self.assertIn("with 1 unreadable sectors (no map)", t.text())

    # An image another program created under the same name during the read:
    # --replace answers the question as it answers the one before the read;
    # without a terminal to ask, the other program's file is kept.
    def test_an_image_another_program_created_during_the_read(self):
        disk = disk_bytes(9, DISK)
        for args, status, image in ((["--replace"], DONE, disk), ([], FAILED, b"another program's image\n")):
            with self.subTest(args=args):
                if os.path.exists(self.image):
                    os.remove(self.image)
                self.fs.rearm()
                self.insert(disk, [{"path": "/drive.img", "op": "read", "action": "hold", "offset": 400 * SECTOR}])
                env = drive_env(self.dir, drive_a=self.drive)
                p = subprocess.Popen([PROGRAM, "-r", "x.img", "-q"] + args, cwd=self.dir, env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
                self.assertTrue(self.fs.wait_held())
                put(self.image, b"another program's image\n")
                self.fs.set_rules([])
                self.fs.release()
                out = p.communicate(timeout=DEADLINE)[0].decode("latin-1")
                self.assertEqual(p.returncode, status, out)
                self.assertEqual(get(self.image)[:len(image)], image, out)

    # ddrescue leaves its image short when the last sectors are unread: a
    # resume reads them with the others its map names.
    def test_a_short_ddrescue_image_resumes(self):
        if shutil.which("ddrescue") is None:
            self.skipTest("ddrescue missing")
        disk = disk_bytes(9, DISK)
        last = DISK // SECTOR - 1
        self.insert(disk, [bad(s) for s in (7, last - 1, last)])
        p = subprocess.run(["ddrescue", "-b512", "-r0", self.drive, self.image, self.map],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=DEADLINE)
        self.assertEqual(p.returncode, 0, p.stdout)
        self.assertLess(os.path.getsize(self.image), DISK)
        self.insert(disk)
        status, out = self.run_program(["-r", "x.img", "-e", "--resume", "-q"])
        self.assertEqual(status, DONE, out)
        self.assertIn("x.img has 3 unreadable sectors from an earlier read", out)
        self.assertEqual(get(self.image), disk)
        self.assertEqual(listed(self.map, "-?*/"), [])

    # -t N reads every unreadable sector at least as often as ddrescue -r N:
    # sectors that fail their first four reads come back with -t 3, and
    # none that ddrescue -r 3 brings back is missing.
    def test_weak_sectors_come_back_as_they_do_for_ddrescue(self):
        disk = disk_bytes(10, DISK)
        weak_sectors = list(range(100, 1400, 65))[:20]
        recovered = {}
        for tool in ("ddrescue", "diskwright"):
            for name in os.listdir(self.dir):
                os.unlink(os.path.join(self.dir, name))
            self.insert(disk, [weak(s, 4) for s in weak_sectors])
            if tool == "ddrescue":
                p = subprocess.run(["ddrescue", "-b512", "-r3", self.drive, self.image, self.map],
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=DEADLINE)
                self.assertEqual(p.returncode, 0, p.stdout)
            else:
                status, out = self.run_program(["-r", "x.img", "-e", "-t", "3", "-q"])
                self.assertEqual(status, DONE, out)
            image = get(self.image).ljust(DISK, b"\0")
            recovered[tool] = {s for s in weak_sectors if sector(image, s) == sector(disk, s)}
        self.assertEqual(recovered["diskwright"], set(weak_sectors))
        self.assertLessEqual(recovered["ddrescue"], recovered["diskwright"])
    # A resume says what it did: its closing line counts the sectors it read
    # again, and its record names the operation, those sectors, the map and
    # the retries.
    def test_a_resume_names_what_it_read(self):
        disk = disk_bytes(11, DISK)
        self.first_read(disk, [5, 700])
        self.insert(disk, [bad(700)])
        log = os.path.join(self.dir, "jobs.jsonl")
        status, out = self.run_program(["-r", "x.img", "-e", "--resume", "-t", "1", "-q", "--log", log])
        self.assertEqual(status, DONE_WITH_LOSSES, out)
        # Eleven sectors to know the disk, then the two the map named.
        self.assertIn("diskwright: done: 13 sectors of a 720 kB disk read again from A: (%s) into x.img with 1 "
                      "unreadable sectors (map: x.img.map), sha256 %s\n"
                      % (self.drive, hashlib.sha256(get(self.image)[:DISK]).hexdigest()), out)
        record = json.loads(get(log).decode().splitlines()[-1])
        self.assertEqual((record["operation"], record["identity_sectors_read"], record["sectors_read_again"],
                          record["map"], record["retries"], record["unreadable_sectors"], record["exit_status"]),
                         ("resume", 11, 2, self.map, 1, 1, DONE_WITH_LOSSES))

    # A record that cannot be written whole: the part written is taken off
    # again (the file stays JSON Lines), and a read whose image took its
    # place does not claim to have left none.
    def test_a_record_that_fails_after_the_image_took_its_place(self):
        disk = disk_bytes(12, DISK)
        self.insert(disk)
        log = os.path.join(self.fs.path, "jobs.jsonl")
        first = b'{"earlier": "record"}\n'
        put(os.path.join(self.fs.backing, "jobs.jsonl"), first)
        self.fs.set_rules([{"path": "/jobs.jsonl", "op": "write", "action": "full", "offset": len(first) + 40}])
        status, out = self.run_program(["-r", "x.img", "-q", "--log", log])
        self.assertEqual(status, DONE, out)
        self.assertIn("diskwright: error: Unable to add the job record to %s: No space left on device\n" % log, out)
        self.assertEqual(get(self.image)[:DISK], disk)
        self.assertEqual(get(os.path.join(self.fs.backing, "jobs.jsonl")), first)
        self.fs.set_rules([])
        status, out = self.run_program(["-r", "y.img", "-q", "--log", log])
        self.assertEqual(status, DONE, out)
        lines = get(os.path.join(self.fs.backing, "jobs.jsonl")).decode().splitlines()
        self.assertEqual([json.loads(line).get("operation") for line in lines], [None, "read"])

    # On a block device the first pass costs a bad sector two failed
    # requests, as ddrescue's copy and trim: the failed step of the
    # read-ahead (past the page cache: no page-by-page read again) and the
    # sector's own read; every other sector is read once.
    def test_a_bad_sector_on_a_block_device_costs_no_more_requests_than_needed(self):
        if os.geteuid() != 0 or shutil.which("losetup") is None:
            self.skipTest("loop devices need root")
        disk = disk_bytes(13, DISK)
        lost = [100, 1000, 1001]
        self.insert(disk, [bad(s) for s in lost])
        p = subprocess.run(["losetup", "-f", "--show", "-r", self.drive], stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, text=True)
        if p.returncode != 0:
            self.skipTest("losetup: " + p.stderr.strip())
        loop = p.stdout.strip()
        self.addCleanup(subprocess.run, ["losetup", "-d", loop], check=False)
        # The log first: a failing request is logged before it fails.
        self.fs.set_rules([{"path": "/drive.img", "op": "read", "action": "log"}] + [bad(s) for s in lost])
        env = drive_env(self.dir, drive_a=loop)
        p = subprocess.run([PROGRAM, "-r", "x.img", "-e", "-t", "0", "-q"], cwd=self.dir, env=env,
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=DEADLINE)
        self.assertEqual(p.returncode, DONE_WITH_LOSSES, p.stdout)
        requests = [tuple(int(n) for n in line.split()[2:4]) for line in self.fs.log()]
        failed = [r for r in requests if any(r[0] < (s + 1) * SECTOR and s * SECTOR < r[0] + r[1] for s in lost)]
        # Steps of 20 sectors: 100 in the one from 100, 1000 and 1001 in the
        # one from 1000; then each bad sector alone. That is two tries each,
        # as ddrescue -r 0 gives them: -t 0 adds no retry pass here.
        self.assertEqual(sorted(failed), sorted([(100 * SECTOR, 10240), (1000 * SECTOR, 10240)] +
                                                [(s * SECTOR, SECTOR) for s in lost]))
        read = {}
        for offset, size in requests:
            if (offset, size) in failed:
                continue
            for s in range(offset // SECTOR, (offset + size) // SECTOR):
                read[s] = read.get(s, 0) + 1
        good_twice = [s for s, n in read.items() if n > 1 and not (100 <= s < 120 or 1000 <= s < 1020)]
        self.assertEqual(good_twice, [])
        image = get(self.image)
        for s in range(DISK // SECTOR):
            self.assertEqual(sector(image, s), bytes(SECTOR) if s in lost else sector(disk, s), s)


class Texts(unittest.TestCase):
    """What the program says: each text true to what happened."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="dw-texts-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.drive = os.path.join(self.dir, "driveA.img")
        put(self.drive, disk_bytes(20, DISK))

    def run_program(self, args):
        p = subprocess.run([PROGRAM] + args, cwd=self.dir, env=drive_env(self.dir, drive_a=self.drive),
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           timeout=DEADLINE)
        return p.returncode, p.stdout.decode("latin-1")

    def test_refusals_say_what_is_true(self):
        put(os.path.join(self.dir, "x.txt"), b"text")
        put(os.path.join(self.dir, "bad.imz"), b"BZh91AY&SY" + bytes(100))
        extensions = "diskwright: error: Only files with extensions IMG, IMZ and EXE can be read by Diskwright\n"
        for args, status, text in (
                (["-w", "x.txt", "-f"], REFUSED, extensions),
                (["--compare", "x.txt"], REFUSED, extensions),
                (["--info", "x.txt"], REFUSED, extensions),
                (["--info", "bad.imz"], REFUSED, "diskwright: error: The image file is damaged or incomplete\n"),
                (["--compare", "bad.imz"], REFUSED, "diskwright: error: The image file is damaged or incomplete\n")):
            with self.subTest(args=args):
                got, out = self.run_program(args)
                self.assertEqual(got, status, out)
                self.assertEqual(out, text)

    def test_names_are_escaped_on_a_terminal(self):
        name = "a\x1b[31mred.img"
        put(os.path.join(self.dir, name), disk_bytes(21, DISK) + trailer(b"plain"))
        t = Terminal(self.dir, [name], drive_a=self.drive)
        self.assertEqual(t.finish(), DONE, t.text())
        self.assertIn("a\\x1b[31mred.img: plain", t.text())
        self.assertNotIn("\x1b[31m", t.text())
        # In messages too: a name that does not open, an option that does not exist.
        for args, text in ((["-w", "c\x1b[31m.img"], "error: Unable to open c\\x1b[31m.img\r\n"),
                           (["--info", "b\x1b[31m.img"], "error: Unable to open b\\x1b[31m.img\r\n"),
                           (["--\x1b[31m"], "error: unknown option '--\\x1b[31m'\r\n")):
            with self.subTest(args=args):
                t = Terminal(self.dir, args, drive_a=self.drive)
                t.finish()
                self.assertIn(text, t.text())
                self.assertNotIn("\x1b[31m", t.text())

    def test_a_signal_at_the_resume_question_asks_nothing_more(self):
        image = os.path.join(self.dir, "x.img")
        put(image, get(self.drive))
        text = "0 + 1\n0x0 0x200 -\n0x200 0x%X +\n" % (DISK - SECTOR)
        put(image + ".map", text.encode())
        t = Terminal(self.dir, ["-r", "x.img", "-e"], drive_a=self.drive)
        self.assertTrue(t.wait_for(b"Read only that sector now? [y/N] "), t.text())
        os.kill(t.pid, signal.SIGINT)
        self.assertEqual(t.finish(), 130, t.text())
        self.assertNotIn("Do you want to replace it?", t.text())
        self.assertEqual(get(image + ".map"), text.encode())

    def test_sigterm_while_the_record_waits_for_its_reader_is_a_cancel(self):
        log = os.path.join(self.dir, "jobs.fifo")
        os.mkfifo(log)
        env = drive_env(self.dir, drive_a=self.drive)
        p = subprocess.Popen([PROGRAM, "-r", "x.img", "-q", "--log", log], cwd=self.dir, env=env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        time.sleep(0.5)
        p.send_signal(signal.SIGTERM)
        out, _ = p.communicate(timeout=DEADLINE)
        self.assertEqual(p.returncode, 143, out)
        self.assertNotIn(b"Interrupted system call", out)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "x.img")))

    def test_a_full_disk_at_the_trailer_is_named(self):
        if not fuse_available():
            self.skipTest("no FUSE on this machine")
        fs = FaultyFolder([{"path": "/.diskwright-*.tmp", "op": "write", "action": "full", "offset": DISK + 100}])
        self.addCleanup(fs.close)
        env = drive_env(fs.path, drive_a=self.drive)
        p = subprocess.run([PROGRAM, "-r", "x.img", "-q"], cwd=fs.path, env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=DEADLINE)
        out = p.stdout.decode()
        self.assertEqual(p.returncode, FAILED, out)
        self.assertEqual(out, "diskwright: error: Unable to add the description to x.img: the disk is full or the "
                              "file cannot grow\n")


if __name__ == "__main__":
    unittest.main()
