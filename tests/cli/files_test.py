#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The files on an image's disk, as a user asks for them: --list, --list
--json and --list --dfxml of disks made with Debian's own tools (mkfs.fat,
mmd, mcopy, mdel, mattrib), compared with what mtools (mdir -/ -a, mcopy)
and the Sleuth Kit (fls -r, fiwalk -X) say of the same disks; --extract
byte for byte against mcopy; the files an emergency read with chosen bad
sectors damaged (a virtual floppy on a fault-injecting FUSE file system),
with the byte counts mshowfat's cluster lists give; and hostile names and
planted links that must never lead a file out of its folder."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz"))
import hostile_fat  # noqa: E402
from userruns import DEADLINE, PROGRAM, FaultyFolder, Terminal, fuse_available, get, put, run  # noqa: E402

ENV = dict(os.environ, TZ="UTC", MTOOLS_SKIP_CHECK="1")
# The files of the test disk: name on the disk, size, seed of its bytes.
FILES = [
    ("::/README.TXT", 1234, 1),
    ("::/A long file name.txt", 3000, 2),
    ("::/Docs/Report for the year 1994.doc", 70000, 3),
    ("::/Docs/Sub/tiny.c", 3, 4),
    ("::/Docs/Sub/empty.dat", 0, 5),
    ("::/Docs/Sub/Deep/exactly512.bin", 512, 6),
    ("::/gone.txt", 700, 7),  # deleted once copied
]
FOLDERS = ["::/Docs", "::/Docs/Sub", "::/Docs/Sub/Deep", "::/Empty folder"]


def pattern(seed, size):
    return bytes((seed * 131 + i * 7 + (i >> 8)) & 0xFF for i in range(size))


def tool(*command, **kwargs):
    return subprocess.run(list(command), env=ENV, capture_output=True, check=True, timeout=DEADLINE, **kwargs)


def make_disk(path, kilobytes=1440, fat=12, files=FILES, folders=FOLDERS):
    """A disk made by mkfs.fat and filled by mtools, each file dated."""
    tool("mkfs.fat", "-C", "-F", str(fat), "-n", "DISKWRIGHT", path, str(kilobytes))
    scratch = tempfile.mkdtemp(prefix="dw-files-src-")
    try:
        # A file copied first and deleted last leaves a hole that FRAG.BIN,
        # copied then, fills before it goes on after the others: two byte runs.
        fragmented = files is FILES
        hole = os.path.join(scratch, "hole")
        put(hole, bytes(1500))
        if fragmented:
            tool("mcopy", "-i", path, hole, "::/HOLE.TMP")
        for folder in folders:
            tool("mmd", "-i", path, folder)
        for i, (name, size, seed) in enumerate(files):
            source = os.path.join(scratch, "f%d" % i)
            put(source, pattern(seed, size))
            stamp = 757382400 + i * 86461  # 1994-01-01 and after, one day, one minute and a second apart
            os.utime(source, (stamp, stamp))
            tool("mcopy", "-m", "-i", path, source, name)
        names = [name for name, _, _ in files]
        if "::/README.TXT" in names:
            tool("mattrib", "-i", path, "+r", "+h", "::/README.TXT")
        if fragmented:
            tool("mdel", "-i", path, "::/HOLE.TMP")
            put(hole, pattern(8, 9000))
            os.utime(hole, (757382400, 757382400))
            tool("mcopy", "-m", "-i", path, hole, "::/FRAG.BIN")
        if "::/gone.txt" in names:
            tool("mdel", "-i", path, "::/gone.txt")
    finally:
        shutil.rmtree(scratch)


def list_json(folder, image):
    p = subprocess.run([PROGRAM, "--list", "--json", image], cwd=folder, env=ENV, capture_output=True,
                       timeout=DEADLINE)
    if p.returncode != 0:
        raise AssertionError("--list --json: status %d: %s" % (p.returncode, p.stderr.decode()))
    return json.loads(p.stdout), p.stderr.decode()


MDIR_LINE = re.compile(r"^(.{8}) (.{3}) +(<DIR>|\d+) +\d{4}-\d\d-\d\d +\d+:\d\d ?(?: (.*))?$")


