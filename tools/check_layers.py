#!/usr/bin/env python3
"""Fails on an include that runs against the layer order of tools/layers.txt.

Reads the includes of every tracked source under app/, library/ and standins/ (C and C++ files,
and the custom-widget headers of Qt forms), resolves each bare name to a file as the build does
(the including file's folder first, then the one header of that name; ui_NAME.h is the form
NAME.ui) and names each include that climbs to a higher rank or crosses sideways to a peer of the
same rank, and each include of a file that a "refuse" line keeps out of a folder. Headers that
are not ours (Qt, the system) are not looked at.

  tools/check_layers.py            check; exit 1 naming each include against the order
  tools/check_layers.py --stats    figures: folders in include cycles, pairs of folders that
                                   include each other, includes against the order
  tools/check_layers.py --markdown the order as the README's list, one line per folder
"""
import collections
import os
import re
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
TOP = ("app/", "library/", "standins/")
SOURCE = re.compile(r"\.(c|cc|cpp|h|hpp)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)
FORM_HEADER = re.compile(r"<header[^>]*>([^<]+)</header>")


def read_order(path):
    """([(rank, folder, description)] lowest first, [(folder, file, reason)]) from the layers
    file."""
    order, refused = [], []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("refuse "):
                parts = line.split(None, 3)
                if len(parts) < 3 or not parts[1].endswith("/"):
                    sys.exit(f"{path}:{number}: expected refuse FOLDER/ FILE REASON")
                refused.append((parts[1], parts[2], parts[3] if len(parts) > 3 else ""))
                continue
            parts = line.split(None, 2)
            if len(parts) < 2 or not parts[0].isdigit() or not parts[1].endswith("/"):
                sys.exit(f"{path}:{number}: expected RANK FOLDER/ DESCRIPTION")
            order.append((int(parts[0]), parts[1], parts[2] if len(parts) > 2 else ""))
    return order, refused


def folder_of(path, folders):
    """The deepest listed folder holding path, or None."""
    best = None
    for folder in folders:
        if path.startswith(folder) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def tracked_files(root):
    out = subprocess.check_output(["git", "ls-files", "--", *TOP], cwd=root, text=True)
    return [f for f in out.split("\n") if f]


def includes(root, path):
    """[(line, name)] of the includes of one source or form."""
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        text = f.read()
    pattern = FORM_HEADER if path.endswith(".ui") else INCLUDE
    found = []
    for match in pattern.finditer(text):
        found.append((text.count("\n", 0, match.start()) + 1, match.group(1).strip()))
    return found


class Graph:
    def __init__(self, root, order):
        self.root = root
        self.rank = {folder: rank for rank, folder, _ in order}
        self.files = tracked_files(root)
        self.by_name = collections.defaultdict(list)
        for f in self.files:
            if SOURCE.search(f) or f.endswith(".ui"):
                self.by_name[os.path.basename(f)].append(f)
        self.problems = []  # (path, line, text)
        self.edges = []  # (from folder, to folder, path, line, target)

    def resolve(self, path, name):
        base = os.path.basename(name)
        if base.startswith("ui_") and base.endswith(".h"):
            base = base[3:-2] + ".ui"
        candidates = self.by_name.get(base)
        if not candidates:
            return None
        here = os.path.normpath(os.path.join(os.path.dirname(path), name))
        if here in candidates:
            return here
        if len(candidates) == 1:
            return candidates[0]
        suffixed = [c for c in candidates if c.endswith("/" + name)]
        if len(suffixed) == 1:
            return suffixed[0]
        self.problems.append((path, 0, f'"{name}" names {len(candidates)} files: '
                              + ", ".join(sorted(candidates))))
        return None

    def build(self):
        folders = list(self.rank)
        for path in self.files:
            if not (SOURCE.search(path) or path.endswith(".ui")):
                continue
            source = folder_of(path, folders)
            if source is None:
                self.problems.append((path, 0, "lies in no folder of tools/layers.txt"))
                continue
            for line, name in includes(self.root, path):
                target = self.resolve(path, name)
                if target is None:
                    continue
                dest = folder_of(target, folders)
                if dest is None or dest == source:
                    continue
                self.edges.append((source, dest, path, line, target))
        return self

    def refused(self, refusals):
        bad = []
        for folder, file, reason in refusals:
            for _, _, path, line, target in self.edges:
                if path.startswith(folder) and target == file:
                    bad.append((path, line, f"includes {target}, which {folder} refuses: {reason}"))
        return bad

    def against_order(self):
        bad = []
        for source, dest, path, line, target in self.edges:
            if self.rank[dest] > self.rank[source]:
                bad.append((path, line, f"includes {target}: climbs from {source} (rank "
                            f"{self.rank[source]}) to {dest} (rank {self.rank[dest]})"))
            elif self.rank[dest] == self.rank[source]:
                bad.append((path, line, f"includes {target}: crosses sideways from {source} "
                            f"to its peer {dest} (rank {self.rank[dest]})"))
        return bad


def cycles(edges):
    """Strongly connected groups of more than one folder."""
    adjacent = collections.defaultdict(set)
    for a, b in edges:
        adjacent[a].add(b)
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(adjacent[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    sys.setrecursionlimit(10000)
    for v in sorted(set(adjacent) | {b for _, b in edges}):
        if v not in index:
            visit(v)
    return groups


def main(argv):
    order, refusals = read_order(os.path.join(ROOT, "tools", "layers.txt"))
    if "--markdown" in argv:
        for rank, folder, description in order:
            print(f"- {rank} `{folder}` {description}")
        return 0
    graph = Graph(ROOT, order).build()
    bad = graph.against_order() + graph.refused(refusals)
    if "--stats" in argv:
        pairs = {(a, b) for a, b, *_ in graph.edges}
        groups = cycles(pairs)
        mutual = sorted((a, b) for a, b in pairs if (b, a) in pairs and a < b)
        print(f"folders in include cycles: {sum(len(g) for g in groups)}"
              f" ({len(groups)} cycles)")
        for group in groups:
            print("  " + " ".join(group))
        print(f"pairs of folders that include each other: {len(mutual)}")
        for a, b in mutual:
            print(f"  {a} <-> {b}")
        print(f"includes between folders: {len(graph.edges)}, against the order: {len(bad)}")
        return 0
    for path, line, text in graph.problems + bad:
        print(f"{path}:{line}: {text}" if line else f"{path}: {text}")
    if graph.problems or bad:
        print(f"layers: {len(graph.problems) + len(bad)} problems (order in tools/layers.txt)")
        return 1
    print(f"layers: {len(graph.edges)} includes between folders, all down the order of "
          "tools/layers.txt")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
