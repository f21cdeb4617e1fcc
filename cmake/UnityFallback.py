#!/usr/bin/env python3
"""Compiler launcher of the batched test executables: compiles a unity batch of test files, and if
the batch does not compile (two files of it define the same helper, or one's `using namespace`
makes another's names ambiguous), compiles its files one by one into the same object file, so a
clash between files costs time, never the build. Real errors show in the single compiles.

Usage: UnityFallback.py <compiler command...> (as CMake runs a compiler launcher)."""
import os
import re
import subprocess
import sys


def option_value(argv, name):
    i = argv.index(name)
    return i + 1, argv[i + 1]


def dependencies(depfile):
    with open(depfile, encoding="utf-8", errors="surrogateescape") as f:
        text = f.read().replace("\\\n", " ")
    _, _, rest = text.partition(": ")
    return rest.split()


def main():
    argv = sys.argv[1:]
    # An empty first word is the compiler launcher of a build without one (no ccache).
    while argv and not argv[0]:
        argv.pop(0)
    if "-c" not in argv:
        os.execvp(argv[0], argv)
    source_at = argv.index("-c") + 1
    source = argv[source_at]
    if not re.search(r"/Unity/unity_[^/]*\.cxx$", source):
        os.execvp(argv[0], argv)
    batch = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if batch.returncode == 0:
        sys.stdout.buffer.write(batch.stdout)
        return 0
    with open(source, encoding="utf-8") as f:
        files = re.findall(r'^#include "([^"]+)"', f.read(), re.M)
    first_error = next((line for line in batch.stdout.decode(errors="replace").splitlines()
                        if "error:" in line), "")
    print(f"note: the unity batch {os.path.basename(source)} does not compile as one file "
          f"({first_error.strip()}); compiling its {len(files)} files one by one",
          file=sys.stderr)
    out_at, output = option_value(argv, "-o")
    depfile_at, depfile = option_value(argv, "-MF") if "-MF" in argv else (None, None)
    target_at = argv.index("-MT") + 1 if "-MT" in argv else None
    parts, deps = [], [source]
    for n, file in enumerate(files):
        part = f"{output}.part{n}.o"
        command = list(argv)
        command[source_at] = file
        command[out_at] = part
        if depfile_at is not None:
            command[depfile_at] = part + ".d"
        if target_at is not None:
            command[target_at] = part
        single = subprocess.run(command)
        if single.returncode != 0:
            for done in parts:
                os.remove(done)
            return single.returncode
        parts.append(part)
        if depfile_at is not None:
            deps += dependencies(part + ".d")
            os.remove(part + ".d")
    linked = subprocess.run(["ld", "-r", "-o", output] + parts)
    for part in parts:
        os.remove(part)
    if linked.returncode != 0:
        return linked.returncode
    if depfile is not None:
        unique = list(dict.fromkeys(deps))
        with open(depfile, "w", encoding="utf-8", errors="surrogateescape") as f:
            f.write(f"{argv[target_at] if target_at else output}: " + " \\\n  ".join(unique) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
