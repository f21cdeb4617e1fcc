#!/usr/bin/env python3
"""Writes vxCommands.h, the enumeration of the editor's commands, from the default command table.

Usage: gen-commands.py vxKeyMapDefaults.tsv OUTPUT

The table's first cell is the command's number (what key mappings and macros store), its fourth
the description and its eighth the name. A name or number that appears twice, or a name that is
not an identifier starting with "cmd", stops the build.
"""
import re
import sys


def main(table, output):
    rows = []
    names, numbers = set(), set()
    with open(table, encoding='utf-8') as text:
        for line_number, line in enumerate(text, 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            cells = line.split('\t')
            where = f'{table}:{line_number}'
            if len(cells) != 8:
                sys.exit(f'{where}: expected 8 cells, found {len(cells)}')
            number, description, name = int(cells[0]), cells[3], cells[7]
            if not re.fullmatch(r'cmd[A-Z][A-Za-z0-9]*', name):
                sys.exit(f'{where}: "{name}" is not a command name')
            if name in names or number in numbers:
                sys.exit(f'{where}: {name} = {number} appears twice')
            names.add(name)
            numbers.add(number)
            rows.append((number, name, description))
    width = max(len(name) for _, name, _ in rows)
    out = [
        '#pragma once',
        '// Made by gen-commands.py from vxKeyMapDefaults.tsv when the editor is built: edit the table.',
        '// The editor\'s commands by name, for ExecuteCommand and the command hooks. The numbers are',
        '// what key mappings and recorded macros store, so they never change.',
        '',
        'enum TvxCommand : int {',
    ]
    for number, name, description in sorted(rows):
        out.append(f'    {name.ljust(width)} = {number}, // {description}')
    out.append('};')
    content = '\n'.join(out) + '\n'
    try:
        with open(output, encoding='utf-8') as old:
            if old.read() == content:
                return
    except OSError:
        pass
    with open(output, 'w', encoding='utf-8') as new:
        new.write(content)


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