def mdir_files(image):
    """{path: size or None for a folder} as `mdir -/ -a` lists them."""
    out = tool("mdir", "-/", "-a", "-i", image, "::").stdout.decode()
    files, folder = {}, None
    for line in out.splitlines():
        if line.startswith("Directory for ::"):
            folder = line[len("Directory for ::"):].rstrip("/")
            continue
        m = MDIR_LINE.match(line)
        if not m or folder is None:
            continue
        base, extension, size, long_name = m.group(1).rstrip(), m.group(2).rstrip(), m.group(3), m.group(4)
        name = long_name or (base + "." + extension if extension else base)
        if name in (".", ".."):
            continue
        files[folder + "/" + name] = None if size == "<DIR>" else int(size)
    return files


def fls_files(image):
    """{path: (deleted, size or None for a folder)} as `fls -r -p -l` lists them."""
    out = tool("fls", "-r", "-p", "-l", image).stdout.decode()
    files = {}
    for line in out.splitlines():
        kind_inode, name, *fields = line.split("\t")
        if kind_inode[0] in "vV" or name.endswith("(Volume Label Entry)"):
            continue
        folder = kind_inode.startswith("d/d")
        files["/" + name] = ("*" in kind_inode, None if folder else int(fields[4]))
    return files


def dfxml_runs(text):
    """{filename: [(file_offset, img_offset, len)...]} of the regular files of a DFXML text."""
    root = ET.fromstring(text)
    runs = {}
    for obj in root.iter():
        if not obj.tag.endswith("fileobject"):
            continue
        fields = {child.tag.split("}")[-1]: child for child in obj}
        if fields["name_type"].text != "r" or fields["filename"].text.endswith("(Volume Label Entry)"):
            continue
        pieces = []
        if "byte_runs" in fields:
            for run in fields["byte_runs"]:
                pieces.append((int(run.get("file_offset")), int(run.get("img_offset")), int(run.get("len"))))
        runs[fields["filename"].text] = pieces
    return runs


def tree(folder):
    """{relative path: (bytes, mtime) or "dir"} of a folder."""
    found = {}
    for base, dirs, names in os.walk(folder):
        for name in dirs + names:
            path = os.path.join(base, name)
            rel = os.path.relpath(path, folder)
            found[rel] = "dir" if os.path.isdir(path) else (get(path), int(os.stat(path).st_mtime))
    return found


class Folder(unittest.TestCase):
    def folder(self):
        d = tempfile.mkdtemp(prefix="dw-files-")
        self.addCleanup(shutil.rmtree, d, True)
        return d

    def disk(self, d, name="disk.img", **kwargs):
        path = os.path.join(d, name)
        make_disk(path, **kwargs)
        return path

    def program(self, d, *args, program=PROGRAM):
        p = subprocess.run([program, *args], cwd=d, env=ENV, stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=DEADLINE)
        return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


