#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""A pass-through FUSE file system that fails or holds chosen operations.

    faultfs.py BACKING MOUNTPOINT CONTROL

Mirrors the folder BACKING at MOUNTPOINT (mounted with direct_io, so every
read and write of a program reaches it). CONTROL/rules.json, read again
whenever it changes, is a list of rules:

    {"path": "/driveA.img", "op": "fsync", "action": "eio"}

path   an fnmatch pattern of the path below the mount point
op     read, write, fsync (fsync and fdatasync) or flush (each close)
action eio:  the operation fails with EIO
       hold: before the operation, CONTROL/held is created and the
             operation waits until CONTROL/release exists (the test removes
             both before it arms the next hold); a process killed meanwhile
             ends only once its request is answered
       log:  "OP PATH OFFSET SIZE" is appended to CONTROL/log
       drop: a write "succeeds" and changes nothing (a medium that loses it)
       full: the file system is full from `offset` on: a write across it
             writes what lies before it, one at or past it fails (ENOSPC)
       nospace: the same, but a write across `offset` fails whole, as
             NTFS refuses a write it has no room for
       weak: a read fails with EIO until it has failed `count` times for
             each 512-byte sector it covers in the range (a weak sector
             that reads on a later try); counted afresh with new rules
       slow: before the operation, sleeps `seconds`
       pace: before a read or write, sleeps its size / `rate` (bytes a
             second): a drive's pace
seconds for eio and weak: a failed read takes this long (a drive that
       tries a bad sector for a while), default 0
offset for read and write: the rule applies to requests that reach or
       pass this byte offset (default 0)
end    and that begin before this one (default: the file's end)

Stops when unmounted (fusermount -u MOUNTPOINT).
"""
import errno
import fnmatch
import json
import os
import sys
import threading
import time

from fusepy import FUSE, FuseOSError, Operations

HOLD_LIMIT_SECONDS = 300


class FaultFs(Operations):
    def __init__(self, backing, control):
        self.backing = os.path.realpath(backing)
        self.control = control
        self.rules = []
        self.rules_stamp = None
        self.lock = threading.Lock()
        self.failures = {}  # (path, sector): failed reads so far, for "weak"

    def _full(self, path):
        return os.path.join(self.backing, path.lstrip("/"))

    def _current_rules(self):
        name = os.path.join(self.control, "rules.json")
        try:
            stamp = os.stat(name).st_mtime_ns
        except FileNotFoundError:
            return []
        with self.lock:
            if stamp != self.rules_stamp:
                with open(name) as f:
                    self.rules = json.load(f)
                self.rules_stamp = stamp
                self.failures = {}  # new rules: weak sectors fail afresh
            return self.rules

    def _apply(self, op, path, offset=0, size=0):
        for rule in self._current_rules():
            if rule["op"] != op or not fnmatch.fnmatch(path, rule["path"]):
                continue
            if op in ("read", "write") and offset + max(size, 1) <= rule.get("offset", 0):
                continue
            if op in ("read", "write") and "end" in rule and offset >= rule["end"]:
                continue
            action = rule["action"]
            if action == "log":
                with self.lock, open(os.path.join(self.control, "log"), "a") as log:
                    log.write("%s %s %d %d\n" % (op, path, offset, size))
            elif action == "hold":
                open(os.path.join(self.control, "held"), "a").close()
                deadline = time.monotonic() + HOLD_LIMIT_SECONDS
                while not os.path.exists(os.path.join(self.control, "release")):
                    if time.monotonic() > deadline:
                        break
                    time.sleep(0.01)
            elif action == "eio":
                time.sleep(rule.get("seconds", 0))
                raise FuseOSError(errno.EIO)
            elif action == "drop":
                return "dropped"
            elif action == "weak":
                first = max(offset, rule.get("offset", 0)) // 512
                last = (min(offset + max(size, 1), rule.get("end", offset + max(size, 1))) - 1) // 512
                with self.lock:
                    weak = [s for s in range(first, last + 1)
                            if self.failures.get((path, s), 0) < rule.get("count", 1)]
                    for s in weak:
                        self.failures[(path, s)] = self.failures.get((path, s), 0) + 1
                if weak:
                    time.sleep(rule.get("seconds", 0))
                    raise FuseOSError(errno.EIO)
            elif action == "slow":
                time.sleep(rule.get("seconds", 0))
            elif action == "pace":
                time.sleep(max(size, 1) / rule["rate"])
            elif action == "full":
                if offset >= rule.get("offset", 0):
                    raise FuseOSError(errno.ENOSPC)
                return rule.get("offset", 0) - offset
            elif action == "nospace":
                raise FuseOSError(errno.ENOSPC)

    # Names and attributes.
    def getattr(self, path, fh=None):
        st = os.lstat(self._full(path))
        keys = ("st_atime", "st_ctime", "st_gid", "st_mode", "st_mtime", "st_nlink", "st_size", "st_uid", "st_ino")
        return {key: getattr(st, key) for key in keys}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._full(path))

    def readlink(self, path):
        return os.readlink(self._full(path))

    def access(self, path, mode):
        if not os.access(self._full(path), mode):
            raise FuseOSError(errno.EACCES)

    def chmod(self, path, mode):
        os.chmod(self._full(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self._full(path), uid, gid)

    def mkdir(self, path, mode):
        os.mkdir(self._full(path), mode)

    def rmdir(self, path):
        os.rmdir(self._full(path))

    def unlink(self, path):
        os.unlink(self._full(path))

    def rename(self, old, new):
        os.rename(self._full(old), self._full(new))

    def link(self, target, source):
        os.link(self._full(source), self._full(target))

    def symlink(self, target, source):
        os.symlink(source, self._full(target))

    def truncate(self, path, length, fh=None):
        os.truncate(self._full(path), length)

    def utimens(self, path, times=None):
        os.utime(self._full(path), times)

    def statfs(self, path):
        st = os.statvfs(self._full(path))
        keys = ("f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files", "f_flag",
                "f_frsize", "f_namemax")
        return {key: getattr(st, key) for key in keys}

    # Open files.
    def open(self, path, flags):
        return os.open(self._full(path), flags & ~os.O_CREAT)

    def create(self, path, mode, fi=None):
        return os.open(self._full(path), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, mode)

    def read(self, path, size, offset, fh):
        self._apply("read", path, offset, size)
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        applied = self._apply("write", path, offset, len(data))
        if applied == "dropped":
            return len(data)
        if isinstance(applied, int):
            return os.pwrite(fh, data[:applied], offset)
        return os.pwrite(fh, data, offset)

    def fsync(self, path, datasync, fh):
        self._apply("fsync", path)
        os.fsync(fh)
        return 0

    def flush(self, path, fh):
        self._apply("flush", path)
        return 0

    def release(self, path, fh):
        os.close(fh)
        return 0


def main():
    backing, mountpoint, control = sys.argv[1:4]
    # No attribute cache: each stat sees the backing file as it is now.
    FUSE(FaultFs(backing, control), mountpoint, foreground=True, direct_io=True, allow_other=True,
         nothreads=False, attr_timeout=0, entry_timeout=0)


if __name__ == "__main__":
    main()
