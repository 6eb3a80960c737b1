#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Fixity as an archivist checks it, with the Linux diskwright run as a user
runs it: the SHA-256 of the sector area on the closing lines and from
--info (text and JSON, read with Python's json module), the same for every
form of an image and for the disk, against sha256sum; --compare with its
answers and statuses; and the --log job record, line by line and field by
field."""
import datetime
import json
import os
import re
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from userruns import DEADLINE, PROGRAM, FaultyFolder, disk_bytes, drive_env, fuse_available, get, put, run  # noqa: E402

KINDS = {737280: ("720 kB", 9), 1474560: ("1440 kB", 18), 1720320: ("1680 kB", 21)}


def sha256sum(data):
    """The SHA-256 of `data` as coreutils' sha256sum gives it."""
    p = subprocess.run(["sha256sum"], input=data, capture_output=True, check=True)
    return p.stdout.split()[0].decode()


def closing_sha(errors):
    found = re.findall(r"^diskwright: done: .*, sha256 ([0-9a-f]{64})$", errors, re.M)
    return found[-1] if found else None


def has_stub():
    """The program carries the stub (a build without MinGW has none)."""
    d = tempfile.mkdtemp()
    put(os.path.join(d, "driveA.img"), bytes(737280))
    return run(d, ["-r", "probe.exe", "-f"]).status == 0


class Folder(unittest.TestCase):
    def folder(self):
        d = tempfile.mkdtemp(prefix="dw-fixity-")
        self.addCleanup(subprocess.run, ["rm", "-rf", d])
        return d

    def info(self, d, image, *extra):
        p = subprocess.run([PROGRAM, "--info", *extra, image], cwd=d, env=drive_env(d), stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=DEADLINE)
        return p


class Sha256(Folder):
    def test_every_form_and_the_disk_give_sha256sum_of_the_sector_area(self):
        forms = [("a.img", [], True, False, False), ("b.img", ["-c"], False, False, False),
                 ("c.imz", [], True, True, False)]
        if has_stub():
            forms.append(("d.exe", [], True, True, True))
        for size, (kind, sectors) in KINDS.items():
            disk = disk_bytes(size, size)
            expected = sha256sum(disk)
            for name, extra, trailer, compressed, stub in forms:
                with self.subTest(size=size, image=name):
                    d = self.folder()
                    put(os.path.join(d, "driveA.img"), disk)
                    r = run(d, ["-r", name, "-d", "Box 7 \"A\"", "-f"] + extra)
                    self.assertEqual(r.status, 0, r)
                    self.assertEqual(closing_sha(r.errors), expected, r)

                    text = self.info(d, name)
                    self.assertEqual(text.returncode, 0, text.stderr)
                    lines = text.stdout.decode().splitlines()
                    self.assertEqual(lines, [
                        "image: " + name,
                        "kind: " + kind,
                        "description: " + ('Box 7 "A"' if trailer else "none"),
                        "sectors per track: " + (str(sectors) if trailer else "none"),
                        "trailer version: " + ("2" if trailer else "none"),
                        "compressed: " + ("yes" if compressed else "no"),
                        "stub: " + ("yes" if stub else "no"),
                        "sha256: " + expected,
                    ])
                    answer = self.info(d, name, "--json")
                    self.assertEqual(answer.returncode, 0, answer.stderr)
                    self.assertEqual(json.loads(answer.stdout), {
                        "image": name, "kind": kind, "bytes": size,
                        "description": 'Box 7 "A"' if trailer else None,
                        "sectors_per_track": sectors if trailer else None,
                        "trailer_version": 2 if trailer else None,
                        "compressed": compressed, "stub": stub, "sha256": expected,
                    })

                    put(os.path.join(d, "driveA.img"), b"\xf6" * size)
                    w = run(d, ["-w", name, "-f"])
                    self.assertEqual(w.status, 0, w)
                    self.assertIn(" and verified, sha256 " + expected, w.errors)
                    self.assertEqual(get(os.path.join(d, "driveA.img")), disk)

    def test_json_is_valid_whatever_the_description_and_name(self):
        d = self.folder()
        disk = disk_bytes(4)
        put(os.path.join(d, "driveA.img"), disk)
        # A Windows code page's é, UTF-8's é, quotes, a backslash, a tab and an escape.
        description = b'Caf\xe9 / caf\xc3\xa9 "q" \\ \t \x1b[2J'
        name = 'odd "name" \\.imz'
        r = subprocess.run([PROGRAM.encode(), b"-r", name.encode(), b"-d", description, b"-f"], cwd=d,
                           env=drive_env(d), stdin=subprocess.DEVNULL, capture_output=True, timeout=DEADLINE)
        self.assertEqual(r.returncode, 0, r.stderr)
        answer = self.info(d, name, "--json")
        self.assertEqual(answer.returncode, 0, answer.stderr)
        info = json.loads(answer.stdout.decode("utf-8"))
        self.assertEqual(info["description"], 'Caf\xe9 / caf\xe9 "q" \\ \t \x1b[2J')
        self.assertEqual(info["image"], name)
        self.assertEqual(info["sha256"], sha256sum(disk))
        self.assertEqual(answer.stdout.count(b"\n"), 1)

    def test_info_refuses_what_is_no_whole_image(self):
        d = self.folder()
        put(os.path.join(d, "driveA.img"), disk_bytes(5))
        self.assertEqual(run(d, ["-r", "x.imz", "-f"]).status, 0)
        data = get(os.path.join(d, "x.imz"))
        put(os.path.join(d, "cut.imz"), data[:len(data) // 2])
        cases = [("cut.imz", 4, "diskwright: error: The image file is damaged or incomplete\n"),
                 ("x.txt", 4, "diskwright: error: Only files with extensions IMG, IMZ and EXE can be read by Diskwright\n"),
                 ("missing.img", 4, "diskwright: error: Unable to open missing.img")]
        for name, status, message in cases:
            with self.subTest(image=name):
                p = self.info(d, name)
                self.assertEqual(p.returncode, status, p.stderr)
                self.assertIn(message.encode(), p.stderr)
                self.assertEqual(p.stdout, b"")


class Compare(Folder):
    def test_compare_answers_and_statuses(self):
        disk = disk_bytes(6)
        other = bytearray(disk)
        other[700 * 512 + 3] ^= 1  # cylinder 19, head 0, sector 17
        last = bytearray(disk)
        last[-1] ^= 1              # cylinder 79, head 1, sector 18
        cases = [
            ("equal", disk, "x.imz", 0, "x.imz: The floppy disk equals the image file\n"),
            ("one sector differs", bytes(other), "x.imz", 1,
             "x.imz: The floppy disk differs from the image file at cylinder 19, head 0, sector 17\n"),
            ("the last sector differs", bytes(last), "x.img", 1,
             "x.img: The floppy disk differs from the image file at cylinder 79, head 1, sector 18\n"),
            ("a disk of another size", disk[:737280], "x.img", 1,
             "x.img: The floppy disk (720 kB) differs from the image file in size\n"),
            ("a damaged image", disk, "cut.imz", 4, ""),
            ("no disk in the drive", None, "x.imz", 4, ""),
        ]
        for name, drive, image, status, answer in cases:
            with self.subTest(name):
                d = self.folder()
                put(os.path.join(d, "driveA.img"), disk)
                self.assertEqual(run(d, ["-r", "x.imz", "-f"]).status, 0)
                self.assertEqual(run(d, ["-r", "x.img", "-f"]).status, 0)
                data = get(os.path.join(d, "x.imz"))
                put(os.path.join(d, "cut.imz"), data[:len(data) // 2])
                if drive is None:
                    os.unlink(os.path.join(d, "driveA.img"))
                else:
                    put(os.path.join(d, "driveA.img"), drive)
                p = subprocess.run([PROGRAM, "--compare", image], cwd=d, env=drive_env(d),
                                   stdin=subprocess.DEVNULL, capture_output=True, timeout=DEADLINE)
                self.assertEqual(p.returncode, status, p.stderr)
                self.assertEqual(p.stdout.decode(), answer)
                if status == 0:
                    self.assertIn("diskwright: done: 1440 kB compared on A: (%s/driveA.img) with x.imz: equal, "
                                  "sha256 %s\n" % (d, sha256sum(disk)), p.stderr.decode())
                # Writing nothing.
                if drive is not None:
                    self.assertEqual(get(os.path.join(d, "driveA.img")), drive)

    def test_compare_is_a_usage_error_without_its_image(self):
        d = self.folder()
        r = run(d, ["--compare"])
        self.assertEqual(r.status, 2, r)
        self.assertIn("option '--compare' needs IMAGE", r.errors)


class Log(Folder):
    def records(self, path):
        with open(path, "rb") as f:
            return [json.loads(line) for line in f.read().decode("utf-8").splitlines()]

    def test_each_job_appends_one_record_and_a_usage_error_none(self):
        d = self.folder()
        disk = disk_bytes(7)
        image = disk_bytes(8)
        put(os.path.join(d, "driveA.img"), disk)
        put(os.path.join(d, "in.img"), image)
        log = os.path.join(d, "jobs.jsonl")
        version = subprocess.run([PROGRAM, "--version"], capture_output=True, text=True).stdout.split()[1]
        before = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
        runs = [
            ["-r", "x.imz", "-d", "Box 9", "-f", "--log", log],
            ["--log", log, "-r", "-q"],                     # a usage error: no record
            ["-w", "in.img", "-f", "--log", log],
            ["-w", "in.img", "-f", "--no-verify", "--log=" + log],
            ["--compare", "in.img", "--log", log],
            ["--compare", "x.imz", "--log", log],
            ["-w", "in.img", "--log", log],                 # the question answered No: refused
        ]
        statuses = [run(d, args).status for args in runs]
        after = datetime.datetime.now(datetime.timezone.utc)
        self.assertEqual(statuses, [0, 2, 0, 0, 0, 1, 4])
        records = self.records(log)
        self.assertEqual(len(records), 6)
        fields = ["time", "program", "version", "command_line", "operation", "drive", "device", "model", "serial",
                  "kind", "image", "description", "sha256", "unreadable_sectors", "verify", "compare",
                  "first_difference", "exit_status", "seconds"]
        ran = runs[:1] + runs[2:]
        for record, args, status in zip(records, ran, [0, 0, 0, 0, 1, 4]):
            with self.subTest(args=args):
                self.assertEqual(list(record), fields)
                when = datetime.datetime.strptime(record["time"], "%Y-%m-%dT%H:%M:%SZ").replace(
                    tzinfo=datetime.timezone.utc)
                self.assertTrue(before <= when <= after, record["time"])
                self.assertEqual(record["program"], "diskwright")
                self.assertEqual(record["version"], version)
                self.assertEqual(record["command_line"], [PROGRAM] + args)
                self.assertEqual(record["drive"], "A:")
                self.assertEqual(record["device"], os.path.join(d, "driveA.img"))
                self.assertIsNone(record["model"])   # an image file has no model or serial
                self.assertIsNone(record["serial"])
                # The refused write stopped before the disk was looked at.
                self.assertEqual(record["kind"], None if status == 4 else "1440 kB")
                self.assertEqual(record["unreadable_sectors"], 0)
                self.assertEqual(record["exit_status"], status)
                self.assertIsInstance(record["seconds"], float)
                self.assertGreaterEqual(record["seconds"], 0)
        read, write, unverified, equal, differs, refused = records
        self.assertEqual(read["operation"], "read")
        self.assertEqual(read["image"], os.path.join(d, "x.imz"))
        self.assertEqual(read["description"], "Box 9")
        self.assertEqual(read["sha256"], sha256sum(disk))
        self.assertEqual((read["verify"], read["compare"], read["first_difference"]), (None, None, None))
        self.assertEqual(write["operation"], "write")
        self.assertEqual(write["image"], os.path.join(d, "in.img"))
        self.assertEqual(write["description"], "")
        self.assertEqual(write["sha256"], sha256sum(image))
        self.assertEqual((write["verify"], write["compare"]), ("passed", None))
        self.assertEqual(unverified["verify"], "off")
        self.assertEqual(unverified["sha256"], sha256sum(image))
        self.assertEqual((equal["operation"], equal["compare"], equal["verify"]), ("compare", "equal", None))
        self.assertEqual(equal["sha256"], sha256sum(image))
        self.assertEqual(differs["compare"], "differs")
        self.assertIsNone(differs["sha256"])
        self.assertEqual(differs["first_difference"], {"cylinder": 0, "head": 0, "sector": 1})
        self.assertEqual((refused["operation"], refused["verify"], refused["sha256"]), ("write", "not run", None))
        self.assertEqual(get(os.path.join(d, "driveA.img")), image)

    def test_a_failed_verify_names_its_sector(self):
        if not fuse_available():
            self.skipTest("needs FUSE")
        f = FaultyFolder([{"path": "/driveA.img", "op": "write", "action": "drop", "offset": 1400 * 512,
                           "end": 1400 * 512 + 10240}])
        self.addCleanup(f.close)
        d = self.folder()
        put(os.path.join(f.backing, "driveA.img"), bytes(1474560))
        put(os.path.join(d, "in.img"), disk_bytes(9))
        log = os.path.join(d, "jobs.jsonl")
        r = run(d, ["-w", "in.img", "-f", "--log", log], drive_a=os.path.join(f.path, "driveA.img"))
        self.assertEqual(r.status, 1, r)
        (record,) = self.records(log)
        self.assertEqual((record["verify"], record["exit_status"], record["sha256"]), ("differs", 1, None))
        self.assertEqual(record["first_difference"], {"cylinder": 38, "head": 1, "sector": 15})

    def test_an_emergency_read_counts_its_unreadable_sectors(self):
        if not fuse_available():
            self.skipTest("needs FUSE")
        f = FaultyFolder([{"path": "/driveA.img", "op": "read", "action": "eio", "offset": 100 * 512,
                           "end": 102 * 512}])
        self.addCleanup(f.close)
        d = self.folder()
        disk = disk_bytes(10)
        put(os.path.join(f.backing, "driveA.img"), disk)
        log = os.path.join(d, "jobs.jsonl")
        r = run(d, ["-r", "x.img", "-e", "-f", "--log", log], drive_a=os.path.join(f.path, "driveA.img"))
        self.assertEqual(r.status, 3, r)
        (record,) = self.records(log)
        rescued = disk[:100 * 512] + bytes(1024) + disk[102 * 512:]
        self.assertEqual(record["unreadable_sectors"], 2)
        self.assertEqual(record["sha256"], sha256sum(rescued))
        self.assertEqual(closing_sha(r.errors), sha256sum(rescued))
        self.assertEqual(get(os.path.join(d, "x.img"))[:1474560], rescued)

    def test_records_of_jobs_run_at_once_never_mix(self):
        d = self.folder()
        put(os.path.join(d, "driveA.img"), disk_bytes(11))
        put(os.path.join(d, "driveB.img"), disk_bytes(12))
        log = os.path.join(d, "jobs.jsonl")
        results = []

        def job(args):
            results.append(run(d, args + ["-f", "--log", log]).status)

        threads = [threading.Thread(target=job, args=(args,)) for args in
                   (["-r", "a%d.imz" % i] if i % 2 == 0 else ["-r", "b%d.imz" % i, "-b"] for i in range(6))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        records = self.records(log)
        self.assertEqual(len(records), 6)
        # Each ran or found its drive busy; every line is a whole record.
        self.assertEqual(sorted(r["exit_status"] for r in records), sorted(results))
        self.assertTrue(all(s in (0, 4) for s in results), results)

    def test_a_record_that_cannot_be_kept_refuses_the_job(self):
        d = self.folder()
        disk = disk_bytes(13)
        put(os.path.join(d, "driveA.img"), disk)
        put(os.path.join(d, "in.img"), disk_bytes(14))
        os.mkdir(os.path.join(d, "folder.jsonl"))
        r = run(d, ["-w", "in.img", "-f", "--log", "folder.jsonl"])
        self.assertEqual(r.status, 4, r)
        self.assertIn("diskwright: error: Unable to open folder.jsonl: Is a directory\n", r.errors)
        self.assertEqual(get(os.path.join(d, "driveA.img")), disk)


if __name__ == "__main__":
    unittest.main()
