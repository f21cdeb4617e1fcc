#!/usr/bin/env python3
"""Lists the cases of a batched test executable once and writes the CTest file of all of them.

A batch executable holds the test files of a whole module, and each file's cases keep the name of
the file's own executable. GoogleTest's discovery would list the executable once per file (with a
filter each), and under the sanitizers every start costs about a second; this lists it once and
applies the files' filters here, naming the cases exactly as CMake's GoogleTest discovery does.

Usage: TestBatchDiscovery.py <plan.json> <executable> <ctest file>
The discovery plan (written at configure time): {"workdir": ..., "properties": [[name, value], ...],
"timeout": seconds, "groups": [{"prefix": ..., "filter": ...}, ...]}.
"""

import json
import re
import subprocess
import sys


def filter_regex(patterns):
    """A regex for a list of GoogleTest wildcard patterns ('*' any text, '?' one character)."""
    alternatives = []
    for pattern in patterns:
        if pattern:
            alternatives.append(''.join('.*' if c == '*' else '.' if c == '?' else re.escape(c) for c in pattern))
    if not alternatives:
        return None
    return re.compile('(?:' + '|'.join(alternatives) + r')\Z', re.S)


def matches_filter(name, gtest_filter):
    """True when GoogleTest's --gtest_filter=<gtest_filter> selects the case <name> ("Suite.Case")."""
    positive, _, negative = gtest_filter.partition('-')
    included = filter_regex(positive.split(':')) if positive else re.compile(r'.*\Z', re.S)
    excluded = filter_regex(negative.split(':'))
    return bool(included and included.match(name)) and not (excluded and excluded.match(name))


def parse_listing(output):
    """The cases of a --gtest_list_tests output: (suite, case, ctest name without prefix, disabled,
    owner). A parameter printed over several lines makes its later lines look like suites and cases
    of their own, as GoogleTest's discovery in CMake reads them too; their owner is the real case
    they came from, whose file's filter they follow."""
    cases = []
    suite = pretty_suite = type_parameter = None
    typed = False
    owner = None
    real_suite = False
    for line in output.split('\n'):
        if not line or 'gtest_main.cc' in line:
            continue
        if not line.startswith('  '):
            real_suite = re.search(r'\.( +#.*)?$', line) is not None
            suite = re.sub(r'\.( *#.*)?$', '', line, count=1)
            typed = '#' in line
            if typed:
                pretty_suite = re.sub(r'/.*', '', line, count=1)
                type_parameter = re.sub(r'.*/[0-9]+[ .#]+TypeParam = (.*)', r'\1', line, count=1)
            else:
                pretty_suite = suite
            pretty_suite = re.sub(r'^DISABLED_', '', pretty_suite, count=1)
            continue
        test = line.strip()
        if '#' in test:
            pretty_test = re.sub(r'/[0-9]+[ #]+GetParam\(\) = ', '/', test)
        else:
            pretty_test = re.sub(r' +#.*', '', test, count=1)
        pretty_test = re.sub(r'^DISABLED_', '', pretty_test, count=1)
        test = re.sub(r' +#.*', '', test, count=1)
        name = f'{pretty_suite}.{pretty_test}' + (f'<{type_parameter}>' if typed else '')
        disabled = suite.startswith('DISABLED_') or test.startswith('DISABLED_')
        if real_suite or owner is None:
            owner = f'{suite}.{test}'
        cases.append((suite, test, name, disabled, owner))
    return cases


def bracket(text):
    """<text> as a CMake bracket argument."""
    equals = '='
    while f']{equals}]' in text:
        equals += '='
    return f'[{equals}[{text}]{equals}]'


def argument(text):
    return text if re.fullmatch(r'[-./:a-zA-Z0-9_]+', text) else bracket(text)


def main():
    plan_path, executable, ctest_file = sys.argv[1:4]
    with open(plan_path, encoding='utf-8') as f:
        plan = json.load(f)
    listed = subprocess.run([executable, '--gtest_list_tests'], cwd=plan['workdir'], capture_output=True,
                            text=True, errors='replace', timeout=plan.get('timeout', 60))
    if listed.returncode != 0:
        sys.exit(f'Listing the tests of {executable} failed ({listed.returncode}):\n{listed.stdout}{listed.stderr}')
    cases = parse_listing(listed.stdout)
    skipped = bracket(r'\[  SKIPPED \]')
    properties = ' '.join(f'{argument(name)} {argument(value)}' for name, value in plan.get('properties', []))
    lines = []
    for group in plan['groups']:
        for suite, test, name, disabled, owner in cases:
            if not matches_filter(owner, group['filter']):
                continue
            testname = bracket(group['prefix'] + name)
            lines.append(f'add_test({testname}  {argument(executable)} {argument(f"--gtest_filter={suite}.{test}")}'
                         ' --gtest_also_run_disabled_tests)')
            if disabled:
                lines.append(f'set_tests_properties({testname}  PROPERTIES DISABLED TRUE)')
            lines.append(f'set_tests_properties({testname}  PROPERTIES WORKING_DIRECTORY {argument(plan["workdir"])}'
                         f' SKIP_REGULAR_EXPRESSION {skipped}{" " + properties if properties else ""})')
    with open(ctest_file, 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
