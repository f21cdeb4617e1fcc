#pragma once
// How GoogleTest shows a QString in a failed expectation: its text in double quotes. (Found by
// argument-dependent lookup, so it lives in the global namespace, as QString does.) One definition
// for all the tests that want it, so test files that use it can still be compiled together.

#include <QString>

#include <ostream>

inline void PrintTo(const QString &Text, std::ostream *Out) { *Out << '"' << Text.toStdString() << '"'; }
