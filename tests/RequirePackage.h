#pragma once
// A test that needs a package of scripts/deps/ (a program, a server, a corpus): when it is
// missing the test fails under continuous integration (CI set), which installs every such
// package, and is skipped elsewhere, so a developer's machine without it still runs the rest.

#include <QtGlobal>

#include <gtest/gtest.h>

// In a test body: Have is whether the package is there, What names it for the message.
#define REQUIRE_PACKAGE(Have, What)                                                                 \
    do {                                                                                            \
        if (!(Have)) {                                                                              \
            if (!qEnvironmentVariableIsEmpty("CI"))                                                 \
                FAIL() << What << " is missing";                                                    \
            GTEST_SKIP() << What << " is not installed";                                            \
        }                                                                                           \
    } while (0)
