#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Makes the shipped form of a program and checks what the image formats rely on.

  ship-program.py stub FILE [--max-size N]
      pads diskhatch.exe with zeros to a multiple of 4 bytes (diskwright
      copies it in 4-byte items). It is linked stripped: strip would stamp
      the time into it, and both diskwright builds must carry the same
      bytes. It must begin with the
      executable header bytes 4D 5A 90 00 03 00 00, hold no bzip2 stream
      marker and be at most N bytes.
  ship-program.py program FILE --strip STRIP [--stub STUB]
      strips diskwright and appends the stub; before that no place past
      offset 1024 may hold the header bytes, so the stub is found at its start.
Any failed check removes FILE and exits 1, so the build fails."""
import argparse
import os
import subprocess
import sys

# Kept apart so that this script never holds the byte sequences it looks for.
STUB_SIGNATURE = bytes([0x4D, 0x5A, 0x90, 0x00, 0x03, 0x00, 0x00])
STREAM_MARKER = b'BZh9' + b'1AY'
STUB_SCAN_START = 1024


def fail(path, text):
    print(f'ship-program: {path}: {text}', file=sys.stderr)
    try:
        os.remove(path)
    except OSError:
        pass
    sys.exit(1)


def strip(tool, path):
    subprocess.run([tool, '--strip-all', path], check=True)


def ship_stub(args):
    data = open(args.file, 'rb').read()
    if len(data) % 4:
        data += bytes(4 - len(data) % 4)
        with open(args.file, 'wb') as out:
            out.write(data)
    if not data.startswith(STUB_SIGNATURE):
        fail(args.file, 'does not begin with 4D 5A 90 00 03 00 00')
    if STREAM_MARKER in data:
        fail(args.file, f'holds the bzip2 stream marker at offset {data.find(STREAM_MARKER)}')
    if args.max_size and len(data) > args.max_size:
        fail(args.file, f'{len(data)} bytes, more than {args.max_size}')


def ship_program(args):
    if args.strip:
        strip(args.strip, args.file)
    data = open(args.file, 'rb').read()
    early = data.find(STUB_SIGNATURE, STUB_SCAN_START)
    if early >= 0:
        fail(args.file, f'holds the stub signature at offset {early}, before the stub')
    if not args.stub:
        return
    stub = open(args.stub, 'rb').read()
    with open(args.file, 'ab') as out:
        out.write(stub)
    shipped = open(args.file, 'rb').read()
    if shipped.find(STUB_SIGNATURE, STUB_SCAN_START) != len(data) or shipped[len(data):] != stub:
        fail(args.file, 'the appended stub is not found where it starts')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('kind', choices=('stub', 'program'))
    parser.add_argument('file')
    parser.add_argument('--strip')
    parser.add_argument('--stub')
    parser.add_argument('--max-size', type=int, default=0)
    args = parser.parse_args()
    if args.kind == 'stub':
        ship_stub(args)
    else:
        ship_program(args)


if __name__ == '__main__':
    main()
