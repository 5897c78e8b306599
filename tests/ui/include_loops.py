"""Fails when the modules of one source folder include each other in a loop.

Usage: python3 include_loops.py ROOT FOLDER [--put-back FILE HEADER]

Reads every FOLDER/*.cpp and FOLDER/*.h below ROOT and their includes of
FOLDER's own headers ("FOLDER/x.h"). A module is one file pair: x.cpp and
x.h are one node, so x.cpp including y.h is an edge from x to y. Within a
folder each module may use only modules below it: any loop of edges fails,
and the loop is printed as "FOLDER/a -> FOLDER/b -> FOLDER/a". The
--put-back option adds the include of HEADER (as "FOLDER/y.h") to FILE
before the check, to show that a loop put back is found.
Exits 0 with no loop, 1 with one, 2 on bad arguments.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def module_of(path):
    """The node of a file: its path less the .cpp or .h ending."""
    return os.path.splitext(path)[0]


def read_graph(root, folder):
    """Each module of the folder and the set of the folder's modules it includes."""
    graph = {}
    for name in sorted(os.listdir(os.path.join(root, folder))):
        if not name.endswith((".cpp", ".h")):
            continue
        path = folder + "/" + name
        with open(os.path.join(root, path), encoding="utf-8") as f:
            text = f.read()
        node = graph.setdefault(module_of(path), set())
        for inc in INCLUDE.findall(text):
            if os.path.dirname(inc) == folder and inc.endswith(".h"):
                node.add(module_of(inc))
    for node in graph:
        graph[node].discard(node)
    return graph


def find_loop(graph):
    """The first loop met in a depth-first walk, as a list of modules that
    starts and ends with the same one, or None."""
    state = {}   # absent: not seen; 1: on the walk's path; 2: done, on no loop
    for start in sorted(graph):
        if start in state:
            continue
        path, todo = [start], [iter(sorted(graph[start]))]
        state[start] = 1
        while todo:
            nxt = next(todo[-1], None)
            if nxt is None:
                state[path.pop()] = 2
                todo.pop()
            elif state.get(nxt) == 1:
                return path[path.index(nxt):] + [nxt]
            elif nxt not in state and nxt in graph:
                state[nxt] = 1
                path.append(nxt)
                todo.append(iter(sorted(graph[nxt])))
    return None


def main(argv):
    if len(argv) not in (3, 6) or (len(argv) == 6 and argv[3] != "--put-back"):
        sys.stderr.write(__doc__)
        return 2
    root, folder = argv[1], argv[2].strip("/")
    graph = read_graph(root, folder)
    if len(argv) == 6:
        graph.setdefault(module_of(argv[4]), set()).add(module_of(argv[5]))
    loop = find_loop(graph)
    if loop:
        print("include loop in %s/: %s" % (folder, " -> ".join(loop)))
        return 1
    print("no include loop in %s/ (%d modules)" % (folder, len(graph)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
