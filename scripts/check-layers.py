#!/usr/bin/env python3
"""Checks that the library's folders form layers.

Every folder under voq/ is a subsystem. A file's include of another
subsystem's header is an edge from its folder to that folder. The check
fails when the edges form a cycle (the cycle is printed, with a file that
makes each step of it), and when a folder includes one that the README's
layer list names above it (the list runs bottom up, so a folder may use
only the folders listed before it).

Usage: check-layers.py [REPO]   (default: the repository holding this script)
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]voq/([A-Za-z0-9_]+)/')


def include_graph(repo):
    """Folder -> {included folder: first file that includes it}."""
    base = os.path.join(repo, "voq")
    folders = sorted(d for d in os.listdir(base) if os.path.isdir(os.path.join(base, d)))
    graph = {f: {} for f in folders}
    for folder in folders:
        for dirpath, _, files in os.walk(os.path.join(base, folder)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as src:
                    for number, line in enumerate(src, 1):
                        m = INCLUDE.match(line)
                        if m and m.group(1) != folder and m.group(1) in graph:
                            where = "%s:%d" % (os.path.relpath(path, repo), number)
                            graph[folder].setdefault(m.group(1), where)
    return graph


def find_cycles(graph):
    """One cycle per strongly connected component that has one (Tarjan)."""
    index, low, on_stack, stack, comps = {}, {}, set(), [], []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                comps.append(sorted(comp))

    for v in sorted(graph):
        if v not in index:
            visit(v)

    cycles = []
    for comp in comps:
        # Shortest way back to the component's first folder, by breadth first.
        start = comp[0]
        inside = set(comp)
        prev = {start: None}
        queue = [start]
        found = None
        while queue and found is None:
            v = queue.pop(0)
            for w in sorted(graph[v]):
                if w not in inside:
                    continue
                if w == start:
                    found = v
                    break
                if w not in prev:
                    prev[w] = v
                    queue.append(w)
        path = [found]
        while prev[path[-1]] is not None:
            path.append(prev[path[-1]])
        path.reverse()
        cycles.append((comp, path + [start]))
    return cycles


def readme_layers(repo):
    """The folders in the order of the README's layer list, or None."""
    try:
        with open(os.path.join(repo, "README.md"), encoding="utf-8") as f:
            text = f.read()
    except OSError:
        return None
    m = re.search(r"^## Layout\n(.*?)(?=^## )", text, re.S | re.M)
    if not m:
        return None
    return re.findall(r"^\d+\. `voq/([A-Za-z0-9_]+)/`", m.group(1), re.M)


def main():
    repo = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    graph = include_graph(repo)
    failed = False

    for group, cycle in find_cycles(graph):
        failed = True
        print("include cycle: " + " -> ".join(cycle))
        print("  folders that reach each other: " + ", ".join(group))
        for a, b in zip(cycle, cycle[1:]):
            print("  %s includes %s (%s)" % (a, b, graph[a][b]))

    order = readme_layers(repo)
    if order is None:
        print("README.md: no numbered layer list under '## Layout'")
        failed = True
    else:
        listed = set(order)
        for folder in sorted(set(graph) - listed):
            print("README.md: the layer list does not name voq/%s/" % folder)
            failed = True
        for folder in sorted(listed - set(graph)):
            print("README.md: the layer list names voq/%s/, which does not exist" % folder)
            failed = True
        rank = {f: i for i, f in enumerate(order)}
        for a in sorted(graph):
            for b, where in sorted(graph[a].items()):
                if a in rank and b in rank and rank[b] > rank[a]:
                    print("%s uses %s, listed above it in README.md (%s)" % (a, b, where))
                    failed = True

    if failed:
        return 1
    print("layers: %d folders, no include cycle, every include goes down the README's list" % len(graph))
    return 0


if __name__ == "__main__":
    sys.exit(main())
