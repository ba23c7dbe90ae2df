#!/usr/bin/env python3
"""Checks that the engine's layers include one another in one direction only.

Layers, bottom to top: platform <- bitmap <- codecs and operations <- layers <- components
<- cli and app. A file may include headers of its own layer and of the layers below it. The
same layers are the CMake libraries (CMakeLists.txt); this check names the offending include
where the linker would only report a missing symbol. It also fails on any include cycle
between the engine folders (the top folders, with io/component and proc/component, the
components bound to a view, counted apart from the codecs and operations around them). Exit
status 1 on a finding.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The layer of a path: the first rule whose prefix matches (files before folders).
LAYER_RULES = [
    ("io/varnokeio.h", "components"),
    ("proc/varnokeproc.h", "components"),
    ("proc/vkprocviewlink.h", "components"),
    ("io/component/", "components"),
    ("proc/component/", "components"),
    ("platform/", "platform"),
    ("bitmap/", "bitmap"),
    ("io/", "codecs"),
    ("proc/", "operations"),
    ("layers/", "layers"),
    ("cli/", "tools"),
    ("app/", "tools"),
]
BELOW = {
    "platform": set(),
    "bitmap": {"platform"},
    "codecs": {"bitmap", "platform"},
    "operations": {"bitmap", "platform"},
    "layers": {"codecs", "operations", "bitmap", "platform"},
    "components": {"layers", "codecs", "operations", "bitmap", "platform"},
    "tools": {"components", "layers", "codecs", "operations", "bitmap", "platform"},
}
SOURCE_FOLDERS = ["platform", "bitmap", "io", "proc", "layers", "cli", "app"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    for prefix, layer in LAYER_RULES:
        if path == prefix or (prefix.endswith("/") and path.startswith(prefix)):
            return layer
    return None


def sources():
    for top in SOURCE_FOLDERS:
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            for name in sorted(files):
                if name.endswith((".h", ".cpp")):
                    full = os.path.join(folder, name)
                    yield os.path.relpath(full, ROOT).replace(os.sep, "/"), full


def includes(full):
    with open(full, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m and os.path.exists(os.path.join(ROOT, m.group(1))):
                yield number, m.group(1)


def folder_of(path):
    parts = path.split("/")
    if len(parts) > 2 and parts[1] == "component":
        return parts[0] + "/component"
    return parts[0]


def find_cycle(graph):
    state, stack = {}, []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def main():
    problems = []
    folders = {}
    for rel, full in sources():
        layer = layer_of(rel)
        folder = folder_of(rel)
        for number, target in includes(full):
            other = layer_of(target)
            if layer and other and other != layer and other not in BELOW[layer]:
                problems.append(f"{rel}:{number}: the {layer} layer includes {target} "
                                f"of the {other} layer above it")
            target_folder = folder_of(target)
            if target_folder != folder:
                folders.setdefault(folder, set()).add(target_folder)
    cycle = find_cycle(folders)
    if cycle:
        problems.append("folders include one another in a cycle: " + " -> ".join(cycle))
    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
