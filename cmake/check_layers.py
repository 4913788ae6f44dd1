#!/usr/bin/env python3
"""Checks that no library includes a header of a layer above its own.

Usage: check_layers.py SOURCE_ROOT LAYERS_FILE LIBRARY_SOURCES

LAYERS_FILE lists the layers lowest first (see cmake/layers.txt).
LIBRARY_SOURCES has one "target<TAB>folder<TAB>source" line per source of a
library, as cmake/Layers.cmake writes it. Checked are each library's sources,
every header under its folder's include/ folder, and the private headers
those include from the library's own folder. An include is resolved beside
the including file first, then among the include/ folders of the tree;
system headers and headers of no folder in the tree are not checked. Tests and
test-only headers are not library code and are not checked unless a library
lists them.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SKIPPED_DIRS = {".git"}


def read_layers(path):
    ranks = {}
    for line in open(path, encoding="utf-8"):
        line = line.split("#", 1)[0].split()
        if not line:
            continue
        rank = len(set(ranks.values()))
        for folder in line:
            ranks[folder.rstrip("/")] = rank
    return ranks


def layer_of(rel, ranks):
    best = None
    for folder in ranks:
        if (rel == folder or rel.startswith(folder + "/")) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def walk_tree(root):
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = [d for d in dirnames if d not in SKIPPED_DIRS and not d.startswith("build")]
        yield dirpath, filenames


def public_headers(root):
    """Maps each include name to the header it names under some include/ folder."""
    headers = {}
    for dirpath, filenames in walk_tree(root):
        parts = os.path.relpath(dirpath, root).split(os.sep)
        if "include" not in parts:
            continue
        tail = parts[parts.index("include") + 1:]
        for name in filenames:
            headers["/".join(tail + [name])] = os.path.join(dirpath, name)
    return headers


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1), m.group(2)


def resolve(path, quote, name, headers):
    if quote == '"':
        beside = os.path.normpath(os.path.join(os.path.dirname(path), name))
        if os.path.isfile(beside):
            return beside
    return headers.get(name)


def main(argv):
    if len(argv) != 4 or argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if len(argv) == 2 else 2
    root = os.path.realpath(argv[1])
    ranks = read_layers(argv[2])
    headers = public_headers(root)
    rel = lambda p: os.path.relpath(p, root)

    libraries = {}  # folder -> files to check
    for line in open(argv[3], encoding="utf-8"):
        fields = line.rstrip("\n").split("\t")
        if len(fields) != 3:
            continue
        _, folder, source = fields
        folder, source = os.path.realpath(folder), os.path.realpath(source)
        if not folder.startswith(root + os.sep):
            continue
        libraries.setdefault(folder, set()).add(source)

    problems = []
    for folder, files in sorted(libraries.items()):
        layer = layer_of(rel(folder), ranks)
        if layer is None:
            problems.append(f"{rel(folder)}: a library in a folder of no layer; add the folder to the layer list")
            continue
        include_dir = os.path.join(folder, "include")
        for dirpath, filenames in walk_tree(include_dir):
            files.update(os.path.join(dirpath, n) for n in filenames)
        pending, seen = sorted(files), set()
        while pending:
            path = pending.pop()
            if path in seen or not os.path.isfile(path):
                continue
            seen.add(path)
            for number, quote, name in includes(path):
                target = resolve(path, quote, name, headers)
                if target is None:
                    continue
                target = os.path.realpath(target)
                if not target.startswith(root + os.sep):
                    continue
                if target.startswith(folder + os.sep):
                    pending.append(target)
                    continue
                target_layer = layer_of(rel(target), ranks)
                where = f"{rel(path)}:{number}: includes {rel(target)}"
                if target_layer is None:
                    problems.append(f"{where}, of no layer")
                elif ranks[target_layer] > ranks[layer]:
                    problems.append(f"{where}, of layer {target_layer}, above {layer}")

    for problem in problems:
        print(problem)
    if problems:
        print(f"layers: {len(problems)} include(s) break the layer order", file=sys.stderr)
        return 1
    print(f"layers: {len(libraries)} library folders, includes in order")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