class Listing(Folder):
    # No floppy holds FAT16 by the cluster-count rule (fewer than 4085
    # clusters are FAT12), which mkfs.fat keeps: every kind is FAT12.
    DISKS = [(1440, 12), (720, 12), (1680, 12)]

    def test_list_agrees_with_mdir_and_fls_name_for_name_and_size_for_size(self):
        for kilobytes, fat in self.DISKS:
            with self.subTest(disk=kilobytes, fat=fat):
                d = self.folder()
                image = self.disk(d, kilobytes=kilobytes, fat=fat)
                listing, _ = list_json(d, image)
                self.assertEqual(listing["file_system"], "FAT%d" % fat)
                live = {f["path"]: (None if f["directory"] else f["size"]) for f in listing["files"] if not f["deleted"]}
                self.assertEqual(live, mdir_files(image))
                ours = {f["path"]: (f["deleted"], None if f["directory"] else f["size"]) for f in listing["files"]}
                self.assertEqual(ours, fls_files(image))
                deleted = [f for f in listing["files"] if f["deleted"]]
                self.assertEqual([(f["path"], f["size"]) for f in deleted], [("/_one.txt", 700)])
                for f in listing["files"]:
                    self.assertFalse(f["damaged"])
                    self.assertEqual(f["damaged_bytes"], 0)

    def test_entries_carry_short_names_times_attributes_and_first_clusters(self):
        d = self.folder()
        image = self.disk(d)
        listing, _ = list_json(d, image)
        files = {f["path"]: f for f in listing["files"]}
        readme = files["/README.TXT"]
        self.assertEqual(readme["attributes"], "rh--a")
        self.assertEqual(readme["modified"], "1994-01-01T00:00:00")
        self.assertEqual(files["/A long file name.txt"]["short_name"], "ALONGF~1.TXT")
        self.assertEqual(files["/A long file name.txt"]["modified"], "1994-01-02T00:01:00")
        self.assertEqual(files["/Docs"]["attributes"], "---d-")
        # mshowfat's cluster list begins with the entry's first cluster.
        for path in ("/README.TXT", "/Docs/Report for the year 1994.doc", "/Docs/Sub/Deep/exactly512.bin"):
            chain = tool("mshowfat", "-i", image, "::" + path).stdout.decode()
            self.assertEqual(int(re.search(r"<(\d+)", chain).group(1)), files[path]["first_cluster"], chain)
        self.assertEqual(files["/Docs/Sub/empty.dat"]["first_cluster"], 0)

    def test_text_listing_names_every_file_with_its_marks(self):
        d = self.folder()
        image = self.disk(d)
        status, out, _ = self.program(d, "--list", image)
        self.assertEqual(status, 0)
        lines = out.splitlines()
        self.assertEqual(lines[0].split(), ["DATE", "TIME", "SIZE", "CLUSTER", "ATTR", "NAME"])
        self.assertIn("1994-01-01 00:00:00       1234", lines[1] + "".join(lines))
        self.assertTrue(any(l.endswith("/A long file name.txt  (ALONGF~1.TXT)") for l in lines), out)
        self.assertTrue(any(l.endswith("/_one.txt  [deleted]") for l in lines), out)
        self.assertEqual(lines[-1], "7 files, %d bytes (FAT12)" % (1234 + 3000 + 70000 + 3 + 0 + 512 + 9000))

    def test_compressed_and_self_extracting_images_list_as_the_disk(self):
        d = self.folder()
        disk = self.disk(d, "driveA.img")
        expected, _ = list_json(d, disk)
        forms = ["x.imz", "x.img"]
        if run(d, ["-r", "probe.exe", "-f"]).status == 0:
            forms.append("x.exe")
        for form in forms:
            with self.subTest(form=form):
                r = run(d, ["-r", form, "-f", "--replace", "-d", "Disk 4"])
                self.assertEqual(r.status, 0, r)
                listing, _ = list_json(d, form)
                self.assertEqual(listing["files"], expected["files"])

    def test_the_image_is_opened_once_and_decoded_in_memory(self):
        d = self.folder()
        self.disk(d, "driveA.img")
        r = run(d, ["-r", "x.imz", "-f"])
        self.assertEqual(r.status, 0, r)
        for args in (["--list", "x.imz"], ["--list", "--dfxml", "x.imz"], ["--extract", "x.imz", "--to", "out"]):
            with self.subTest(args=args):
                trace = os.path.join(d, "trace")
                p = subprocess.run(["strace", "-f", "-o", trace, "-e", "trace=openat,open,creat", PROGRAM, *args],
                                   cwd=d, env=ENV, capture_output=True, timeout=DEADLINE)
                self.assertEqual(p.returncode, 0, p.stderr)
                opens = [line for line in get(trace).decode().splitlines() if '"x.imz"' in line]
                self.assertEqual(len(opens), 1, opens)
                self.assertNotIn("O_WRONLY", opens[0])

    def test_libtsk_is_loaded_for_the_files_only(self):
        d = self.folder()
        image = self.disk(d, "driveA.img")
        for args, loaded in ((["--info", image], False), (["--version"], False), (["--list", image], True)):
            with self.subTest(args=args):
                trace = os.path.join(d, "trace")
                p = subprocess.run(["strace", "-f", "-o", trace, "-e", "trace=openat,open", PROGRAM, *args], cwd=d,
                                   env=ENV, capture_output=True, timeout=DEADLINE)
                self.assertEqual(p.returncode, 0, p.stderr)
                opened = get(trace).decode()
                self.assertEqual("libtsk.so" in opened, loaded)
                self.assertEqual("diskwright-tsk.so" in opened, loaded)
        # A program without its module still does every other job, and says what is missing.
        alone = os.path.join(d, "alone")
        os.mkdir(alone)
        shutil.copy(PROGRAM, alone)
        status, out, err = self.program(d, "--list", image, program=os.path.join(alone, "diskwright"))
        self.assertEqual((status, out), (4, ""), err)
        self.assertIn("error: The files of a disk cannot be listed: the Sleuth Kit's module cannot be loaded (", err)
        self.assertEqual(self.program(d, "--info", image, program=os.path.join(alone, "diskwright"))[0], 0)

    def test_a_disk_without_a_fat_file_system_is_said_so(self):
        d = self.folder()
        cases = [("zeros.img", bytes(1474560), "boot sector signature 0x0000, media byte 0x00"),
                 ("random.img", pattern(9, 737280)[:510] + b"\x55\xaa" + pattern(9, 737280)[512:],
                  "boot sector signature 0x55AA, media byte 0x%02X" % pattern(9, 737280)[21])]
        for name, data, found in cases:
            with self.subTest(image=name):
                put(os.path.join(d, name), data)
                status, out, err = self.program(d, "--list", name)
                self.assertEqual((status, out), (0, ""))
                self.assertEqual(err, "diskwright: note: %s holds no FAT file system (%s)\n" % (name, found))
                listing, _ = list_json(d, name)
                self.assertEqual(listing, {"image": name, "file_system": None, "found": found, "files": []})
                status, _, err = self.program(d, "--extract", name, "--to", "out")
                self.assertEqual(status, 4, err)
                self.assertFalse(os.path.exists(os.path.join(d, "out")))

    def test_dfxml_byte_runs_equal_fiwalks(self):
        for kilobytes, fat in self.DISKS:
            with self.subTest(disk=kilobytes, fat=fat):
                d = self.folder()
                image = self.disk(d, kilobytes=kilobytes, fat=fat)
                status, out, err = self.program(d, "--list", "--dfxml", image)
                self.assertEqual(status, 0, err)
                ours = dfxml_runs(out)
                walked = os.path.join(d, "fiwalk.xml")
                tool("fiwalk", "-X", walked, image)
                theirs = dfxml_runs(get(walked).decode())
                theirs = {name: runs for name, runs in theirs.items() if not name.startswith("$")}
                self.assertEqual(ours, theirs)
                self.assertGreater(len(ours), 5)
                self.assertEqual(len(ours["FRAG.BIN"]), 2, ours["FRAG.BIN"])

    def test_usage_errors_touch_nothing(self):
        d = self.folder()
        for args in (["--list"], ["--list", "a.img", "b.img"], ["--list", "--json", "--dfxml", "a.img"],
                     ["--extract", "a.img"], ["--list", "a.img", "--to", "x"], ["--extract", "a.img", "--to", "x", "--json"],
                     ["--dfxml", "a.img"], ["--deleted", "a.img"], ["--list", "a.img", "-r", "b.img"]):
            with self.subTest(args=args):
                status, _, err = self.program(d, *args)
                self.assertEqual(status, 2, err)
                self.assertIn("Try 'diskwright --help'", err)
        self.assertEqual(os.listdir(d), [])


