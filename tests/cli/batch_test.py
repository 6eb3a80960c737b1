#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""diskwright --batch as a user runs it: a box of virtual floppies changed
between the prompts of a terminal, answered with Enter, s and q, a second
run that goes on where the first stopped, a run killed in the middle of a
disk, drives in turn, the worst of the disks as the exit status, and a
BagIt bag checked by the RFC's rules, sha256sum -c and md5sum -c.

    DISKWRIGHT_PROGRAM=build/bin/diskwright tests/cli/batch_test.py [-v]
"""
import fcntl
import hashlib
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from userruns import DEADLINE, DISK, FaultyFolder, PROGRAM, Terminal, disk_bytes, drive_env, fuse_available, get, hold_reads, put, trailer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bagcheck  # noqa: E402

LIST = (b"# A box of four\n"
        b"D1\tTax records 1994\n"
        b"D2\tLetters to Anna\n"
        b"\n"
        b"-\n"
        b"D3\tGames\n"
        b"D4\tBackup, week 12\n")
DESCRIPTIONS = {"D1": b"Tax records 1994", "D2": b"Letters to Anna", "D3": b"Games", "D4": b"Backup, week 12"}
DISKS = {id: disk_bytes(100 + n) for n, id in enumerate(DESCRIPTIONS)}


def prompt(id, drive):
    return ("Insert disk %s (%s) into A: (%s) and press Enter (s: skip, q: stop)"
            % (id, DESCRIPTIONS[id].decode(), drive)).encode()


def sha256(data):
    return hashlib.sha256(data).hexdigest()


class BatchTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="dw-batch-")
        self.drive = os.path.join(self.folder, "driveA.img")
        self.out = os.path.join(self.folder, "out")
        put(os.path.join(self.folder, "box.txt"), LIST)
        put(self.drive, b"\0" * DISK)

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def terminal(self, extra=(), drive=None):
        self.cursor = 0
        return Terminal(self.folder, ["--batch", "box.txt", "--into", "out", "-q"] + list(extra), drive_a=drive)

    def wait_new(self, term, text):
        """Waits for `text` written after the last answer."""
        deadline = time.monotonic() + DEADLINE
        while text not in term.seen[self.cursor:]:
            left = deadline - time.monotonic()
            self.assertTrue(left > 0 and term._read(left), term.text())
        self.cursor = term.seen.index(text, self.cursor) + len(text)

    def answer(self, term, id, data, reply=b"\n", drive=None):
        """Waits for the prompt of `id`, puts `data` into the drive, answers."""
        drive = drive or self.drive
        self.wait_new(term, prompt(id, drive))
        if data is not None:
            put(drive, data)
        term.send(reply)

    def summary(self, text):
        return [line for line in text.replace("\r", "").split("\n") if line.startswith("diskwright: batch into")
                or line.split(": ")[1:2] and line.split(": ")[1] in ("with losses", "skipped", "failed", "not read")]

    def records(self):
        with open(os.path.join(self.out, "session.jsonl"), "rb") as f:
            return [json.loads(line) for line in f.read().decode().splitlines()]

    def check_images(self, ids, folder=None):
        folder = folder or self.out
        for id in ids:
            self.assertEqual(get(os.path.join(folder, id + ".img")), DISKS[id] + trailer(DESCRIPTIONS[id]), id)

    def sha256sum_c(self, folder, tool="sha256sum", manifest="manifest-sha256.txt"):
        return subprocess.run([tool, "-c", "--strict", manifest], cwd=folder, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT).returncode

    def test_a_box_on_a_terminal_and_the_run_that_goes_on(self):
        term = self.terminal()
        self.answer(term, "D1", DISKS["D1"])
        self.answer(term, "D2", DISKS["D2"])
        self.answer(term, "D3", None, b"s\n")
        self.answer(term, "D4", None, b"q\n")
        self.assertEqual(term.finish(), 0, term.text())  # q is a stop, not a failure
        self.assertEqual(self.summary(term.text()), [
            "diskwright: batch into out: 4 disks listed: 2 done, 0 with losses, 1 skipped, 0 failed, 1 not read",
            "diskwright: skipped: D3",
            "diskwright: not read: D4"])
        self.check_images(["D1", "D2"])
        self.assertEqual(sorted(os.listdir(self.out)), ["D1.img", "D2.img", "manifest-sha256.txt", "session.jsonl"])

        # The same command again: D1 and D2 are done, D3 is read, and D4
        # read with D3 still in the drive is noticed and read again.
        term = self.terminal()
        self.answer(term, "D3", DISKS["D3"])
        self.answer(term, "D4", None)
        question = ("D4 holds the same sectors as D3 (sha256 %s). Was the same disk read twice? "
                    "Yes removes D4.img and asks for its disk again [y/N]" % sha256(DISKS["D3"])).encode()
        self.wait_new(term, question)
        term.send(b"y\n")
        self.answer(term, "D4", DISKS["D4"])
        self.assertEqual(term.finish(), 0, term.text())
        text = term.text()
        self.assertIn("diskwright: note: D1 was read exactly in an earlier run: skipped", text)
        self.assertIn("diskwright: note: D2 was read exactly in an earlier run: skipped", text)
        self.assertNotIn(prompt("D1", self.drive), term.seen)
        self.assertEqual(self.summary(text), [
            "diskwright: batch into out: 4 disks listed: 4 done, 0 with losses, 0 skipped, 0 failed, 0 not read"])
        self.check_images(["D1", "D2", "D3", "D4"])
        self.assertEqual(self.sha256sum_c(self.out), 0)
        self.assertEqual(get(os.path.join(self.out, "manifest-sha256.txt")).decode(), "".join(
            "%s  %s.img\n" % (sha256(DISKS[id] + trailer(DESCRIPTIONS[id])), id) for id in ["D1", "D2", "D3", "D4"]))
        # One record a disk read, in order (the read taken back is gone), each naming its ID.
        records = self.records()
        self.assertEqual([r["id"] for r in records], ["D1", "D2", "D3", "D4"])
        for r in records:
            self.assertEqual((r["operation"], r["sha256"], r["exit_status"], r["description"]),
                             ("read", sha256(DISKS[r["id"]]), 0, DESCRIPTIONS[r["id"]].decode()))
            self.assertEqual(r["image"], os.path.join(self.out, r["id"] + ".img"))
            self.assertEqual(r["command_line"], [PROGRAM, "--batch", "box.txt", "--into", "out", "-q"])
        self.assertEqual(sorted(os.listdir(self.out)),
                         ["D1.img", "D2.img", "D3.img", "D4.img", "manifest-sha256.txt", "session.jsonl"])

    @unittest.skipUnless(fuse_available(), "needs FUSE")
    def test_killed_in_the_middle_of_disk_3(self):
        f = FaultyFolder()
        try:
            drive = os.path.join(f.path, "driveA.img")
            put(os.path.join(f.backing, "driveA.img"), b"\0" * DISK)
            term = self.terminal(drive=drive)
            self.answer(term, "D1", DISKS["D1"], drive=drive)
            self.answer(term, "D2", DISKS["D2"], drive=drive)
            self.answer(term, "D3", DISKS["D3"], b"", drive=drive)
            f.set_rules([hold_reads("/driveA.img", 700 * 1024)])
            term.send(b"\n")
            self.assertTrue(f.wait_held(), term.text())
            os.kill(term.pid, signal.SIGKILL)
            f.release()
            self.assertEqual(term.finish(), 128 + signal.SIGKILL)
            f.set_rules([])
            f.rearm()
            before = {id: os.stat(os.path.join(self.out, id + ".img")) for id in ("D1", "D2")}
            self.assertEqual(sorted(os.listdir(self.out)), ["D1.img", "D2.img", "manifest-sha256.txt", "session.jsonl"])
            self.assertEqual([r["id"] for r in self.records()], ["D1", "D2"])
            self.assertEqual(get(os.path.join(self.out, "manifest-sha256.txt")).decode(), "".join(
                "%s  %s.img\n" % (sha256(DISKS[id] + trailer(DESCRIPTIONS[id])), id) for id in ["D1", "D2"]))
            # As if a crash had also cut a record short: the next run takes it off.
            with open(os.path.join(self.out, "session.jsonl"), "ab") as s:
                s.write(b'{"time": "2026-12-30T10:00:00Z", "id": "D3", "exit_st')

            term = self.terminal(drive=drive)
            self.answer(term, "D3", DISKS["D3"], drive=drive)
            self.answer(term, "D4", DISKS["D4"], drive=drive)
            self.assertEqual(term.finish(), 0, term.text())
            self.assertIn("diskwright: warning: out/session.jsonl ended in a record cut short, which is taken off", term.text())
            self.assertNotIn(prompt("D1", drive), term.seen)
            self.assertNotIn(prompt("D2", drive), term.seen)
            for id, st in before.items():
                now = os.stat(os.path.join(self.out, id + ".img"))
                self.assertEqual((now.st_ino, now.st_mtime_ns), (st.st_ino, st.st_mtime_ns), id)
            self.check_images(["D1", "D2", "D3", "D4"])
            self.assertEqual([r["id"] for r in self.records()], ["D1", "D2", "D3", "D4"])
            self.assertEqual(self.sha256sum_c(self.out), 0)
            self.assertEqual(sorted(os.listdir(self.out)),
                             ["D1.img", "D2.img", "D3.img", "D4.img", "manifest-sha256.txt", "session.jsonl"])
        finally:
            f.close()

    def test_wait_reads_each_disk_once_it_is_changed(self):
        term = self.terminal(["--wait"])
        self.wait_new(term, prompt("D1", self.drive))
        put(self.drive + ".new", DISKS["D1"])
        os.replace(self.drive + ".new", self.drive)  # another file in the drive's place
        self.wait_new(term, prompt("D2", self.drive))
        put(self.drive, DISKS["D2"])  # the same file rewritten
        self.wait_new(term, prompt("D3", self.drive))
        term.send(b"q\n")
        self.assertEqual(term.finish(), 0, term.text())
        self.check_images(["D1", "D2"])
        self.assertEqual(self.summary(term.text()), [
            "diskwright: batch into out: 4 disks listed: 2 done, 0 with losses, 0 skipped, 0 failed, 2 not read",
            "diskwright: not read: D3 D4"])

    def test_sigterm_at_a_prompt(self):
        term = self.terminal()
        self.answer(term, "D1", DISKS["D1"])
        self.wait_new(term, prompt("D2", self.drive))
        os.kill(term.pid, signal.SIGTERM)
        self.assertEqual(term.finish(), 143, term.text())
        self.assertEqual(self.summary(term.text()), [
            "diskwright: batch into out: 4 disks listed: 1 done, 0 with losses, 0 skipped, 0 failed, 3 not read",
            "diskwright: not read: D2 D3 D4"])
        self.check_images(["D1"])

    @unittest.skipUnless(fuse_available(), "needs FUSE")
    def test_losses_left_then_resumed(self):
        f = FaultyFolder([{"path": "/driveA.img", "op": "read", "action": "eio", "offset": 100 * 512, "end": 101 * 512}])
        try:
            drive = os.path.join(f.path, "driveA.img")
            put(os.path.join(f.backing, "driveA.img"), DISKS["D1"])
            put(os.path.join(self.folder, "one.txt"), b"D1\tTax records 1994\n")
            command = [PROGRAM, "--batch", "one.txt", "--into", "out", "-q", "-e", "--drive", drive]
            runs = []
            for extra in ([], [], ["--resume"]):
                if extra:
                    f.set_rules([])
                p = subprocess.run(command + extra, cwd=self.folder, input=b"\n", stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, timeout=DEADLINE)
                runs.append((p.returncode, p.stdout.decode()))
            self.assertEqual(runs[0][0], 3, runs[0][1])
            # Again without a terminal: the resume question is answered No, the disk stays as it is.
            self.assertEqual(runs[1][0], 3, runs[1][1])
            self.assertIn("diskwright: note: D1 stays as it is, with 1 unreadable sectors (map: out/D1.img.map)", runs[1][1])
            self.assertNotIn("Insert disk", runs[1][1])
            self.assertEqual(runs[2][0], 0, runs[2][1])
            self.check_images(["D1"])
            self.assertEqual(self.sha256sum_c(self.out), 0)
            self.assertEqual([r["exit_status"] for r in self.records()], [3, 0])
        finally:
            f.close()

    def piped(self, args, answers=b"\n\n\n\n"):
        p = subprocess.run([PROGRAM] + args, cwd=self.folder, env=drive_env(self.folder), input=answers,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=DEADLINE)
        return p.returncode, p.stdout.decode()

    def test_an_image_there_before_is_asked_about(self):
        put(self.drive, DISKS["D1"])
        put(os.path.join(self.folder, "one.txt"), b"D1\tTax records 1994\n")
        os.mkdir(self.out)
        put(os.path.join(self.out, "D1.img"), b"an older image")
        status, text = self.piped(["--batch", "one.txt", "--into", "out", "-q"])
        self.assertEqual(status, 4, text)
        self.assertIn("diskwright: out/D1.img already exists.\nDo you want to replace it? [y/N] no "
                      "(standard input is not a terminal)", text)
        self.assertEqual(get(os.path.join(self.out, "D1.img")), b"an older image")
        self.assertEqual(text.splitlines()[-1], "diskwright: failed: D1")
        status, text = self.piped(["--batch", "one.txt", "--into", "out", "-q", "--replace"])
        self.assertEqual(status, 0, text)
        self.check_images(["D1"])

    def test_a_second_batch_into_the_folder_and_a_list_with_faults(self):
        os.mkdir(self.out)
        with open(os.path.join(self.out, "session.jsonl"), "wb") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            status, text = self.piped(["--batch", "box.txt", "--into", "out", "-q"])
        self.assertEqual((status, text), (4, "diskwright: error: out is in use by another batch\n"))
        put(os.path.join(self.folder, "bad.txt"), b"D1\tTax\nD 2\tLetters\nd1\tcopy\n")
        status, text = self.piped(["--batch", "bad.txt", "--into", "new", "-q"])
        self.assertEqual((status, text), (4, "diskwright: error: bad.txt:2: the ID 'D 2' holds a space (the ID and "
                                             "the description are separated by a tab)\n"
                                             "diskwright: error: bad.txt:3: the ID 'd1' is already on line 1\n"))
        self.assertFalse(os.path.exists(os.path.join(self.folder, "new")))

    @unittest.skipUnless(fuse_available(), "needs FUSE")
    def test_a_record_cut_short_by_a_full_disk_is_taken_off(self):
        f = FaultyFolder()
        try:
            put(self.drive, DISKS["D1"])
            put(os.path.join(self.folder, "two.txt"), b"D1\tTax records 1994\nD2\tLetters to Anna\n")
            out = os.path.join(f.path, "out")
            command = [PROGRAM, "--batch", "two.txt", "--into", out, "-q", "--replace"]
            p = subprocess.run(command, cwd=self.folder, env=drive_env(self.folder), input=b"\n",
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=DEADLINE)
            first = get(os.path.join(out, "session.jsonl"))
            self.assertEqual(len(first.splitlines()), 1, p.stdout.decode())
            # The file system is full a little way into the second record.
            f.set_rules([{"path": "/out/session.jsonl", "op": "write", "action": "full", "offset": len(first) + 100}])
            put(self.drive, DISKS["D2"])
            p = subprocess.run(command, cwd=self.folder, env=drive_env(self.folder), input=b"\n",
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=DEADLINE)
            text = p.stdout.decode()
            self.assertEqual(p.returncode, 1, text)
            self.assertIn("diskwright: error: Unable to add the job record to %s/session.jsonl: "
                          "No space left on device" % out, text)
            self.assertEqual(get(os.path.join(out, "session.jsonl")), first)
            self.assertNotIn("record cut short", text)  # taken off by the job itself, at once
            self.assertEqual(text.splitlines()[-1], "diskwright: failed: D2")
        finally:
            f.close()

    def test_a_bag_stays_valid_with_an_image_kept_from_before(self):
        put(self.drive, DISKS["D2"])
        put(os.path.join(self.folder, "two.txt"), b"D1\tTax records 1994\nD2\tLetters to Anna\n")
        os.makedirs(os.path.join(self.folder, "bag", "data"))
        put(os.path.join(self.folder, "bag", "data", "D1.img"), b"an older image")
        status, text = self.piped(["--batch", "two.txt", "--into", "bag", "--bag", "-q"])
        self.assertEqual(status, 4, text)  # D1's replace question answered No
        bag = os.path.join(self.folder, "bag")
        self.assertEqual(bagcheck.check(bag), [])
        self.assertEqual(get(os.path.join(bag, "manifest-sha256.txt")).decode(),
                         "%s  data/D1.img\n%s  data/D2.img\n" % (sha256(b"an older image"),
                                                               sha256(DISKS["D2"] + trailer(DESCRIPTIONS["D2"]))))

    def test_a_bag_and_one_flipped_byte(self):
        put(self.drive, DISKS["D1"])
        put(os.path.join(self.folder, "two.txt"), b"D1\tTax records 1994\nD2\tLetters to Anna\n")
        p = subprocess.run([PROGRAM, "--batch", "two.txt", "--into", "bag", "--bag", "-q"], cwd=self.folder,
                           env=drive_env(self.folder), input=b"\n\n", stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.assertEqual(p.returncode, 0, p.stdout.decode())
        bag = os.path.join(self.folder, "bag")
        self.assertEqual(sorted(os.listdir(bag)), ["bag-info.txt", "bagit.txt", "data", "manifest-md5.txt",
                                                   "manifest-sha256.txt", "session.jsonl", "tagmanifest-md5.txt",
                                                   "tagmanifest-sha256.txt"])
        self.assertEqual(get(os.path.join(bag, "bagit.txt")), b"BagIt-Version: 1.0\nTag-File-Character-Encoding: UTF-8\n")
        info = get(os.path.join(bag, "bag-info.txt")).decode().splitlines()
        self.assertIn("Payload-Oxum: %d.2" % (2 * (DISK + 1024)), info)
        self.assertIn("Diskwright-Disks-Done: 2", info)
        self.assertEqual(bagcheck.check(bag), [])
        for tool, manifest in (("sha256sum", "manifest-sha256.txt"), ("md5sum", "manifest-md5.txt"),
                               ("sha256sum", "tagmanifest-sha256.txt"), ("md5sum", "tagmanifest-md5.txt")):
            self.assertEqual(self.sha256sum_c(bag, tool, manifest), 0, manifest)
        image = os.path.join(bag, "data", "D2.img")
        data = bytearray(get(image))
        data[5000] ^= 1
        put(image, bytes(data))
        self.assertEqual(bagcheck.check(bag), ["manifest-sha256.txt: data/D2.img has another checksum",
                                              "manifest-md5.txt: data/D2.img has another checksum"])
        self.assertEqual(self.sha256sum_c(bag), 1)


# The disks of a two-disk list in drives A: and B: in turn (the second
# --drive is B:), answered from a pipe. A disk: "good" (its own content),
# "odd" (a medium of no known kind), "bad" (sector 100 unreadable).
TWO = b"D1\tTax records 1994\nD2\tLetters to Anna\n"
STATUS_ROWS = (
    # what                               A       B       options   status  summary after the first line
    ("two drives in turn",               "good", "good", [],       0, []),
    ("a refused disk",                   "good", "odd",  [],       4, ["failed: D2"]),
    ("a disk with losses",               "bad",  "good", ["-e"],   3, ["with losses: D1 (map: out/D1.img.map)"]),
    ("a failed disk",                    "bad",  "good", [],       1, ["failed: D1"]),
    ("refused is worse than failed",     "bad",  "odd",  [],       4, ["failed: D1 D2"]),
    ("losses are better than a failure", "bad",  "bad",  ["-e"],   3,
     ["with losses: D1 (map: out/D1.img.map)", "with losses: D2 (map: out/D2.img.map)"]),
)


@unittest.skipUnless(fuse_available(), "needs FUSE")
class BatchStatusTest(unittest.TestCase):
    def test_rows(self):
        for what, a, b, options, status, lines in STATUS_ROWS:
            with self.subTest(what):
                self.row(a, b, options, status, lines)

    def row(self, a, b, options, status, lines):
        f = FaultyFolder([{"path": "/drive*.img", "op": "read", "action": "eio", "offset": 100 * 512, "end": 101 * 512}])
        folder = tempfile.mkdtemp(prefix="dw-batch-")
        try:
            drives = {}
            for letter, kind in (("A", a), ("B", b)):
                where = f.path if kind == "bad" else folder
                drives[letter] = os.path.join(where, "drive%s.img" % letter)
                data = b"\0" * 1000 if kind == "odd" else DISKS["D1" if letter == "A" else "D2"]
                put(os.path.join(f.backing if kind == "bad" else folder, "drive%s.img" % letter), data)
            put(os.path.join(folder, "two.txt"), TWO)
            command = [PROGRAM, "--batch", "two.txt", "--into", "out", "-q", "--drive", drives["A"], "--drive", drives["B"]]
            p = subprocess.run(command + options, cwd=folder, env=drive_env(folder), input=b"\n\n",
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=DEADLINE)
            text = p.stdout.decode()
            self.assertEqual(p.returncode, status, text)
            summary = text[text.index("diskwright: batch into"):].splitlines()
            self.assertEqual([line[len("diskwright: "):] for line in summary[1:]], lines, text)
            self.assertIn("Insert disk D1 (Tax records 1994) into A: (%s)" % drives["A"], text)
            self.assertIn("Insert disk D2 (Letters to Anna) into B: (%s)" % drives["B"], text)
            out = os.path.join(folder, "out")
            for id, letter in (("D1", "A"), ("D2", "B")):
                record = [r for r in map(json.loads, get(os.path.join(out, "session.jsonl")).decode().splitlines())
                          if r["id"] == id]
                self.assertEqual([r["device"] for r in record], [drives[letter]])
                kind = a if letter == "A" else b
                if kind == "good":
                    self.assertEqual(get(os.path.join(out, id + ".img")), DISKS[id] + trailer(DESCRIPTIONS[id]))
            if get(os.path.join(out, "manifest-sha256.txt")):
                self.assertEqual(subprocess.run(["sha256sum", "-c", "--strict", "manifest-sha256.txt"], cwd=out,
                                                stdout=subprocess.DEVNULL).returncode, 0)
        finally:
            f.close()
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
