#!/usr/bin/env python3
"""Splits the test files (or the sources) of a module into unity batches whose files define no name
twice: two files with a helper, fixture or constant of the same name at file scope go into
different batches. Names are found by their shape at the start of a line, which is how the test files are
written; a clash it misses still builds (cmake/UnityFallback.py), only slower.

Usage: TestBatches.py <batch size> <files...>; prints one batch number per file, in order."""
import re
import sys

DEFINITION = [
    re.compile(r"^(?:template\s*<[^>]*>\s*)?(?:struct|class|union|enum(?:\s+class)?)\s+(\w+)\s*(?:final\b|[:{]|$)"),
    re.compile(r"^using\s+(\w+)\s*="),
    re.compile(r"^#\s*define\s+(\w+)"),
    re.compile(r"^(?:static\s+|inline\s+|constexpr\s+|const\s+|extern\s+)*(?:[\w:<>,]+[\s*&]+)+?(\w+)\s*(?:\(|=|\{|\[)"),
]
NOT_NAMES = {"TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_P", "INSTANTIATE_TEST_SUITE_P",
             "TYPED_TEST_SUITE", "REGISTER_TYPED_TEST_SUITE_P", "if", "for", "while", "switch", "return",
             "namespace", "operator"}


NAMESPACE = re.compile(r"^(?:inline\s+)?namespace\b")

# GoogleTest's printers are overloads by design: files clash only on printers of the same type.
PRINTER = re.compile(r"^(?:inline\s+)?void\s+PrintTo\s*\(\s*(?:const\s+)?([\w:<>]+)")


def names(path):
    found = set()
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            if not line or line[0] in " \t}/*)" or line.startswith("using namespace"):
                continue
            if NAMESPACE.match(line):
                # Opening a named namespace defines nothing; most sources of a module open the same one.
                continue
            printer = PRINTER.match(line)
            if printer:
                found.add("PrintTo(" + printer.group(1) + ")")
                continue
            for pattern in DEFINITION:
                match = pattern.match(line)
                if match:
                    if match.group(1) not in NOT_NAMES:
                        found.add(match.group(1))
                    break
    return found


def main():
    size = int(sys.argv[1])
    batches = []  # [names, count]
    for path in sys.argv[2:]:
        own = names(path)
        for n, batch in enumerate(batches):
            if batch[1] < size and not (batch[0] & own):
                batch[0] |= own
                batch[1] += 1
                print(n)
                break
        else:
            batches.append([set(own), 1])
            print(len(batches) - 1)


if __name__ == "__main__":
    main()
