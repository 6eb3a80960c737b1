# SPDX-License-Identifier: MIT
"""Running the Linux diskwright as a user does, for the tests of this folder:
virtual floppies, a terminal of its own (pty), a second user (setpriv), and
folders on the fault-injecting FUSE file system faultfs.py."""
import json
import os
import random
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PROGRAM = os.path.abspath(os.environ.get("DISKWRIGHT_PROGRAM", "build/bin/diskwright"))
HERE = os.path.dirname(os.path.abspath(__file__))
FAULTFS = os.path.join(HERE, "faultfs.py")
DISK = 1474560
DEADLINE = 120  # seconds any one run may take, however loaded the machine
NOBODY_UID = 65534
NOBODY_GID = 65534
AS_NOBODY = ["setpriv", "--reuid=%d" % NOBODY_UID, "--regid=%d" % NOBODY_GID, "--clear-groups", "--"]
IS_ROOT = os.geteuid() == 0

def disk_bytes(seed, size=DISK):
    return random.Random(seed).randbytes(size)


def trailer(description, sectors=18):
    block = b"[FileVersion 002] [Description " + description + b"\x01] [SectorsPerTrack %d]" % sectors
    return block.ljust(1024, b"\0")


def put(path, data, mode=None):
    with open(path, "wb") as f:
        f.write(data)
    if mode is not None:
        os.chmod(path, mode)


def get(path):
    with open(path, "rb") as f:
        return f.read()


def fuse_available():
    return os.path.exists("/dev/fuse") and shutil.which("fusermount") is not None


def can_switch_user():
    return IS_ROOT and shutil.which("setpriv") is not None


def drive_env(folder, drive_a=None, drive_b=None):
    env = dict(os.environ)
    env["DISKWRIGHT_DRIVE_A"] = drive_a or os.path.join(folder, "driveA.img")
    env["DISKWRIGHT_DRIVE_B"] = drive_b or os.path.join(folder, "driveB.img")
    return env


class Run:
    def __init__(self, status, errors):
        self.status = status
        self.errors = errors

    def __repr__(self):
        return "status %s, output:\n%s" % (self.status, self.errors)


def close_standard_descriptors():
    for fd in (0, 1, 2):
        os.close(fd)


def run(folder, args, drive_a=None, drive_b=None, as_nobody=False, preexec=None, close_standard=False):
    """The program in `folder`, standard input from /dev/null (questions are
    answered No), output and errors captured together."""
    command = (AS_NOBODY if as_nobody else []) + [PROGRAM] + args
    env = drive_env(folder, drive_a, drive_b)
    if close_standard:
        p = subprocess.run(command, cwd=folder, env=env, preexec_fn=close_standard_descriptors, timeout=DEADLINE)
        return Run(p.returncode, "")
    p = subprocess.run(command, cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, preexec_fn=preexec, timeout=DEADLINE)
    return Run(p.returncode, p.stdout.decode("latin-1"))


class Terminal:
    """The program on a terminal of its own, for questions and signals."""

    def __init__(self, folder, args, drive_a=None, drive_b=None, as_nobody=False, preexec=None, term=None):
        command = (AS_NOBODY if as_nobody else []) + [PROGRAM] + args
        env = drive_env(folder, drive_a, drive_b)
        env["TERM"] = term or "xterm"
        self.seen = b""
        self.status = None
        self.pid, self.fd = os.forkpty()
        if self.pid == 0:
            try:
                if preexec:
                    preexec()
                os.chdir(folder)
                os.execvpe(command[0], command, env)
            finally:
                os._exit(127)

    def wait_for(self, text, seconds=DEADLINE):
        """True once the program has written `text` (bytes)."""
        deadline = time.monotonic() + seconds
        while text not in self.seen:
            left = deadline - time.monotonic()
            if left <= 0 or not self._read(left):
                return text in self.seen
        return True

    def _read(self, seconds):
        ready, _, _ = select.select([self.fd], [], [], min(seconds, 1.0))
        if not ready:
            return True
        try:
            data = os.read(self.fd, 4096)
        except OSError:
            return False
        self.seen += data
        return bool(data)

    def send(self, data):
        os.write(self.fd, data)

    def finish(self):
        """Reads to the end and returns the exit status (128 + N for a signal)."""
        deadline = time.monotonic() + DEADLINE
        while time.monotonic() < deadline and self._read(deadline - time.monotonic()):
            pass
        if time.monotonic() >= deadline:
            os.kill(self.pid, signal.SIGKILL)
        _, status = os.waitpid(self.pid, 0)
        os.close(self.fd)
        self.status = os.waitstatus_to_exitcode(status)
        if self.status < 0:
            self.status = 128 - self.status
        return self.status

    def text(self):
        return self.seen.decode("latin-1")


class FaultyFolder:
    """A folder on faultfs: `path` is the mounted view, `backing` the real one."""

    def __init__(self, rules=()):
        self.base = tempfile.mkdtemp(prefix="dw-faultfs-")
        os.chmod(self.base, 0o755)
        self.backing = os.path.join(self.base, "backing")
        self.path = os.path.join(self.base, "mnt")
        self.control = os.path.join(self.base, "control")
        for d in (self.backing, self.path, self.control):
            os.mkdir(d)
            os.chmod(d, 0o777)
        self.set_rules(rules)
        log = open(os.path.join(self.base, "faultfs.log"), "w")
        self.process = subprocess.Popen([sys.executable, FAULTFS, self.backing, self.path, self.control],
                                        stdout=log, stderr=subprocess.STDOUT)
        log.close()
        deadline = time.monotonic() + DEADLINE
        while not os.path.ismount(self.path):
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("faultfs did not mount: " + get(os.path.join(self.base, "faultfs.log")).decode())
            time.sleep(0.02)

    def set_rules(self, rules):
        name = os.path.join(self.control, "rules.json")
        with open(name + ".new", "w") as f:
            json.dump(list(rules), f)
        os.replace(name + ".new", name)

    def wait_held(self):
        deadline = time.monotonic() + DEADLINE
        while not os.path.exists(os.path.join(self.control, "held")):
            if time.monotonic() > deadline:
                return False
            time.sleep(0.01)
        return True

    def release(self):
        open(os.path.join(self.control, "release"), "w").close()

    def rearm(self):
        for name in ("held", "release"):
            if os.path.exists(os.path.join(self.control, name)):
                os.unlink(os.path.join(self.control, name))

    def log(self):
        name = os.path.join(self.control, "log")
        return get(name).decode().splitlines() if os.path.exists(name) else []

    def close(self):
        self.release()
        subprocess.run(["fusermount", "-u", self.path], check=False)
        try:
            self.process.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            self.process.kill()
        shutil.rmtree(self.base, ignore_errors=True)


def hold_reads(path, offset=0):
    return {"path": path, "op": "read", "action": "hold", "offset": offset}