class Extraction(Folder):
    def mcopy_tree(self, image, d):
        out = os.path.join(d, "mcopy")
        os.mkdir(out)
        tool("mcopy", "-s", "-m", "-i", image, "::*", out + "/")
        return tree(out)

    def test_extract_is_byte_identical_to_mcopy_with_the_same_dates(self):
        for kilobytes, fat in Listing.DISKS:
            with self.subTest(disk=kilobytes, fat=fat):
                d = self.folder()
                image = self.disk(d, kilobytes=kilobytes, fat=fat)
                status, _, err = self.program(d, "--extract", image, "--to", "out")
                self.assertEqual(status, 0, err)
                self.assertEqual(tree(os.path.join(d, "out")), self.mcopy_tree(image, d))
                self.assertIn("note: 7 files (83749 bytes) extracted into out", err)

    def test_named_paths_only_and_deleted_files_only_when_asked(self):
        d = self.folder()
        image = self.disk(d)
        status, _, err = self.program(d, "--extract", image, "docs/sub", "/README.TXT", "--to", "out")
        self.assertEqual(status, 0, err)
        self.assertEqual(sorted(tree(os.path.join(d, "out"))),
                         ["Docs", "Docs/Sub", "Docs/Sub/Deep", "Docs/Sub/Deep/exactly512.bin", "Docs/Sub/empty.dat",
                          "Docs/Sub/tiny.c", "README.TXT"])
        status, _, err = self.program(d, "--extract", image, "/_one.txt", "--to", "out2")
        self.assertEqual(status, 4, err)
        self.assertIn("error: /_one.txt is not on the disk of", err)
        self.assertFalse(os.path.exists(os.path.join(d, "out2")))
        status, _, err = self.program(d, "--extract", image, "/_one.txt", "--to", "out2", "--deleted")
        self.assertEqual(status, 0, err)
        self.assertIn("note: /_one.txt is a deleted file", err)
        self.assertEqual(get(os.path.join(d, "out2", "_one.txt")), pattern(7, 700))

    def test_existing_files_are_kept_unless_replace_and_links_are_never_followed(self):
        d = self.folder()
        image = self.disk(d)
        out = os.path.join(d, "out")
        os.mkdir(out)
        outside = os.path.join(d, "outside")
        os.mkdir(outside)
        put(os.path.join(outside, "victim"), b"keep me")
        put(os.path.join(out, "README.TXT"), b"mine")
        os.symlink(os.path.join(outside, "victim"), os.path.join(out, "A long file name.txt"))
        os.symlink(outside, os.path.join(out, "Docs"))
        status, _, err = self.program(d, "--extract", image, "--to", "out")
        self.assertEqual(status, 1, err)
        self.assertIn("error: out/README.TXT already exists and is kept (--replace replaces it)", err)
        self.assertEqual(get(os.path.join(out, "README.TXT")), b"mine")
        self.assertEqual(os.listdir(outside), ["victim"])
        self.assertEqual(get(os.path.join(outside, "victim")), b"keep me")

        status, _, err = self.program(d, "--extract", image, "/README.TXT", "/A long file name.txt", "--to", "out",
                                      "--replace")
        self.assertEqual(status, 0, err)
        self.assertEqual(get(os.path.join(out, "README.TXT")), pattern(1, 1234))
        self.assertFalse(os.path.islink(os.path.join(out, "A long file name.txt")))
        self.assertEqual(get(os.path.join(out, "A long file name.txt")), pattern(2, 3000))
        self.assertEqual(get(os.path.join(outside, "victim")), b"keep me")
        self.assertEqual(sorted(os.listdir(out)), ["A long file name.txt", "Docs", "Empty folder", "FRAG.BIN", "README.TXT"])

    def test_a_full_disk_fails_the_files_it_cannot_hold_and_leaves_no_pieces(self):
        if not fuse_available():
            self.skipTest("needs FUSE")
        d = self.folder()
        image = self.disk(d)
        f = FaultyFolder([{"path": "/out/*", "op": "write", "action": "full", "offset": 2048}])
        self.addCleanup(f.close)
        status, _, err = self.program(f.path, "--extract", image, "--to", "out")
        self.assertEqual(status, 1, err)
        self.assertIn("error: Unable to write out/Docs/Report for the year 1994.doc: No space left on device", err)
        kept = tree(os.path.join(f.backing, "out"))
        self.assertEqual([name for name in kept if ".diskwright-" in name], [])
        self.assertNotIn("Docs/Report for the year 1994.doc", kept)
        self.assertEqual(kept["README.TXT"][0], pattern(1, 1234))

    def test_unsafe_names_are_made_safe_and_stay_inside_the_folder(self):
        d = self.folder()
        image = os.path.join(d, "hostile.img")
        files = [("::/QQZQQZevilZpasswd", 5, 1), ("::/bellK.txt", 6, 2), ("::/qQ", 7, 3)]
        make_disk(image, files=files, folders=[])
        # Long names with '.', '/' and BEL where the letters Q, Z and K stood.
        data = bytearray(get(image))
        root = 19 * 512
        for at in range(root, root + 14 * 512, 32):
            if data[at + 11] != 0x0F:
                continue
            for offset in (1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30):
                unit = data[at + offset:at + offset + 2]
                swap = {b"Q\0": b".\0", b"q\0": b".\0", b"Z\0": b"/\0", b"K\0": b"\x07\0"}
                data[at + offset:at + offset + 2] = swap.get(bytes(unit), unit)
        put(image, bytes(data))
        parent = os.path.join(d, "parent")
        os.mkdir(parent)
        before = sorted(os.listdir(d))
        status, _, err = self.program(parent, "--extract", image, "--to", "out")
        self.assertEqual(status, 0, err)
        self.assertEqual(sorted(os.listdir(d)), before)
        self.assertEqual(os.listdir(parent), ["out"])
        extracted = tree(os.path.join(parent, "out"))
        self.assertEqual(sorted(extracted), [".._.._evil_passwd", "__", "bell_.txt"])
        for name, content in ((".._.._evil_passwd", pattern(1, 5)), ("bell_.txt", pattern(2, 6)), ("__", pattern(3, 7))):
            self.assertEqual(extracted[name][0], content)
        self.assertIn("is saved as out/bell_.txt: its name is not safe as a Linux file name", err)
        self.assertIn("is saved as out/__: its name is not safe", err)


