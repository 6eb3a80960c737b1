#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""What the Linux diskwright says, byte for byte: for each row of a table of
command lines (reads, an emergency read with losses, writes with and
without their verify, compares, --info and its JSON, the description of an
image, --log records, usage errors, refusals, help and version), its
standard output, its standard error and its exit status, against the
answers kept in outputs.json. Only what changes from run to run is masked:
the test's folder, the rate, the progress lines (their number depends on
the pace of the threads) and the time fields of a record.

    DISKWRIGHT_PROGRAM=build/bin/diskwright tests/cli/outputs_test.py [-v]
    DISKWRIGHT_PROGRAM=... tests/cli/outputs_test.py --record   rewrites outputs.json
"""
import bz2
import fcntl
import json
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from userruns import DEADLINE, PROGRAM, FaultyFolder, disk_bytes, drive_env, fuse_available, get, put, trailer  # noqa: E402

ANSWERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "outputs.json")
DISK = 1474560
SECTOR_100 = 100 * 512

# setting: what is in drive A: (default: a 1440 kB disk of its own)
#   bad sector  sector 100 cannot be read        losing  sector 100 loses what is written
#   busy        another program holds the drive  SIGINT  Ctrl-C while the drive is busy
#   full        standard output is /dev/full
#   rescued     an emergency read of the disk with sector 100 unreadable left x.img and its map; the
#               sector reads now
ROWS = (
    # what                                    setting       command
    ("a read",                                "",           "-r x.img -f"),
    ("a compressed read with a description",  "",           "-r new.imz -d 'Tax records 1994' -f"),
    ("a compatible read",                     "",           "/r c.img /c /f"),
    ("a quiet read",                          "",           "-r x.img -f -q"),
    ("an emergency read with losses",         "bad sector", "-r x.img -e -f -t 1"),
    ("a read that fails",                     "bad sector", "-r x.img -f"),
    ("a cancelled read",                      "SIGINT",     "-r x.img -f"),
    ("a resume, --resume",                    "rescued",    "-r x.img -e -f --resume --log jobs.jsonl"),
    ("the resume question, no terminal",      "rescued",    "-r x.img -e -f"),
    ("the resume question, --replace",        "rescued",    "-r x.img -e -f --replace --log jobs.jsonl"),
    ("a write without its verify",            "",           "-w disk.img -f --no-verify"),
    ("a write, verified",                     "",           "-w disk.img -f"),
    ("a write of a compressed image",         "",           "/w x.imz /f /v"),
    ("a verify that finds a difference",      "losing",     "-w disk.img -f"),
    ("a write of an image of another size",   "",           "-w short.img -f"),
    ("a compare, equal",                      "",           "--compare same.img"),
    ("a compare, different",                  "",           "--compare disk.img"),
    ("a compare, of another size",            "",           "--compare old.img"),
    ("a compare of a damaged image",          "",           "--compare damaged.imz"),
    ("a compare of a missing image",          "",           "--compare missing.img"),
    ("--info",                                "",           "--info disk.img"),
    ("--info --json",                         "",           "--info --json disk.img"),
    ("--info of a compressed image",          "",           "--info x.imz"),
    ("--info --json of a compressed image",   "",           "--info --json x.imz"),
    ("--info without a trailer",              "",           "--info same.img"),
    ("--info --json without a trailer",       "",           "--info --json same.img"),
    ("--info of a newer trailer",             "",           "--info newer.img"),
    ("--info of a control character",         "",           "--info ctl.img"),
    ("--info of another size",                "",           "--info short.img"),
    ("--info of a damaged image",             "",           "--info damaged.imz"),
    ("--info of a folder",                    "",           "--info folder.img"),
    ("--info of a missing image",             "",           "--info missing.img"),
    ("--info of another kind",                "",           "--info a.txt"),
    ("the description",                       "",           "disk.img"),
    ("the description of a compressed image", "",           "x.imz"),
    ("the description with control characters", "",         "ctl.img"),
    ("the description of an image without one", "",         "same.img"),
    ("the description of a missing image",    "",           "missing.img"),
    ("the description of another kind",       "",           "a.txt"),
    ("a record of a read",                    "",           "-r x.img -f --log jobs.jsonl"),
    ("a record of a write",                   "",           "-w disk.img -f --log jobs.jsonl"),
    ("a record of a write without verify",    "",           "-w disk.img -f --no-verify --log jobs.jsonl"),
    ("a record of an equal compare",          "",           "--compare same.img --log jobs.jsonl"),
    ("a record of a different compare",       "",           "--compare disk.img --log jobs.jsonl"),
    ("a record of an emergency read",         "bad sector", "-r x.img -e -f -t 1 --log jobs.jsonl"),
    ("a record of a refusal",                 "",           "-w disk.img --log jobs.jsonl"),
    ("a record that cannot be kept",          "",           "-r x.img -f --log folder.img"),
    ("no arguments",                          "",           ""),
    ("no job",                                "",           "/s"),
    ("a job switch without its file",         "",           "/w"),
    ("an unknown option",                     "",           "--bogus"),
    ("an ambiguous option",                   "",           "--re x.img"),
    ("an argument left over",                 "",           "-r x.img extra"),
    ("two jobs",                              "",           "-r x.img -w disk.img"),
    ("--json alone",                          "",           "--json disk.img"),
    ("--info without an image",               "",           "--info"),
    ("--info with a job",                     "",           "--info -r x.img"),
    ("--log without a job",                   "",           "--log jobs.jsonl disk.img"),
    ("a value forgotten",                     "",           "/d /w x.img"),
    ("too many retries",                      "",           "-r x.img -e -t 100"),
    ("an image of another kind",              "",           "/w a.txt"),
    ("reading into another kind",             "",           "/r a.txt"),
    ("an image that cannot be opened",        "",           "/w missing.img"),
    ("the replace question, no terminal",     "",           "/r old.img /f"),
    ("the replace question, --replace",       "",           "/r old.img /f --replace"),
    ("the write question, no terminal",       "",           "/w disk.img"),
    ("the compatible question, no terminal",  "",           "/r x.img /c"),
    ("a folder of that name",                 "",           "/r folder.img /f"),
    ("reading onto the floppy",               "",           "/r a:x.img"),
    ("emergency into a compressed image",     "",           "/r x.imz /e"),
    ("reading into the drive's own file",     "",           "-r driveA.img -f"),
    ("a busy drive",                          "busy",       "/r x.img /f"),
    ("a busy drive, for a compare",           "busy",       "--compare same.img"),
    ("no disk in drive B:",                   "",           "/r x.img /b /f"),
    ("help",                                  "",           "--help"),
    ("the version",                           "",           "--version"),
    ("the description into a full disk",      "full",       "disk.img"),
    ("a compare into a full disk",            "full",       "--compare same.img"),
    ("a different compare into a full disk",  "full",       "--compare disk.img"),
    ("a record of a compare into a full disk", "full",      "--compare same.img --log jobs.jsonl"),
    ("--info into a full disk",               "full",       "--info disk.img"),
    ("--info --json into a full disk",        "full",       "--info --json x.imz"),
    ("help into a full disk",                 "full",       "--help"),
    ("the version into a full disk",          "full",       "--version"),
)

# The answers that changed on purpose: a standard output that cannot be
# written is an error (status 1 and its line), where the program said
# nothing (and for a compare or the description even ended with 0); the
# record of such a run gives the status it ends with.
FULL = "diskwright: error: Unable to write to standard output: No space left on device\n"
CHANGED = {
    "the description into a full disk": (1, FULL, None),
    "a compare into a full disk": (1, FULL, None),
    "a different compare into a full disk": (1, FULL, None),
    "a record of a compare into a full disk": (1, FULL, ('"exit_status": 0,', '"exit_status": 1,')),
    "--info into a full disk": (1, FULL, None),
    "--info --json into a full disk": (1, FULL, None),
    "help into a full disk": (1, FULL, None),
    "the version into a full disk": (1, FULL, None),
}


def folder_with_images():
    d = tempfile.mkdtemp(prefix="dw-outputs-")
    disk, image = disk_bytes(51), disk_bytes(52)
    put(os.path.join(d, "driveA.img"), disk)
    put(os.path.join(d, "same.img"), disk)
    put(os.path.join(d, "disk.img"), image + trailer(b"Tax records 1994"))
    put(os.path.join(d, "x.imz"), bz2.compress(image, 9) + trailer(b"packed"))
    put(os.path.join(d, "old.img"), disk_bytes(53, 737280) + trailer(b"old", 9))
    put(os.path.join(d, "ctl.img"), image + trailer(b"red \x1b[31m alert\x07 \\ end"))
    put(os.path.join(d, "newer.img"), image + b"[FileVersion 003] [Description new\x01]".ljust(1024, b"\0"))
    put(os.path.join(d, "short.img"), image[:DISK - 10240])
    put(os.path.join(d, "a.txt"), b"text")
    stream = bz2.compress(image, 9)
    put(os.path.join(d, "damaged.imz"), stream[:len(stream) // 2] + trailer(b"damaged"))
    os.mkdir(os.path.join(d, "folder.img"))
    return d


def foreground_signals():
    for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(s, signal.SIG_DFL)


def faulty_drive(d, setting):
    """Drive A: on faultfs for the setting, or None for a plain file."""
    rules = {
        "bad sector": [{"path": "/driveA.img", "op": "read", "action": "eio", "offset": SECTOR_100,
                        "end": SECTOR_100 + 512}],
        "losing": [{"path": "/driveA.img", "op": "write", "action": "drop", "offset": SECTOR_100,
                    "end": SECTOR_100 + 512}],
        "SIGINT": [{"path": "/driveA.img", "op": "read", "action": "hold", "offset": 100 * 1024}],
    }
    rules["rescued"] = rules["bad sector"]
    if setting not in rules:
        return None
    f = FaultyFolder(rules[setting])
    shutil.copy(os.path.join(d, "driveA.img"), os.path.join(f.backing, "driveA.img"))
    return f


def run_row(setting, command):
    """(status, stdout, stderr, record) of one row, its folder masked."""
    d = folder_with_images()
    faulty = faulty_drive(d, setting)
    try:
        drive = os.path.join(faulty.path, "driveA.img") if faulty else os.path.join(d, "driveA.img")
        if setting == "rescued":
            subprocess.run([PROGRAM, "-r", "x.img", "-e", "-f", "-q", "-t", "0"], cwd=d, env=drive_env(d, drive),
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=DEADLINE)
            faulty.set_rules([])
        holder = None
        if setting == "busy":
            holder = open(drive, "rb")
            fcntl.flock(holder, fcntl.LOCK_EX)
        out = open("/dev/full", "wb") if setting == "full" else subprocess.PIPE
        p = subprocess.Popen([PROGRAM] + shlex.split(command), cwd=d, env=drive_env(d, drive),
                             stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.PIPE,
                             preexec_fn=foreground_signals)
        if setting == "SIGINT":
            if not faulty.wait_held():
                raise RuntimeError("the read never reached the held sector")
            p.send_signal(signal.SIGINT)
            faulty.release()
        stdout, stderr = p.communicate(timeout=DEADLINE)
        if holder:
            holder.close()
        if setting == "full":
            out.close()
        record = os.path.join(d, "jobs.jsonl")
        record = get(record).decode("latin-1") if os.path.isfile(record) else ""
        return p.returncode, masked(stdout or b"", d, faulty), masked(stderr, d, faulty), masked_record(record, d, faulty)
    finally:
        if faulty:
            faulty.close()
        shutil.rmtree(d, ignore_errors=True)


def masked(data, d, faulty):
    text = data.decode("latin-1")
    if faulty:
        text = text.replace(faulty.path, "{drive folder}")
    text = text.replace(d, "{dir}")
    # The progress lines in a pipe: as many as the threads' pace gives.
    text = "".join(line for line in text.splitlines(True) if "  Progress [" not in line)
    return re.sub(r"\(\d+ kB/sec\)", "(N kB/sec)", text)


def masked_record(text, d, faulty):
    text = masked(text.encode("latin-1"), d, faulty)
    text = text.replace(json.dumps(PROGRAM), '"{program}"')
    text = re.sub(r'"time": "[0-9T:Z-]+"', '"time": "{time}"', text)
    return re.sub(r'"seconds": [0-9.]+', '"seconds": {seconds}', text)


def record():
    answers = []
    for what, setting, command in ROWS:
        status, stdout, stderr, log = run_row(setting, command)
        answers.append({"what": what, "command": command, "status": status, "stdout": stdout, "stderr": stderr,
                        "record": log})
        print("%3d  %s" % (status, what))
    with open(ANSWERS, "w") as f:
        json.dump(answers, f, indent=1, ensure_ascii=True)
        f.write("\n")


class Outputs(unittest.TestCase):
    def test_each_row_says_what_it_said(self):
        if not fuse_available():
            self.skipTest("no FUSE on this machine")
        with open(ANSWERS) as f:
            answers = {a["what"]: a for a in json.load(f)}
        self.assertEqual(sorted(answers), sorted(what for what, _, _ in ROWS))
        for what, setting, command in ROWS:
            with self.subTest(what, command=command):
                expected = answers[what]
                self.assertEqual(expected["command"], command)
                status, stdout, stderr, log = run_row(setting, command)
                want_status, want_stderr, want_record = expected["status"], expected["stderr"], expected["record"]
                if what in CHANGED:
                    want_status, extra, record_change = CHANGED[what]
                    want_stderr += extra
                    if record_change:
                        self.assertIn(record_change[0], want_record)
                        want_record = want_record.replace(*record_change)
                self.assertEqual((status, stdout, stderr, log),
                                 (want_status, expected["stdout"], want_stderr, want_record))


if __name__ == "__main__":
    if sys.argv[1:] == ["--record"]:
        record()
    else:
        unittest.main()
