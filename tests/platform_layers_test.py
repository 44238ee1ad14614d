#!/usr/bin/env python3
"""Holds the platform layer to its rule: each folder under src/platform is one layer, every include
between units points down the allowed directions, and no units include each other, directly or
through others. A unit is a header and its source of the same name."""

import os
import re
import sys

# Each layer and the layers it may include; everything else, including the program above, is out of reach.
ALLOWED = {
    "base": set(),
    "pictures": {"base"},
    "controls": {"pictures", "base"},
    "automation": {"base"},
}

INCLUDE = re.compile(r'\s*#\s*include\s*"([^"]+)"')


def units_of(platform):
    """The includes of each unit, as unit names ("pictures/bmp"), and the faults met on the way."""
    faults = []
    edges = {}
    for folder, _, files in os.walk(platform):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            unit = os.path.relpath(path, platform).rsplit(".", 1)[0]
            layer = unit.split("/")[0] if "/" in unit else None
            if layer not in ALLOWED:
                faults.append(f"{path}: not in a layer's folder ({', '.join(sorted(ALLOWED))})")
                continue
            edges.setdefault(unit, set())
            with open(path, encoding="utf-8") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    included = match.group(1)
                    where = f"{path}:{number}: {included}"
                    if not included.startswith("platform/"):
                        faults.append(f"{where}: the platform includes nothing of the program above it")
                        continue
                    target = included[len("platform/"):].rsplit(".", 1)[0]
                    target_layer = target.split("/")[0]
                    if target_layer != layer and target_layer not in ALLOWED[layer]:
                        faults.append(f"{where}: {layer} may not include {target_layer}")
                    if target != unit:
                        edges[unit].add(target)
    return edges, faults


def cycles(edges):
    """The groups of units that reach each other (Tarjan's strongly connected components)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(unit):
        index[unit] = low[unit] = len(index)
        stack.append(unit)
        on_stack.add(unit)
        for target in sorted(edges.get(unit, ())):
            if target not in index:
                visit(target)
                low[unit] = min(low[unit], low[target])
            elif target in on_stack:
                low[unit] = min(low[unit], index[target])
        if low[unit] == index[unit]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == unit:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    for unit in sorted(edges):
        if unit not in index:
            visit(unit)
    return found


def main():
    platform = sys.argv[1]
    edges, faults = units_of(platform)
    faults += ["units that include each other: " + ", ".join(group) for group in cycles(edges)]
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