class HostileDisks(Folder):
    """Cross-linked clusters, FAT loops, folder cycles, sizes beyond the disk,
    clusters past its end, hostile names, a wild boot sector: each listed and
    extracted, with a clear answer and nothing written outside the folder."""

    def test_every_corruption_ends_with_an_answer_and_writes_only_inside_the_folder(self):
        for name, data in hostile_fat.variants(1440).items():
            with self.subTest(disk=name):
                d = self.folder()
                put(os.path.join(d, name), data)
                work = os.path.join(d, "work")
                os.mkdir(work)
                status, out, err = self.program(d, "--list", "--json", name)
                self.assertEqual(status, 0, err)
                listing = json.loads(out)
                status, out, err = self.program(d, "--list", "--dfxml", name)
                self.assertEqual(status, 0, err)
                ET.fromstring(out)
                status, _, err = self.program(work, "--extract", os.path.join(d, name), "--to", "out", "--deleted")
                self.assertIn(status, (0, 3, 4), err)
                self.assertEqual(sorted(os.listdir(d)), sorted([name, "work"]))
                self.assertEqual(os.listdir(work), [] if status == 4 else ["out"])
                if listing["file_system"] is None:
                    self.assertEqual(status, 4)
                    continue
                for base, dirs, names in os.walk(os.path.join(work, "out")):
                    for entry in dirs + names:
                        path = os.path.join(base, entry)
                        self.assertFalse(os.path.islink(path), path)
                        self.assertTrue(os.path.realpath(path).startswith(os.path.realpath(work) + "/out/"), path)
                        if os.path.isfile(path):
                            self.assertLessEqual(os.path.getsize(path), 1474560)


