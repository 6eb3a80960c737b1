#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Emergency reads beside GNU ddrescue on the same damaged disks.

    rescue_bench.py [--rate B/S] [--latency SECONDS] [--retries N]

Each case is a 1440 kB disk on a paced FUSE floppy (faultfs.py: every read
takes its size at --rate, 46,080 B/s by default, a real drive's pace, and a
failed read --latency more, 1 s by default), seen through a loop device
where the machine allows one (the block path a USB drive takes), else as a
file. diskwright -e -t N and ddrescue -r N (-d -b512 on a device) read it in
turn; the lines

    rescue_CASE_vs_ddrescue            diskwright's time / ddrescue's
    rescue_CASE_recovered_vs_ddrescue  sectors recovered, diskwright minus ddrescue

for the cases 3bad (3 persistent bad sectors), 40bad (40 spread), track (a
whole bad track), weak2 (20 sectors failing their first 1 or 2 reads) and
weak4 (20 failing their first 4). Goals: time <= 1.00, recovered >= 0.
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from userruns import PROGRAM, FaultyFolder, disk_bytes, drive_env, get, put  # noqa: E402

DISK = 1474560
SECTOR = 512
SECTORS = DISK // SECTOR


def eio(sector, seconds):
    return {"path": "/drive.img", "op": "read", "action": "eio", "offset": sector * SECTOR,
            "end": (sector + 1) * SECTOR, "seconds": seconds}


def weak(sector, count, seconds):
    return {"path": "/drive.img", "op": "read", "action": "weak", "count": count, "offset": sector * SECTOR,
            "end": (sector + 1) * SECTOR, "seconds": seconds}


def cases(latency):
    spread = random.Random(40).sample(range(SECTORS), 40)
    weak_sectors = random.Random(20).sample(range(SECTORS), 20)
    return [
        ("3bad", [eio(s, latency) for s in (100, 1500, 2800)]),
        ("40bad", [eio(s, latency) for s in sorted(spread)]),
        ("track", [eio(s, latency) for s in range(40 * 36, 40 * 36 + 18)]),
        ("weak2", [weak(s, 1 + i % 2, latency) for i, s in enumerate(sorted(weak_sectors))]),
        ("weak4", [weak(s, 4, latency) for s in sorted(weak_sectors)]),
    ]


def loop_device(path):
    if os.geteuid() != 0 or shutil.which("losetup") is None:
        return None
    p = subprocess.run(["losetup", "-f", "--show", "-r", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       text=True)
    return p.stdout.strip() if p.returncode == 0 else None


def recovered(image_path, disk, damaged):
    image = get(image_path).ljust(DISK, b"\0") if os.path.exists(image_path) else bytes(DISK)
    return sum(1 for s in damaged if image[s * SECTOR:(s + 1) * SECTOR] == disk[s * SECTOR:(s + 1) * SECTOR])


def main():
    # A SIGTERM ends the run through its clean-up: the loop device and the mount go.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    parser = argparse.ArgumentParser()
    parser.add_argument("--rate", type=float, default=46080)
    parser.add_argument("--latency", type=float, default=1.0)
    parser.add_argument("--retries", type=int, default=3)
    args = parser.parse_args()
    fs = FaultyFolder()
    work = tempfile.mkdtemp(prefix="dw-rescue-bench-")
    disk = disk_bytes(29, DISK)
    put(os.path.join(fs.backing, "drive.img"), disk)
    drive = os.path.join(fs.path, "drive.img")
    loop = loop_device(drive)
    device = loop or drive
    print("rescue bench: %s, %.0f B/s, %.2f s a failed read, -t/-r %d"
          % ("loop device over a paced FUSE floppy" if loop else "paced FUSE floppy file", args.rate, args.latency,
             args.retries))
    lines = []
    try:
        for name, rules in cases(args.latency):
            damaged = sorted({r["offset"] // SECTOR for r in rules})
            result = {}
            for tool in ("ddrescue", "diskwright"):
                for entry in os.listdir(work):
                    os.unlink(os.path.join(work, entry))
                image = os.path.join(work, "x.img")
                if tool == "ddrescue":
                    command = ["ddrescue"] + (["-d"] if loop else []) + ["-b512", "-r%d" % args.retries, device,
                                                                          image, image + ".map"]
                else:
                    command = [PROGRAM, "-r", "x.img", "-e", "-t", str(args.retries), "-c", "-f", "-q"]
                # New rules: the weak sectors fail afresh, and every read keeps the drive's pace.
                fs.set_rules([{"path": "/drive.img", "op": "read", "action": "pace", "rate": args.rate}] + rules)
                start = time.monotonic()
                subprocess.run(command, cwd=work, env=drive_env(work, drive_a=device), stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                result[tool] = (time.monotonic() - start, recovered(image, disk, damaged))
            (dd_time, dd_got), (dw_time, dw_got) = result["ddrescue"], result["diskwright"]
            print("  %-6s ddrescue %6.1f s %3d recovered, diskwright %6.1f s %3d recovered (of %d)"
                  % (name, dd_time, dd_got, dw_time, dw_got, len(damaged)))
            lines.append("rescue_%s_vs_ddrescue %.2f" % (name, dw_time / dd_time))
            lines.append("rescue_%s_recovered_vs_ddrescue %d" % (name, dw_got - dd_got))
    finally:
        if loop:
            subprocess.run(["losetup", "-d", loop], check=False)
        fs.close()
        shutil.rmtree(work, ignore_errors=True)
    for line in lines:
        print(line)


if __name__ == "__main__":
    main()
