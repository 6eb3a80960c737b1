#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""FAT12 disks with the corruptions a hostile or decayed disk has, made from
a disk that mkfs.fat and mtools wrote, for the file system fuzz target's
seeds and the program's own hostile-disk test.

    hostile_fat.py FOLDER [KILOBYTES]

writes one image per corruption into FOLDER (default 64 kB disks, the
smallest mkfs.fat makes, which keeps the fuzzer fast)."""
import os
import struct
import subprocess
import sys
import tempfile

ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1")


class Fat12:
    def __init__(self, data):
        self.data = bytearray(data)
        (self.sector, self.per_cluster, self.reserved, self.fats, self.root_entries, _, _,
         self.fat_sectors) = struct.unpack("<HBHBHHBH", bytes(self.data[11:24]))
        self.root = (self.reserved + self.fats * self.fat_sectors) * self.sector
        self.clusters = self.root + self.root_entries * 32

    def set_fat(self, cluster, value):
        for copy in range(self.fats):
            at = (self.reserved + copy * self.fat_sectors) * self.sector + cluster * 3 // 2
            word = struct.unpack("<H", self.data[at:at + 2])[0]
            word = (word & 0x000F) | (value << 4) if cluster & 1 else (word & 0xF000) | value
            self.data[at:at + 2] = struct.pack("<H", word)

    def cluster_offset(self, cluster):
        return self.clusters + (cluster - 2) * self.per_cluster * self.sector

    def entry(self, short_name, folder_offset=None, entries=None):
        """The offset of the 8.3 entry `short_name` ("NAME    EXT") in a folder."""
        at = self.root if folder_offset is None else folder_offset
        count = self.root_entries if entries is None else self.per_cluster * self.sector // 32
        for i in range(count):
            if self.data[at + i * 32:at + i * 32 + 11] == short_name:
                return at + i * 32
        raise KeyError(short_name)

    def first_cluster(self, entry):
        return struct.unpack("<H", self.data[entry + 26:entry + 28])[0]


def base_disk(path, kilobytes):
    subprocess.run(["mkfs.fat", "-C", "-F", "12", "-n", "HOSTILE", path, str(kilobytes)], env=ENV, check=True,
                   capture_output=True)
    with tempfile.TemporaryDirectory() as scratch:
        for name, size in (("ONE.TXT", 3000), ("TWO.TXT", 1500), ("A long name.txt", 700)):
            source = os.path.join(scratch, "f")
            with open(source, "wb") as f:
                f.write(bytes((i * 7 + size) & 0xFF for i in range(size)))
            subprocess.run(["mcopy", "-i", path, source, "::/" + name], env=ENV, check=True)
        subprocess.run(["mmd", "-i", path, "::/DOCS", "::/DOCS/SUB"], env=ENV, check=True)
        subprocess.run(["mcopy", "-i", path, os.path.join(scratch, "f"), "::/DOCS/SUB/IN.TXT"], env=ENV, check=True)
    with open(path, "rb") as f:
        return f.read()


def variants(kilobytes=64):
    """{name: image bytes} of every corruption."""
    with tempfile.TemporaryDirectory() as scratch:
        clean = base_disk(os.path.join(scratch, "base.img"), kilobytes)
    found = {"clean.img": clean}

    disk = Fat12(clean)  # two files share their clusters
    one, two = disk.entry(b"ONE     TXT"), disk.entry(b"TWO     TXT")
    disk.data[two + 26:two + 28] = disk.data[one + 26:one + 28]
    found["cross-linked.img"] = bytes(disk.data)

    disk = Fat12(clean)  # a chain that comes back to its start
    first = disk.first_cluster(disk.entry(b"ONE     TXT"))
    disk.set_fat(first + 1, first)
    found["fat-loop.img"] = bytes(disk.data)

    disk = Fat12(clean)  # a chain that points at itself at once
    disk.set_fat(first, first)
    found["fat-self.img"] = bytes(disk.data)

    disk = Fat12(clean)  # a folder whose entry leads back to its parent
    docs = disk.first_cluster(disk.entry(b"DOCS       "))
    sub = disk.entry(b"SUB        ", disk.cluster_offset(docs), True)
    disk.data[sub + 26:sub + 28] = struct.pack("<H", docs)
    found["folder-cycle.img"] = bytes(disk.data)

    disk = Fat12(clean)  # the root names itself as a folder
    sub_cluster = disk.first_cluster(sub)
    inner = disk.entry(b"IN      TXT", disk.cluster_offset(disk.first_cluster(Fat12(clean).entry(
        b"SUB        ", Fat12(clean).cluster_offset(docs), True))), True)
    disk.data[inner + 11] = 0x10
    disk.data[inner + 26:inner + 28] = struct.pack("<H", 0)
    found["folder-to-root.img"] = bytes(disk.data)
    del sub_cluster

    disk = Fat12(clean)  # sizes beyond any disk
    disk.data[one + 28:one + 32] = struct.pack("<I", 0xFFFFFFFF)
    disk.data[two + 28:two + 32] = struct.pack("<I", 0x7FFFFFFF)
    found["huge-size.img"] = bytes(disk.data)

    disk = Fat12(clean)  # clusters past the end of the disk, and a bad-cluster mark
    disk.data[one + 26:one + 28] = struct.pack("<H", 0xFF0)
    disk.set_fat(disk.first_cluster(two), 0xFF7)
    found["past-the-end.img"] = bytes(disk.data)

    disk = Fat12(clean)  # a long name with '/', '..' and a control character
    for at in range(disk.root, disk.root + disk.root_entries * 32, 32):
        if disk.data[at + 11] != 0x0F:
            continue
        for offset in (1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30):
            unit = bytes(disk.data[at + offset:at + offset + 2])
            disk.data[at + offset:at + offset + 2] = {b"A\0": b".\0", b" \0": b"/\0", b"l\0": b".\0",
                                                      b"o\0": b"\x1b\0"}.get(unit, unit)
    found["hostile-names.img"] = bytes(disk.data)

    disk = Fat12(clean)  # the boot sector's layout out of every range
    disk.data[13] = 0x80
    disk.data[17:19] = struct.pack("<H", 0xFFFF)
    disk.data[22:24] = struct.pack("<H", 0xFFFF)
    found["wild-layout.img"] = bytes(disk.data)
    return found


def main():
    folder = sys.argv[1]
    kilobytes = int(sys.argv[2]) if len(sys.argv) > 2 else 64
    os.makedirs(folder, exist_ok=True)
    for name, data in variants(kilobytes).items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
