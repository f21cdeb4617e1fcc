#!/usr/bin/env python3
"""Lists the cases of a test executable once and writes the CTest file that runs them.

A batch executable holds the test files of a whole module, and each file's cases keep the name of
the file's own executable. GoogleTest's discovery would list the executable once per file (with a
filter each), and under the sanitizers every start costs about a second; this lists it once and
applies the files' filters here, naming the tests as CMake's GoogleTest discovery does.

CTest runs one process per suite (<prefix><Suite>, filter "Suite.*"): a start of an executable
costs more than most of its cases, and a suite's cases sharing a process is how GoogleTest runs
them anyway. With "per_case" in the plan (a developer's choice) every case is a test of its own,
named <prefix><Suite>.<Case> as GoogleTest's discovery names it.

Usage: TestBatchDiscovery.py <plan.json> <executable> <ctest file>
The discovery plan (written at configure time): {"workdir": ..., "properties": [[name, value], ...],
"timeout": seconds, "per_case": bool, "costs": <file>, "groups": [{"prefix": ..., "filter": ...}, ...]}.
The costs file holds lines "<test name> <seconds>": what the slowest tests took, so that CTest
starts them first on a machine that has not run them yet.
"""

import json
import re
import subprocess
import sys


# The exit code of a run whose cases all skipped (tests/TestMain.cpp), so CTest reports a skip; a
# run where one case passed or failed exits as GoogleTest says.
SKIPPED_EXIT_CODE = 77
CASE_TIMEOUT = 600
SUITE_TIMEOUT_LIMIT = 1800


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


def enabled_name(name):
    """<name> without GoogleTest's "DISABLED_" mark."""
    return re.sub(r'^DISABLED_', '', name, count=1)


def parse_listing(output):
    """The cases of a --gtest_list_tests output: (suite, case, ctest name without prefix, disabled,
    owner, suite test). A parameter printed over several lines makes its later lines look like
    suites and cases of their own, as GoogleTest's discovery in CMake reads them too; their owner
    is the real case they came from, whose file's filter and suite they follow. The suite test
    names the owner's suite; the instances of a typed suite ("Suite/0", "Suite/1") share one."""
    cases = []
    suite = pretty_suite = type_parameter = None
    typed = False
    owner = owner_test = None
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
            pretty_suite = enabled_name(pretty_suite)
            continue
        test = line.strip()
        if '#' in test:
            pretty_test = re.sub(r'/[0-9]+[ #]+GetParam\(\) = ', '/', test)
        else:
            pretty_test = re.sub(r' +#.*', '', test, count=1)
        pretty_test = enabled_name(pretty_test)
        test = re.sub(r' +#.*', '', test, count=1)
        name = f'{pretty_suite}.{pretty_test}' + (f'<{type_parameter}>' if typed else '')
        disabled = suite.startswith('DISABLED_') or test.startswith('DISABLED_')
        if real_suite or owner is None:
            owner = f'{suite}.{test}'
            owner_test = enabled_name(re.sub(r'/[0-9]+$', '', suite) if typed else suite)
        cases.append((suite, test, name, disabled, owner, owner_test))
    return cases


def bracket(text):
    """<text> as a CMake bracket argument."""
    equals = '='
    while f']{equals}]' in text:
        equals += '='
    return f'[{equals}[{text}]{equals}]'


def argument(text):
    return text if re.fullmatch(r'[-./:a-zA-Z0-9_]+', text) else bracket(text)


def read_costs(path):
    """The costs file as {test name: seconds}; none without one."""
    costs = {}
    if path:
        with open(path, encoding='utf-8') as f:
            for line in f:
                fields = line.split()
                if len(fields) == 2 and not line.startswith('#'):
                    costs[fields[0]] = fields[1]
    return costs


def case_tests(cases, group):
    """One test per case of <group>: (name, gtest filter, cases run, disabled)."""
    return [(group['prefix'] + name, f'{suite}.{test}', 1, disabled)
            for suite, test, name, disabled, owner, _ in cases if matches_filter(owner, group['filter'])]


def suite_tests(cases, group):
    """One test per suite of <group>: (name, gtest filter, cases run, disabled). The filter names
    the suite's cases by "Suite.*" where the group holds all of them, else one by one; lines of a
    parameter printed over several lines are not cases, and a suite of disabled cases only is a
    disabled test (GoogleTest leaves disabled cases out of a run by itself)."""
    everywhere = {}
    for suite, test, _, _, owner, _ in cases:
        if owner == f'{suite}.{test}':
            everywhere[suite] = everywhere.get(suite, 0) + 1
    tests = {}
    for suite, test, _, disabled, owner, owner_test in cases:
        if owner != f'{suite}.{test}' or not matches_filter(owner, group['filter']):
            continue
        entry = tests.setdefault(owner_test, {'suites': {}, 'enabled': 0})
        entry['suites'].setdefault(suite, []).append(test)
        if not disabled:
            entry['enabled'] += 1
    result = []
    for owner_test, entry in tests.items():
        patterns = []
        for suite, tests_of_suite in entry['suites'].items():
            if len(tests_of_suite) == everywhere[suite]:
                patterns.append(f'{suite}.*')
            else:
                patterns.extend(f'{suite}.{test}' for test in tests_of_suite)
        result.append((group['prefix'] + owner_test, ':'.join(patterns), entry['enabled'], entry['enabled'] == 0))
    return result


def main():
    plan_path, executable, ctest_file = sys.argv[1:4]
    with open(plan_path, encoding='utf-8') as f:
        plan = json.load(f)
    listed = subprocess.run([executable, '--gtest_list_tests'], cwd=plan['workdir'], capture_output=True,
                            text=True, errors='replace', timeout=plan.get('timeout', 60))
    if listed.returncode != 0:
        sys.exit(f'Listing the tests of {executable} failed ({listed.returncode}):\n{listed.stdout}{listed.stderr}')
    cases = parse_listing(listed.stdout)
    costs = read_costs(plan.get('costs'))
    per_case = plan.get('per_case', False)
    # A case may take as long as CTest's default allows (scripts/test.sh: 600 s); a suite gets that
    # once and a minute for each further case, within half an hour, so a hang still ends the run.
    case_timeout = CASE_TIMEOUT
    properties = []
    for name, value in plan.get('properties', []):
        if name == 'TIMEOUT':
            case_timeout = float(value)
        else:
            properties.append(f'{argument(name)} {argument(value)}')
    properties = ' '.join(properties)
    lines = []
    for group in plan['groups']:
        for testname, gtest_filter, count, disabled in (case_tests if per_case else suite_tests)(cases, group):
            cost = costs.get(testname)
            timeout = min(max(case_timeout, SUITE_TIMEOUT_LIMIT), case_timeout + 60 * max(count - 1, 0))
            testname = bracket(testname)
            lines.append(f'add_test({testname}  {argument(executable)} {argument(f"--gtest_filter={gtest_filter}")}'
                         + (' --gtest_also_run_disabled_tests)' if per_case else ')'))
            if disabled:
                lines.append(f'set_tests_properties({testname}  PROPERTIES DISABLED TRUE)')
            lines.append(f'set_tests_properties({testname}  PROPERTIES WORKING_DIRECTORY {argument(plan["workdir"])}'
                         f' TIMEOUT {timeout:g} SKIP_RETURN_CODE {SKIPPED_EXIT_CODE}'
                         f' ENVIRONMENT_MODIFICATION PENDREL_SKIPPED_EXIT_CODE=set:{SKIPPED_EXIT_CODE}'
                         + (f' COST {cost}' if cost else '') + (f' {properties}' if properties else '') + ')')
    with open(ctest_file, 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
