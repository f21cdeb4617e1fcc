#!/usr/bin/env python3
"""Fails when units include each other in a cycle.

A unit is a header/source pair (one base name) inside one top-level module folder; unit A uses
unit B when a file of A includes a header of B with #include "...". Tests, fuzz targets and build
folders do not count. Every strongly connected group of more than one unit is a cycle.

Usage: unit-cycles.py [--known FILE] [ROOT]

FILE lists the cycles that are still being taken apart, one "module: unit unit ..." line each
(# starts a comment). Such a cycle is reported but does not fail the check as long as it stays
within its listed units; a new cycle, or a listed one that takes in another unit, fails. A listed
unit that is no longer in a cycle is reported so that the line can shrink.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SKIPPED = {'tests', 'fuzz'}


def modules(root):
    for name in sorted(os.listdir(root)):
        path = os.path.join(root, name)
        if os.path.isdir(path) and name not in SKIPPED and not name.startswith(('.', 'build')):
            yield name, path


def unit_graph(path):
    units = {}
    for folder, dirs, files in os.walk(path):
        dirs[:] = [d for d in dirs if d not in SKIPPED and not d.startswith('build') and not d.startswith('.')]
        for name in files:
            if name.endswith(('.h', '.cpp')):
                units.setdefault(os.path.splitext(name)[0], []).append(os.path.join(folder, name))
    edges = {unit: {} for unit in units}
    for unit, files in units.items():
        for file in files:
            with open(file, errors='replace') as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    used = os.path.splitext(os.path.basename(match.group(1)))[0]
                    if used in units and used != unit:
                        edges[unit].setdefault(used, f'{os.path.relpath(file, path)}:{number}')
    return edges


def cycles(edges):
    """Strongly connected groups of more than one unit (Tarjan's algorithm, without recursion)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            unit, successors = work[-1]
            advanced = False
            for used in successors:
                if used not in index:
                    index[used] = low[used] = counter
                    counter += 1
                    stack.append(used)
                    on_stack.add(used)
                    work.append((used, iter(sorted(edges[used]))))
                    advanced = True
                    break
                if used in on_stack:
                    low[unit] = min(low[unit], index[used])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[unit])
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
    return found


def read_known(file):
    known = []
    if not file:
        return known
    with open(file) as text:
        for line in text:
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            module, _, units = line.partition(':')
            known.append((module.strip(), set(units.split())))
    return known


def main(argv):
    known_file = None
    args = list(argv)
    if len(args) >= 2 and args[0] == '--known':
        known_file = args[1]
        args = args[2:]
    root = args[0] if args else '.'
    known = read_known(known_file)
    failed = False
    for module, path in modules(root):
        edges = unit_graph(path)
        in_cycles = set()
        for group in cycles(edges):
            in_cycles.update(group)
            members = set(group)
            listed = any(module == m and members <= units for m, units in known)
            print(f'{module}: {"known " if listed else ""}cycle of {len(group)} units')
            for unit in group:
                for used, where in sorted(edges[unit].items()):
                    if used in members:
                        print(f'  {unit} -> {used}  ({where})')
            failed = failed or not listed
        for m, units in known:
            if m == module:
                for unit in sorted(units - in_cycles):
                    print(f'{module}: {unit} is no longer in a cycle; take it off the known list')
    if failed:
        print('Units include each other in a cycle: give the lower unit the narrow input it reads, or '
              'move the shared types into a header of their own.')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