class OnATerminal(Folder):
    def test_names_from_the_disk_never_act_as_terminal_commands(self):
        d = self.folder()
        put(os.path.join(d, "names.img"), hostile_fat.variants(1440)["hostile-names.img"])
        for args in (["--list", "names.img"], ["--extract", "names.img", "--to", "out"]):
            with self.subTest(args=args):
                t = Terminal(d, args)
                self.assertEqual(t.finish(), 0, t.text())
                self.assertNotIn(b"\x1b", t.seen)
                self.assertIn(b"\\x1bng", t.seen)


class Damage(Folder):
    """An emergency read of the test disk through a virtual floppy whose
    chosen sectors fail, then --list and --extract of the image it made."""

    def rescue(self, bad_sectors):
        if not fuse_available():
            self.skipTest("needs FUSE")
        f = FaultyFolder([{"path": "/driveA.img", "op": "read", "action": "eio", "offset": s * 512,
                           "end": (s + 1) * 512} for s in bad_sectors])
        self.addCleanup(f.close)
        d = self.folder()
        original = os.path.join(d, "original.img")
        make_disk(original)
        shutil.copy(original, os.path.join(f.backing, "driveA.img"))
        r = run(d, ["-r", "rescue.img", "-e", "-t", "0", "-f"], drive_a=os.path.join(f.path, "driveA.img"))
        self.assertEqual(r.status, 3, r)
        listed = subprocess.run(["ddrescuelog", "-l-", "-b512", os.path.join(d, "rescue.img.map")],
                                capture_output=True, check=True).stdout.decode().split()
        self.assertEqual([int(s) for s in listed], sorted(bad_sectors))
        return d, original

    def clusters(self, image, path):
        """The sectors of a file, in file order, from mshowfat's cluster list (1440 kB: sector = 31 + cluster)."""
        chain = tool("mshowfat", "-i", image, "::" + path).stdout.decode()
        sectors = []
        for first, last in re.findall(r"(\d+)(?:-(\d+))?", chain[chain.index("<"):]):
            sectors.extend(31 + c for c in range(int(first), int(last or first) + 1))
        return sectors

    def test_exactly_the_files_whose_sectors_were_lost_are_damaged_with_the_lost_bytes(self):
        # The report's 100th sector, tiny.c's only one, exactly512.bin's, FAT 2's first, the root's last.
        probe = self.folder()
        image = os.path.join(probe, "probe.img")
        make_disk(image)
        report = self.clusters(image, "/Docs/Report for the year 1994.doc")
        tiny = self.clusters(image, "/Docs/Sub/tiny.c")
        exact = self.clusters(image, "/Docs/Sub/Deep/exactly512.bin")
        frag = self.clusters(image, "/FRAG.BIN")
        self.assertNotEqual(frag[5], frag[2] + 3)  # its sixth sector is in its second run
        last_of_report = report[-1]
        bad = sorted([report[99], last_of_report, tiny[0], exact[0], frag[5], 10, 32])
        d, original = self.rescue(bad)
        listing, err = list_json(d, "rescue.img")
        damaged = {f["path"]: f["damaged_bytes"] for f in listing["files"] if f["damaged"]}
        self.assertEqual(damaged, {"/Docs/Report for the year 1994.doc": 512 + 70000 % 512,
                                   "/Docs/Sub/tiny.c": 3, "/Docs/Sub/Deep/exactly512.bin": 512, "/FRAG.BIN": 512})
        self.assertEqual([(s["structure"], s["first_sector"], s["sectors"]) for s in listing["damaged_structures"]],
                         [("FAT 2", 10, 1), ("root directory", 32, 1)])
        self.assertIn("warning: Unreadable FAT 2: sectors 10;", err)
        self.assertIn("warning: Unreadable root directory: sectors 32;", err)

        status, out, err = self.program(d, "--list", "rescue.img")
        self.assertEqual(status, 0, err)
        self.assertIn("/Docs/Sub/tiny.c  [damaged: 3 bytes]", out)

        status, _, err = self.program(d, "--extract", "rescue.img", "--to", "out")
        self.assertEqual(status, 3, err)
        self.assertIn("warning: /Docs/Report for the year 1994.doc is damaged: %d of its 70000 bytes were lost and "
                      "are zeros" % (512 + 70000 % 512), err)
        self.assertEqual(len(re.findall(r"^diskwright: warning: .* is damaged", err, re.M)), 4)
        fragment = bytearray(pattern(8, 9000))
        fragment[5 * 512:6 * 512] = bytes(512)
        self.assertEqual(get(os.path.join(d, "out", "FRAG.BIN")), bytes(fragment))
        expected = bytearray(pattern(3, 70000))
        expected[99 * 512:100 * 512] = bytes(512)
        expected[len(report) * 512 - 512:] = bytes(70000 - (len(report) * 512 - 512))
        self.assertEqual(get(os.path.join(d, "out", "Docs", "Report for the year 1994.doc")), bytes(expected))
        self.assertEqual(get(os.path.join(d, "out", "Docs", "Sub", "tiny.c")), bytes(3))
        self.assertEqual(get(os.path.join(d, "out", "README.TXT")), pattern(1, 1234))

    def test_a_lost_sector_of_the_first_fat_is_read_from_the_second(self):
        d, original = self.rescue([1])
        listing, err = list_json(d, "rescue.img")
        self.assertEqual([f["path"] for f in listing["files"] if f["damaged"]], [])
        self.assertEqual(listing["damaged_structures"],
                         [{"structure": "FAT 1", "first_sector": 1, "sectors": 1, "restored": True}])
        self.assertIn("warning: Unreadable FAT 1: sectors 1, read from the FAT's other copy instead", err)
        status, _, err = self.program(d, "--extract", "rescue.img", "--to", "out")
        self.assertEqual(status, 0, err)
        self.assertEqual(get(os.path.join(d, "out", "Docs", "Report for the year 1994.doc")), pattern(3, 70000))

    def test_both_copies_of_a_fat_sector_lost_damage_every_file_with_a_cluster_entry_there(self):
        d, original = self.rescue([1, 10])
        listing, _ = list_json(d, "rescue.img")
        damaged = {f["path"] for f in listing["files"] if f["damaged"] and not f["directory"]}
        chained = {f["path"] for f in listing["files"] if not f["deleted"] and not f["directory"] and f["size"] > 0}
        self.assertEqual(damaged, chained)
        for f in listing["files"]:
            if f["path"] in damaged:
                self.assertIn("fat", f["damage"], f)


if __name__ == "__main__":
    unittest.main()
