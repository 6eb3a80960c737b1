#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The part of diskwright's message table that diskhatch carries.

diskhatch links the shared write job, which shows diskwright's messages; it
carries only the ones that the code it links can raise, listed by name in
stub/SharedMessages.txt. A name followed by "own" is a message that diskhatch
always shows with a text of its own: it is carried without its text.

  stub-messages.py table --def DEF --keep LIST --out FILE
      writes FILE: the MESSAGE lines of DEF (core/DiskwrightMessages.def)
      whose names LIST holds, in DEF's order, those marked "own" with an
      empty text (written only when it changes). A name in LIST that DEF does
      not define, or a line that is not a name with at most "own", fails.
  stub-messages.py check --def DEF --keep LIST --map MAP --build DIR --source DIR --program FILE
      after the link: every name of DEF that the program's linked sources
      name (the objects and archive members of the linker map MAP, found
      under the source tree by their folder and file name) must be in LIST,
      and every name in LIST must be named there, so the program can show no
      message it does not carry and carries none it cannot show.
Any failure prints what to change, removes FILE or the program, and exits 1."""
import argparse
import os
import re
import sys

MESSAGE_LINE = re.compile(r'^MESSAGE\((IDS_[A-Z0-9_]+), *([0-9]+),')
NAME = re.compile(r'\bIDS_[A-Z0-9_]+\b')
# String and character literals (kept) and comments (dropped).
CODE_OR_COMMENT = re.compile(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|//[^\n]*|/\*.*?\*/', re.DOTALL)
# "LOAD path.obj" lines and "lib/libx.a(member.obj)" lines of an ld map.
LOADED_OBJECT = re.compile(r'^LOAD (\S+\.(?:c|cpp)\.obj)$')
ARCHIVE_MEMBER = re.compile(r'^(\S+)/lib[^/()\s]+\.a\(([^()\s]+\.(?:c|cpp))\.obj\)')


def fail(path, text):
    print(f'stub-messages: {text}', file=sys.stderr)
    try:
        os.remove(path)
    except OSError:
        pass
    sys.exit(1)


def defined_messages(def_path):
    """name -> line of DEF, in DEF's order."""
    lines = {}
    with open(def_path, encoding='utf-8') as f:
        for line in f:
            m = MESSAGE_LINE.match(line)
            if m:
                lines[m.group(1)] = line
    return lines


def kept_names(list_path):
    """name -> True when the message is carried without its text ("own")."""
    names = {}
    with open(list_path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            words = line.split('#', 1)[0].split()
            if not words:
                continue
            if len(words) > 2 or (len(words) == 2 and words[1] != 'own'):
                sys.exit(f'stub-messages: {list_path}:{number}: expected a name and at most "own"')
            names[words[0]] = len(words) == 2
    return names


def write_table(args):
    defined = defined_messages(args.def_file)
    keep = kept_names(args.keep)
    unknown = [n for n in keep if n not in defined]
    if unknown:
        fail(args.out, f'{args.keep}: {", ".join(unknown)}: not in {args.def_file}')
    body = f'// Generated from {args.def_file} and {args.keep}; do not edit.\n'
    for name, line in defined.items():
        if name not in keep:
            continue
        if keep[name]:
            line = f'MESSAGE({name}, {MESSAGE_LINE.match(line).group(2)}, "")\n'
        body += line
    if os.path.exists(args.out) and open(args.out, encoding='utf-8').read() == body:
        return
    with open(args.out, 'w', encoding='utf-8') as out:
        out.write(body)


def linked_sources(map_path, build_dir, source_dir):
    """The source files of every object the map says was linked."""
    objects = []
    with open(map_path, encoding='utf-8', errors='replace') as f:
        for line in f:
            m = LOADED_OBJECT.match(line.strip())
            if m:
                objects.append(m.group(1))
                continue
            m = ARCHIVE_MEMBER.match(line)
            if m:
                objects.append(os.path.join(m.group(1), m.group(2) + '.obj'))
    sources = set()
    for obj in objects:
        folder = os.path.relpath(os.path.join(build_dir, os.path.dirname(obj)), build_dir)
        if folder.startswith('..'):
            continue  # the toolchain's own libraries
        folder = folder.split(os.sep)[0]
        name = os.path.basename(obj)[:-len('.obj')]
        found = [os.path.join(d, name) for d, _, files in os.walk(os.path.join(source_dir, folder)) if name in files]
        if len(found) != 1:
            sys.exit(f'stub-messages: {map_path}: {obj}: {len(found)} sources named {name} under {folder}/')
        sources.add(found[0])
    return sources


def headers_beside(sources):
    """Every header in the folders the sources are in, for inline code."""
    headers = set()
    for folder in {os.path.dirname(s) for s in sources}:
        headers.update(os.path.join(folder, n) for n in os.listdir(folder) if n.endswith('.h'))
    return headers


def without_comments(text):
    """The code of a C++ file: a comment that names a message shows none."""
    return CODE_OR_COMMENT.sub(lambda m: m.group(0) if m.group(0)[0] in '"\'' else ' ', text)


def check(args):
    defined = defined_messages(args.def_file)
    keep = set(kept_names(args.keep))
    sources = linked_sources(args.map, args.build, args.source)
    named = {}
    for path in sorted(sources | headers_beside(sources)):
        text = open(path, encoding='utf-8', errors='replace').read()
        for name in NAME.findall(without_comments(text)):
            if name in defined:
                named.setdefault(name, os.path.relpath(path, args.source))
    missing = sorted(set(named) - keep)
    unused = sorted(keep - set(named))
    if missing:
        fail(args.program, 'the program can show messages it does not carry: ' +
             ', '.join(f'{n} ({named[n]})' for n in missing) + f'; add them to {args.keep}')
    if unused:
        fail(args.program, f'{args.keep} keeps messages nothing the program links names: ' + ', '.join(unused) +
             '; remove them')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('kind', choices=('table', 'check'))
    parser.add_argument('--def', dest='def_file', required=True)
    parser.add_argument('--keep', required=True)
    parser.add_argument('--out')
    parser.add_argument('--map')
    parser.add_argument('--build')
    parser.add_argument('--source')
    parser.add_argument('--program')
    args = parser.parse_args()
    if args.kind == 'table':
        write_table(args)
    else:
        check(args)


if __name__ == '__main__':
    main()
