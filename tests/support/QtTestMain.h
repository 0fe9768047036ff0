// SPDX-License-Identifier: Apache-2.0
#pragma once
// The one main of the Qt Test suites (QtTestMain.cpp): it sets up libcurl and a QApplication
// on the offscreen platform, as the window program would, and runs every test class the suite
// registered, in the order they registered. A class registers with TARVOLK_QT_TEST(Class) in
// its own file; a suite that runs its classes through functions registers those instead.

#include <functional>

namespace QtTestMain {

// Runs one group of tests with the program's arguments; returns the number of failures.
using Runner = std::function<int(int argc, char** argv)>;

// Adds a group; returns true so that it can initialise a namespace-scope constant.
bool Register(Runner runner);

} // namespace QtTestMain

#define TARVOLK_QT_TEST_CONCAT2(a, b) a##b
#define TARVOLK_QT_TEST_CONCAT(a, b) TARVOLK_QT_TEST_CONCAT2(a, b)

// Registers the QObject test class `Class`: a fresh object runs under QTest::qExec.
#define TARVOLK_QT_TEST(Class)                                                                     \
    namespace {                                                                                    \
    [[maybe_unused]] const bool TARVOLK_QT_TEST_CONCAT(registered_, Class) =                       \
        QtTestMain::Register([](int argc, char** argv) {                                           \
            Class test;                                                                            \
            return QTest::qExec(&test, argc, argv);                                                \
        });                                                                                        \
    }
