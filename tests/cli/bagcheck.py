#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Validates a BagIt bag by the rules of RFC 8493 (BagIt 1.0), as the bagit
validator does when it is not at hand:

    bagcheck.py BAG      exit 0 when valid; else the faults, one a line, and 1

bagit.txt holds the version and encoding lines; bag-info.txt lines are
"Label: value" (continuations indented); at least one payload manifest;
every file under data/ is named in every payload manifest and every name of
a manifest is a file of the bag with that checksum; tag manifests name only
files outside data/, with their checksums; no name leaves the bag; the
Payload-Oxum, when given, is the payload's octets and files.
"""
import hashlib
import os
import re
import sys
import urllib.parse

ALGORITHMS = ("sha512", "sha256", "sha1", "md5")


def digest(path, algorithm):
    h = hashlib.new(algorithm)
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 16), b""):
            h.update(block)
    return h.hexdigest()


def manifest_entries(path, faults):
    entries = {}
    with open(path, "rb") as f:
        for number, raw in enumerate(f.read().decode("utf-8").split("\n"), 1):
            if raw == "":
                continue
            m = re.match(r"^([0-9a-fA-F]+)[ \t]+\*?(.+)$", raw.rstrip("\r"))
            if not m:
                faults.append("%s:%d: not a manifest line" % (os.path.basename(path), number))
                continue
            name = urllib.parse.unquote(m.group(2))
            if name.startswith("/") or ".." in name.split("/"):
                faults.append("%s:%d: %s leaves the bag" % (os.path.basename(path), number, name))
                continue
            entries[name] = m.group(1).lower()
    return entries


def check(bag):
    faults = []
    try:
        with open(os.path.join(bag, "bagit.txt"), "rb") as f:
            lines = f.read().decode("utf-8").splitlines()
    except OSError as e:
        return ["bagit.txt: %s" % e]
    if len(lines) != 2 or not re.match(r"^BagIt-Version: \d+\.\d+$", lines[0]) \
            or lines[1] != "Tag-File-Character-Encoding: UTF-8":
        faults.append("bagit.txt: not the two declaration lines")
    info = os.path.join(bag, "bag-info.txt")
    labels = {}
    if os.path.exists(info):
        with open(info, "rb") as f:
            for number, line in enumerate(f.read().decode("utf-8").splitlines(), 1):
                if line[:1] in (" ", "\t"):
                    continue
                m = re.match(r"^([^:\s][^:]*): (.*)$", line)
                if not m:
                    faults.append("bag-info.txt:%d: not a 'Label: value' line" % number)
                    continue
                labels[m.group(1)] = m.group(2)
    data = os.path.join(bag, "data")
    if not os.path.isdir(data):
        return faults + ["data/ is missing"]
    payload = set()
    for folder, _, files in os.walk(data):
        for name in files:
            payload.add(os.path.relpath(os.path.join(folder, name), bag))
    manifests = [a for a in ALGORITHMS if os.path.exists(os.path.join(bag, "manifest-%s.txt" % a))]
    if not manifests:
        faults.append("no payload manifest")
    for algorithm in manifests:
        name = "manifest-%s.txt" % algorithm
        entries = manifest_entries(os.path.join(bag, name), faults)
        for path in sorted(payload - set(entries)):
            faults.append("%s: %s is not named" % (name, path))
        for path, value in sorted(entries.items()):
            full = os.path.join(bag, path)
            if not path.startswith("data/"):
                faults.append("%s: %s is not in data/" % (name, path))
            elif not os.path.isfile(full):
                faults.append("%s: %s is missing" % (name, path))
            elif digest(full, algorithm) != value:
                faults.append("%s: %s has another checksum" % (name, path))
    for algorithm in ALGORITHMS:
        name = "tagmanifest-%s.txt" % algorithm
        if not os.path.exists(os.path.join(bag, name)):
            continue
        for path, value in sorted(manifest_entries(os.path.join(bag, name), faults).items()):
            full = os.path.join(bag, path)
            if path.startswith("data/"):
                faults.append("%s: %s is a payload file" % (name, path))
            elif not os.path.isfile(full):
                faults.append("%s: %s is missing" % (name, path))
            elif digest(full, algorithm) != value:
                faults.append("%s: %s has another checksum" % (name, path))
    if "Payload-Oxum" in labels:
        octets = sum(os.path.getsize(os.path.join(bag, p)) for p in payload)
        if labels["Payload-Oxum"] != "%d.%d" % (octets, len(payload)):
            faults.append("bag-info.txt: Payload-Oxum %s, the payload is %d.%d" % (labels["Payload-Oxum"], octets, len(payload)))
    return faults


if __name__ == "__main__":
    found = check(sys.argv[1])
    for fault in found:
        print(fault)
    sys.exit(1 if found else 0)
