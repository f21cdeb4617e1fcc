#!/usr/bin/env python3
"""Summarise the access log of a web server.

Reads one log per argument (or standard input) and prints the busiest paths.
"""
from __future__ import annotations

import collections
import re
import sys
from dataclasses import dataclass, field
from typing import Iterable, Iterator

LINE = re.compile(r'^(?P<host>\S+) \S+ \S+ \[(?P<when>[^\]]+)\] "(?P<method>\w+) (?P<path>\S+)[^"]*" (?P<status>\d{3})')
TOP = 10


@dataclass
class Summary:
    hits: collections.Counter = field(default_factory=collections.Counter)
    errors: int = 0
    lines: int = 0

    def add(self, path: str, status: int) -> None:
        self.lines += 1
        self.hits[path] += 1
        if status >= 500:
            self.errors += 1

    @property
    def error_rate(self) -> float:
        return self.errors / self.lines if self.lines else 0.0


def parse(lines: Iterable[str]) -> Iterator[tuple[str, int]]:
    for number, line in enumerate(lines, 1):
        match = LINE.match(line)
        if not match:
            print(f"skipping line {number}: {line[:40]!r}", file=sys.stderr)
            continue
        yield match['path'].split('?', 1)[0], int(match['status'])


def main(argv: list[str]) -> int:
    summary = Summary()
    sources = [open(name, encoding='utf-8', errors='replace') for name in argv[1:]] or [sys.stdin]
    try:
        for source in sources:
            for path, status in parse(source):
                summary.add(path, status)
    finally:
        for source in sources:
            if source is not sys.stdin:
                source.close()
    width = max((len(p) for p, _ in summary.hits.most_common(TOP)), default=4)
    for path, count in summary.hits.most_common(TOP):
        print(f'{path:<{width}}  {count:>8,d}')
    print('error rate: %.2f%%' % (summary.error_rate * 100))
    return 0 if summary.lines else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv))
